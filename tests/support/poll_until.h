// Waits for a condition by polling it, up to a deadline, for code that
// tells no one when it changes.
#pragma once

#include <chrono>
#include <thread>

namespace ZvTest {

template <class Pred> bool PollUntil(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace ZvTest
