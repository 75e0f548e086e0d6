#pragma once

#include <stdexcept>
#include <string>

// Failures of the data-access layer. what() is UTF-8 and never holds a password.
class EDatabaseError : public std::runtime_error {
  public:
    explicit EDatabaseError(const std::string& message, std::string sqlState = {})
        : std::runtime_error(message), sqlState_(std::move(sqlState)) {}

    // Five-character SQLSTATE of the first diagnostic record, empty where none applies.
    const std::string& SqlState() const noexcept { return sqlState_; }

  private:
    std::string sqlState_;
};
