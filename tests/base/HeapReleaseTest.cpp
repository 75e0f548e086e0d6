#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "base/HeapRelease.h"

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

// Work within work runs at once; callers on other threads take their turn.
TEST(RunInHeapApart, RunsNestedWorkAtOnceAndServesEveryCaller) {
    std::thread::id outer, nested;
    base::RunInHeapApart([&] {
        outer = std::this_thread::get_id();
        base::RunInHeapApart([&] { nested = std::this_thread::get_id(); });
    });
    EXPECT_EQ(nested, outer);
    int served = 0;
    std::thread a([&] { base::RunInHeapApart([&] { ++served; }); });
    std::thread b([&] { base::RunInHeapApart([&] { ++served; }); });
    a.join();
    b.join();
    EXPECT_EQ(served, 2);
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

}  // namespace
