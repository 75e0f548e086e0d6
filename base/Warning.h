#pragma once

#include <exception>
#include <string_view>

namespace base {

// One line on the program's standard error, "Project1: message", where a desktop session's
// journal keeps it: why a test or a write failed, or what failed where a fallback took over,
// for a site to read without switching the driver manager's trace on. Line breaks in the
// message become spaces. The message must hold no secret; the data-access layer's messages are
// scrubbed of passwords already.
void Warning(std::string_view message);

// The same for the failure being handled: "context: what it says".
void Warning(std::string_view context, const std::exception_ptr& failure);

}  // namespace base
