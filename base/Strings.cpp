/*
 * Each edit calls the handler only after the list has changed, so it sees the new lines.
 */
#include "base/Strings.h"

void TStrings::Clear() {
    lines_.clear();
    Changed();
}

void TStrings::Add(std::string line) {
    lines_.push_back(std::move(line));
    Changed();
}

std::string TStrings::Text() const {
    std::string out;
    for (const auto& line : lines_) {
        out += line;
        out += "\r\n";
    }
    return out;
}
