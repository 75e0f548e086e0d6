#include "base/HeapRelease.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>  // defines __GLIBC__ where the C library is glibc
#include <exception>
#include <mutex>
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

namespace {

// Every such work runs on a thread of its own, and each thread takes over the heap of the one
// before: it is started as soon as that one has ended, and takes its heap at once. The heap is
// then the same each time (a new one the C library grows a page, a system call, at a time the
// first time it fills), while what a thread keeps, its cache of freed blocks and its
// thread-local buffers, goes at its end. Callers take turns.
class HeapApartThread {
  public:
    HeapApartThread() { Start(); }
    ~HeapApartThread() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    HeapApartThread(const HeapApartThread&) = delete;
    HeapApartThread& operator=(const HeapApartThread&) = delete;

    bool IsThisThread() const { return std::this_thread::get_id() == running_.load(); }

    // False where no thread could be started: the work has not run.
    bool Run(const std::function<void()>& work) {
        std::lock_guard one(caller_);
        if (!thread_.joinable() && !Start()) return false;
        std::exception_ptr failure;
        {
            std::unique_lock lock(mutex_);
            job_ = &work;
            failure_ = &failure;
            wake_.notify_all();
            done_.wait(lock, [this] { return job_ == nullptr; });
        }
        thread_.join();
        Start();
        if (failure) std::rethrow_exception(failure);
        return true;
    }

  private:
    bool Start() {
        try {
            thread_ = std::thread([this] { Serve(); });
            return true;
        } catch (const std::system_error&) {
            Warning("no thread for a heap apart, running on this one", std::current_exception());
            return false;
        }
    }

    // One work, then the thread ends.
    void Serve() {
        // The first block a thread asks for gives it its heap: the one the last thread left.
        // Volatile, so that the compiler keeps the pair.
        void* volatile first = std::malloc(1);
        std::free(first);
        running_ = std::this_thread::get_id();
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || job_ != nullptr; });
        if (job_ == nullptr) return;
        lock.unlock();
        try {
            (*job_)();
        } catch (...) {
            *failure_ = std::current_exception();
        }
        lock.lock();
        job_ = nullptr;
        done_.notify_all();
    }

    std::mutex caller_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void()>* job_ = nullptr;
    std::exception_ptr* failure_ = nullptr;
    bool stopping_ = false;
    std::atomic<std::thread::id> running_;
    std::thread thread_;
};

}  // namespace

void RunInHeapApart(const std::function<void()>& work) {
    static HeapApartThread apart;
    if (apart.IsThisThread() || !apart.Run(work)) work();
}

}  // namespace base
