/*
 * Converts between ASCII decimal text and a scaled integer without floating point, so no binary
 * rounding enters. ReadDecimal gathers the digits and the point's position, shifts that position
 * by the exponent, and only then builds and rounds the integer. DecimalText goes the other way by
 * placing a point among the integer's digits. Unreadable text is reported through DecimalFault,
 * not by an exception.
 */
#include "ado/dataset/Decimal.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace ado::dataset {

DecimalReading ReadDecimal(std::string_view s) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    // Digits without the point and without leading zeros; pointPos of them stand before it.
    std::string digits;
    int pointPos = -1;
    bool anyDigit = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            anyDigit = true;
            // Zeros after the point are kept because they hold places: "0.00125" gives the digits
            // "00125" with pointPos 0.
            if (!(digits.empty() && c == '0' && pointPos < 0)) digits += c;
        } else if (c == '.' && pointPos < 0) {
            pointPos = static_cast<int>(digits.size());
        } else {
            break;
        }
    }
    if (!anyDigit) return {0, false, DecimalFault::NoDigits};
    if (pointPos < 0) pointPos = static_cast<int>(digits.size());
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool expNeg = false;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) expNeg = s[i++] == '-';
        // Capped while reading, so a long run of exponent digits cannot overflow it.
        long exp = 0;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
            exp = std::min(exp * 10 + (s[i] - '0'), 100000L);
        pointPos += static_cast<int>(expNeg ? -exp : exp);
    }
    // Anything else left means a text this reading does not know: never a guessed value.
    if (i != s.size()) return {0, false, DecimalFault::Malformed};
    // Value = 0.digits * 10^pointPos; scaled = round(value * 10^4).
    const int keep = pointPos + kDecimalPlaces;  // digits that make up the scaled integer
    constexpr uint64_t kLimit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    uint64_t scaled = 0;
    // For "0.00125" keep is 4 and this builds 12. Places past the last digit count as 0, so "2"
    // gives 20000.
    for (int k = 0; k < keep; ++k) {
        const int d = k >= 0 && k < static_cast<int>(digits.size())
                          ? digits[static_cast<size_t>(k)] - '0'
                          : 0;
        // Tests whether scaled * 10 + d would pass kLimit without computing it, as the product
        // could overflow.
        if (scaled > (kLimit - static_cast<uint64_t>(d)) / 10)
            return {0, false, DecimalFault::TooLarge};
        scaled = scaled * 10 + static_cast<uint64_t>(d);
    }
    bool rounded = false;
    for (int k = std::max(keep, 0); k < static_cast<int>(digits.size()); ++k)
        rounded = rounded || digits[static_cast<size_t>(k)] != '0';
    // The first dropped digit decides: the 5 of "0.00125" lifts 12 to 13. A negative keep, as for
    // "1e-9", means a value too small to round up, which stays 0.
    if (keep >= 0 && keep < static_cast<int>(digits.size()) &&
        digits[static_cast<size_t>(keep)] >= '5') {
        if (scaled == kLimit) return {0, false, DecimalFault::TooLarge};
        ++scaled;
    }
    // scaled is at most kLimit, so negating v cannot overflow.
    const int64_t v = static_cast<int64_t>(scaled);
    return {negative ? -v : v, rounded, DecimalFault::None};
}

std::string DecimalText(int64_t scaled, int places, TrailingZeros zeros) {
    // Subtracting as unsigned gives the right magnitude even for the smallest int64_t, which has
    // no positive counterpart.
    const uint64_t mag =
        scaled < 0 ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
    char buf[24];
    std::string out(buf, std::to_chars(buf, buf + sizeof buf, mag).ptr);
    if (places > 0) {
        const auto p = static_cast<size_t>(places);
        // Pads until one digit stands before the point: 5 with four places becomes "00005" and
        // then "0.0005".
        if (out.size() <= p) out.insert(0, p + 1 - out.size(), '0');
        const size_t point = out.size() - p;
        size_t end = out.size();
        if (zeros == TrailingZeros::Dropped)
            while (end > point && out[end - 1] == '0') --end;
        out.resize(end);
        if (end > point) out.insert(point, 1, '.');
    }
    if (scaled < 0) out.insert(out.begin(), '-');
    return out;
}

}  // namespace ado::dataset
