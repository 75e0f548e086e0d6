#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>  // defines __GLIBC__ where the C library is glibc
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/HeapRelease.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

struct Refused : std::runtime_error {
    explicit Refused(std::string sqlState)
        : std::runtime_error("refused"), state(std::move(sqlState)) {}
    std::string state;
};

TEST(RunInHeapApart, RunsTheWorkOnceOnAnotherThreadAndWaitsForIt) {
    int runs = 0;
    std::thread::id ranOn;
    std::string made;
    base::RunInHeapApart([&] {
        ++runs;
        ranOn = std::this_thread::get_id();
        made.assign(1 << 20, 'x');
    });
    EXPECT_EQ(runs, 1);
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_EQ(made.size(), size_t{1} << 20);
}

// Work within work runs at once, on the same thread; work from any caller runs apart.
TEST(RunInHeapApart, RunsNestedWorkAtOnceAndEveryCallersWorkApart) {
    std::thread::id outer, nested;
    base::RunInHeapApart([&] {
        outer = std::this_thread::get_id();
        base::RunInHeapApart([&] { nested = std::this_thread::get_id(); });
    });
    EXPECT_EQ(nested, outer);
    std::thread::id other, fromOther;
    std::thread([&] {
        other = std::this_thread::get_id();
        base::RunInHeapApart([&] { fromOther = std::this_thread::get_id(); });
    }).join();
    EXPECT_NE(fromOther, other);
    EXPECT_NE(fromOther, std::this_thread::get_id());
}

// Callers on several threads at once, some awaiting the give-back, some opening again from
// adopt, while a thread apart ends and the next starts: every work and adopt runs once.
TEST(RunInHeapApart, ServesCallersOfManyThreadsWhileItsThreadEndsAndStartsAgain) {
    constexpr int kCallers = 4, kRuns = 50;
    std::atomic<int> works{0}, adopts{0}, apart{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c)
        callers.emplace_back([&, c] {
            const std::thread::id self = std::this_thread::get_id();
            for (int r = 0; r < kRuns; ++r) {
                base::RunInHeapApart(
                    [&] {
                        ++works;
                        if (std::this_thread::get_id() != self) ++apart;
                    },
                    [&] {
                        ++adopts;
                        if (r % 3 == 0) base::RunInHeapApart([&] { ++works; });
                    });
                if ((r + c) % 4 == 0) base::AwaitHeapRelease();
            }
        });
    for (auto& t : callers) t.join();
    base::AwaitHeapRelease();
    const int nested = kCallers * ((kRuns + 2) / 3);
    EXPECT_EQ(works.load(), kCallers * kRuns + nested);
    EXPECT_EQ(adopts.load(), kCallers * kRuns);
    EXPECT_EQ(apart.load(), kCallers * kRuns);
}

TEST(RunInHeapApart, RethrowsWhatTheWorkThrewAsItWas) {
    try {
        base::RunInHeapApart([] { throw Refused("HYT00"); });
        FAIL() << "nothing thrown";
    } catch (const Refused& e) {
        EXPECT_EQ(e.state, "HYT00");
    }
    EXPECT_THROW(base::RunInHeapApart([] { throw 7; }), int);
    int after = 0;
    base::RunInHeapApart([&] { after = 1; });
    EXPECT_EQ(after, 1);
}

// The caller takes what the work made before the heap is given back, on its own thread.
TEST(RunInHeapApart, AdoptsOnTheCallerAfterTheWorkAndRethrowsWhatItThrew) {
    std::thread::id adoptedOn;
    bool workDone = false;
    bool doneWhenAdopted = false;
    base::RunInHeapApart([&] { workDone = true; },
                         [&] {
                             doneWhenAdopted = workDone;
                             adoptedOn = std::this_thread::get_id();
                         });
    EXPECT_TRUE(doneWhenAdopted);
    EXPECT_EQ(adoptedOn, std::this_thread::get_id());

    bool adopted = false;
    EXPECT_THROW(base::RunInHeapApart([] { throw Refused("08S01"); }, [&] { adopted = true; }),
                 Refused);
    EXPECT_FALSE(adopted) << "nothing to adopt from work that failed";
    try {
        base::RunInHeapApart([] {}, [] { throw Refused("42S02"); });
        FAIL() << "nothing thrown";
    } catch (const Refused& e) {
        EXPECT_EQ(e.state, "42S02");
    }

    std::thread::id worker, nestedAdopt, workOfAdopt;
    base::RunInHeapApart([&] {
        worker = std::this_thread::get_id();
        base::RunInHeapApart([] {}, [&] { nestedAdopt = std::this_thread::get_id(); });
    });
    EXPECT_EQ(nestedAdopt, worker);
    // The caller's adopt may open again, on the thread of the work it adopts.
    std::thread::id adoptedWork;
    base::RunInHeapApart(
        [&] { adoptedWork = std::this_thread::get_id(); },
        [&] { base::RunInHeapApart([&] { workOfAdopt = std::this_thread::get_id(); }); });
    EXPECT_EQ(workOfAdopt, adoptedWork);
    EXPECT_NE(workOfAdopt, std::this_thread::get_id());
}

// Small blocks freed by the work lie in the C library's lists of freed blocks until the heap is
// given back, which goes on after the call returns and has ended once AwaitHeapRelease returns.
TEST(RunInHeapApart, GivesTheFreedHeapBackOnceAwaited) {
#if defined(__GLIBC__)
    constexpr size_t kBlocks = 200000;
    base::RunInHeapApart([] {
        std::vector<void*> blocks(kBlocks);
        for (void*& b : blocks) b = std::malloc(48);
        for (void* b : blocks) std::free(b);
    });
    base::AwaitHeapRelease();
    EXPECT_LT(mallinfo2().fsmblks, size_t{1} << 20);
#else
    GTEST_SKIP() << "the C library's heap lists are glibc's";
#endif
}

// A thread keeps the last small blocks it freed of each size; once awaited, those of the work's
// thread are back in the heap, where they no longer hold its top in place.
TEST(RunInHeapApart, ReturnsTheBlocksItsThreadKeptOnceAwaited) {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    base::AwaitHeapRelease();
    const size_t before = mallinfo2().uordblks;
    base::RunInHeapApart([] {
        for (size_t size = 16; size <= 1024; size += 16) {
            void* blocks[8];
            for (void*& b : blocks) b = std::malloc(size);
            for (void* b : blocks) std::free(b);
        }
    });
    base::AwaitHeapRelease();
    // Kept, they are 7 of each size: over 200 KiB in use.
    EXPECT_LT(mallinfo2().uordblks, before + (32 << 10));
#else
    GTEST_SKIP() << "the cache of freed blocks is glibc's";
#endif
}

}  // namespace
