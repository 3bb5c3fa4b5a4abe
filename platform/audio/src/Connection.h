// The process's one connection to the sound server: a threaded main loop, a
// context that is (re)connected on demand, and the thread that tells
// device-list listeners about changes.
#pragma once

#include "Platform/Audio/AudioSystem.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace Zolvex {
namespace Platform {
namespace Audio {
namespace detail {

class Connection;

// Holds the main loop lock for its lifetime.
class LoopLock
{
public:
    explicit LoopLock(Connection& connection);
    ~LoopLock();
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    pa_threaded_mainloop* m_loop;
};

class Connection
{
public:
    static Connection& Get();

    pa_threaded_mainloop* Loop() const { return m_loop; }

    // With the loop locked: a ready context, connecting when needed.
    // Returns the status and sets `context` on success.
    Status ReadyContext(pa_context*& context);

    // With the loop locked: waits for the operation to finish and unrefs it.
    // Success when it completed; otherwise the context's error.
    Status Wait(pa_operation* operation, pa_context* context);

    void Signal() { pa_threaded_mainloop_signal(m_loop, 0); }
    // Waits for the next signal, for which something else is responsible.
    void Wait() { pa_threaded_mainloop_wait(m_loop); }
    // With the loop locked: waits for the next signal, at most until
    // `deadline`; false (without waiting) once it has passed. A hung server
    // must not hang its callers.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline);
    // How long one connection, operation or stream start may take.
    static std::chrono::milliseconds ServerTimeout();
    bool InLoopThread() const { return pa_threaded_mainloop_in_thread(m_loop) != 0; }

    ListenerId AddListener(std::function<void()> listener);
    void RemoveListener(ListenerId id);
    // Something in the device set may have changed.
    void Poke();

private:
    Connection();
    ~Connection();

    void DropContext();
    void NotifyLoop();
    static void OnContextState(pa_context* context, void* self);
    static void OnSubscription(pa_context* context, pa_subscription_event_type_t type,
                               uint32_t index, void* self);

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr; // guarded by the loop lock
    bool m_wasReady = false;

    // Notification thread.
    std::mutex m_mutex;
    std::condition_variable m_condition;
    std::condition_variable m_callDone;
    bool m_poked = false;
    bool m_quit = false;
    std::thread m_thread;
    std::thread::id m_threadId;
    std::map<ListenerId, std::function<void()>> m_listeners;
    ListenerId m_nextListener = 1;
    ListenerId m_calling = 0;
    bool m_haveSnapshot = false;
    std::vector<DeviceDescription> m_snapshot;
};

} // namespace detail
} // namespace Audio
} // namespace Platform
} // namespace Zolvex
