// TDBGrid's look: the title row, the indicator with the state glyph, and the cells.

#include <QPainter>
#include <QPainterPath>

#include "vcl/DBGridModel.h"
#include "vcl/DBGridParts.h"

namespace vcl {

GridHeader::GridHeader(Qt::Orientation orientation, TDBGrid* grid)
    : QHeaderView(orientation, grid), grid_(grid) {}

// Only the thickness across the sections matters to the view: the width of the indicator, the
// height of the title row.
QSize GridHeader::sizeHint() const {
    if (orientation() == Qt::Vertical) return QSize(TDBGrid::IndicatorWidth, 0);
    return QSize(defaultSectionSize(), grid_->TitleRowHeight());
}

// The painter is shared by all sections, so clip, pen and font are set between save() and
// restore() and cannot leak into the next one.
void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    painter->save();
    painter->setClipRect(rect);
    painter->fillRect(rect, palette().brush(QPalette::Button));
    painter->setPen(palette().color(QPalette::Dark));
    // Lines run only along the right and bottom edges, so neighbouring cells share one line
    // instead of drawing two.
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
        // The glyph is centred in the area without the right and bottom lines, and takes the
        // ButtonText pen set above.
        if (ds != nullptr) PaintGlyph(painter, rect.adjusted(0, 0, -1, -1), ds->State());
    }
    painter->restore();
}

// Draws around the centre in whole pixels, without antialiasing, so that the small shapes stay
// sharp. The caller's pen gives the colour for lines and fill alike.
void GridHeader::PaintGlyph(QPainter* p, const QRect& r, TDataSetState state) {
    const int cx = r.left() + r.width() / 2;
    const int cy = r.top() + r.height() / 2;
    p->setRenderHint(QPainter::Antialiasing, false);
    switch (state) {
        case dsBrowse: {
            // A triangle pointing right, 4 pixels wide and 8 high. fillPath() ignores the pen, so
            // its colour is passed on.
            QPainterPath path;
            path.moveTo(cx - 2, cy - 4);
            path.lineTo(cx + 2, cy);
            path.lineTo(cx - 2, cy + 4);
            path.closeSubpath();
            p->fillPath(path, p->pen().color());
            break;
        }
        case dsEdit:
            // A text caret: the stem spans cy - 4 to cy + 4, and the short strokes at cy - 5 and
            // cy + 5 leave out the column cx.
            p->drawLine(cx, cy - 4, cx, cy + 4);
            p->drawLine(cx - 2, cy - 5, cx - 1, cy - 5);
            p->drawLine(cx + 1, cy - 5, cx + 2, cy - 5);
            p->drawLine(cx - 2, cy + 5, cx - 1, cy + 5);
            p->drawLine(cx + 1, cy + 5, cx + 2, cy + 5);
            break;
        case dsInsert:
            // A star: one upright and two flat diagonals crossing at the centre.
            p->drawLine(cx, cy - 3, cx, cy + 3);
            p->drawLine(cx - 3, cy - 2, cx + 3, cy + 2);
            p->drawLine(cx - 3, cy + 2, cx + 3, cy - 2);
            break;
        case dsInactive:
            break;
    }
}

GridDelegate::GridDelegate(TDBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    // The view's selection plays no part here. While the cell editor has the focus, hasFocus() is
    // false for the grid, and the cell beneath it is painted plain.
    const bool current = grid_->hasFocus() && index == grid_->currentIndex() &&
                         grid_->GridModel()->OpenDataSet() != nullptr;
    painter->save();
    if (current) {
        // The Active group is named so that the colours do not depend on the palette's current
        // group.
        painter->fillRect(option.rect, option.palette.brush(QPalette::Active, QPalette::Highlight));
        painter->setPen(option.palette.color(QPalette::Active, QPalette::HighlightedText));
    } else {
        painter->setPen(option.palette.color(QPalette::Text));
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty()) {
        // The model returns the alignment as an int, ready to be joined with the text flag.
        // TextSingleLine turns line breaks into spaces, which keeps a value of several lines on
        // one.
        const int align = index.data(Qt::TextAlignmentRole).toInt();
        painter->setFont(option.font);
        // Text wider than the cell would otherwise run into its neighbours.
        painter->setClipRect(option.rect);
        painter->drawText(option.rect.adjusted(2, 0, -2, 0), align | Qt::TextSingleLine, text);
    }
    painter->restore();
}

}  // namespace vcl
