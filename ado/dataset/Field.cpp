/*
 * Gives access to one column of a dataset's current record. The field stores no value itself:
 * reads fetch it from the dataset by index and then format it, and writes go through SetValue back
 * to the dataset. Typed text is parsed first, with the limit that TextLimit finds. The dataset
 * must therefore still exist whenever a value is read or written.
 */
#include "ado/dataset/Field.h"

#include <algorithm>

#include "ado/dataset/DataSet.h"
#include "ado/dataset/FieldText.h"
#include "text/Ascii.h"
#include "text/Utf16.h"

using namespace ado::dataset;

TField::TField(TDataSet& dataSet, int index, TFieldDef def)
    : dataSet_(&dataSet), index_(index), def_(std::move(def)) {}

int TField::DisplayWidth() const {
    switch (def_.DataType) {
        case ftString:
        case ftFixedChar:
        case ftWideString:
        case ftFixedWideChar:
            return def_.Size;
        case ftGuid:
            return 38;
        case ftLargeint:
            return 15;
        case ftDateTime:
            return 18;
        case ftBoolean:
            return 5;
        case ftBCD:
            return def_.Precision + 1;
        default:
            return 10;
    }
}

TAlignment TField::Alignment() const {
    return IsNumericKind(def_.DataType) ? taRightJustify : taLeftJustify;
}

bool TField::CanModify() const {
    return !def_.ReadOnly && !def_.AutoIncrement && !IsBlobKind(def_.DataType);
}

TValue TField::Value() const { return dataSet_->CurrentValue(index_); }

bool TField::IsNull() const { return IsNullValue(Value()); }

std::u16string TField::DisplayText() const { return FormatFieldValue(def_, Value()); }

std::u16string TField::Text() const { return FieldEditText(def_, Value()); }

int TField::TextLimit() const {
    if (!IsTextKind(def_.DataType) || def_.Size <= 0 || !def_.SizeIsLimit) return 0;
    // A stored value longer than the reported size shows that the size is no limit of the
    // column's; editing it must not cut it.
    const TValue stored = dataSet_->StoredValue(index_);
    // Points into stored, which must live until the return. With Size 10 and a stored text of 12
    // characters the limit is 12; a null leaves it at 10.
    const auto* text = std::get_if<std::u16string>(&stored);
    return std::max(def_.Size, text != nullptr ? static_cast<int>(text::CharacterCount(*text)) : 0);
}

void TField::SetText(const std::u16string& text) {
    // The copy carries the limit to the parser while def_ keeps the reported size. Parsing comes
    // before SetValue, so text that fails to convert never reaches the dataset.
    TFieldDef def = def_;
    def.Size = TextLimit();
    SetValue(ParseFieldText(def, text));
}

void TField::SetValue(TValue value) { dataSet_->SetFieldValue(index_, std::move(value)); }
