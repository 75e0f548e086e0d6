#pragma once

// The calendar and clock rules that typed texts and the drivers' texts are both read by.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ado::dataset {

// Gregorian, also before 1582, as SQL's dates are.
bool IsLeapYear(int year);
// Days of a month 1-12.
int DaysInMonth(int year, int month);
// A day of the years 1 to 9999.
bool IsValidDate(int year, int month, int day);

// Reads the ASCII digits from pos on as the fraction of a second after its decimal point, in
// nanoseconds; digits past the ninth are below a nanosecond and count nothing. Returns the
// position after the last digit (pos itself where there is none).
size_t ReadFractionOfSecond(std::u16string_view text, size_t pos, uint32_t* nanos);
size_t ReadFractionOfSecond(std::string_view text, size_t pos, uint32_t* nanos);

}  // namespace ado::dataset
