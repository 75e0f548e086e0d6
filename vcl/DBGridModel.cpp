/*
 * Answers the view's questions about size, text and alignment by translating view rows and columns
 * into dataset fields and snapshot records at the moment of asking. The only state kept besides
 * the source is rows_ and columns_, the counts last announced to the view; Reset() renews both,
 * RecordsChanged() only the rows. Cell text takes one of two paths: the row being edited or
 * inserted comes from the field objects, other rows from the snapshot through RecordIndex(). The
 * dataset can change before the matching notification arrives, so readers check their indexes
 * against the live data too.
 */
#include "vcl/DBGridModel.h"

#include <algorithm>

#include "ado/dataset/DataSet.h"
#include "ado/dataset/DataSource.h"
#include "ado/dataset/Field.h"
#include "ado/dataset/FieldText.h"

using namespace ado::dataset;

namespace vcl {

namespace {
// The QString constructor copies the characters, so the result outlives the view it was made from.
// The cast holds because QChar and char16_t are both one UTF-16 unit.
QString ToQString(std::u16string_view s) {
    return QString(reinterpret_cast<const QChar*>(s.data()), static_cast<qsizetype>(s.size()));
}
}  // namespace

DBGridModel::DBGridModel(QObject* parent) : QAbstractTableModel(parent) {}

// The source is borrowed and never deleted here. Null is allowed and leaves the layout of one
// blank cell.
void DBGridModel::SetDataSource(TDataSource* source) {
    source_ = source;
    Reset();
}

TDataSet* DBGridModel::OpenDataSet() const {
    if (source_ == nullptr || source_->State() == dsInactive) return nullptr;
    return source_->DataSet();
}

TField* DBGridModel::Field(int column) const {
    TDataSet* ds = OpenDataSet();
    if (ds == nullptr || column < 0 || column >= ds->FieldCount()) return nullptr;
    return &ds->Fields(column);
}

int DBGridModel::CurrentRow() const {
    TDataSet* ds = OpenDataSet();
    // RecNo() counts from 1 and view rows from 0: record 3 is view row 2, and a RecNo() of 0 gives
    // -1.
    return ds == nullptr ? -1 : ds->RecNo() - 1;
}

int DBGridModel::InsertRow() const {
    TDataSet* ds = OpenDataSet();
    return ds != nullptr && ds->State() == dsInsert ? ds->RecNo() - 1 : -1;
}

int DBGridModel::RecordIndex(int viewRow) const {
    TDataSet* ds = OpenDataSet();
    if (ds == nullptr || viewRow < 0) return -1;
    const int insert = InsertRow();
    // With 5 records and a row inserted at view row 2, rows 0 and 1 are records 0 and 1, row 2
    // gives -1, and rows 3 to 5 are records 2 to 4.
    if (insert >= 0 && viewRow >= insert) {
        if (viewRow == insert) return -1;
        --viewRow;
    }
    return viewRow < ds->RecordCount() ? viewRow : -1;
}

int DBGridModel::DataRowCount() const {
    TDataSet* ds = OpenDataSet();
    if (ds == nullptr) return 0;
    return ds->RecordCount() + (ds->State() == dsInsert ? 1 : 0);
}

// At least one row, so that rows_ - 1 in RecordsChanged() is always a valid last row.
int DBGridModel::ComputeRows() const { return std::max(DataRowCount(), 1); }

int DBGridModel::ComputeColumns() const {
    TDataSet* ds = OpenDataSet();
    return ds == nullptr ? 1 : std::max(ds->FieldCount(), 1);
}

void DBGridModel::Reset() {
    beginResetModel();
    rows_ = ComputeRows();
    columns_ = ComputeColumns();
    endResetModel();
}

void DBGridModel::RecordsChanged() {
    // Rows are read live from the dataset, so growing or shrinking at the end and then
    // rewriting all rows keeps every index the view holds consistent.
    const int rows = ComputeRows();
    // Both bounds are inclusive: growing from 5 rows to 7 announces rows 5 to 6. rows_ may change
    // only between the begin and end calls, since the view asks rowCount() around them.
    if (rows > rows_) {
        beginInsertRows(QModelIndex(), rows_, rows - 1);
        rows_ = rows;
        endInsertRows();
    } else if (rows < rows_) {
        beginRemoveRows(QModelIndex(), rows, rows_ - 1);
        rows_ = rows;
        endRemoveRows();
    }
    emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1));
}

void DBGridModel::CurrentRecordChanged() {
    const int row = CurrentRow();
    // A row the view has not yet been told of is skipped; RecordsChanged() announces it.
    if (row >= 0 && row < rows_) emit dataChanged(index(row, 0), index(row, columns_ - 1));
}

int DBGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int DBGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_;
}

QString DBGridModel::CellText(int column, int viewRow) const {
    TDataSet* ds = OpenDataSet();
    TField* field = Field(column);
    if (ds == nullptr || field == nullptr) return {};
    const TDataSetState state = ds->State();
    // Unposted changes exist only in the fields, so this row must not be read from the snapshot.
    if ((state == dsEdit || state == dsInsert) && viewRow == ds->RecNo() - 1)
        return ToQString(field->DisplayText());
    const int record = RecordIndex(viewRow);
    const Snapshot* snapshot = ds->Result();
    if (record < 0 || snapshot == nullptr || record >= snapshot->RowCount() ||
        column >= snapshot->ColumnCount())
        return {};
    const TFieldDef& def = field->Def();
    if (IsBlobKind(def.DataType)) {
        // Only null or not matters here; never copy a long value.
        return ToQString(
            FormatFieldValue(def, snapshot->IsNull(column, record) ? TValue{} : TValue{TBytes{}}));
    }
    if (IsTextKind(def.DataType)) return ToQString(snapshot->TextView(column, record));
    return ToQString(FormatFieldValue(def, snapshot->Value(column, record)));
}

QVariant DBGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_ || index.column() >= columns_) return {};
    switch (role) {
        case Qt::DisplayRole:
            return CellText(index.column(), index.row());
        case Qt::EditRole: {
            TField* field = Field(index.column());
            // A field gives the text of the current record only, so other rows have no edit value.
            if (field == nullptr || index.row() != CurrentRow()) return {};
            return ToQString(field->Text());
        }
        case Qt::TextAlignmentRole: {
            TField* field = Field(index.column());
            const bool right = field != nullptr && field->Alignment() == taRightJustify;
            return int((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        }
        default:
            return {};
    }
}

QVariant DBGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    switch (role) {
        case Qt::DisplayRole: {
            TField* field = Field(section);
            return field == nullptr ? QString() : ToQString(field->FieldName());
        }
        case Qt::TextAlignmentRole:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
    }
}

// Without ItemIsEditable the view never opens an editor of its own; the grid's InplaceEdit does
// that work.
Qt::ItemFlags DBGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace vcl
