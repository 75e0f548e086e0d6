#include "base/HeapRelease.h"

#include <condition_variable>
#include <cstdlib>  // defines __GLIBC__ where the C library is glibc
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "base/Warning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace base {

namespace {

constexpr int kLargeBlock = 1 << 20;

// One give-back at a time: the thread kept for opens may be giving the heap back when a close
// does. The first also sets up the C library's heap where another allocator stands in for it (a
// sanitizer's), which two threads at once would both do. Constant-initialized, it outlives that
// thread at exit.
std::mutex releasing;

}  // namespace

void FixLargeBlockThreshold() {
#if defined(__GLIBC__)
    static const bool fixed = mallopt(M_MMAP_THRESHOLD, kLargeBlock) == 1;
    (void)fixed;
#endif
}

void ReleaseFreedHeap() {
#if defined(__GLIBC__)
    std::lock_guard lock(releasing);
    malloc_trim(0);
#endif
}

namespace {

// A thread's heap is grown a page (a system call) at a time the first time it fills, and keeps
// that growth once trimmed. Growing it in large steps first and trimming it at once leaves it as
// it was but grown: blocks below the large-block threshold come from the heap, and none is
// written but its head.
void GrowHeapAhead() {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    constexpr size_t kStep = 120 << 10;
    constexpr size_t kSteps = 500;  // below the size of a thread's first heap, 64 MiB
    std::vector<void*> blocks;
    blocks.reserve(kSteps);
    for (size_t i = 0; i < kSteps; ++i) blocks.push_back(std::malloc(kStep));
    for (void* b : blocks) std::free(b);
#endif
}

// The one thread that runs every such work, so that its heap is the same one each time: a new
// thread may be given a new heap, which the C library grows a page (a system call) at a time the
// first time it fills. Callers take turns.
class HeapApartThread {
  public:
    HeapApartThread() : thread_([this] { Serve(); }) {}
    ~HeapApartThread() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    HeapApartThread(const HeapApartThread&) = delete;
    HeapApartThread& operator=(const HeapApartThread&) = delete;

    bool IsThisThread() const { return std::this_thread::get_id() == thread_.get_id(); }

    void Run(const std::function<void()>& work, const std::function<void()>& adopt) {
        std::exception_ptr failure;
        {
            std::lock_guard one(caller_);
            std::unique_lock lock(mutex_);
            job_ = &work;
            failure_ = &failure;
            wake_.notify_all();
            done_.wait(lock, [this] { return job_ == nullptr; });
        }
        // Outside the callers' turn: adopt may run work of its own.
        if (!failure && adopt) {
            try {
                adopt();
            } catch (...) {
                failure = std::current_exception();
            }
        }
        {
            std::lock_guard lock(mutex_);
            release_ = true;
        }
        wake_.notify_all();
        if (failure) std::rethrow_exception(failure);
    }

    void AwaitRelease() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return job_ == nullptr && !release_; });
    }

  private:
    void Serve() {
        GrowHeapAhead();
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || release_ || job_ != nullptr; });
            if (release_) {
                // The caller goes on meanwhile; the next work starts after it.
                lock.unlock();
                ReleaseFreedHeap();
                lock.lock();
                release_ = false;
            } else if (job_ != nullptr) {
                const std::function<void()>* work = job_;
                lock.unlock();
                try {
                    (*work)();
                } catch (...) {
                    *failure_ = std::current_exception();
                }
                lock.lock();
                job_ = nullptr;
            } else {
                return;
            }
            done_.notify_all();
        }
    }

    std::mutex caller_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void()>* job_ = nullptr;
    std::exception_ptr* failure_ = nullptr;
    bool release_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

HeapApartThread* TheHeapApartThread() {
    try {
        static HeapApartThread thread;
        return &thread;
    } catch (const std::system_error&) {
        Warning("no thread for a heap apart, running on this one", std::current_exception());
        return nullptr;
    }
}

}  // namespace

void RunInHeapApart(const std::function<void()>& work, const std::function<void()>& adopt) {
    HeapApartThread* apart = TheHeapApartThread();
    if (apart != nullptr && !apart->IsThisThread()) {
        apart->Run(work, adopt);
        return;
    }
    work();
    if (adopt) adopt();
    if (apart == nullptr) ReleaseFreedHeap();
}

void AwaitHeapRelease() {
    if (HeapApartThread* apart = TheHeapApartThread(); apart != nullptr && !apart->IsThisThread())
        apart->AwaitRelease();
}

}  // namespace base
