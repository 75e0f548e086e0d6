// TDBGrid: its columns and rows from the dataset, the data link's notifications, moves to other
// cells through the dataset, the delete confirmation and leaving the grid.

#include "vcl/DBGrid.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <exception>

#include "ado/dataset/DataSet.h"
#include "ado/dataset/DataSource.h"
#include "vcl/Controls.h"
#include "vcl/DBGridModel.h"
#include "vcl/DBGridParts.h"
#include "vcl/ModalFocus.h"

namespace {
// Past this many rows a closed result's indicator is made anew.
constexpr int kIndicatorRowsKept = 4096;
}  // namespace

class TDBGrid::Link : public TDataLink {
  public:
    explicit Link(TDBGrid* grid) : grid_(grid) {}
    void ActiveChanged() override { grid_->LinkActiveChanged(); }
    void DataSetChanged() override { grid_->LinkRecordsChanged(); }
    void DataSetScrolled(int) override { grid_->LinkScrolled(); }
    void RecordChanged(TField*) override { grid_->LinkRecordChanged(); }
    void EditingChanged() override { grid_->LinkRecordsChanged(); }
    void UpdateData() override { grid_->WriteEditor(); }
    // Also when the data source goes before the grid: the grid then shows nothing.
    void DataSourceChanged() override { grid_->SetDataSource(DataSource()); }

  private:
    TDBGrid* grid_;
};

