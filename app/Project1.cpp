// The executable only loads the program from its private library and runs it. Linked directly,
// a missing shared library (the ODBC driver manager above all) would stop the start in the
// dynamic loader with exit code 127; loaded here, it ends with one line that says what is
// missing, and exit code 1.
#include <dlfcn.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* ProgramName(const char* argv0) {
    if (!argv0 || !*argv0) return "Project1";
    const char* slash = std::strrchr(argv0, '/');
    return slash ? slash + 1 : argv0;
}

// The directory of this executable, symbolic links resolved; empty if it cannot be found.
std::string ExecutableDirectory() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string exe;
    if (n > 0) {
        exe.assign(path, static_cast<size_t>(n));
    } else if (const char* execfn = reinterpret_cast<const char*>(getauxval(AT_EXECFN))) {
        if (char* real = realpath(execfn, nullptr)) {
            exe = real;
            std::free(real);
        }
    }
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
    const char* name = ProgramName(argc > 0 ? argv[0] : nullptr);
    const std::string dir = ExecutableDirectory();
    if (dir.empty()) {
        std::fprintf(stderr, "%s: cannot start: cannot find its own executable\n", name);
        return 1;
    }
    // An absolute path: no search path or environment chooses the library.
    const std::string library = dir + "/" + AS400_PROGRAM_LIBRARY;
    void* program = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!program) {
        const char* why = dlerror();
        if (std::strstr(why, "libodbc.so"))
            std::fprintf(
                stderr,
                "%s: cannot start: the ODBC driver manager (unixODBC) cannot be loaded: %s\n", name,
                why);
        else
            std::fprintf(stderr, "%s: cannot start: %s\n", name, why);
        return 1;
    }
    using Entry = int (*)(int, char**);
    auto entry = reinterpret_cast<Entry>(dlsym(program, "Project1Main"));
    if (!entry) {
        std::fprintf(stderr, "%s: cannot start: %s\n", name, dlerror());
        return 1;
    }
    return entry(argc, argv);
}
