#pragma once

#include <vector>

#include "ado/dataset/DataSet.h"

class TDataSource;
class TField;

// A view's connection to a data source. The dataset calls these on every change. Either of the
// two may go first: a link leaves its data source when destroyed, and a data source that goes
// leaves its links without one and tells them (DataSourceChanged).
class TDataLink {
  public:
    TDataLink() = default;
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;
    virtual ~TDataLink();

    TDataSource* DataSource() const { return dataSource_; }
    // Leaves the data source it was with and joins source (null: none).
    void SetDataSource(TDataSource* source);

    // The link left its data source or joined another, also because the data source went.
    virtual void DataSourceChanged() {}
    // The dataset opened or closed: fields and records are new.
    virtual void ActiveChanged() {}
    // Records were added, removed or rewritten; redraw all.
    virtual void DataSetChanged() {}
    // The current record moved by distance records (0 when unknown).
    virtual void DataSetScrolled(int distance) { (void)distance; }
    // A value of the current record changed; field is null for the whole record.
    virtual void RecordChanged(TField* field) { (void)field; }
    // The state moved between browsing, editing and inserting.
    virtual void EditingChanged() {}
    // Write pending editor text into the fields (before a post or a move).
    virtual void UpdateData() {}

  private:
    TDataSource* dataSource_ = nullptr;
};

class TDataSource {
  public:
    TDataSource() = default;
    ~TDataSource();
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    // The first change typed into a cell puts the current row into editing.
    bool AutoEdit() const { return autoEdit_; }
    void SetAutoEdit(bool value) { autoEdit_ = value; }
    TDataSetState State() const;
    // Puts the dataset's current row into editing when AutoEdit is on, it is browsing and it can
    // be changed. Returns whether the dataset is then editing or inserting.
    bool Edit();

    // The same as link->SetDataSource(this), and null.
    void AddLink(TDataLink* link);
    void RemoveLink(TDataLink* link);
    const std::vector<TDataLink*>& Links() const { return links_; }

  private:
    TDataSet* dataSet_ = nullptr;
    std::vector<TDataLink*> links_;
    bool enabled_ = true;
    bool autoEdit_ = true;
};
