/*
 * Sorts field kinds into text, numeric and blob groups, names the blob kinds, and compares field
 * names; dates, times, booleans and ftUnknown fall in no group.
 */
#include "ado/dataset/FieldDef.h"

#include "text/Ascii.h"

namespace ado::dataset {

bool IsTextKind(TFieldType t) {
    return t == ftString || t == ftFixedChar || t == ftWideString || t == ftFixedWideChar ||
           t == ftGuid;
}

bool IsNumericKind(TFieldType t) {
    return t == ftSmallint || t == ftWord || t == ftInteger || t == ftLargeint || t == ftFloat ||
           t == ftBCD;
}

bool IsBlobKind(TFieldType t) {
    return t == ftMemo || t == ftWideMemo || t == ftBytes || t == ftVarBytes || t == ftBlob;
}

const char16_t* BlobKindName(TFieldType t) {
    switch (t) {
        case ftMemo:
            return u"Memo";
        case ftWideMemo:
            return u"WideMemo";
        case ftBytes:
            return u"Bytes";
        case ftVarBytes:
            return u"VarBytes";
        case ftBlob:
            return u"Blob";
        // Empty rather than null, so that a caller can build a std::u16string straight from the
        // pointer, as FormatFieldValue does.
        default:
            return u"";
    }
}

bool SameFieldName(const std::u16string& a, const std::u16string& b) {
    return text::EqualsIgnoringAsciiCase(a, b);
}

}  // namespace ado::dataset
