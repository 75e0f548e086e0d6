#pragma once

#include <QFont>
#include <QObject>

// The sender of an event: the control that raised it.
using TObject = QObject;

class QEvent;
class QWidget;

namespace vcl {

// Height of a text line in the layout's terms: the character height plus the 2-pixel internal
// leading of the design face, so an 11-pixel font is 13 high, as the stored layout was drawn.
int TextHeightOf(const QFont& font);

// A font's character height in pixels, whether it was given in pixels or in points.
int FontPixelHeight(const QFont& font);

// A control that settles its pending input when the focus leaves it. DoExit runs before a mouse
// press moves the focus from the control (or from a widget inside it) to another control; a
// failure it raises keeps the focus where it is and the press is dropped.
class ExitControl {
  public:
    virtual void DoExit() = 0;

  protected:
    ~ExitControl() = default;
};

// Before a spontaneous mouse press that will move the keyboard focus: runs DoExit of each
// ExitControl that holds the focus and does not hold the press's target. Throws what DoExit
// throws.
void ExitBeforeClickFocus(QObject* receiver, QEvent* event);

}  // namespace vcl
