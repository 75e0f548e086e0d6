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

// The thread that runs such work, one at a time. It ends once the heap its work freed is given
// back and no caller is still in a Run: a thread keeps the last blocks it freed of each small
// size for itself, and only its end returns them to the heap. Kept, they would pin the heap's
// top; the next work would then lay its blocks out in the gaps below them instead of as the
// first did. The next thread is given the heap of the thread that ended last, already grown.
class HeapApartThread {
  public:
    HeapApartThread() = default;
    ~HeapApartThread() {
        std::unique_lock lock(mutex_);
        stopping_ = true;
        wake_.notify_all();
        EndThread(lock);
    }
    HeapApartThread(const HeapApartThread&) = delete;
    HeapApartThread& operator=(const HeapApartThread&) = delete;

    bool IsThisThread() const {
        std::lock_guard lock(mutex_);
        return thread_.joinable() && std::this_thread::get_id() == thread_.get_id();
    }

    // False where no thread could be started: the caller then runs the work itself.
    bool Run(const std::function<void()>& work, const std::function<void()>& adopt) {
        std::exception_ptr failure;
        {
            std::lock_guard one(caller_);
            std::unique_lock lock(mutex_);
            if (!StartThread(lock)) return false;
            ++running_;
            job_ = &work;
            failure_ = &failure;
            wake_.notify_all();
            done_.wait(lock, [this] { return job_ == nullptr; });
        }
        // Outside the callers' turn: adopt may run work of its own, on the same thread.
        if (!failure && adopt) {
            try {
                adopt();
            } catch (...) {
                failure = std::current_exception();
            }
        }
        {
            std::lock_guard lock(mutex_);
            --running_;
            ++releases_;
        }
        wake_.notify_all();
        if (failure) std::rethrow_exception(failure);
        return true;
    }

    void AwaitRelease() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return job_ == nullptr && releases_ == 0; });
        if (running_ == 0) EndThread(lock);
    }

  private:
    // A thread that serves: the running one, or a new one once the last has ended.
    bool StartThread(std::unique_lock<std::mutex>& lock) {
        if (thread_.joinable() && !ended_) return true;
        EndThread(lock);
        try {
            ended_ = false;
            thread_ = std::thread([this] { Serve(); });
            return true;
        } catch (const std::system_error&) {
            ended_ = true;
            Warning("no thread for a heap apart, running on this one", std::current_exception());
            return false;
        }
    }

    // Waits for the thread to end (once no caller is running, after its give-back) and joins it.
    void EndThread(std::unique_lock<std::mutex>& lock) {
        if (!thread_.joinable()) return;
        done_.wait(lock, [this] { return ended_; });
        thread_.join();
    }

    void Serve() {
        GrowHeapAhead();
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || releases_ > 0 || job_ != nullptr; });
            if (releases_ > 0) {
                // The caller goes on meanwhile; the next work starts after it. Asked again
                // meanwhile, it gives back again.
                const int asked = releases_;
                lock.unlock();
                ReleaseFreedHeap();
                lock.lock();
                releases_ -= asked;
                if (releases_ == 0 && running_ == 0) break;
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
                break;
            }
            done_.notify_all();
        }
        ended_ = true;
        done_.notify_all();
    }

    std::mutex caller_;
    mutable std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void()>* job_ = nullptr;
    std::exception_ptr* failure_ = nullptr;
    int running_ = 0;   // callers between the start of their work and the end of their adopt
    int releases_ = 0;  // give-backs asked for and not yet ended
    bool ended_ = true;
    bool stopping_ = false;
    std::thread thread_;
};

HeapApartThread& TheHeapApartThread() {
    static HeapApartThread thread;
    return thread;
}

}  // namespace

void RunInHeapApart(const std::function<void()>& work, const std::function<void()>& adopt) {
    HeapApartThread& apart = TheHeapApartThread();
    const bool nested = apart.IsThisThread();
    if (!nested && apart.Run(work, adopt)) return;
    work();
    if (adopt) adopt();
    // No thread could be started: the heap is given back here.
    if (!nested) ReleaseFreedHeap();
}

void AwaitHeapRelease() {
    HeapApartThread& apart = TheHeapApartThread();
    if (!apart.IsThisThread()) apart.AwaitRelease();
}

}  // namespace base
