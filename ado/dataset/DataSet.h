#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ado/dataset/Field.h"
#include "ado/dataset/Snapshot.h"
#include "ado/dataset/Value.h"

class TDataSource;
namespace ado::dataset {
class RowWriter;
}

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

// The failure of a change or deletion of a row that was added but could not be read back.
extern const char* const kRowNotKnownMessage;

// A dataset over a client-side snapshot: a current record, a state and an edit buffer that holds
// only the changed values of the current record.
class TDataSet {
  public:
    TDataSet();
    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    TDataSetState State() const { return state_; }
    bool Active() const { return state_ != dsInactive; }
    void SetActive(bool value);
    void Open() { SetActive(true); }
    // Drops a pending change without writing it.
    void Close() { SetActive(false); }

    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField& Fields(int index) const { return *fields_.at(static_cast<size_t>(index)); }
    TField* FindField(const std::u16string& name) const;

    // Records of the snapshot; a row being inserted is not counted until posted.
    int RecordCount() const;
    // 1-based number of the current record; 0 when there is none. While inserting it is the
    // position that the new row takes (it stands before the record that had that number).
    int RecNo() const;
    void SetRecNo(int value);
    bool IsEmpty() const { return RecordCount() == 0 && state_ != dsInsert; }
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }

    // Moves settle a row being changed first (CheckBrowseMode).
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    int MoveBy(int distance);

    // Editing. Every operation that writes leaves the dataset as it was when the writer fails.
    // Whether the result can be changed at all.
    virtual bool CanModify() const;
    // Whether a field of the row being edited or inserted was set.
    bool Modified() const { return !changes_.empty(); }
    // Puts the current row into editing; in an empty result starts a new row instead.
    void Edit();
    // A new row before the current one (settles a row being changed first).
    void Insert();
    // A new row after the last one (settles a row being changed first).
    void Append();
    // Writes the pending editor text, then the row (an unchanged edited row is not written).
    void Post();
    // Drops the changes; a new row goes away and the row it stood before becomes current again.
    void Cancel();
    // Deletes the current row in the database; the row after it becomes current. While inserting,
    // drops the new row.
    void Delete();
    // Posts a changed row, cancels an unchanged one; nothing while browsing.
    void CheckBrowseMode();
    // Asks every link to write its pending text into the fields.
    void UpdateRecord();
    std::vector<TFieldDef> FieldDefs() const;

    // Read access for views: records of the snapshot by 0-based index, ignoring the edit buffer.
    const ado::dataset::Snapshot* Result() const { return snapshot_.get(); }

    // Used by TField.
    TValue CurrentValue(int field) const;
    // The current record's value as read, without the edit buffer; null while inserting.
    TValue StoredValue(int field) const;
    void SetFieldValue(int field, TValue value);

    // Used by TDataSource: the data sources whose links hear of this dataset's changes.
    void AddDataSource(TDataSource* source);
    void RemoveDataSource(TDataSource* source);

  protected:
    // Builds the fields and the snapshot of a new result; throws on failure.
    virtual void InternalOpen() = 0;
    virtual void InternalClose() {}
    // Writes changes to the database; null where the result cannot be changed.
    virtual ado::dataset::RowWriter* Writer() const { return nullptr; }

    void SetResult(std::vector<TFieldDef> defs, std::unique_ptr<ado::dataset::Snapshot> snapshot);

  private:
    enum class Event { ActiveChanged, DataSetChanged, Scrolled, RecordChanged, StateChanged };
    void Notify(Event e, int info = 0, TField* field = nullptr);
    void UpdateDataLinks();
    void ResetEdit();
    void CheckCanModify() const;
    void CheckRowKnown() const;
    // A new row before the current one, or after the last.
    enum class InsertAt { Current, End };
    void BeginInsert(InsertAt at);
    void InternalPost();
    std::vector<TValue> SnapshotRow(int row) const;

    std::vector<std::unique_ptr<TField>> fields_;
    std::unique_ptr<ado::dataset::Snapshot> snapshot_;
    std::vector<TDataSource*> sources_;
    TDataSetState state_ = dsInactive;
    int current_ = -1;  // 0-based record index, -1 when empty
    bool bof_ = true;
    bool eof_ = true;
    // Edit buffer: only the fields changed in the current record.
    std::map<int, TValue> changes_;
    int insertPos_ = -1;  // 0-based position of a row being inserted
};
