/*
 * Keeps the links of a data source and the data source of each link in step. Either side may start
 * a join or a leave: it changes its own record first and then calls the other, and a check for an
 * unchanged pointer or an existing entry ends the exchange. A new dataset or a change of enabling
 * reaches the links through ActiveChanged.
 */
#include "ado/dataset/DataSource.h"

#include <algorithm>
#include <utility>

TDataLink::~TDataLink() {
    // Clearing the pointer first makes RemoveLink only erase the entry, so it does not call
    // SetDataSource on a link being destroyed.
    if (TDataSource* source = std::exchange(dataSource_, nullptr)) source->RemoveLink(this);
}

// The link's side is set first, so the data source's call back finds it done.
void TDataLink::SetDataSource(TDataSource* source) {
    if (source == dataSource_) return;
    if (TDataSource* old = std::exchange(dataSource_, source)) old->RemoveLink(this);
    if (source != nullptr) source->AddLink(this);
    DataSourceChanged();
}

TDataSource::~TDataSource() {
    if (dataSet_ != nullptr) dataSet_->RemoveDataSource(this);
    dataSet_ = nullptr;
    // Loops over a copy, because RemoveLink erases from links_.
    for (TDataLink* l : std::vector<TDataLink*>(links_)) RemoveLink(l);
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
    if (dataSet == dataSet_) return;
    if (dataSet_ != nullptr) dataSet_->RemoveDataSource(this);
    dataSet_ = dataSet;
    if (dataSet_ != nullptr) dataSet_->AddDataSource(this);
    for (TDataLink* l : std::vector<TDataLink*>(links_)) l->ActiveChanged();
}

void TDataSource::SetEnabled(bool value) {
    if (value == enabled_) return;
    enabled_ = value;
    for (TDataLink* l : std::vector<TDataLink*>(links_)) l->ActiveChanged();
}

TDataSetState TDataSource::State() const {
    return dataSet_ != nullptr && enabled_ ? dataSet_->State() : dsInactive;
}

void TDataSource::AddLink(TDataLink* link) {
    if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
    link->SetDataSource(this);
}

void TDataSource::RemoveLink(TDataLink* link) {
    std::erase(links_, link);
    if (link->DataSource() == this) link->SetDataSource(nullptr);
}

bool TDataSource::Edit() {
    if (dataSet_ == nullptr || !enabled_) return false;
    if (autoEdit_ && dataSet_->State() == dsBrowse && dataSet_->CanModify()) dataSet_->Edit();
    // Read again, since the call above may have changed the state; a dataset already inserting
    // also gives true.
    const TDataSetState s = dataSet_->State();
    return s == dsEdit || s == dsInsert;
}
