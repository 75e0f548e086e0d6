/*
 * Tells which days exist in the Gregorian calendar and turns the digits after a decimal point into
 * nanoseconds, with one template for narrow and UTF-16 text.
 */
#include "ado/dataset/Calendar.h"

namespace ado::dataset {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool IsValidDate(int year, int month, int day) {
    // The month is checked before DaysInMonth uses it as a table index.
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

namespace {

template <class Char>
size_t ReadFraction(std::basic_string_view<Char> text, size_t pos, uint32_t* nanos) {
    uint32_t value = 0;
    // The first digit counts 100000000 and the ninth 1; after that scale is 0. "25" gives
    // 250000000.
    uint32_t scale = 100000000;
    for (; pos < text.size() && text[pos] >= Char('0') && text[pos] <= Char('9');
         ++pos, scale /= 10)
        value += static_cast<uint32_t>(text[pos] - Char('0')) * scale;
    *nanos = value;
    return pos;
}

}  // namespace

size_t ReadFractionOfSecond(std::u16string_view text, size_t pos, uint32_t* nanos) {
    return ReadFraction(text, pos, nanos);
}

size_t ReadFractionOfSecond(std::string_view text, size_t pos, uint32_t* nanos) {
    return ReadFraction(text, pos, nanos);
}

}  // namespace ado::dataset