TDBGrid::TDBGrid(QWidget* parent)
    : QTableView(parent),
      model_(new vcl::DBGridModel(this)),
      link_(std::make_unique<Link>(this)),
      recordBar_(new RecordBar(this)),
      editor_(new InplaceEdit(this)) {
    setHorizontalHeader(new vcl::GridHeader(Qt::Horizontal, this));
    NewIndicator();
    setModel(model_);
    setItemDelegate(new vcl::GridDelegate(this));
    setSelectionMode(NoSelection);
    setEditTriggers(NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setCornerButtonEnabled(false);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollMode(ScrollPerItem);
    setVerticalScrollMode(ScrollPerItem);
    // The record bar takes the place of the view's own bar, which keeps scrolling the rows.
    verticalScrollBar()->hide();
    addScrollBarWidget(recordBar_, Qt::AlignTop);
    connect(recordBar_, &QScrollBar::actionTriggered, this,
            [this](int action) { RecordBarAction(action); });

    QHeaderView* titles = horizontalHeader();
    titles->setSectionsMovable(true);
    titles->setSectionsClickable(false);
    titles->setHighlightSections(false);
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titles->setMinimumSectionSize(2);
    titles->setDefaultSectionSize(ClosedColumnWidth);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setStretchLastSection(false);

    connect(titles, &QHeaderView::sectionResized, this, [this] { PlaceEditor(); });
    connect(titles, &QHeaderView::sectionMoved, this, [this] { PlaceEditor(); });

    titleFont_ = font();
    titles->setFont(titleFont_);
    ApplyRowHeights();
    BuildColumns();
    UpdateScrollBarPolicy();
}

// The link leaves the data source before the view goes.
TDBGrid::~TDBGrid() { link_.reset(); }

void TDBGrid::SetDataSource(TDataSource* dataSource) {
    if (dataSource == dataSource_) return;
    dataSource_ = dataSource;
    link_->SetDataSource(dataSource_);
    model_->SetDataSource(dataSource_);
    LinkActiveChanged();
}

void TDBGrid::SetTitleFont(const QFont& font) {
    titleFont_ = font;
    horizontalHeader()->setFont(font);
    BuildColumns();
    updateGeometries();
}

TDataSet* TDBGrid::OpenDataSet() const { return model_->OpenDataSet(); }

// The font's text height as the form measures it (13 at the 11-pixel design font), so rows are 17
// there; the CJK font's own line spacing would make them 20.
int TDBGrid::DefaultRowHeight() const { return vcl::TextHeightOf(font()) + 4; }

int TDBGrid::TitleRowHeight() const { return vcl::TextHeightOf(titleFont_) + 4; }

int TDBGrid::VisibleRowCount() const {
    return std::max(1, viewport()->height() / DefaultRowHeight());
}

void TDBGrid::NewIndicator() {
    auto* indicator = new vcl::GridHeader(Qt::Vertical, this);
    // Every row the same fixed height: the header never measures a row.
    indicator->setSectionsClickable(false);
    indicator->setHighlightSections(false);
    indicator->setMinimumSectionSize(1);
    indicator->setSectionResizeMode(QHeaderView::Fixed);
    indicator->setDefaultSectionSize(DefaultRowHeight());
    const bool shown = !verticalHeader()->isHidden();
    setVerticalHeader(indicator);
    indicator->setVisible(shown);
}

void TDBGrid::ApplyRowHeights() {
    verticalHeader()->setDefaultSectionSize(DefaultRowHeight());
    updateGeometries();
}

void TDBGrid::BuildColumns() {
    QHeaderView* titles = horizontalHeader();
    TDataSet* ds = OpenDataSet();
    if (ds == nullptr || ds->FieldCount() == 0) {
        titles->resizeSection(0, ClosedColumnWidth);
        return;
    }
    const QFontMetrics cellMetrics(font());
    const QFontMetrics titleMetrics(titleFont_);
    const int digit = cellMetrics.horizontalAdvance(QLatin1Char('0'));
    for (int i = 0; i < ds->FieldCount(); ++i) {
        const TField& field = ds->Fields(i);
        const QString title = model_->headerData(i, Qt::Horizontal).toString();
        const int width =
            std::max(field.DisplayWidth() * digit + 4, titleMetrics.horizontalAdvance(title) + 4);
        titles->resizeSection(i, width);
    }
}

void TDBGrid::LinkActiveChanged() {
    HideEditor();
    const int shownRows = verticalHeader()->count();
    model_->Reset();
    // A header keeps its room for the most rows it has had, 8 bytes a row; a closed result's
    // rows give it back before the next result's fetch.
    if (OpenDataSet() == nullptr && shownRows > kIndicatorRowsKept) NewIndicator();
    BuildColumns();
    const std::vector<int> order = ColumnOrder(Columns::All);
    currentColumn_ = order.empty() ? 0 : order.front();
    SyncCurrent();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    UpdateScrollBarPolicy();
    viewport()->update();
}

void TDBGrid::LinkRecordsChanged() {
    model_->RecordsChanged();
    SyncCurrent();
    UpdateScrollBarPolicy();
    // A cancelled row shows its value again in an editor that holds no typed text.
    TField* field = CurrentField();
    if (EditorMode() && !editorModified_ && field != nullptr)
        editor_->setText(QString::fromStdU16String(field->Text()));
}

void TDBGrid::LinkScrolled() { SyncCurrent(); }

void TDBGrid::LinkRecordChanged() { model_->CurrentRecordChanged(); }

void TDBGrid::RaiseLater(std::exception_ptr failure) {
    failurePending_ = true;
    QTimer::singleShot(0, this, [this, failure] {
        failurePending_ = false;
        recordBar_->CancelPress();
        if (EditorMode())
            editor_->setFocus(Qt::OtherFocusReason);
        else
            setFocus(Qt::OtherFocusReason);
        std::rethrow_exception(failure);
    });
}

void TDBGrid::SyncCurrent() {
    UpdateRecordBar();
    verticalHeader()->viewport()->update();
    if (OpenDataSet() == nullptr) {
        HideEditor();
        if (currentIndex().isValid())
            selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return;
    }
    // The blank row of an empty result keeps the current column.
    const int row = std::max(model_->CurrentRow(), 0);
    const QModelIndex index = model_->index(row, currentColumn_);
    if (index != currentIndex()) {
        // The editor belongs to its cell; its text has been written by the move.
        HideEditor();
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
    if (index.isValid()) scrollTo(index);
    PlaceEditor();
}

void TDBGrid::MoveToRow(int viewRow) {
    TDataSet* ds = OpenDataSet();
    const int current = model_->CurrentRow();
    if (ds == nullptr || viewRow == current || viewRow < 0) return;
    // A new row that is posted stays where it stood; one that is dropped takes the rows below
    // it up by one.
    if (ds->State() == dsInsert) {
        const int before = ds->RecordCount();
        ds->CheckBrowseMode();
        if (viewRow > current && ds->RecordCount() == before) --viewRow;
    } else {
        ds->CheckBrowseMode();
    }
    ds->SetRecNo(viewRow + 1);
    SyncCurrent();
}

void TDBGrid::MoveToColumn(int column) {
    if (column < 0 || column >= model_->columnCount()) return;
    if (column != currentColumn_) WriteEditor();
    currentColumn_ = column;
    SyncCurrent();
}

void TDBGrid::SetSelectedIndex(int column) { MoveToColumn(column); }

std::vector<int> TDBGrid::ColumnOrder(Columns which) const {
    std::vector<int> order;
    const QHeaderView* titles = horizontalHeader();
    for (int visual = 0; visual < titles->count(); ++visual) {
        const int logical = titles->logicalIndex(visual);
        if (logical < 0 || titles->isSectionHidden(logical)) continue;
        if (which == Columns::Editable) {
            TField* field = model_->Field(logical);
            if (field == nullptr || !field->CanModify()) continue;
        }
        order.push_back(logical);
    }
    return order;
}

void TDBGrid::TabMove(TabDirection direction) {
    std::vector<int> order = ColumnOrder(Columns::Editable);
    if (order.empty()) order = ColumnOrder(Columns::All);
    if (order.empty()) return;
    TDataSet* ds = OpenDataSet();
    const QHeaderView* titles = horizontalHeader();
    const int visual = titles->visualIndex(currentColumn_);
    const int row = model_->CurrentRow();
    const int rows = model_->DataRowCount();
    if (direction == TabDirection::Forward) {
        for (int column : order)
            if (titles->visualIndex(column) > visual) return MoveToColumn(column);
        if (row >= 0 && row + 1 < rows) {
            MoveToRow(row + 1);
            MoveToColumn(order.front());
        } else if (CanModifyRows() &&
                   !(ds->State() == dsInsert && !ds->Modified() && !editorModified_)) {
            // Past the last cell: a new row at the end.
            ds->Append();
            MoveToColumn(order.front());
        }
    } else {
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            if (titles->visualIndex(*it) < visual) return MoveToColumn(*it);
        if (row > 0) {
            MoveToRow(row - 1);
            MoveToColumn(order.back());
        }
    }
}

TField* TDBGrid::CurrentField() const { return model_->Field(currentColumn_); }

bool TDBGrid::CanModifyRows() const {
    TDataSet* ds = OpenDataSet();
    return ds != nullptr && (options_ & dgEditing) && !readOnly_ && ds->CanModify();
}

void TDBGrid::ConfirmDelete() {
    TDataSet* ds = OpenDataSet();
    if (ds == nullptr || ds->IsEmpty() || !CanModifyRows()) return;
    if (options_ & dgConfirmDelete) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"),
                        QStringLiteral("Delete record?"), QMessageBox::NoButton, this);
        QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(cancel);
        vcl::ExecKeepingFocus(box);
        if (box.clickedButton() != ok) return;
    }
    HideEditor();
    ds->Delete();
}

