/*
 * Keeps a cursor, a state and an edit buffer over an in-memory snapshot, and tells the links of
 * the attached data sources about each change. Opening has the subclass fill the fields and the
 * snapshot; moves then only shift current_. Edits collect in changes_ while the snapshot stays as
 * read, and a post or delete goes to the subclass's writer first and to the snapshot after it.
 * Moves and new inserts settle a pending edit through CheckBrowseMode. Notifications go out last,
 * when the new state is complete.
 */
#include "ado/dataset/DataSet.h"

#include <algorithm>

#include "ado/dataset/DataSource.h"
#include "ado/dataset/DatabaseError.h"
#include "ado/dataset/RowWriter.h"
#include "base/HeapRelease.h"
#include "text/Cp950.h"

using namespace ado::dataset;

TDataSet::TDataSet() = default;

// Walks a copy, because detaching a source can change sources_. InternalClose is not called from
// here, so a subclass with something to release must close itself in its own destructor.
TDataSet::~TDataSet() {
    for (TDataSource* s : std::vector<TDataSource*>(sources_)) s->SetDataSet(nullptr);
}

void TDataSet::AddDataSource(TDataSource* source) {
    if (std::find(sources_.begin(), sources_.end(), source) == sources_.end())
        sources_.push_back(source);
}

void TDataSet::RemoveDataSource(TDataSource* source) { std::erase(sources_, source); }

void TDataSet::SetActive(bool value) {
    if (value == Active()) return;
    if (value) {
        try {
            InternalOpen();
        } catch (...) {
            // A failed open may already have called SetResult. Its fields and snapshot go, state_
            // is still dsInactive, and no link is notified.
            fields_.clear();
            snapshot_.reset();
            throw;
        }
        // An InternalOpen that sets no result gets a snapshot without columns, so an active
        // dataset has one to work on.
        if (!snapshot_)
            snapshot_ = std::make_unique<ado::dataset::Snapshot>(std::vector<TFieldType>{});
        state_ = dsBrowse;
        current_ = snapshot_->RowCount() > 0 ? 0 : -1;
        bof_ = true;
        eof_ = snapshot_->RowCount() == 0;
        ResetEdit();
    } else {
        // Pending changes are dropped here rather than posted.
        ResetEdit();
        state_ = dsInactive;
        InternalClose();
        fields_.clear();
        snapshot_.reset();
        // Freeing a result's many blocks writes into heap pages given back after its fetch.
        base::ReleaseFreedHeap();
        current_ = -1;
        bof_ = eof_ = true;
    }
    Notify(Event::ActiveChanged);
}

void TDataSet::SetResult(std::vector<TFieldDef> defs,
                         std::unique_ptr<ado::dataset::Snapshot> snapshot) {
    fields_.clear();
    fields_.reserve(defs.size());
    for (size_t i = 0; i < defs.size(); ++i)
        fields_.push_back(std::make_unique<TField>(*this, static_cast<int>(i), std::move(defs[i])));
    snapshot_ = std::move(snapshot);
}

TField* TDataSet::FindField(const std::u16string& name) const {
    for (const auto& f : fields_)
        if (SameFieldName(f->FieldName(), name)) return f.get();
    return nullptr;
}

int TDataSet::RecordCount() const { return snapshot_ ? snapshot_->RowCount() : 0; }

int TDataSet::RecNo() const {
    if (state_ == dsInsert) return insertPos_ + 1;
    return current_ + 1;
}

namespace {
void CheckActive(const TDataSet& ds) {
    if (!ds.Active()) throw EDatabaseError("Cannot perform this operation on a closed dataset");
}
}  // namespace

void TDataSet::SetRecNo(int value) {
    CheckActive(*this);
    CheckBrowseMode();
    if (RecordCount() == 0) return;
    // Numbers out of range go to the nearest end: with 5 records, 0 selects record 1 and 9 selects
    // record 5. The flags below also need the direction, so moving forward onto the last record
    // sets Eof, but moving back onto the first sets Bof.
    int target = std::clamp(value, 1, RecordCount()) - 1;
    int distance = target - current_;
    current_ = target;
    bof_ = target == 0 && distance <= 0;
    eof_ = target == RecordCount() - 1 && distance >= 0;
    if (distance != 0) Notify(Event::Scrolled, distance);
}

void TDataSet::First() {
    CheckActive(*this);
    CheckBrowseMode();
    int old = current_;
    current_ = RecordCount() > 0 ? 0 : -1;
    bof_ = true;
    eof_ = RecordCount() == 0;
    if (current_ != old) Notify(Event::Scrolled, current_ - old);
}

void TDataSet::Last() {
    CheckActive(*this);
    CheckBrowseMode();
    int old = current_;
    current_ = RecordCount() - 1;
    eof_ = true;
    bof_ = RecordCount() == 0;
    if (current_ != old) Notify(Event::Scrolled, current_ - old);
}

