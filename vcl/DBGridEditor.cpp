// TDBGrid's cell editor: when it opens and where, what it writes into the field, the keys it
// hands to the grid, and its limit in characters.

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <algorithm>
#include <limits>

#include "ado/dataset/DataSet.h"
#include "ado/dataset/DataSource.h"
#include "ado/dataset/FieldText.h"
#include "text/Utf16.h"
#include "vcl/Beep.h"
#include "vcl/DBGridModel.h"
#include "vcl/DBGridParts.h"

using namespace ado::dataset;

namespace vcl {

// Characters beyond the 16-bit range are no digit, sign or separator: only text takes them.
bool FieldAcceptsCharacter(const TFieldDef& def, char32_t c) {
    return c > 0xFFFF ? !IsNumericKind(def.DataType)
                      : FieldAcceptsChar(def, static_cast<char16_t>(c));
}

char32_t FirstCharacter(const QString& text) {
    const QList<uint> ucs4 = text.toUcs4();
    return ucs4.isEmpty() ? 0 : ucs4.front();
}

bool IsTypedCharacter(const QKeyEvent* e) {
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const char32_t c = FirstCharacter(e->text());
    return c != 0 && QChar::isPrint(c);
}

}  // namespace vcl

TDBGrid::InplaceEdit::InplaceEdit(TDBGrid* grid) : QLineEdit(grid->viewport()), grid_(grid) {
    setFrame(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    hide();
}

void TDBGrid::InplaceEdit::TypeKey(QKeyEvent* e) {
    keyPressEvent(e);
    e->accept();
}

bool TDBGrid::InplaceEdit::event(QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) {
            keyPressEvent(ke);
            return true;
        }
    }
    return QLineEdit::event(e);
}

void TDBGrid::InplaceEdit::keyPressEvent(QKeyEvent* e) {
    if (grid_->EditorKey(e)) return;
    const State before = Save();
    QLineEdit::keyPressEvent(e);
    Changed(before);
}

void TDBGrid::InplaceEdit::inputMethodEvent(QInputMethodEvent* e) {
    const State before = Save();
    QLineEdit::inputMethodEvent(e);
    Changed(before);
}

void TDBGrid::InplaceEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason &&
        !grid_->OwnsFocusWidget())
        grid_->FocusLeft();
}

TDBGrid::InplaceEdit::State TDBGrid::InplaceEdit::Save() const {
    return {text(), cursorPosition(), selectionStart(), int(selectedText().size())};
}

// Text beyond the limit is refused whole, so that no character is ever split; a value that is
// already longer may still shrink.
void TDBGrid::InplaceEdit::Changed(const State& before) {
    if (text() == before.text) return;
    const int limit = grid_->editorLimit_;
    const int now = static_cast<int>(text::CharacterCount(text().toStdU16String()));
    if (limit > 0 && now > limit &&
        now > static_cast<int>(text::CharacterCount(before.text.toStdU16String()))) {
        setText(before.text);
        if (before.selectionStart >= 0)
            setSelection(before.selectionStart, before.selectionLength);
        else
            setCursorPosition(before.cursor);
        vcl::Beep();
        return;
    }
    grid_->EditorChanged(before.text);
}

bool TDBGrid::FieldEditable(const TField* field) const {
    return field != nullptr && CanModifyRows() && field->CanModify();
}

bool TDBGrid::CanEditShow() const {
    return OpenDataSet() != nullptr && (options_ & dgEditing) && !readOnly_ &&
           CurrentField() != nullptr && currentIndex().isValid();
}

bool TDBGrid::EditorMode() const { return editor_->isVisible(); }

QLineEdit* TDBGrid::InplaceEditor() const { return editor_; }

