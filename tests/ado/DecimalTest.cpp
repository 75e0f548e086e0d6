// Decimal text to the four-place fixed point and back: the one reading and the one writing that
// the fetch, the typed text, the display and the bound parameters all use.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ado/dataset/Decimal.h"

namespace {

using ado::dataset::DecimalFault;
using ado::dataset::DecimalText;
using ado::dataset::ReadDecimal;
using ado::dataset::TrailingZeros;

// Checks ReadDecimal and DecimalText against tables of literal expectations, then against each
// other. The first table fixes what a text reads as: the value times 10,000, whether digits were
// lost, and the fault. The second fixes the text written for a scaled integer at a given number of
// places. The last test sends values through both, so the two must agree on the scale. FaultName
// turns a fault into words for the failure messages.
const char* FaultName(DecimalFault f) {
    switch (f) {
        case DecimalFault::None:
            return "none";
        case DecimalFault::NoDigits:
            return "no digits";
        case DecimalFault::Malformed:
            return "malformed";
        case DecimalFault::TooLarge:
            return "too large";
    }
    // Reached only by a value outside the enumerators. With no default label above, a compiler can
    // still warn when a new fault has no case.
    return "?";
}

TEST(DecimalReading, ScaledRoundedHalfAwayFromZeroOrAFault) {
    struct Case {
        const char* text;
        // The value times 10,000, so "12.5" is 125000; 0 in each row that expects a fault.
        int64_t scaled;
        // True only when nonzero digits were lost: "1.12340000" drops zeros and stays false, while
        // "0.000049999" becomes 0 and is still true.
        bool rounded;
        DecimalFault fault;
    };
    const DecimalFault ok = DecimalFault::None;
    // Rounding comes after the exponent is applied: "125e-5" is 0.00125, or 12.5 scaled, which
    // gives 13. The range is judged after rounding: a scaled fraction of .4 above INT64_MAX still
    // fits, .5 does not. Trailing junk outranks size, so twenty nines and an "x" are malformed,
    // not too large.
    const std::vector<Case> cases = {
        {"12.5", 125000, false, ok},
        {"-12.50", -125000, false, ok},
        {"+7", 70000, false, ok},
        {"007.0", 70000, false, ok},
        {".5", 5000, false, ok},
        {"5.", 50000, false, ok},
        {"-0", 0, false, ok},
        {"1.12340000", 11234, false, ok},
        // Beyond four places: half away from zero, and told as rounded.
        {"0.00005", 1, true, ok},
        {"-0.00005", -1, true, ok},
        {"0.000049999", 0, true, ok},
        {"2.99995", 30000, true, ok},
        {"-2.99994", -29999, true, ok},
        {"0.00000000001", 0, true, ok},
        // Exponents move the point; a bare one is no move.
        {"1.5E+3", 15000000, false, ok},
        {"1.5e-2", 150, false, ok},
        {"125e-5", 13, true, ok},
        {"1e", 10000, false, ok},
        {"0e99999", 0, false, ok},
        // The edge of the fixed point, and a rounding that crosses it.
        {"922337203685477.5807", INT64_MAX, false, ok},
        {"-922337203685477.5807", -INT64_MAX, false, ok},
        {"922337203685477.58074", INT64_MAX, true, ok},
        {"922337203685477.5808", 0, false, DecimalFault::TooLarge},
        {"922337203685477.58075", 0, false, DecimalFault::TooLarge},
        {"1e15", 0, false, DecimalFault::TooLarge},
        {"10000000000000000000000000.00", 0, false, DecimalFault::TooLarge},
        // Not a number, and numbers with more after them: never a guessed value.
        {"", 0, false, DecimalFault::NoDigits},
        {"-", 0, false, DecimalFault::NoDigits},
        {".", 0, false, DecimalFault::NoDigits},
        {"NaN", 0, false, DecimalFault::NoDigits},
        {"-Infinity", 0, false, DecimalFault::NoDigits},
        {"1x", 0, false, DecimalFault::Malformed},
        {"1.5.3", 0, false, DecimalFault::Malformed},
        {"1,5", 0, false, DecimalFault::Malformed},
        {" 1", 0, false, DecimalFault::NoDigits},
        {"1 ", 0, false, DecimalFault::Malformed},
        {"1e5x", 0, false, DecimalFault::Malformed},
        {"99999999999999999999x", 0, false, DecimalFault::Malformed},
    };
    for (const auto& c : cases) {
        const ado::dataset::DecimalReading r = ReadDecimal(c.text);
        EXPECT_EQ(r.scaled, c.scaled) << c.text;
        EXPECT_EQ(r.rounded, c.rounded) << c.text;
        // Compared as names so that a mismatch prints words rather than the enum's raw value.
        EXPECT_STREQ(FaultName(r.fault), FaultName(c.fault)) << c.text;
    }
}

TEST(DecimalWriting, CanonicalTextWithOrWithoutFixedPlaces) {
    struct Case {
        int64_t scaled;
        // How many of the integer's last digits stand after the point: -99999 at 2 is "-999.99",
        // and at 0 no point is written.
        int places;
        TrailingZeros zeros;
        const char* text;
    };
    constexpr TrailingZeros kDropped = TrailingZeros::Dropped, kKept = TrailingZeros::Kept;
    const std::vector<Case> cases = {
        {0, 4, kDropped, "0"},
        {125000, 4, kDropped, "12.5"},
        {-125000, 4, kDropped, "-12.5"},
        {10000, 4, kDropped, "1"},
        {-1, 4, kDropped, "-0.0001"},
        {1010, 4, kDropped, "0.101"},
        {INT64_MAX, 4, kDropped, "922337203685477.5807"},
        {INT64_MIN, 4, kDropped, "-922337203685477.5808"},
        {10000, 4, kKept, "1.0000"},
        {-99999, 2, kKept, "-999.99"},
        {5, 2, kKept, "0.05"},
        {500, 2, kDropped, "5"},
        {1234, 0, kKept, "1234"},
        {-7, 0, kDropped, "-7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecimalText(c.scaled, c.places, c.zeros), c.text)
            << c.scaled << " at " << c.places << (c.zeros == kKept ? " fixed" : "");
}

TEST(DecimalWriting, ReadsBackAsTheSameValue) {
    // Each literal is spelled int64_t because a braced list in a range-for needs one type. The
    // negative end is -INT64_MAX, the lowest value the reading table covers.
    for (int64_t v : {int64_t{0}, int64_t{1}, int64_t{-1}, int64_t{9999}, int64_t{-10000},
                      int64_t{123456789}, INT64_MAX, -INT64_MAX}) {
        // The default places must be four, the scale ReadDecimal returns: 1 written at two places
        // would be "0.01" and read back as 100.
        const std::string text = DecimalText(v);
        const ado::dataset::DecimalReading r = ReadDecimal(text);
        EXPECT_EQ(r.fault, DecimalFault::None) << text;
        EXPECT_FALSE(r.rounded) << text;
        EXPECT_EQ(r.scaled, v) << text;
    }
}

}  // namespace
