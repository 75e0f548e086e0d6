#pragma once

#include <string>
#include <string_view>

#include "ado/Value.h"

class TDataSet;

// Field kinds that a result column can map to. Columns of a type with no kind get no field.
enum TFieldType {
    ftUnknown,
    ftString,         // variable 8-bit text (held as UTF-16)
    ftFixedChar,      // fixed-length text, trailing blanks kept
    ftWideString,     // variable wide text
    ftFixedWideChar,  // fixed-length wide text
    ftSmallint,       // 16-bit signed
    ftWord,           // 16-bit unsigned
    ftInteger,        // 32-bit signed
    ftLargeint,       // 64-bit signed
    ftFloat,
    ftBCD,  // decimal, fixed point with four decimals
    ftDate,
    ftTime,
    ftDateTime,
    ftBoolean,
    ftMemo,      // long text
    ftWideMemo,  // long wide text
    ftBytes,     // fixed-length byte string
    ftVarBytes,  // variable byte string
    ftBlob,      // long binary
    ftGuid,
};

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

bool IsTextKind(TFieldType t);     // ftString, ftFixedChar, ftWideString, ftFixedWideChar, ftGuid
bool IsNumericKind(TFieldType t);  // integers, ftFloat, ftBCD
bool IsBlobKind(TFieldType t);     // long text, byte strings and long binary: shown by kind name
// "Memo", "WideMemo", "Bytes", "VarBytes", "Blob"; empty for other kinds.
const char16_t* BlobKindName(TFieldType t);
// Field names are the same ignoring the case of ASCII letters.
bool SameFieldName(const std::u16string& a, const std::u16string& b);

// What the driver reports of one result column.
struct TFieldDef {
    std::u16string Name;  // unique within the result ("COLUMN%d", "%s_%d" applied)
    TFieldType DataType = ftUnknown;
    int Size = 0;  // characters for text, bytes for byte strings, 0 where not applicable
    // False where the driver reports a size that the column's values may exceed (psqlODBC gives
    // 255 for an unbounded varchar).
    bool SizeIsLimit = true;
    int Precision = 0;
    int Scale = 0;               // decimals; for a time, the digits of its fractions of a second
    bool Required = false;       // NOT NULL
    bool ReadOnly = false;       // the driver reports the column as not updatable
    bool AutoIncrement = false;  // serial / identity / autoincrement
    int SqlType = 0;             // the ODBC SQL type the column was described with
    std::u16string BaseCatalog;
    std::u16string BaseSchema;
    std::u16string BaseTable;
    std::u16string BaseColumn;
};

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
    bool IsBlob() const { return IsBlobKind(def_.DataType); }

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

// Characters of a text as the database counts them: a surrogate pair is one.
int CharacterCount(std::u16string_view text);

// Display text of one value of a field kind, as TField::DisplayText shows it.
std::u16string FormatFieldValue(const TFieldDef& def, const TValue& value);
// Edit text of one value (blob kinds give their text / empty).
std::u16string FieldEditText(const TFieldDef& def, const TValue& value);
// Parses typed text for a field kind in the regional formats; throws EDatabaseError with the
// conversion message. An empty text makes a non-text value null; text is cut to def.Size.
TValue ParseFieldText(const TFieldDef& def, const std::u16string& text);
// Whether the cell editor of a field takes a typed character: integers digits and signs,
// floating point also "E", "e" and the decimal separator, decimals also the decimal separator.
bool FieldAcceptsChar(const TFieldDef& def, char16_t c);