void TDBGrid::ShowEditor() {
    if (!CanEditShow()) return;
    TField* field = CurrentField();
    // Long text and byte strings show their kind and take nothing.
    const std::u16string text = field->IsBlob() ? field->DisplayText() : field->Text();
    editor_->setReadOnly(!FieldEditable(field));
    // The limit counts characters, as the database does; QLineEdit's own counts UTF-16 units
    // and would cut the value it opens with.
    editor_->setMaxLength(std::numeric_limits<int>::max());
    editorLimit_ = std::max(field->TextLimit(), static_cast<int>(text::CharacterCount(text)));
    if (field->TextLimit() == 0) editorLimit_ = 0;
    editor_->setFont(font());
    editor_->setAlignment((field->Alignment() == taRightJustify ? Qt::AlignRight : Qt::AlignLeft) |
                          Qt::AlignVCenter);
    editor_->setText(QString::fromStdU16String(text));
    editor_->selectAll();
    editorModified_ = false;
    PlaceEditor();
    editor_->show();
    editor_->setFocus(Qt::OtherFocusReason);
}

void TDBGrid::HideEditor() {
    if (!editor_->isVisible()) return;
    editorModified_ = false;
    const bool focused = editor_->hasFocus();
    if (focused) setFocus(Qt::OtherFocusReason);
    editor_->hide();
}

void TDBGrid::PlaceEditor() {
    const QModelIndex index = currentIndex();
    if (!index.isValid()) return;
    editor_->setGeometry(visualRect(index).adjusted(0, 0, -1, -1));
}

// The pending text becomes the field's value; a failure leaves the text in the editor.
void TDBGrid::WriteEditor() {
    if (!EditorMode() || !editorModified_) return;
    TField* field = CurrentField();
    if (field == nullptr || !FieldEditable(field)) {
        editorModified_ = false;
        return;
    }
    field->SetText(editor_->text().toStdU16String());
    editorModified_ = false;
}

void TDBGrid::EditorChanged(const QString& before) {
    if (editorModified_) return;
    // Marked first: the row's change of state must not reset the text being typed.
    editorModified_ = true;
    bool editing = false;
    try {
        editing = dataSource_ != nullptr && FieldEditable(CurrentField()) && dataSource_->Edit();
    } catch (...) {
        editorModified_ = false;
        editor_->setText(before);
        throw;
    }
    if (!editing) {
        editorModified_ = false;
        editor_->setText(before);
    }
}

bool TDBGrid::EditorKey(QKeyEvent* e) {
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Escape:
        case Qt::Key_Insert:
            if (key == Qt::Key_Insert && mods != Qt::NoModifier) return false;
            keyPressEvent(e);
            return true;
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Delete:
            if (!ctrl) return false;
            keyPressEvent(e);
            return true;
        case Qt::Key_Left:
        case Qt::Key_Right: {
            // The caret moves inside the text; from its end, or with all selected, the cell.
            const bool all = editor_->selectedText() == editor_->text();
            const bool atEdge = !editor_->hasSelectedText() &&
                                editor_->cursorPosition() ==
                                    (key == Qt::Key_Left ? 0 : int(editor_->text().size()));
            if (!ctrl && !all && !atEdge) return false;
            keyPressEvent(e);
            return true;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
            WriteEditor();
            HideEditor();
            e->accept();
            return true;
        case Qt::Key_F2:
            e->accept();
            return true;
        default:
            break;
    }
    if (vcl::IsTypedCharacter(e) && !editor_->isReadOnly()) {
        TField* field = CurrentField();
        const QString text = e->text();
        if (field != nullptr &&
            !vcl::FieldAcceptsCharacter(field->Def(), vcl::FirstCharacter(text))) {
            vcl::Beep();
            e->accept();
            return true;
        }
    }
    return false;
}

void TDBGrid::Escape() {
    TDataSet* ds = OpenDataSet();
    if (ds == nullptr) return;
    if (EditorMode() && editorModified_) {
        // First the typed text goes, then the row's changes.
        TField* field = CurrentField();
        editor_->setText(field != nullptr ? QString::fromStdU16String(field->Text()) : QString());
        editor_->selectAll();
        editorModified_ = false;
        return;
    }
    HideEditor();
    ds->Cancel();
}
