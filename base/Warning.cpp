/*
 * Folds a message into one line behind the program's short name and writes it straight to standard
 * error. The overload for a caught failure turns it into text and hands it to the first.
 */
#include "base/Warning.h"

#include <errno.h>  // program_invocation_short_name
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace base {

void Warning(std::string_view message) {
    std::string line = program_invocation_short_name;
    line += ": ";
    bool broken = false;
    for (char c : message) {
        if (c == '\n' || c == '\r') {
            broken = true;
            continue;
        }
        // A run of breaks becomes one space, and none follows an existing space: "a\r\n\nb" gives
        // "a b". Breaks at either end add nothing.
        if (broken && line.back() != ' ') line += ' ';
        broken = false;
        line += c;
    }
    while (line.back() == ' ') line.pop_back();
    line += '\n';
    // One write, so that lines of other threads never interleave with it.
    for (size_t done = 0; done < line.size();) {
        const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

void Warning(std::string_view context, const std::exception_ptr& failure) {
    std::string what = "unknown failure";
    try {
        // Rethrowing is the way to read an exception_ptr; a null one, or a type outside
        // std::exception, keeps "unknown failure".
        if (failure) std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    Warning(std::string(context) + ": " + what);
}

}  // namespace base
