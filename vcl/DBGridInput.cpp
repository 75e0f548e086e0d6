// TDBGrid's keys and clicks: what each does to the current cell, the row and the dataset.

#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "ado/dataset/DataSet.h"
#include "vcl/Beep.h"
#include "vcl/DBGridModel.h"
#include "vcl/DBGridParts.h"

// One key press in the open grid, with what its handlers need to know of the grid at that
// moment. Keys that move the current cell and keys that edit are two tables; a key in neither
// is typed into the cell.
class TDBGrid::KeyPress {
  public:
    using Handler = void (KeyPress::*)();
    using Table = std::unordered_map<int, Handler>;

    KeyPress(TDBGrid& grid, TDataSet& ds, QKeyEvent* e)
        : grid_(grid),
          ds_(ds),
          e_(e),
          ctrl_(e->modifiers() & Qt::ControlModifier),
          row_(grid.model_->CurrentRow()),
          rows_(grid.model_->DataRowCount()),
          order_(grid.ColumnOrder(Columns::All)),
          // An untouched new row at the end is not followed by another.
          untouchedNewRow_(ds.State() == dsInsert && !ds.Modified() && !grid.editorModified_) {}

    static const Table& NavigationKeys() {
        static const Table keys = {
            {Qt::Key_Up, &KeyPress::Up},         {Qt::Key_Down, &KeyPress::Down},
            {Qt::Key_PageUp, &KeyPress::PageUp}, {Qt::Key_PageDown, &KeyPress::PageDown},
            {Qt::Key_Home, &KeyPress::Home},     {Qt::Key_End, &KeyPress::End},
            {Qt::Key_Left, &KeyPress::Left},     {Qt::Key_Right, &KeyPress::Right},
            {Qt::Key_Tab, &KeyPress::Tab},       {Qt::Key_Backtab, &KeyPress::Tab},
        };
        return keys;
    }

    static const Table& EditingKeys() {
        static const Table keys = {
            {Qt::Key_Escape, &KeyPress::Escape},       {Qt::Key_Insert, &KeyPress::Insert},
            {Qt::Key_Delete, &KeyPress::Delete},       {Qt::Key_F2, &KeyPress::OpenEditor},
            {Qt::Key_Return, &KeyPress::OpenEditor},   {Qt::Key_Enter, &KeyPress::OpenEditor},
            {Qt::Key_Backspace, &KeyPress::Backspace},
        };
        return keys;
    }

    // The key's handler in the table, or null.
    static Handler Find(const Table& table, int key) {
        const auto it = table.find(key);
        return it == table.end() ? nullptr : it->second;
    }

    // A key in neither table: a character is typed into the cell, anything else passed on.
    void Other() {
        if (!vcl::IsTypedCharacter(e_)) {
            e_->ignore();
            return;
        }
        TField* field = grid_.CurrentField();
        if (field != nullptr && grid_.FieldEditable(field) &&
            !vcl::FieldAcceptsCharacter(field->Def(), vcl::FirstCharacter(e_->text()))) {
            vcl::Beep();
            return;
        }
        // The editor opens with the value selected, so the character replaces it.
        if (!grid_.EditorMode()) grid_.ShowEditor();
        if (grid_.EditorMode()) grid_.editor_->TypeKey(e_);
    }

  private:
    // The column at a place of the visual order, clamped to it.
    int ColumnAt(int place) const {
        return order_.empty()
                   ? grid_.currentColumn_
                   : order_[static_cast<size_t>(std::clamp(place, 0, int(order_.size()) - 1))];
    }
    int LastPlace() const { return int(order_.size()) - 1; }
    int CurrentPlace() const {
        const auto it = std::find(order_.begin(), order_.end(), grid_.currentColumn_);
        return it == order_.end() ? 0 : int(it - order_.begin());
    }

    void Up() {
        if (row_ > 0)
            grid_.MoveToRow(row_ - 1);
        else if (untouchedNewRow_)
            ds_.Cancel();  // the new row of an empty result has no row above it
    }
    void Down() {
        if (row_ + 1 < rows_) {
            if (row_ >= 0) grid_.MoveToRow(row_ + 1);
        } else if (grid_.CanModifyRows() && !untouchedNewRow_) {
            ds_.Append();
        }
    }
    void PageUp() {
        if (row_ < 0) return;
        grid_.MoveToRow(ctrl_ ? 0 : std::max(0, row_ - grid_.VisibleRowCount()));
    }
    void PageDown() {
        if (row_ < 0) return;
        grid_.MoveToRow(ctrl_ ? rows_ - 1 : std::min(rows_ - 1, row_ + grid_.VisibleRowCount()));
    }
    void Home() {
        if (ctrl_ && row_ >= 0) ds_.First();
        grid_.MoveToColumn(ColumnAt(0));
    }
    void End() {
        if (ctrl_ && row_ >= 0) ds_.Last();
        grid_.MoveToColumn(ColumnAt(LastPlace()));
    }
    void Left() { grid_.MoveToColumn(ColumnAt(ctrl_ ? 0 : CurrentPlace() - 1)); }
    void Right() { grid_.MoveToColumn(ColumnAt(ctrl_ ? LastPlace() : CurrentPlace() + 1)); }
    void Tab() {
        const Qt::KeyboardModifiers mods = e_->modifiers();
        if (ctrl_ || (mods & Qt::AltModifier)) {
            e_->ignore();
            return;
        }
        grid_.TabMove(e_->key() == Qt::Key_Tab && !(mods & Qt::ShiftModifier)
                          ? TabDirection::Forward
                          : TabDirection::Backward);
    }

    void Escape() { grid_.Escape(); }
    void Insert() {
        if (e_->modifiers() == Qt::NoModifier && grid_.CanModifyRows()) ds_.Insert();
    }
    void Delete() {
        if (ctrl_)
            grid_.ConfirmDelete();
        else
            e_->ignore();
    }
    void OpenEditor() { grid_.ShowEditor(); }
    void Backspace() {
        grid_.ShowEditor();
        if (grid_.EditorMode()) grid_.editor_->TypeKey(e_);
    }

    TDBGrid& grid_;
    TDataSet& ds_;
    QKeyEvent* e_;
    const bool ctrl_;
    const int row_;
    const int rows_;
    const std::vector<int> order_;
    const bool untouchedNewRow_;
};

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
    const int key = e->key();
    TDataSet* ds = OpenDataSet();
    if (ds == nullptr) {
        // Moves have nowhere to go; a character has no cell to land in.
        if (KeyPress::Find(KeyPress::NavigationKeys(), key) != nullptr) {
            e->accept();
        } else if (vcl::IsTypedCharacter(e)) {
            vcl::Beep();
            e->accept();
        } else {
            e->ignore();
        }
        return;
    }
    KeyPress press(*this, *ds, e);
    e->accept();
    KeyPress::Handler handler = KeyPress::Find(KeyPress::NavigationKeys(), key);
    if (handler == nullptr) handler = KeyPress::Find(KeyPress::EditingKeys(), key);
    if (handler != nullptr)
        (press.*handler)();
    else
        press.Other();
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
