#pragma once

#include <string>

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

namespace ado::dataset {

bool IsTextKind(TFieldType t);     // ftString, ftFixedChar, ftWideString, ftFixedWideChar, ftGuid
bool IsNumericKind(TFieldType t);  // integers, ftFloat, ftBCD
bool IsBlobKind(TFieldType t);     // long text, byte strings and long binary: shown by kind name
// "Memo", "WideMemo", "Bytes", "VarBytes", "Blob"; empty for other kinds.
const char16_t* BlobKindName(TFieldType t);
// Field names are the same ignoring the case of ASCII letters.
bool SameFieldName(const std::u16string& a, const std::u16string& b);

}  // namespace ado::dataset

// What the driver reports of one result column.
struct TFieldDef {
    std::u16string Name;  // unique within the result ("COLUMN%d", "%s_%d" applied)
    TFieldType DataType = ftUnknown;
    int Size = 0;  // characters for text, bytes for byte strings, 0 where not applicable
    // False where the driver reports a size that the column's values may exceed (a size that
    // stands for an unbounded varchar).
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
