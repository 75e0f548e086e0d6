#include "ado/odbc/QueryTable.h"

#include <vector>

#include "ado/dataset/StatementBuilder.h"
#include "text/Ascii.h"
#include "text/QuotedSpans.h"

namespace ado::odbc {

namespace {

bool IsBlank(char16_t c) { return text::IsBlankOrLineBreak(c); }

// The units of an unquoted name: ASCII letters, digits, "_" and the "$", "#" and "@" that IBM i
// names allow; anything outside ASCII too (a name that needs it is refused where case folds).
bool IsNameUnit(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_' || c == u'$' || c == u'#' || c == u'@' || c >= 0x80;
}

char16_t UpperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c; }

class NameReader {
  public:
    NameReader(const std::u16string& sql, size_t at, const std::u16string& quote, NameCase unquoted)
        : s_(sql), i_(at), quote_(quote), case_(unquoted) {}

    // The dotted parts of the name, each as stored; none where one is not a name.
    std::optional<std::vector<StoredName>> Parts() {
        std::vector<StoredName> parts;
        for (;;) {
            SkipBlanks();
            std::optional<StoredName> part = Part();
            if (!part) return std::nullopt;
            parts.push_back(std::move(*part));
            SkipBlanks();
            if (i_ >= s_.size() || s_[i_] != u'.') break;
            ++i_;
        }
        return parts;
    }
    size_t Position() const { return i_; }

  private:
    void SkipBlanks() {
        while (i_ < s_.size() && IsBlank(s_[i_])) ++i_;
    }
    bool AtQuote() const { return !quote_.empty() && s_.compare(i_, quote_.size(), quote_) == 0; }

    std::optional<StoredName> Part() {
        StoredName part;
        if (AtQuote()) {
            for (i_ += quote_.size();;) {
                if (i_ >= s_.size()) return std::nullopt;  // never closed
                if (AtQuote()) {
                    i_ += quote_.size();
                    if (!AtQuote()) break;
                    part.text += quote_;  // doubled: one quote of the name
                    i_ += quote_.size();
                } else {
                    part.text += s_[i_++];
                }
            }
            if (part.text.empty()) return std::nullopt;
            return part;
        }
        bool ascii = true;
        for (; i_ < s_.size() && IsNameUnit(s_[i_]); ++i_) {
            ascii = ascii && s_[i_] < 0x80;
            part.text += s_[i_];
        }
        if (part.text.empty()) return std::nullopt;
        switch (case_) {
            case NameCase::Upper:
                if (!ascii) return std::nullopt;
                for (auto& c : part.text) c = UpperAscii(c);
                break;
            case NameCase::Lower:
                if (!ascii) return std::nullopt;
                part.text = text::LowerAscii(std::move(part.text));
                break;
            case NameCase::Sensitive:
                break;
            case NameCase::Mixed:
                part.anyCase = true;
                break;
        }
        return part;
    }

    const std::u16string& s_;
    size_t i_;
    const std::u16string& quote_;
    NameCase case_;
};

// The words of a clause after the name, outside quotes, in lower case; none where the clause
// holds a ";" (a statement after it) or a quote never closed.
std::optional<std::vector<std::u16string>> TailWords(const std::u16string& s, size_t i) {
    std::vector<std::u16string> words;
    std::u16string word;
    text::QuotedSpans<char16_t> quotes(u"\"'`[", u"\"'`]");
    for (; i <= s.size(); ++i) {
        const char16_t c = i < s.size() ? s[i] : u' ';
        const bool quoted = quotes.Quoted(c);
        if (!quoted && IsNameUnit(c)) {
            word += text::LowerAscii(c);
            continue;
        }
        if (!word.empty()) words.push_back(std::move(word));
        word.clear();
        if (!quoted && c == u';') return std::nullopt;
    }
    if (quotes.Open()) return std::nullopt;
    return words;
}

bool IsOneOf(const std::u16string& word, std::initializer_list<const char16_t*> words) {
    for (const char16_t* w : words)
        if (word == w) return true;
    return false;
}

}  // namespace

std::optional<QueryTable> TableOfQuery(const std::u16string& sql, const std::u16string& quote,
                                       NameCase unquoted) {
    const std::optional<size_t> source = ado::dataset::WholeRowsSource(sql);
    if (!source) return std::nullopt;
    NameReader reader(sql, *source, quote, unquoted);
    std::optional<std::vector<StoredName>> parts = reader.Parts();
    if (!parts || parts->size() > 3) return std::nullopt;
    // The name ends the statement or a word begins the clause after it (not ",", not ";").
    const size_t end = reader.Position();
    if (end < sql.size() && !IsNameUnit(sql[end])) return std::nullopt;
    const std::optional<std::vector<std::u16string>> tail = TailWords(sql, end);
    if (!tail) return std::nullopt;
    if (!tail->empty()) {
        // A clause that only filters, orders or limits the rows of this one table: an alias, a
        // join or a list of tables would make the rows another's.
        if (!IsOneOf(tail->front(), {u"where", u"order", u"fetch", u"for", u"limit", u"offset"}))
            return std::nullopt;
        for (const auto& w : *tail)
            if (IsOneOf(w, {u"select", u"union", u"except", u"intersect", u"minus", u"join"}))
                return std::nullopt;
    }
    QueryTable t;
    std::vector<StoredName>& p = *parts;
    t.table = p.back();
    if (p.size() >= 2) t.schema = p[p.size() - 2];
    if (p.size() == 3) t.catalog = p[0];
    return t;
}

std::u16string SearchPatternOf(const std::u16string& name, const std::u16string& escape) {
    if (escape.empty()) return name;
    std::u16string out;
    for (size_t i = 0; i < name.size();) {
        if (name.compare(i, escape.size(), escape) == 0) {
            out += escape + escape;
            i += escape.size();
            continue;
        }
        if (name[i] == u'_' || name[i] == u'%') out += escape;
        out += name[i++];
    }
    return out;
}

}  // namespace ado::odbc
