/*
 * Renders a TValue as one string, so a test can compare kind and content together. std::visit
 * picks the overload for the alternative held; some overloads format into the outer function's
 * stack buffer, and returning std::string copies the text out before that buffer goes. Byte values
 * show their kind alone, so two different ones look equal here.
 */
#pragma once

// A field value as test text, its kind first: "int:5", "text:abc", "null", and so on.

#include <cstdio>
#include <string>
#include <variant>

#include "ado/dataset/Value.h"
#include "text/Cp950.h"

inline std::string ShowValue(const TValue& v) {
    char buf[96];
    struct Visitor {
        // Only a pointer to buf, so sizeof would not give the array's size: the 96 in each
        // snprintf must change together with buf.
        char* b;
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(int64_t x) const { return "int:" + std::to_string(x); }
        std::string operator()(double x) const {
            // Seventeen significant digits tell any two unequal doubles apart: 0.1 shows as
            // "float:0.10000000000000001".
            std::snprintf(b, 96, "float:%.17g", x);
            return b;
        }
        std::string operator()(bool x) const { return x ? "bool:true" : "bool:false"; }
        std::string operator()(const TBcd& x) const {
            // The exact text beside the held value, where there is one: "bcd:12346=1.23456".
            return (x.overflow ? "bcd:overflow" : "bcd:" + std::to_string(x.scaled)) +
                   (x.exact.empty() ? "" : "=" + x.exact);
        }
        std::string operator()(const TDate& d) const {
            std::snprintf(b, 96, "date:%04d-%02d-%02d", d.year, d.month, d.day);
            return b;
        }
        std::string operator()(const TTime& t) const {
            std::snprintf(b, 96, "time:%02d:%02d:%02d", t.hour, t.minute, t.second);
            return b;
        }
        std::string operator()(const TTimeStamp& s) const {
            // The fraction is padded to nine digits, so 5000000 shows as ".005000000".
            std::snprintf(b, 96, "ts:%04d-%02d-%02d %02d:%02d:%02d.%09u", s.year, s.month, s.day,
                          s.hour, s.minute, s.second, s.fraction);
            return b;
        }
        std::string operator()(const std::u16string& s) const {
            return "text:" + text::Utf16ToUtf8(s);
        }
        std::string operator()(const TBytes&) const { return "bytes"; }
    };
    return std::visit(Visitor{buf}, v);
}
