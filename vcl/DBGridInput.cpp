// TDBGrid's keys and clicks: what each does to the current cell, the row and the dataset.

#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

#include "ado/dataset/DataSet.h"
#include "vcl/Beep.h"
#include "vcl/DBGridModel.h"
#include "vcl/DBGridParts.h"

namespace {

bool IsMovingKey(int key) {
    switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool TDBGrid::event(QEvent* e) {
    // Tab and Shift+Tab stay in the grid, also while it shows nothing.
    if (e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if ((ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) &&
            !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(ke);
            return true;
        }
    }
    return QTableView::event(e);
}

void TDBGrid::keyPressEvent(QKeyEvent* e) {
    TDataSet* ds = OpenDataSet();
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    if (ds == nullptr) {
        if (IsMovingKey(key)) {
            e->accept();
        } else if (vcl::IsTypedCharacter(e)) {
            vcl::Beep();
            e->accept();
        } else {
            e->ignore();
        }
        return;
    }
    const int row = model_->CurrentRow();
    const int rows = model_->DataRowCount();
    const std::vector<int> order = ColumnOrder(false);
    auto columnAt = [&](int v) {
        return order.empty() ? currentColumn_
                             : order[static_cast<size_t>(std::clamp(v, 0, int(order.size()) - 1))];
    };
    auto orderPos = [&]() {
        auto it = std::find(order.begin(), order.end(), currentColumn_);
        return it == order.end() ? 0 : int(it - order.begin());
    };
    // An untouched new row at the end is not followed by another.
    const bool untouchedNewRow = ds->State() == dsInsert && !ds->Modified() && !editorModified_;
    e->accept();
    switch (key) {
        case Qt::Key_Up:
            if (row > 0)
                MoveToRow(row - 1);
            else if (untouchedNewRow)
                ds->Cancel();  // the new row of an empty result has no row above it
            break;
        case Qt::Key_Down:
            if (row + 1 < rows) {
                if (row >= 0) MoveToRow(row + 1);
            } else if (CanModifyRows() && !untouchedNewRow) {
                ds->Append();
            }
            break;
        case Qt::Key_PageUp:
            if (row < 0) break;
            if (ctrl)
                MoveToRow(0);
            else
                MoveToRow(std::max(0, row - VisibleRowCount()));
            break;
        case Qt::Key_PageDown:
            if (row < 0) break;
            if (ctrl)
                MoveToRow(rows - 1);
            else
                MoveToRow(std::min(rows - 1, row + VisibleRowCount()));
            break;
        case Qt::Key_Home:
            if (ctrl && row >= 0) ds->First();
            MoveToColumn(columnAt(0));
            break;
        case Qt::Key_End:
            if (ctrl && row >= 0) ds->Last();
            MoveToColumn(columnAt(int(order.size()) - 1));
            break;
        case Qt::Key_Left:
            if (ctrl)
                MoveToColumn(columnAt(0));
            else
                MoveToColumn(columnAt(orderPos() - 1));
            break;
        case Qt::Key_Right:
            if (ctrl)
                MoveToColumn(columnAt(int(order.size()) - 1));
            else
                MoveToColumn(columnAt(orderPos() + 1));
            break;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            if (ctrl || (mods & Qt::AltModifier)) {
                e->ignore();
                break;
            }
            TabMove(key == Qt::Key_Tab && !(mods & Qt::ShiftModifier));
            break;
        case Qt::Key_Escape:
            Escape();
            break;
        case Qt::Key_Insert:
            if (mods == Qt::NoModifier && CanModifyRows()) ds->Insert();
            break;
        case Qt::Key_Delete:
            if (ctrl)
                ConfirmDelete();
            else
                e->ignore();
            break;
        case Qt::Key_F2:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            ShowEditor();
            break;
        case Qt::Key_Backspace:
            ShowEditor();
            if (EditorMode()) editor_->TypeKey(e);
            break;
        default:
            if (vcl::IsTypedCharacter(e)) {
                TField* field = CurrentField();
                if (field != nullptr && FieldEditable(field) &&
                    !vcl::FieldAcceptsCharacter(field->Def(), vcl::FirstCharacter(e->text()))) {
                    vcl::Beep();
                    break;
                }
                // The editor opens with the value selected, so the character replaces it.
                if (!EditorMode()) ShowEditor();
                if (EditorMode()) editor_->TypeKey(e);
                break;
            }
            e->ignore();
            break;
    }
}

void TDBGrid::mousePressEvent(QMouseEvent* e) {
    e->accept();
    if (e->button() != Qt::LeftButton || OpenDataSet() == nullptr) return;
    const QModelIndex index = indexAt(e->position().toPoint());
    if (!index.isValid()) return;
    // A click on the current cell opens its editor.
    if (index == currentIndex() && hasFocus()) {
        ShowEditor();
        return;
    }
    if (model_->DataRowCount() > 0) MoveToRow(index.row());
    MoveToColumn(index.column());
}

// No drag selection, no activation: a click only makes its cell current.
void TDBGrid::mouseMoveEvent(QMouseEvent* e) { e->accept(); }

void TDBGrid::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }

void TDBGrid::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

// Keys are handled above; the view's own cursor moves would bypass the dataset.
QModelIndex TDBGrid::moveCursor(CursorAction, Qt::KeyboardModifiers) { return currentIndex(); }
