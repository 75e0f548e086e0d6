#pragma once

// The tests' one way to wait: poll for what must come, under one limit, instead of sleeping a
// fixed time. The limit only bounds a failing wait, so it is generous, and longer still under
// the sanitizers, which slow everything down.

#include <chrono>
#include <functional>
#include <thread>

#if defined(QT_TESTLIB_LIB)
#include <QTest>
#include <QTimer>
#include <memory>
#endif

namespace testwait {

inline std::chrono::milliseconds Limit() {
#if defined(__SANITIZE_ADDRESS__)
    return std::chrono::seconds(45);
#else
    return std::chrono::seconds(15);
#endif
}

// Polls done() until it holds or the limit passes; whether it held.
inline bool Eventually(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + Limit();
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

#if defined(QT_TESTLIB_LIB)
// The same with the event loop running meanwhile.
inline bool EventuallyInLoop(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + Limit();
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QTest::qWait(1);
    }
    return true;
}

// Runs the event loop until everything posted or started for now so far has been handled, so
// that whatever it would still bring (a second failure, a click) has come: after it, that
// nothing came proves that nothing comes.
inline bool Settled() {
    auto reached = std::make_shared<bool>(false);
    QTimer::singleShot(0, [reached] { *reached = true; });
    return EventuallyInLoop([reached] { return *reached; });
}
#endif

}  // namespace testwait
