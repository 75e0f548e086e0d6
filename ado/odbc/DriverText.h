#pragma once

// The text a driver gives for a value, read strictly: a decimal's text always, and the values
// of kinds that are fetched as text where their native form would hide what the database holds.

#include <cstddef>
#include <string_view>

#include "ado/dataset/FieldDef.h"
#include "ado/dataset/Snapshot.h"
#include "ado/dataset/Value.h"

namespace ado::odbc {

// Decimal text ("-12.50", "1.5E+3"), its point written as decimalPoint, as fixed point with four
// decimals, rounded half away from zero; overflow when it does not fit or is no number ("NaN").
TBcd ParseDecimalText(const char* text, size_t length, char decimalPoint = '.');

// The value of a kind in the text a driver gives for it, read strictly (ISO dates and times,
// plain numbers). Text that is not exactly a value of the kind comes back as text.
TValue ParseDriverText(TFieldType kind, std::u16string_view text);
// The same of narrow text, bytes outside ASCII as UTF-8.
TValue ParseDriverText(TFieldType kind, std::string_view utf8);
// The same, appended to column col of snap.
void AppendDriverText(ado::dataset::Snapshot& snap, int col, TFieldType kind,
                      std::string_view utf8);

}  // namespace ado::odbc
