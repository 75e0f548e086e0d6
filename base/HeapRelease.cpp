#include "base/HeapRelease.h"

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

    void Run(const std::function<void()>& work) {
        std::lock_guard one(caller_);
        std::exception_ptr failure;
        std::unique_lock lock(mutex_);
        job_ = &work;
        failure_ = &failure;
        wake_.notify_all();
        done_.wait(lock, [this] { return job_ == nullptr; });
        lock.unlock();
        if (failure) std::rethrow_exception(failure);
    }

  private:
    void Serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || job_ != nullptr; });
            if (job_ == nullptr) return;
            const std::function<void()>* work = job_;
            lock.unlock();
            try {
                (*work)();
            } catch (...) {
                *failure_ = std::current_exception();
            }
            lock.lock();
            job_ = nullptr;
            done_.notify_all();
        }
    }

    std::mutex caller_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void()>* job_ = nullptr;
    std::exception_ptr* failure_ = nullptr;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace

void RunInHeapApart(const std::function<void()>& work) {
    HeapApartThread* apart = nullptr;
    try {
        static HeapApartThread thread;
        apart = &thread;
    } catch (const std::system_error&) {
        Warning("no thread for a heap apart, running on this one", std::current_exception());
    }
    if (apart == nullptr || apart->IsThisThread()) {
        work();
        return;
    }
    apart->Run(work);
}

}  // namespace base
