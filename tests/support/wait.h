// Waiting in tests for work another thread or process finishes: poll until
// the condition holds or a generous deadline passes. Bounded counts of short
// sleeps fail on a machine busy with the rest of the suite; the deadline only
// matters when the work never finishes.
#pragma once

#include <chrono>
#include <thread>

namespace Tamarind::test {

// True once done() answers true; false after `seconds` without it.
template <class Done>
bool wait_until(Done&& done, double seconds = 60.0, std::chrono::milliseconds poll = std::chrono::milliseconds(2)) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(poll);
    }
}

}  // namespace Tamarind::test
