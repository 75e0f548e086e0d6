#pragma once

// What the grid's source files share; not for use outside vcl/DBGrid*.cpp.

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "ado/dataset/DataSet.h"
#include "vcl/DBGrid.h"

class QKeyEvent;

namespace vcl {

// Title row and indicator column: fixed cells painted flat, the indicator with the state glyph.
class GridHeader : public QHeaderView {
  public:
    GridHeader(Qt::Orientation orientation, TDBGrid* grid);

    // The view sizes its headers from this: never walk the sections for it.
    QSize sizeHint() const override;

  protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

  private:
    static void PaintGlyph(QPainter* p, const QRect& r, TDataSetState state);

    TDBGrid* grid_;
};

// Cells as one clipped line; the current cell highlighted only while the grid has the focus.
class GridDelegate : public QStyledItemDelegate {
  public:
    explicit GridDelegate(TDBGrid* grid);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

  private:
    TDBGrid* grid_;
};

// A printable character typed without Ctrl, Alt or Meta.
bool IsTypedCharacter(const QKeyEvent* e);
// The first character of the text, a supplementary one (a surrogate pair) included.
char32_t FirstCharacter(const QString& text);
// Whether a field of that kind takes the character as typed.
bool FieldAcceptsCharacter(const TFieldDef& def, char32_t c);

}  // namespace vcl

// The cell editor: a frameless line over the current cell. Keys that move or settle go to the
// grid; a change of its text first puts the row into editing.
class TDBGrid::InplaceEdit : public QLineEdit {
  public:
    explicit InplaceEdit(TDBGrid* grid);
    // A key the grid passes on; never bubbles back up to the grid.
    void TypeKey(QKeyEvent* e);

  protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

  private:
    struct State {
        QString text;
        int cursor;
        int selectionStart;
        int selectionLength;
    };
    State Save() const;
    void Changed(const State& before);

    TDBGrid* grid_;
};

// The vertical bar the grid shows: its position is the current row. It acts when it is released
// (no tracking), so a drag moves the current record once.
class TDBGrid::RecordBar : public QScrollBar {
  public:
    explicit RecordBar(QWidget* parent);
    // Ends a press whose move failed: no repeated steps, no part drawn pressed.
    void CancelPress();
};
