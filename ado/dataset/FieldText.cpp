#include "ado/dataset/FieldText.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "ado/dataset/DatabaseError.h"
#include "ado/dataset/DateTimeText.h"
#include "ado/dataset/Decimal.h"
#include "ado/dataset/Field.h"
#include "ado/dataset/NumberText.h"
#include "ado/dataset/TypedText.h"
#include "base/FormatSettings.h"
#include "text/Ascii.h"
#include "text/Cp950.h"
#include "text/Utf16.h"

namespace ado::dataset {

namespace {

std::u16string FormatBcd(const TBcd& v) {
    if (v.overflow) return u"BCD overflow";
    return Localized(ado::dataset::DecimalText(v.scaled));
}

// The one text of a value, for the cell and for its editor alike: it holds everything that
// parsing needs to give the value back.
std::u16string ValueText(const TValue& value) {
    struct Visitor {
        std::u16string operator()(std::monostate) const { return {}; }
        std::u16string operator()(int64_t v) const { return Number(v, 1); }
        std::u16string operator()(double v) const { return FormatFloat(v); }
        std::u16string operator()(bool v) const {
            return v ? FormatSettings.TrueString : FormatSettings.FalseString;
        }
        std::u16string operator()(const TBcd& v) const { return FormatBcd(v); }
        std::u16string operator()(const TDate& v) const { return DateText(v); }
        std::u16string operator()(const TTime& v) const { return TimeText(v); }
        std::u16string operator()(const TTimeStamp& v) const { return TimeStampText(v); }
        std::u16string operator()(const std::u16string& v) const { return v; }
        std::u16string operator()(const TBytes&) const { return {}; }
    };
    return std::visit(Visitor{}, value);
}

}  // namespace

std::u16string FormatFieldValue(const TFieldDef& def, const TValue& value) {
    if (IsBlobKind(def.DataType)) {
        std::u16string name = BlobKindName(def.DataType);
        if (!IsNullValue(value))
            for (auto& c : name)
                if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        return u"(" + name + u")";
    }
    return ado::dataset::ValueText(value);
}

std::u16string FieldEditText(const TFieldDef& def, const TValue& value) {
    (void)def;
    // A decimal held rounded opens on the database's own digits: the four-place value, typed
    // back, would change it, and may not even fit the column (0.999959 is 1 with four places).
    if (const auto* bcd = std::get_if<TBcd>(&value);
        bcd != nullptr && !bcd->overflow && IsPlainDecimalText(bcd->exact))
        return Localized(bcd->exact);
    return ado::dataset::ValueText(value);
}

namespace {

std::string Utf8(const std::u16string& s) { return text::Utf16ToUtf8(s); }

// A text that a parser refuses; ParseFieldText words the message with the text as typed.
struct BadText {
    const char* what;    // the kind's name, or null for a value the field cannot hold
    std::string detail;  // why it cannot, where what is null
};

}  // namespace

[[noreturn]] void Invalid(const char* kind) { throw BadText{kind, {}}; }

[[noreturn]] void OutOfRange(const std::string& low, const std::string& high) {
    throw BadText{nullptr, "The allowed range is " + low + " to " + high};
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\u3000' || c == u'\u00a0' || c == u'\u202f' ||
           c == u'\u2007';
}

std::u16string Trim(const std::u16string& s) { return text::TrimEnds(s, IsBlank); }

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Marks that only steer the direction of text, as right-to-left locales put them around signs.
bool IsDirectionMark(char16_t c) {
    return c == u'\u200e' || c == u'\u200f' || c == u'\u061c' ||
           (c >= u'\u202a' && c <= u'\u202e') || (c >= u'\u2066' && c <= u'\u2069');
}

bool StartsWithNoCase(const std::u16string& text, size_t pos, const std::u16string& word) {
    return text::HasAtIgnoringAsciiCase<char16_t>(text, pos, word);
}

namespace {

[[noreturn]] void Raise(const BadText& bad, const TFieldDef& def, const std::u16string& typed) {
    if (bad.what != nullptr)
        throw EDatabaseError("'" + Utf8(typed) + "' is not a valid " + bad.what +
                             " value for field '" + Utf8(def.Name) + "'");
    throw EDatabaseError("'" + Utf8(typed) + "' is not a valid value for field '" + Utf8(def.Name) +
                         "'. " + bad.detail);
}

// Typed text of a number, date or time with ASCII digits and signs: the session's digits become
// ASCII ones, the minus sign U+2212 a hyphen-minus; direction marks go.
std::u16string AsciiForm(const std::u16string& t) {
    std::u16string out;
    out.reserve(t.size());
    const char32_t zero = FormatSettings.ZeroDigit;
    for (size_t i = 0; i < t.size(); ++i) {
        const char32_t c = text::CodePointAt(t, i);
        const size_t units = text::UnitsAt(t, i);
        if (zero != U'0' && c >= zero && c <= zero + 9)
            out += static_cast<char16_t>(u'0' + (c - zero));
        else if (c == U'\u2212')
            out += u'-';
        else if (!IsDirectionMark(t[i]))
            out.append(t, i, units);
        i += units - 1;
    }
    return out;
}

// The largest value of a decimal column, for a message: ASCII digits, the session's decimal
// separator ("999,99" for numeric(5,2)).
std::string LargestDecimal(int precision, int scale) {
    std::string text =
        precision > scale ? std::string(static_cast<size_t>(precision - scale), '9') : "0";
    if (scale > 0)
        text += Utf8(std::u16string(1, FormatSettings.DecimalSeparator)) +
                std::string(static_cast<size_t>(scale), '9');
    return text;
}

// Places of c ([-] digits [. digits]) after the point, its trailing zeros not counted.
int DecimalPlaces(std::string_view c) {
    const size_t point = c.find('.');
    if (point == std::string_view::npos) return 0;
    const size_t last = c.find_last_not_of('0');
    return last > point ? static_cast<int>(last - point) : 0;
}

// Digits of c before the point, its leading zeros not counted.
int IntegerDigits(std::string_view c) {
    const size_t begin = c.find_first_not_of("-0");
    const size_t end = std::min(c.find('.'), c.size());
    return begin < end ? static_cast<int>(end - begin) : 0;
}

// c without the trailing zeros of its fraction, and without the point when none is left.
std::string WithoutTrailingZeros(std::string c) {
    if (c.find('.') == std::string::npos) return c;
    c.erase(c.find_last_not_of('0') + 1);
    if (c.back() == '.') c.pop_back();
    return c;
}

[[noreturn]] void TooManyPlaces(int scale) {
    const std::string places = scale == 0   ? "no decimal places"
                               : scale == 1 ? "1 decimal place"
                                            : std::to_string(scale) + " decimal places";
    throw BadText{nullptr, "The field holds " + places};
}

// A decimal is held with kDecimalPlaces, which the cell shows; a value with more keeps the text
// as typed, and the row is written with that. What the column cannot hold exactly is refused
// here, before anything is written: the database would round away places beyond its scale.
TValue ParseBcdField(const TFieldDef& def, const std::u16string& t) {
    const std::string c = CDecimalNumber(t);
    if (c.empty()) Invalid("decimal");
    const int scale = def.Scale;
    if (def.Precision > 0 && scale >= 0) {
        // Integer digits beyond what the column holds.
        if (IntegerDigits(c) > def.Precision - scale) {
            const std::string largest = LargestDecimal(def.Precision, scale);
            OutOfRange("-" + largest, largest);
        }
        if (DecimalPlaces(c) > scale) TooManyPlaces(scale);
    }
    // c is [-] digits [. digits]: too large for the fixed point is all that can go wrong with it.
    const ado::dataset::DecimalReading read = ado::dataset::ReadDecimal(c);
    if (read.fault != ado::dataset::DecimalFault::None) Invalid("decimal");
    return TBcd{read.scaled, false, read.rounded ? WithoutTrailingZeros(c) : std::string()};
}

TValue ParseBooleanField(const std::u16string& t) {
    // A leading part of the word is enough ("T", "fal"), as the class library takes it.
    auto matches = [&](const std::u16string& word) {
        return t.size() <= word.size() && StartsWithNoCase(word, 0, t);
    };
    if (matches(FormatSettings.TrueString)) return true;
    if (matches(FormatSettings.FalseString)) return false;
    Invalid("boolean");
}

// At most size characters, counting a surrogate pair as one and never splitting it.
std::u16string CutToSize(const std::u16string& text, int size) {
    if (size <= 0) return text;
    return std::u16string(text::FirstCharacters(text, static_cast<size_t>(size)));
}

}  // namespace

TValue ParseFieldText(const TFieldDef& def, const std::u16string& text) {
    switch (def.DataType) {
        case ftString:
        case ftFixedChar:
        case ftWideString:
        case ftFixedWideChar:
            return CutToSize(text, def.Size);
        case ftMemo:
        case ftWideMemo:
            return text;
        default:
            break;
    }
    const std::u16string typed = Trim(text);
    if (typed.empty()) return TValue{};
    const std::u16string t = AsciiForm(typed);
    try {
        switch (def.DataType) {
            case ftSmallint:
            case ftWord:
            case ftInteger:
            case ftLargeint:
                return ParseIntegerField(def, t);
            case ftFloat:
                return ParseFloatField(t);
            case ftBCD:
                return ParseBcdField(def, t);
            case ftBoolean:
                return ParseBooleanField(t);
            case ftDate:
                return ParseDateField(t);
            case ftTime:
                return ParseTimeField(t);
            case ftDateTime:
                return ParseDateTimeField(t);
            case ftGuid:
                // Trimmed again: its text, read back, must give the same value.
                return Trim(CutToSize(typed, def.Size));
            default:
                throw EDatabaseError("Field '" + Utf8(def.Name) + "' cannot be set from text");
        }
    } catch (const BadText& bad) {
        Raise(bad, def, typed);
    }
}

bool FieldAcceptsChar(const TFieldDef& def, char16_t c) {
    // Control characters (Backspace, Ctrl+V, ...) are the editor's own business.
    if (c < 0x20 || c == 0x7f) return true;
    // What the cell shows must be typeable again: the session's digits (both halves of one
    // outside the BMP), ASCII ones, and either minus sign.
    const char32_t zero = FormatSettings.ZeroDigit;
    const bool nativeDigit = zero < 0x10000 ? c >= zero && c <= zero + 9 : text::IsSurrogate(c);
    const bool digitOrSign =
        ado::dataset::IsDigit(c) || nativeDigit || c == u'+' || c == u'-' || c == u'\u2212';
    switch (def.DataType) {
        case ftSmallint:
        case ftWord:
        case ftInteger:
        case ftLargeint:
            return digitOrSign;
        case ftFloat:
            // Also the letters of "NAN" and "INF", which a float that is not finite shows.
            return digitOrSign || c == u'E' || c == u'e' || c == FormatSettings.DecimalSeparator ||
                   std::u16string_view(u"NnAaIiFf").find(c) != std::u16string_view::npos;
        case ftBCD:
            return digitOrSign || c == FormatSettings.DecimalSeparator;
        default:
            return true;
    }
}

}  // namespace ado::dataset
