#pragma once

#include <QFont>
#include <QTableView>
#include <exception>
#include <memory>

#include "vcl/Controls.h"

class QLineEdit;
class QScrollBar;
class TDataSource;
class TDataSet;
class TField;

namespace vcl {
class DBGridModel;
}

// Grid options that change behaviour; all are on by default.
enum TDBGridOption : unsigned {
    dgEditing = 1u << 0,        // cells can be edited, rows inserted, appended and deleted
    dgConfirmDelete = 1u << 1,  // Ctrl+Delete asks first
    dgCancelOnExit = 1u << 2,   // an untouched new row is dropped when the grid loses the focus
};
using TDBGridOptions = unsigned;

// The data-aware grid: shows the dataset of its data source and drives it. The columns are built
// anew from the fields each time the dataset opens; every move to another row goes through the
// dataset, which settles a changed row first.
//
// The vertical scroll bar shows the current record's number within the record count and moves
// the current record; the rows follow the current record. Horizontal scrolling moves by whole
// columns.
class TDBGrid : public QTableView, public vcl::ExitControl {
    Q_OBJECT
  public:
    explicit TDBGrid(QWidget* parent = nullptr);
    ~TDBGrid() override;

    TDataSource* DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource* dataSource);
    QFont TitleFont() const { return titleFont_; }
    void SetTitleFont(const QFont& font);

    TDBGridOptions Options() const { return options_; }
    void SetOptions(TDBGridOptions options) { options_ = options; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value) { readOnly_ = value; }

    // The cell editor: shown over the current cell; its text is written into the field on Enter,
    // on a move to another cell, before a post and when the grid loses the focus.
    bool EditorMode() const;
    QLineEdit* InplaceEditor() const;
    void ShowEditor();
    // Drops the editor's pending text.
    void HideEditor();

    vcl::DBGridModel* GridModel() const { return model_; }
    // Field index of the current column; 0 when closed.
    int SelectedIndex() const { return currentColumn_; }
    void SetSelectedIndex(int column);
    // Rows that fit in the data area.
    int VisibleRowCount() const;
    // The vertical scroll bar as the grid draws it: position = current row, range = the rows.
    // (The view's own verticalScrollBar() only scrolls the rows and is never shown.)
    QScrollBar* VertScrollBar() const;

    // Leaving the grid: writes the pending cell text and drops an untouched new row. Throws what
    // the write throws (a text that cannot be converted), the editor keeping its text.
    void DoExit() override;

    int DefaultRowHeight() const;
    int TitleRowHeight() const;
    static constexpr int IndicatorWidth = 11;
    static constexpr int ClosedColumnWidth = 64;

  protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

  private:
    class Link;
    friend class Link;
    class InplaceEdit;
    friend class InplaceEdit;
    class RecordBar;
    class KeyPress;

    TDataSet* OpenDataSet() const;
    // Dataset notifications.
    void LinkActiveChanged();
    void LinkRecordsChanged();
    void LinkScrolled();
    void LinkRecordChanged();

    void BuildColumns();
    void NewIndicator();
    void ApplyRowHeights();
    void UpdateScrollBarPolicy();
    void AlignToWholeSections();
    // The record bar follows the current record.
    void UpdateRecordBar();
    // A move asked for by the record bar, inside its signal.
    void RecordBarAction(int action);
    // A failure inside a focus change or a signal must not pass through the toolkit: it is raised
    // again from a queued call, with the focus back in the grid.
    void RaiseLater(std::exception_ptr failure);
    void SyncCurrent();
    // Moves to a view row through the dataset.
    void MoveToRow(int viewRow);
    void MoveToColumn(int column);
    // Visual order of the columns, of all or of those whose field can be changed.
    enum class Columns { All, Editable };
    std::vector<int> ColumnOrder(Columns which) const;
    enum class TabDirection { Forward, Backward };
    void TabMove(TabDirection direction);

    // Editing.
    TField* CurrentField() const;
    bool CanEditShow() const;
    bool CanModifyRows() const;
    bool FieldEditable(const TField* field) const;
    void WriteEditor();
    void PlaceEditor();
    // Keys of the open editor that the grid handles; false leaves the key to the editor.
    bool EditorKey(QKeyEvent* e);
    // The editor's text was changed by the user: puts the row into editing, or takes it back.
    void EditorChanged(const QString& before);
    void Escape();
    void ConfirmDelete();
    // The focus went to a control outside the grid.
    void FocusLeft();
    bool OwnsFocusWidget() const;

    TDataSource* dataSource_ = nullptr;
    QFont titleFont_;
    vcl::DBGridModel* model_;
    std::unique_ptr<Link> link_;
    int currentColumn_ = 0;
    RecordBar* recordBar_;
    int wheelDelta_ = 0;
    bool failurePending_ = false;
    TDBGridOptions options_ = dgEditing | dgConfirmDelete | dgCancelOnExit;
    bool readOnly_ = false;
    InplaceEdit* editor_;
    bool editorModified_ = false;
    int editorLimit_ = 0;  // characters the editor takes; 0 for no limit
};
