#pragma once

// This process's memory as Linux reports it, for the benchmarks.

#include <cstdio>
#include <cstdlib>
#include <cstring>

// A line "Key:   N kB" of /proc/self/status ("VmRSS", "VmHWM"), in MiB; -1 when absent.
inline double StatusMiB(const char* key) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return -1;
    char line[256];
    double mib = -1;
    const size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f) != nullptr)
        if (std::strncmp(line, key, n) == 0 && line[n] == ':') {
            mib = std::atof(line + n + 1) / 1024.0;
            break;
        }
    std::fclose(f);
    return mib;
}

// Starts a new peak (VmHWM) from the current resident size; false where the kernel refuses.
inline bool ResetPeak() {
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (f == nullptr) return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}
