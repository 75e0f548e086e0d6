// TDBGrid's scrolling: the record bar that shows and moves the current record, the wheel, and
// the view kept on whole columns and rows.

#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <exception>

#include "ado/dataset/DataSet.h"
#include "vcl/DBGridModel.h"
#include "vcl/DBGridParts.h"

TDBGrid::RecordBar::RecordBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {
    setTracking(false);
    setFocusPolicy(Qt::NoFocus);
}

void TDBGrid::RecordBar::CancelPress() {
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(), QPointF(), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    mouseReleaseEvent(&release);
}

QScrollBar* TDBGrid::VertScrollBar() const { return recordBar_; }

void TDBGrid::UpdateScrollBarPolicy() {
    setVerticalScrollBarPolicy(model_->DataRowCount() >= 2 ? Qt::ScrollBarAlwaysOn
                                                           : Qt::ScrollBarAlwaysOff);
}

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
