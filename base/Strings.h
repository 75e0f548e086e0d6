#pragma once

#include <functional>
#include <string>
#include <vector>

// A list of 8-bit lines (code page 950); OnChange runs after every change.
class TStrings {
  public:
    void Clear();
    void Add(std::string line);
    int Count() const { return static_cast<int>(lines_.size()); }
    const std::string& operator[](int index) const { return lines_.at(static_cast<size_t>(index)); }
    // Every line followed by CR LF.
    std::string Text() const;
    void SetOnChange(std::function<void()> handler) { onChange_ = std::move(handler); }

  private:
    void Changed() {
        if (onChange_) onChange_();
    }
    std::vector<std::string> lines_;
    std::function<void()> onChange_;
};
