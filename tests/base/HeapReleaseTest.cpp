#include <gtest/gtest.h>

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

// One heap for every open: the same thread each time, and work within work at once.
TEST(RunInHeapApart, RunsEveryWorkOnTheOneThreadAndNestedWorkAtOnce) {
    std::thread::id first, second, nested;
    base::RunInHeapApart([&] { first = std::this_thread::get_id(); });
    base::RunInHeapApart([&] {
        second = std::this_thread::get_id();
        base::RunInHeapApart([&] { nested = std::this_thread::get_id(); });
    });
    EXPECT_EQ(second, first);
    EXPECT_EQ(nested, first);
    std::thread::id fromOther;
    std::thread([&] {
        base::RunInHeapApart([&] { fromOther = std::this_thread::get_id(); });
    }).join();
    EXPECT_EQ(fromOther, first);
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
    // The caller's adopt may open again.
    base::RunInHeapApart(
        [] {}, [&] { base::RunInHeapApart([&] { workOfAdopt = std::this_thread::get_id(); }); });
    EXPECT_EQ(workOfAdopt, worker);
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

}  // namespace
