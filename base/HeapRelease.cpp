#include "base/HeapRelease.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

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

}  // namespace base
