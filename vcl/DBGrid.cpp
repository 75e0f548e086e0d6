#include "ado/dataset/FieldText.h"
#include "vcl/DBGrid.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <exception>
#include <limits>

#include "ado/dataset/DataSet.h"
#include "ado/dataset/DataSource.h"
#include "vcl/Beep.h"
#include "vcl/Controls.h"
#include "vcl/DBGridModel.h"

namespace {

// Title row and indicator column: fixed cells painted flat, the indicator with the state glyph.
class TGridHeader : public QHeaderView {
  public:
    TGridHeader(Qt::Orientation orientation, TDBGrid* grid)
        : QHeaderView(orientation, grid), grid_(grid) {}

    // The view sizes its headers from this: never walk the sections for it.
    QSize sizeHint() const override {
        if (orientation() == Qt::Vertical) return QSize(TDBGrid::IndicatorWidth, 0);
        return QSize(defaultSectionSize(), grid_->TitleRowHeight());
    }

  protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        painter->save();
        painter->setClipRect(rect);
        painter->fillRect(rect, palette().brush(QPalette::Button));
        painter->setPen(palette().color(QPalette::Dark));
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        painter->setPen(palette().color(QPalette::ButtonText));
        if (orientation() == Qt::Horizontal) {
            const QString title = model()->headerData(logicalIndex, Qt::Horizontal).toString();
            painter->setFont(font());
            painter->drawText(rect.adjusted(2, 0, -2, 0),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
        } else if (logicalIndex == grid_->GridModel()->CurrentRow()) {
            TDataSet* ds = grid_->GridModel()->OpenDataSet();
            if (ds != nullptr) PaintGlyph(painter, rect.adjusted(0, 0, -1, -1), ds->State());
        }
        painter->restore();
    }

  private:
    static void PaintGlyph(QPainter* p, const QRect& r, TDataSetState state) {
        const int cx = r.left() + r.width() / 2;
        const int cy = r.top() + r.height() / 2;
        p->setRenderHint(QPainter::Antialiasing, false);
        switch (state) {
            case dsBrowse: {
                QPainterPath path;
                path.moveTo(cx - 2, cy - 4);
                path.lineTo(cx + 2, cy);
                path.lineTo(cx - 2, cy + 4);
                path.closeSubpath();
                p->fillPath(path, p->pen().color());
                break;
            }
            case dsEdit:
                p->drawLine(cx, cy - 4, cx, cy + 4);
                p->drawLine(cx - 2, cy - 5, cx - 1, cy - 5);
                p->drawLine(cx + 1, cy - 5, cx + 2, cy - 5);
                p->drawLine(cx - 2, cy + 5, cx - 1, cy + 5);
                p->drawLine(cx + 1, cy + 5, cx + 2, cy + 5);
                break;
            case dsInsert:
                p->drawLine(cx, cy - 3, cx, cy + 3);
                p->drawLine(cx - 3, cy - 2, cx + 3, cy + 2);
                p->drawLine(cx - 3, cy + 2, cx + 3, cy - 2);
                break;
            case dsInactive:
                break;
        }
    }

    TDBGrid* grid_;
};

// Cells as one clipped line; the current cell highlighted only while the grid has the focus.
class TGridDelegate : public QStyledItemDelegate {
  public:
    explicit TGridDelegate(TDBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool current = grid_->hasFocus() && index == grid_->currentIndex() &&
                             grid_->GridModel()->OpenDataSet() != nullptr;
        painter->save();
        if (current) {
            painter->fillRect(option.rect,
                              option.palette.brush(QPalette::Active, QPalette::Highlight));
            painter->setPen(option.palette.color(QPalette::Active, QPalette::HighlightedText));
        } else {
            painter->setPen(option.palette.color(QPalette::Text));
        }
        const QString text = index.data(Qt::DisplayRole).toString();
        if (!text.isEmpty()) {
            const int align = index.data(Qt::TextAlignmentRole).toInt();
            painter->setFont(option.font);
            painter->setClipRect(option.rect);
            painter->drawText(option.rect.adjusted(2, 0, -2, 0), align | Qt::TextSingleLine, text);
        }
        painter->restore();
    }

  private:
    TDBGrid* grid_;
};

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

// Characters beyond the 16-bit range are no digit, sign or separator: only text takes them.
bool FieldAcceptsCharacter(const TFieldDef& def, char32_t c) {
    return c > 0xFFFF ? !IsNumericKind(def.DataType)
                      : FieldAcceptsChar(def, static_cast<char16_t>(c));
}

// The first character of the text, a supplementary one (a surrogate pair) included.
char32_t FirstCharacter(const QString& text) {
    const QList<uint> ucs4 = text.toUcs4();
    return ucs4.isEmpty() ? 0 : ucs4.front();
}

bool IsTypedCharacter(const QKeyEvent* e) {
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const char32_t c = FirstCharacter(e->text());
    return c != 0 && QChar::isPrint(c);
}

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

// The cell editor: a frameless line over the current cell. Keys that move or settle go to the
// grid; a change of its text first puts the row into editing.
class TDBGrid::InplaceEdit : public QLineEdit {
  public:
    explicit InplaceEdit(TDBGrid* grid) : QLineEdit(grid->viewport()), grid_(grid) {
        setFrame(false);
        setContextMenuPolicy(Qt::NoContextMenu);
        setAcceptDrops(false);
        hide();
    }
    // A key the grid passes on; never bubbles back up to the grid.
    void TypeKey(QKeyEvent* e) {
        keyPressEvent(e);
        e->accept();
    }

  protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            auto* ke = static_cast<QKeyEvent*>(e);
            if (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) {
                keyPressEvent(ke);
                return true;
            }
        }
        return QLineEdit::event(e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (grid_->EditorKey(e)) return;
        const State before = Save();
        QLineEdit::keyPressEvent(e);
        Changed(before);
    }
    void inputMethodEvent(QInputMethodEvent* e) override {
        const State before = Save();
        QLineEdit::inputMethodEvent(e);
        Changed(before);
    }
    void focusOutEvent(QFocusEvent* e) override {
        QLineEdit::focusOutEvent(e);
        if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason &&
            !grid_->OwnsFocusWidget())
            grid_->FocusLeft();
    }

  private:
    struct State {
        QString text;
        int cursor;
        int selectionStart;
        int selectionLength;
    };
    State Save() const {
        return {text(), cursorPosition(), selectionStart(), int(selectedText().size())};
    }
    // Text beyond the limit is refused whole, so that no character is ever split; a value that
    // is already longer may still shrink.
    void Changed(const State& before) {
        if (text() == before.text) return;
        const int limit = grid_->editorLimit_;
        const int now = CharacterCount(text().toStdU16String());
        if (limit > 0 && now > limit && now > CharacterCount(before.text.toStdU16String())) {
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

    TDBGrid* grid_;
};

// The vertical bar the grid shows: its position is the current row. It acts when it is released
// (no tracking), so a drag moves the current record once.
class TDBGrid::RecordBar : public QScrollBar {
  public:
    explicit RecordBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {
        setTracking(false);
        setFocusPolicy(Qt::NoFocus);
    }
    // Ends a press whose move failed: no repeated steps, no part drawn pressed.
    void CancelPress() {
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(), QPointF(), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        mouseReleaseEvent(&release);
    }
};

TDBGrid::TDBGrid(QWidget* parent)
    : QTableView(parent),
      model_(new TDBGridModel(this)),
      link_(std::make_unique<Link>(this)),
      recordBar_(new RecordBar(this)),
      editor_(new InplaceEdit(this)) {
    setHorizontalHeader(new TGridHeader(Qt::Horizontal, this));
    setVerticalHeader(new TGridHeader(Qt::Vertical, this));
    setModel(model_);
    setItemDelegate(new TGridDelegate(this));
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

    // Every row the same fixed height: the header never measures a row.
    QHeaderView* indicator = verticalHeader();
    indicator->setSectionsClickable(false);
    indicator->setHighlightSections(false);
    indicator->setMinimumSectionSize(1);
    indicator->setSectionResizeMode(QHeaderView::Fixed);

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
int TDBGrid::DefaultRowHeight() const { return TextHeightOf(font()) + 4; }

int TDBGrid::TitleRowHeight() const { return TextHeightOf(titleFont_) + 4; }

int TDBGrid::VisibleRowCount() const {
    return std::max(1, viewport()->height() / DefaultRowHeight());
}

QScrollBar* TDBGrid::VertScrollBar() const { return recordBar_; }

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

void TDBGrid::UpdateScrollBarPolicy() {
    setVerticalScrollBarPolicy(model_->DataRowCount() >= 2 ? Qt::ScrollBarAlwaysOn
                                                           : Qt::ScrollBarAlwaysOff);
}

void TDBGrid::LinkActiveChanged() {
    HideEditor();
    model_->Reset();
    BuildColumns();
    const std::vector<int> order = ColumnOrder(false);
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

void TDBGrid::UpdateRecordBar() {
    const QSignalBlocker blocker(recordBar_);
    recordBar_->setRange(0, std::max(model_->DataRowCount() - 1, 0));
    recordBar_->setSingleStep(1);
    recordBar_->setPageStep(VisibleRowCount());
    if (!recordBar_->isSliderDown()) recordBar_->setValue(std::max(model_->CurrentRow(), 0));
}

// Steps and pages move the current record as the keys do; a released thumb makes the record at
// its position current. The rows follow the current record.
void TDBGrid::RecordBarAction(int action) {
    const int row = model_->CurrentRow();
    const int rows = model_->DataRowCount();
    int target = row;
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            target = row + 1;
            break;
        case QAbstractSlider::SliderSingleStepSub:
            target = row - 1;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            target = row + VisibleRowCount();
            break;
        case QAbstractSlider::SliderPageStepSub:
            target = row - VisibleRowCount();
            break;
        case QAbstractSlider::SliderToMinimum:
            target = 0;
            break;
        case QAbstractSlider::SliderToMaximum:
            target = rows - 1;
            break;
        case QAbstractSlider::SliderMove:
            target = recordBar_->sliderPosition();
            break;
        default:
            break;
    }
    if (!failurePending_ && OpenDataSet() != nullptr && row >= 0 && rows > 0) {
        const int top = verticalScrollBar()->value();
        const int left = horizontalScrollBar()->value();
        try {
            MoveToRow(std::clamp(target, 0, rows - 1));
        } catch (...) {
            // The move did not happen (a refused write): the rows stay where they were.
            verticalScrollBar()->setValue(top);
            horizontalScrollBar()->setValue(left);
            PlaceEditor();
            RaiseLater(std::current_exception());
        }
    }
    // The bar shows where the current record is, whatever was asked.
    recordBar_->setSliderPosition(std::max(model_->CurrentRow(), 0));
}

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

std::vector<int> TDBGrid::ColumnOrder(bool editableOnly) const {
    std::vector<int> order;
    const QHeaderView* titles = horizontalHeader();
    for (int visual = 0; visual < titles->count(); ++visual) {
        const int logical = titles->logicalIndex(visual);
        if (logical < 0 || titles->isSectionHidden(logical)) continue;
        if (editableOnly) {
            TField* field = model_->Field(logical);
            if (field == nullptr || !field->CanModify()) continue;
        }
        order.push_back(logical);
    }
    return order;
}

void TDBGrid::TabMove(bool forward) {
    std::vector<int> order = ColumnOrder(true);
    if (order.empty()) order = ColumnOrder(false);
    if (order.empty()) return;
    TDataSet* ds = OpenDataSet();
    const QHeaderView* titles = horizontalHeader();
    const int visual = titles->visualIndex(currentColumn_);
    const int row = model_->CurrentRow();
    const int rows = model_->DataRowCount();
    if (forward) {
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

// --- editing ---

TField* TDBGrid::CurrentField() const { return model_->Field(currentColumn_); }

bool TDBGrid::CanModifyRows() const {
    TDataSet* ds = OpenDataSet();
    return ds != nullptr && (options_ & dgEditing) && !readOnly_ && ds->CanModify();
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
    editorLimit_ = std::max(field->TextLimit(), CharacterCount(text));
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
    if (IsTypedCharacter(e) && !editor_->isReadOnly()) {
        TField* field = CurrentField();
        const QString text = e->text();
        if (field != nullptr && !FieldAcceptsCharacter(field->Def(), FirstCharacter(text))) {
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
        const QPointer<QWidget> hadFocus = QApplication::focusWidget();
        box.exec();
        // The window gets its focus back even where no window manager hands it over.
        if (hadFocus) {
            if (QApplication::activeWindow() != hadFocus->window())
                hadFocus->window()->activateWindow();
            hadFocus->setFocus(Qt::ActiveWindowFocusReason);
        }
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
        } else if (IsTypedCharacter(e)) {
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
            if (IsTypedCharacter(e)) {
                TField* field = CurrentField();
                if (field != nullptr && FieldEditable(field) &&
                    !FieldAcceptsCharacter(field->Def(), FirstCharacter(e->text()))) {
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

// The wheel moves the current record, a row per notch, as the record bar's steps do; sideways it
// scrolls the columns.
void TDBGrid::wheelEvent(QWheelEvent* e) {
    const int dy = e->angleDelta().y();
    const int row = model_->CurrentRow();
    if (dy == 0 || OpenDataSet() == nullptr || row < 0) {
        QTableView::wheelEvent(e);
        return;
    }
    e->accept();
    wheelDelta_ += dy;
    const int steps = wheelDelta_ / QWheelEvent::DefaultDeltasPerStep;
    wheelDelta_ -= steps * QWheelEvent::DefaultDeltasPerStep;
    if (steps != 0) MoveToRow(std::clamp(row - steps, 0, model_->DataRowCount() - 1));
}

void TDBGrid::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    AlignToWholeSections();
    PlaceEditor();
}

// At the end of its range the view aligns the last column (row) with the far edge, which cuts the
// first one shown; here the first one always starts at the indicator (the title row), and what
// is left over at the far side stays blank.
void TDBGrid::AlignToWholeSections() {
    bool moved = false;
    const std::pair<QHeaderView*, QScrollBar*> axes[] = {
        {horizontalHeader(), horizontalScrollBar()}, {verticalHeader(), verticalScrollBar()}};
    for (const auto& [header, bar] : axes) {
        if (bar->maximum() <= 0 || bar->value() != bar->maximum()) continue;
        const int before = header->offset();
        header->setOffsetToSectionPosition(bar->value());
        moved = moved || header->offset() != before;
    }
    if (moved) viewport()->update();
}

void TDBGrid::updateGeometries() {
    QTableView::updateGeometries();
    AlignToWholeSections();
    UpdateRecordBar();
    PlaceEditor();
}

// Keys are handled above; the view's own cursor moves would bypass the dataset.
QModelIndex TDBGrid::moveCursor(CursorAction, Qt::KeyboardModifiers) { return currentIndex(); }
