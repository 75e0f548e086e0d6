#include "ado/dataset/FieldText.h"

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
    return ado::dataset::ValueText(value);
}

namespace {

std::string Utf8(const std::u16string& s) { return text::Utf16ToUtf8(s); }

// A text that a parser refuses; ParseFieldText words the message with the text as typed.
struct BadText {
    const char* what;  // the kind's name, or null for a value out of range
    std::string low, high;
};

}  // namespace

[[noreturn]] void Invalid(const char* kind) { throw BadText{kind, {}, {}}; }

[[noreturn]] void OutOfRange(const std::string& low, const std::string& high) {
    throw BadText{nullptr, low, high};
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
                         "'. The allowed range is " + bad.low + " to " + bad.high);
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

// A bound of a decimal column for a message: ASCII digits, the session's decimal separator.
std::string FormatScaled(int64_t scaled, int scale) {
    std::string text = ado::dataset::DecimalText(scaled, scale, ado::dataset::TrailingZeros::Kept);
    const size_t point = text.find('.');
    if (point != std::string::npos)
        text.replace(point, 1, Utf8(std::u16string(1, FormatSettings.DecimalSeparator)));
    return text;
}

// Decimals are held with kDecimalPlaces; more are rounded half away from zero.
TValue ParseBcdField(const TFieldDef& def, const std::u16string& t) {
    const std::string c = CDecimalNumber(t);
    if (c.empty()) Invalid("decimal");
    const bool negative = c[0] == '-';
    // c is [-] digits [. digits]: too large is all that can go wrong with it.
    const ado::dataset::DecimalReading read = ado::dataset::ReadDecimal(c);
    bool tooLarge = read.fault != ado::dataset::DecimalFault::None;
    uint64_t scaled = read.scaled < 0 ? 0 - static_cast<uint64_t>(read.scaled)
                                      : static_cast<uint64_t>(read.scaled);
    const uint64_t limit = static_cast<uint64_t>(INT64_MAX);
    const int scale = def.Scale;
    // To the column's own places, as the database would store it: the value then shows what the
    // row holds even where it is not read back.
    if (def.Precision > 0 && scale >= 0 && scale < kDecimalPlaces && !tooLarge) {
        uint64_t unit = 1;
        for (int k = scale; k < kDecimalPlaces; ++k) unit *= 10;
        const uint64_t rest = scaled % unit;
        scaled -= rest;
        if (rest * 2 >= unit) {
            if (scaled > limit - unit)
                tooLarge = true;
            else
                scaled += unit;
        }
    }
    // Integer digits beyond what the column holds are refused here rather than by the database.
    if (def.Precision > scale && scale >= 0 && def.Precision <= 18) {
        int64_t bound = 1;  // 10^(integer digits)
        for (int k = 0; k < def.Precision - scale; ++k) bound *= 10;
        if (tooLarge ||
            scaled / static_cast<uint64_t>(kDecimalOne) >= static_cast<uint64_t>(bound)) {
            int64_t max = bound;  // largest value at the column's scale, scaled by 10^scale
            for (int k = 0; k < scale; ++k) max *= 10;
            max -= 1;
            OutOfRange(FormatScaled(-max, scale), FormatScaled(max, scale));
        }
    }
    if (tooLarge) Invalid("decimal");
    const int64_t v = static_cast<int64_t>(scaled);
    return TBcd{negative ? -v : v, false};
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
