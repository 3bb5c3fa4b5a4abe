// Waits for a condition by polling it, up to a deadline, for code that
// tells no one when it changes.
#pragma once

#include <chrono>
#include <thread>

namespace ZvTest {

// `every` spaces the looks where a look itself costs (a screenshot, a
// round trip to the X server).
template <class Pred>
bool PollUntil(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(10),
               std::chrono::milliseconds every = std::chrono::milliseconds(2))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(every);
    }
    return true;
}

} // namespace ZvTest
