#pragma once

#include <QAbstractTableModel>

class TDataSource;
class TDataSet;
class TField;

namespace vcl {

// The rows and columns that a TDBGrid shows, read straight from the dataset of its data source:
// snapshot rows by index, the current row with its edit buffer. Nothing is held per row.
//
// View rows: while a row is inserted it stands at RecNo() - 1 and the records after it move
// down by one. A closed dataset, or an open one without rows, shows one blank row.
class DBGridModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit DBGridModel(QObject* parent = nullptr);

    TDataSource* DataSource() const { return source_; }
    void SetDataSource(TDataSource* source);

    // The dataset when it is open, else null.
    TDataSet* OpenDataSet() const;
    // Field of a column; null for the column of the closed layout.
    TField* Field(int column) const;
    // The view row of the current record or of the row being inserted; -1 when there is none.
    int CurrentRow() const;
    // Snapshot index shown in a view row; -1 for the row being inserted and the blank row.
    int RecordIndex(int viewRow) const;
    // Rows that hold a record or the new row (the blank row does not count).
    int DataRowCount() const;

    // From the grid's data link.
    void Reset();           // opened or closed: fields and records are new
    void RecordsChanged();  // rows added, removed or rewritten, or the state changed
    void CurrentRecordChanged();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    int ComputeRows() const;
    int ComputeColumns() const;
    int InsertRow() const;
    QString CellText(int column, int viewRow) const;

    TDataSource* source_ = nullptr;
    int rows_ = 1;
    int columns_ = 1;
};

}  // namespace vcl