bool TDBGrid::OwnsFocusWidget() const {
    const QWidget* focus = QApplication::focusWidget();
    return focus == this || focus == editor_;
}

// Leaving writes the pending text but posts nothing; an untouched new row goes.
void TDBGrid::DoExit() {
    TDataSet* ds = OpenDataSet();
    if (ds == nullptr) return;
    WriteEditor();
    if ((options_ & dgCancelOnExit) && ds->State() == dsInsert && !ds->Modified()) ds->Cancel();
}

// A click elsewhere has run DoExit before the focus moved (TApplication); any other focus change
// cannot be undone, so a failure then reaches the message loop once the change is over, and the
// focus comes back here.
void TDBGrid::FocusLeft() {
    if (OpenDataSet() == nullptr) return;
    try {
        DoExit();
    } catch (...) {
        RaiseLater(std::current_exception());
        return;
    }
    HideEditor();
}

void TDBGrid::focusInEvent(QFocusEvent* e) {
    QTableView::focusInEvent(e);
    viewport()->update();
}

void TDBGrid::focusOutEvent(QFocusEvent* e) {
    QTableView::focusOutEvent(e);
    viewport()->update();
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason &&
        !OwnsFocusWidget())
        FocusLeft();
}

void TDBGrid::changeEvent(QEvent* e) {
    QTableView::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        ApplyRowHeights();
        BuildColumns();
    }
}
