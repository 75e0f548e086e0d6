#pragma once

// Integers and floating point numbers as text, in the session's digits and decimal separator.

#include <cstdint>
#include <string>
#include <string_view>

#include "ado/dataset/FieldDef.h"
#include "ado/dataset/Value.h"

namespace ado::dataset {

// ASCII text of a number, its digits in the session's digits and "." as the decimal separator.
std::u16string Localized(std::string_view ascii);
// v in the session's digits, with leading zeros to at least minDigits.
std::u16string Number(long long v, int minDigits);
// Nanoseconds as the digits after the decimal separator, without trailing zeros.
std::string FractionDigits(uint32_t nanos, int places);
// The shortest text that reads back as the same double.
std::u16string FormatFloat(double d);

// [sign] digits [separator digits], the separator being the regional one. Returns the text in
// the C form ("." as separator), or empty when the syntax is wrong.
std::string CDecimalNumber(const std::u16string& t);
// The same with an exponent allowed: [e [sign] digits].
std::string CFloatNumber(const std::u16string& t);

// Typed text (ASCII digits, trimmed) of the integer kinds and of ftFloat.
TValue ParseIntegerField(const TFieldDef& def, const std::u16string& t);
TValue ParseFloatField(const std::u16string& t);

}  // namespace ado::dataset
