#pragma once

#include <string>

struct UConverter;

namespace text {

// Owns one ICU converter; move-only.
class IcuConverter {
  public:
    // Opens the named converter; throws std::runtime_error when ICU has no such table.
    explicit IcuConverter(const char* name);
    IcuConverter(IcuConverter&& other) noexcept;
    IcuConverter& operator=(IcuConverter&& other) noexcept;
    IcuConverter(const IcuConverter&) = delete;
    IcuConverter& operator=(const IcuConverter&) = delete;
    ~IcuConverter() noexcept;

    UConverter* get() const noexcept { return conv_; }

  private:
    UConverter* conv_ = nullptr;
};

}  // namespace text
