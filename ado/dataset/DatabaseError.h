#pragma once

#include <stdexcept>
#include <string>

// Failures of the data-access layer. what() is UTF-8 and never holds a password.
class EDatabaseError : public std::runtime_error {
  public:
    explicit EDatabaseError(const std::string& message, std::string sqlState = {},
                            long nativeError = 0)
        : std::runtime_error(message), sqlState_(std::move(sqlState)), nativeError_(nativeError) {}

    // Five-character SQLSTATE of the first diagnostic record, empty where none applies.
    const std::string& SqlState() const noexcept { return sqlState_; }
    // The database's own code of the first diagnostic record (IBM i: the SQLCODE, -7008 for
    // SQL7008); 0 where none applies.
    long NativeError() const noexcept { return nativeError_; }

  private:
    std::string sqlState_;
    long nativeError_ = 0;
};
