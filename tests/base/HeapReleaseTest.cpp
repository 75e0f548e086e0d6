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

}  // namespace
