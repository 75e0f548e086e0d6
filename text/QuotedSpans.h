#pragma once

// Quoted spans of statement text, where a quote, a colon or a parenthesis is only text. Each
// reader names its quotes: which characters open a span and which close it ("[" with "]").

#include <cstddef>
#include <string_view>

namespace text {

template <class C>
class QuotedSpans {
  public:
    // opens[k] begins a span that closes[k] ends.
    constexpr QuotedSpans(std::basic_string_view<C> opens, std::basic_string_view<C> closes)
        : opens_(opens), closes_(closes) {}

    // Takes the next unit of the text: whether it lies in a span or is a quote that opens or
    // closes one, and so is no part of the statement's own syntax.
    constexpr bool Quoted(C c) {
        if (inside_) {
            if (c == close_) inside_ = false;
            return true;
        }
        const std::size_t k = opens_.find(c);
        if (k == std::basic_string_view<C>::npos) return false;
        inside_ = true;
        close_ = closes_[k];
        return true;
    }

    // Whether the text so far ends inside a span.
    constexpr bool Open() const { return inside_; }

  private:
    std::basic_string_view<C> opens_;
    std::basic_string_view<C> closes_;
    bool inside_ = false;
    C close_ = 0;
};

}  // namespace text
