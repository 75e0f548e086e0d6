#include "vcl/Controls.h"

#include <QApplication>
#include <QEvent>
#include <QFontInfo>
#include <QWidget>

namespace vcl {

int FontPixelHeight(const QFont& font) {
    return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
}

int TextHeightOf(const QFont& font) { return FontPixelHeight(font) + 2; }

namespace {

// The widget that a press on w gives the focus to, as the toolkit chooses it: the first enabled
// widget upwards that takes the focus by a click; none where the walk meets the window or the
// widget that has the focus already.
QWidget* ClickFocusTarget(QWidget* w) {
    for (; w != nullptr; w = w->parentWidget()) {
        QWidget* f = w->focusProxy() != nullptr ? w->focusProxy() : w;
        if (w->isEnabled() && (f->focusPolicy() & Qt::ClickFocus)) return f;
        if (w->isWindow() || f->hasFocus()) return nullptr;
    }
    return nullptr;
}

}  // namespace

void ExitBeforeClickFocus(QObject* receiver, QEvent* event) {
    if ((event->type() != QEvent::MouseButtonPress &&
         event->type() != QEvent::MouseButtonDblClick) ||
        !event->spontaneous() || !receiver->isWidgetType())
        return;
    QWidget* focus = QApplication::focusWidget();
    QWidget* target = ClickFocusTarget(static_cast<QWidget*>(receiver));
    if (focus == nullptr || target == nullptr || target == focus ||
        target->window() != focus->window())
        return;
    for (QWidget* w = focus; w != nullptr; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (w == target || w->isAncestorOf(target)) break;
        if (auto* control = dynamic_cast<ExitControl*>(w)) control->DoExit();
    }
}

}  // namespace vcl
