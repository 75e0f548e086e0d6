#pragma once

#include <string>

#include "ado/dataset/FieldDef.h"
#include "ado/dataset/Value.h"

class TDataSet;

// A column of an open dataset, bound to its current record (including an edit in progress).
class TField {
  public:
    TField(TDataSet& dataSet, int index, TFieldDef def);
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    TDataSet& DataSet() const { return *dataSet_; }
    int Index() const { return index_; }
    const TFieldDef& Def() const { return def_; }
    const std::u16string& FieldName() const { return def_.Name; }
    TFieldType DataType() const { return def_.DataType; }
    int Size() const { return def_.Size; }
    bool AutoIncrement() const { return def_.AutoIncrement; }
    bool IsBlob() const { return ado::dataset::IsBlobKind(def_.DataType); }

    // Characters that the grid sizes the column for.
    int DisplayWidth() const;
    TAlignment Alignment() const;
    // The grid may change the value: updatable (or unknown), not auto-increment, not a blob kind.
    bool CanModify() const;

    // Value of the current record, with the edit buffer applied.
    TValue Value() const;
    bool IsNull() const;
    // The value as a cell shows it: regional formats, "(MEMO)" / "(Memo)" for blob kinds.
    std::u16string DisplayText() const;
    // The value as the cell editor starts with it.
    std::u16string Text() const;

    // Characters that a text value may have: Size(), or the stored value's length where that is
    // longer; 0 where nothing limits it (not a text kind, or a size that is no limit).
    int TextLimit() const;
    // Converts typed text and stores it in the edit buffer; an empty text makes a non-text value
    // null, text is cut to TextLimit(). Throws EDatabaseError with the conversion message.
    void SetText(const std::u16string& text);
    void SetValue(TValue value);
    void Clear() { SetValue(TValue{}); }

  private:
    TDataSet* dataSet_;
    int index_;
    TFieldDef def_;
};