int TDataSet::MoveBy(int distance) {
    CheckActive(*this);
    // Settling comes before the count is read, since posting a new row adds a record and moves
    // current_.
    CheckBrowseMode();
    const int count = RecordCount();
    bof_ = eof_ = false;
    if (count == 0) {
        bof_ = eof_ = true;
        return 0;
    }
    // Computed in 64 bits so that a huge distance cannot overflow before it is clamped. With 5
    // records and current_ 3, MoveBy(4) aims at 7, stops at 4, sets Eof and returns 1. Landing
    // exactly on the last record leaves Eof false, so a loop of Next until Eof still visits it.
    long long target = static_cast<long long>(current_) + distance;
    if (target < 0) {
        target = 0;
        bof_ = true;
    } else if (target >= count) {
        target = count - 1;
        eof_ = true;
    }
    int moved = static_cast<int>(target) - current_;
    current_ = static_cast<int>(target);
    if (moved != 0) Notify(Event::Scrolled, moved);
    return moved;
}

bool TDataSet::CanModify() const { return Active() && Writer() != nullptr; }

// Clears only the buffer and the insert position; the callers set state_ themselves.
void TDataSet::ResetEdit() {
    changes_.clear();
    insertPos_ = -1;
}

namespace {
bool Editing(TDataSetState s) { return s == dsEdit || s == dsInsert; }
}  // namespace

const char* const kRowNotKnownMessage =
    "The row was added, but the database filled some of its values and it could not be read back: "
    "it cannot be located to change or delete it until the table is shown again.";

