#pragma once

// Dates, times and timestamps as text, by the session's ShortDateFormat and LongTimeFormat.

#include <string>

#include "ado/dataset/Value.h"

namespace ado::dataset {

std::u16string DateText(const TDate& v);
std::u16string TimeText(const TTime& v);
std::u16string TimeStampText(const TTimeStamp& v);

// Typed text (ASCII digits, trimmed) of ftDate, ftTime and ftDateTime.
TValue ParseDateField(const std::u16string& t);
TValue ParseTimeField(const std::u16string& t);
TValue ParseDateTimeField(const std::u16string& t);

}  // namespace ado::dataset
