#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

struct TDate {
    int16_t year = 0;
    uint8_t month = 0;
    uint8_t day = 0;
    friend bool operator==(const TDate&, const TDate&) = default;
};

struct TTime {
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    friend bool operator==(const TTime&, const TTime&) = default;
};

struct TTimeStamp {
    int16_t year = 0;
    uint8_t month = 0;
    uint8_t day = 0;
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    uint32_t fraction = 0;  // nanoseconds
    friend bool operator==(const TTimeStamp&, const TTimeStamp&) = default;
};

// Fixed point with four decimals, as a decimal field holds it. overflow marks a value that does
// not fit that form.
struct TBcd {
    TBcd() = default;
    explicit TBcd(int64_t scaledValue) : scaled(scaledValue) {}
    TBcd(int64_t scaledValue, bool overflowed, std::string exactText = {})
        : scaled(scaledValue), overflow(overflowed), exact(std::move(exactText)) {}
    int64_t scaled = 0;  // value * 10^4
    bool overflow = false;
    // The database's own text of the value where scaled is not the value itself (more decimals
    // than four, or an overflow); empty where scaled is exact.
    std::string exact;
    friend bool operator==(const TBcd&, const TBcd&) = default;
};

struct TBytes {
    std::string data;
    friend bool operator==(const TBytes&, const TBytes&) = default;
};

// One field value; monostate is null. Integers of every width are int64_t, booleans bool. Text
// in a field of another kind is a value that the kind cannot hold, kept as the driver gave it:
// shown as it is, never used to find a row.
using TValue = std::variant<std::monostate, int64_t, double, bool, TBcd, TDate, TTime, TTimeStamp,
                            std::u16string, TBytes>;

namespace ado::dataset {
inline bool IsNullValue(const TValue& v) { return std::holds_alternative<std::monostate>(v); }
}  // namespace ado::dataset