void TDataSet::CheckCanModify() const {
    if (!CanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
}

void TDataSet::CheckRowKnown() const {
    if (current_ >= 0 && !snapshot_->RowKnown(current_)) throw EDatabaseError(kRowNotKnownMessage);
}

void TDataSet::Edit() {
    CheckActive(*this);
    // A second Edit keeps the values already in the buffer.
    if (Editing(state_)) return;
    // Typing into an empty result starts a new row.
    if (RecordCount() == 0) {
        Insert();
        return;
    }
    CheckCanModify();
    CheckRowKnown();
    ResetEdit();
    state_ = dsEdit;
    Notify(Event::StateChanged);
}

void TDataSet::BeginInsert(InsertAt at) {
    CheckActive(*this);
    CheckBrowseMode();
    CheckCanModify();
    ResetEdit();
    // With 5 records and current_ 2, Insert takes position 2 and Append 5; in an empty result both
    // take 0. The snapshot and current_ stay unchanged until the post, which lets Cancel simply go
    // back.
    insertPos_ = at == InsertAt::End || current_ < 0 ? RecordCount() : current_;
    state_ = dsInsert;
    bof_ = false;
    eof_ = insertPos_ == RecordCount();
    Notify(Event::StateChanged);
    Notify(Event::DataSetChanged);
}

void TDataSet::Insert() { BeginInsert(InsertAt::Current); }

void TDataSet::Append() { BeginInsert(InsertAt::End); }

std::vector<TFieldDef> TDataSet::FieldDefs() const {
    std::vector<TFieldDef> defs;
    defs.reserve(fields_.size());
    for (const auto& f : fields_) defs.push_back(f->Def());
    return defs;
}

std::vector<TValue> TDataSet::SnapshotRow(int row) const {
    std::vector<TValue> values(fields_.size());
    for (size_t i = 0; i < fields_.size(); ++i)
        values[i] = snapshot_->Value(static_cast<int>(i), row);
    return values;
}

void TDataSet::Post() {
    CheckActive(*this);
    // Brings text still pending in the links into changes_, which is what InternalPost reads.
    UpdateRecord();
    InternalPost();
}

// Writes the row; the dataset changes only once the writer has succeeded, so a refused write
// leaves the state, the edit buffer and the current row as they were.
void TDataSet::InternalPost() {
    if (!Editing(state_)) return;
    ado::dataset::RowWriter* writer = Writer();
    if (writer == nullptr) throw EDatabaseError("Cannot modify a read-only dataset");
    const size_t n = fields_.size();
    std::vector<TValue> values(n);
    std::vector<bool> changed(n, false);
    // The writer gets the full row, with buffered values laid over the snapshot's, and changed
    // marks the fields that were set.
    for (size_t i = 0; i < n; ++i) values[i] = CurrentValue(static_cast<int>(i));
    for (const auto& entry : changes_) changed[static_cast<size_t>(entry.first)] = true;
    // A writer that cannot tell what the database holds returns nothing; keep what was written.
    auto stored = [&](std::vector<TValue> row) {
        if (row.size() != n) return values;
        return row;
    };

    if (state_ == dsEdit) {
        // An edit without changes returns to browsing without a write. The insert branch has no
        // such test, so Post on an untouched new row does write it.
        if (Modified()) {
            std::vector<TValue> row =
                stored(writer->Update(FieldDefs(), SnapshotRow(current_), values, changed));
            snapshot_->SetRow(current_, row);
        }
        ResetEdit();
        state_ = dsBrowse;
        Notify(Event::StateChanged);
        Notify(Event::RecordChanged);
    } else {
        ado::dataset::StoredRow written = writer->Insert(FieldDefs(), values, changed);
        // Saved because ResetEdit sets insertPos_ back to -1 before current_ is assigned.
        const int pos = insertPos_;
        snapshot_->InsertRow(pos, stored(std::move(written.Values)));
        // A row marked as not known is refused later by Edit and Delete through CheckRowKnown.
        snapshot_->SetRowKnown(pos, written.Known);
        ResetEdit();
        current_ = pos;
        bof_ = eof_ = false;
        state_ = dsBrowse;
        Notify(Event::StateChanged);
        Notify(Event::DataSetChanged);
    }
}

void TDataSet::Cancel() {
    if (!Editing(state_)) return;
    // Remembered because state_ is already dsBrowse when the last notification is chosen.
    const bool wasInsert = state_ == dsInsert;
    if (wasInsert) {
        // Back on the row the new one stood before, or on the last row after an append.
        current_ = std::min(insertPos_, RecordCount() - 1);
        bof_ = eof_ = RecordCount() == 0;
    }
    ResetEdit();
    state_ = dsBrowse;
    Notify(Event::StateChanged);
    Notify(wasInsert ? Event::DataSetChanged : Event::RecordChanged);
}

void TDataSet::Delete() {
    CheckActive(*this);
    if (state_ == dsInsert) {
        // A new row not yet written is simply dropped.
        Cancel();
        return;
    }
    if (RecordCount() == 0)
        throw EDatabaseError("Cannot perform this operation on an empty dataset");
    CheckCanModify();
    CheckRowKnown();
    // Passes the row as it was read, without buffered edits. If the writer throws, the snapshot,
    // the buffer and the state are still untouched.
    Writer()->Delete(FieldDefs(), SnapshotRow(current_));
    snapshot_->DeleteRow(current_);
    ResetEdit();
    state_ = dsBrowse;
    // The row after the deleted one becomes current (the new last one at the end).
    if (current_ >= RecordCount()) current_ = RecordCount() - 1;
    bof_ = RecordCount() == 0;
    eof_ = RecordCount() == 0;
    Notify(Event::StateChanged);
    Notify(Event::DataSetChanged);
}

void TDataSet::CheckBrowseMode() {
    if (!Editing(state_)) return;
    // Has to come before Modified, because typed text counts as a change only once the links have
    // stored it. If the post then throws, the calling move or insert is abandoned with the edit
    // intact.
    UpdateRecord();
    if (Modified())
        InternalPost();
    else
        Cancel();
}

void TDataSet::UpdateRecord() {
    if (!Editing(state_)) return;
    UpdateDataLinks();
}

TValue TDataSet::CurrentValue(int field) const {
    if (Editing(state_)) {
        // The buffer wins over the snapshot. An unset field of a new row is null, not the value of
        // the record that current_ still points to.
        auto it = changes_.find(field);
        if (it != changes_.end()) return it->second;
        if (state_ == dsInsert) return {};
    }
    if (!snapshot_ || current_ < 0) return {};
    return snapshot_->Value(field, current_);
}

TValue TDataSet::StoredValue(int field) const {
    if (state_ == dsInsert || !snapshot_ || current_ < 0) return {};
    return snapshot_->Value(field, current_);
}

void TDataSet::SetFieldValue(int field, TValue value) {
    if (!Editing(state_)) throw EDatabaseError("Dataset not in edit or insert mode");
    TField& f = Fields(field);
    if (!f.CanModify())
        throw EDatabaseError("Field '" + text::Utf16ToUtf8(f.FieldName()) + "' cannot be modified");
    // Setting a field marks the row as modified even when the value equals the stored one.
    changes_[field] = std::move(value);
    Notify(Event::RecordChanged, 0, &f);
}

void TDataSet::UpdateDataLinks() {
    // Both lists are copied so that a link which adds or removes entries during UpdateData does
    // not disturb the loops; Notify does the same.
    for (TDataSource* s : std::vector<TDataSource*>(sources_)) {
        if (!s->Enabled()) continue;
        for (TDataLink* l : std::vector<TDataLink*>(s->Links())) l->UpdateData();
    }
}

// info carries the distance of a Scrolled event, and field the one field that changed in
// RecordChanged, or null when the change is not tied to one field. Links of disabled sources hear
// nothing.
void TDataSet::Notify(Event e, int info, TField* field) {
    for (TDataSource* s : std::vector<TDataSource*>(sources_)) {
        if (!s->Enabled()) continue;
        for (TDataLink* l : std::vector<TDataLink*>(s->Links())) {
            switch (e) {
                case Event::ActiveChanged:
                    l->ActiveChanged();
                    break;
                case Event::DataSetChanged:
                    l->DataSetChanged();
                    break;
                case Event::Scrolled:
                    l->DataSetScrolled(info);
                    break;
                case Event::RecordChanged:
                    l->RecordChanged(field);
                    break;
                case Event::StateChanged:
                    l->EditingChanged();
                    break;
            }
        }
    }
}
