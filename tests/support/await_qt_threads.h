#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace zv_test {

// Qt names its threads after the thread object ("QThread", "QDBusConnection",
// "Qt bearer thread"); other libraries' threads and the process's own do not
// start with a Q.
inline int QtThreadCount()
{
    int count = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        if (comm.get() == 'Q')
            ++count;
    }
    return count;
}

// Qt's helper threads (the network bearer thread, the D-Bus connection) are
// detached: when Qt has stopped them they may still be releasing their thread
// data, and the leak check at exit would catch it half-released. Wait until
// they have ended, within a bound.
inline void AwaitQtThreads()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (QtThreadCount() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Registered first thing in main, so it runs at exit after the destructors of
// Qt's globals (which stop those threads) and before the leak check.
inline void AwaitQtThreadsAtExit() { std::atexit(AwaitQtThreads); }

} // namespace zv_test
