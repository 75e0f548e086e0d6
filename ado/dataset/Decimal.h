#pragma once

// Decimal text and the fixed point with four places that a decimal field holds: read once, for
// the driver's text and for typed text alike, and written once, for display and for binding.

#include <cstdint>
#include <string>
#include <string_view>

namespace ado::dataset {

// A decimal is held as value * 10^kDecimalPlaces.
constexpr int kDecimalPlaces = 4;
// 10^kDecimalPlaces: the held value of 1.
constexpr int64_t kDecimalOne = [] {
    int64_t one = 1;
    for (int k = 0; k < kDecimalPlaces; ++k) one *= 10;
    return one;
}();

enum class DecimalFault {
    None,
    NoDigits,   // not one digit ("NaN", "Infinity", "-")
    Malformed,  // more after the number than a number has ("1x", "1.5.3")
    TooLarge,   // beyond the fixed point
};

struct DecimalReading {
    int64_t scaled = 0;    // value * kDecimalOne, rounded half away from zero; 0 on a fault
    bool rounded = false;  // digits other than 0 beyond kDecimalPlaces were dropped
    DecimalFault fault = DecimalFault::None;
};

// [+-] digits [. digits] [e|E [+-] digits] in ASCII with nothing around it; a digit before or
// after the point is enough. An exponent without digits counts as 0, as drivers have been read.
DecimalReading ReadDecimal(std::string_view text);

// Whether a text is written only with ASCII digits, '-' and '.': a database's decimal text as it
// can be bound again and typed again, not one with an exponent or a point of its own.
inline bool IsPlainDecimalText(std::string_view text) {
    return !text.empty() && text.find_first_not_of("-0123456789.") == std::string_view::npos;
}

// Whether a decimal's text shows every place, or drops the zeros that end its fraction.
enum class TrailingZeros { Dropped, Kept };

// scaled / 10^places in ASCII digits with "." as the point: "-12.5". Trailing zeros of the
// fraction go, and the point with them, unless kept ("-12.50" for 2).
std::string DecimalText(int64_t scaled, int places = kDecimalPlaces,
                        TrailingZeros zeros = TrailingZeros::Dropped);

}  // namespace ado::dataset
