#include "base/HeapRelease.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc
#include <exception>
#include <system_error>
#include <thread>

#include "base/Warning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace base {

namespace {
constexpr int kLargeBlock = 1 << 20;
}

void FixLargeBlockThreshold() {
#if defined(__GLIBC__)
    static const bool fixed = mallopt(M_MMAP_THRESHOLD, kLargeBlock) == 1;
    (void)fixed;
#endif
}

void ReleaseFreedHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void RunInHeapApart(const std::function<void()>& work) {
    std::exception_ptr failure;
    std::thread worker;
    try {
        worker = std::thread([&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        Warning("no thread for a heap apart, running on this one", std::current_exception());
        work();
        return;
    }
    worker.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace base
