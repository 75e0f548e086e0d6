#pragma once

// Dates, times and timestamps as text, by the session's ShortDateFormat and LongTimeFormat.

#include <string>

#include "ado/dataset/FieldDef.h"
#include "ado/dataset/Value.h"

namespace ado::dataset {

std::u16string DateText(const TDate& v);
std::u16string TimeText(const TTime& v);
std::u16string TimeStampText(const TTimeStamp& v);

// Typed text (ASCII digits, trimmed) of ftDate, ftTime and ftDateTime.
TValue ParseDateField(const TFieldDef& def, const std::u16string& t);
TValue ParseTimeField(const TFieldDef& def, const std::u16string& t);
TValue ParseDateTimeField(const TFieldDef& def, const std::u16string& t);

}  // namespace ado::dataset
