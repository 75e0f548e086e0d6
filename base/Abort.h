#pragma once

#include <exception>

// A failure that the message loop swallows without showing anything.
class EAbort : public std::exception {
  public:
    const char* what() const noexcept override { return "Operation aborted"; }
};
