/*
 * Keeps one process-wide link to the sound server: a threaded main loop started at construction, a
 * context that ReadyContext builds and connects on demand, and timed waits that let callers block
 * on server operations for at most ServerTimeout. Loop callbacks for context state and
 * subscriptions wake waiters with Signal. When a device appears or goes away, or a working server
 * is lost, they Poke the notification thread. That thread starts with the first AddListener. It
 * merges bursts, reloads the device list, compares it with the snapshot, and calls each listener
 * outside the mutex, while RemoveListener waits on m_callDone for a call that is under way.
 */
#include "Connection.h"

#include <chrono>
#include <stdexcept>

namespace Zolvex {
namespace Platform {
namespace Audio {
namespace detail {

namespace {

// Changes come in bursts (a sink and its monitor, a module and its devices);
// the list is read this long after the first event of a burst.
const std::chrono::milliseconds kBurstTime(30);

// Compares in order, so the same devices listed in another order count as a change; every field of
// DeviceDescription takes part.
bool SameDevices(const std::vector<DeviceDescription>& a, const std::vector<DeviceDescription>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id || a[i].uid != b[i].uid || a[i].name != b[i].name
            || a[i].hasInput != b[i].hasInput || a[i].hasOutput != b[i].hasOutput)
            return false;
    }
    return true;
}

} // namespace

LoopLock::LoopLock(Connection& connection) : m_loop(connection.Loop())
{
    pa_threaded_mainloop_lock(m_loop);
}

LoopLock::~LoopLock()
{
    pa_threaded_mainloop_unlock(m_loop);
}

// A function-local static, built on first use and destroyed at exit; if the loop fails to start,
// the constructor throws and the next Get() tries again.
Connection& Connection::Get()
{
    static Connection connection;
    return connection;
}

Connection::Connection()
{
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop || pa_threaded_mainloop_start(m_loop) < 0)
        throw std::runtime_error("Can't start the sound server's main loop");
}

// Sets m_quit under the mutex so both of NotifyLoop's waits see it, then joins the thread before
// dropping the context, so no device read races the teardown; the context is dropped under the
// loop lock before the loop is stopped and freed.
Connection::~Connection()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_condition.notify_all();
    if (m_thread.joinable())
        m_thread.join();

    pa_threaded_mainloop_lock(m_loop);
    DropContext();
    pa_threaded_mainloop_unlock(m_loop);
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
}

// The callbacks are cleared before disconnecting, so the state change that the disconnect causes
// never reaches OnContextState or pokes listeners; clearing m_wasReady means a failure of the next
// context is not counted as a lost server.
void Connection::DropContext()
{
    if (!m_context)
        return;
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
    m_wasReady = false;
}

// On the loop thread it returns PA_ERR_ACCESS, since waiting there would block the loop that has
// to deliver the answer. A ready context is reused; any other one is dropped and a new one
// connected, and each state change signals the loop below to re-read the state.
Status Connection::ReadyContext(pa_context*& context)
{
    context = nullptr;
    if (InLoopThread())
        return PA_ERR_ACCESS;
    if (m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY) {
        context = m_context;
        return kSuccess;
    }
    DropContext();

    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Pindrel");
    if (!m_context)
        return PA_ERR_INTERNAL;
    pa_context_set_state_callback(m_context, &Connection::OnContextState, this);
    // With PA_CONTEXT_NOAUTOSPAWN a server that is not running is reported, not started; a zero
    // errno still yields a failing status.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        const Status status = pa_context_errno(m_context);
        DropContext();
        return status ? status : PA_ERR_CONNECTIONREFUSED;
    }
    const auto deadline = std::chrono::steady_clock::now() + ServerTimeout();
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(m_context);
        if (state == PA_CONTEXT_READY)
            break;
        if (!PA_CONTEXT_IS_GOOD(state)) {
            const Status status = pa_context_errno(m_context);
            DropContext();
            return status ? status : PA_ERR_CONNECTIONREFUSED;
        }
        if (!WaitUntil(deadline)) {
            DropContext();
            return PA_ERR_TIMEOUT;
        }
    }
    // Set only after readiness, so OnContextState counts only the failure of a working connection
    // as a lost server.
    m_wasReady = true;

    // The subscription is not awaited, and failing to subscribe does not fail the connection.
    pa_context_set_subscribe_callback(m_context, &Connection::OnSubscription, this);
    pa_operation* subscribe = pa_context_subscribe(
        m_context, pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE),
        nullptr, nullptr);
    if (subscribe)
        pa_operation_unref(subscribe);

    context = m_context;
    return kSuccess;
}

// A null operation was refused at once, so the context's error is the answer. On timeout the
// operation is cancelled so its callback cannot later write into the caller's stack-held query. A
// failed operation with no errno gives PA_ERR_CONNECTIONTERMINATED.
Status Connection::Wait(pa_operation* operation, pa_context* context)
{
    if (!operation)
        return context ? pa_context_errno(context) : PA_ERR_INTERNAL;
    const auto deadline = std::chrono::steady_clock::now() + ServerTimeout();
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
        if (!WaitUntil(deadline)) {
            pa_operation_cancel(operation);
            pa_operation_unref(operation);
            return PA_ERR_TIMEOUT;
        }
    }
    const bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
    pa_operation_unref(operation);
    if (done)
        return kSuccess;
    const Status status = pa_context_errno(context);
    return status ? status : PA_ERR_CONNECTIONTERMINATED;
}

std::chrono::milliseconds Connection::ServerTimeout()
{
    return std::chrono::milliseconds(3000);
}

// pa_threaded_mainloop_wait releases the loop lock and returns on any signal, so true only means
// the caller should re-check its condition; the one-shot timer ensures a wake-up by the deadline.
// Example: 2.5 s left puts the timer 2,500,000 microseconds from now.
bool Connection::WaitUntil(std::chrono::steady_clock::time_point deadline)
{
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero())
        return false;
    // A timer on the loop wakes this wait when nothing else does.
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_loop);
    struct timeval when;
    pa_gettimeofday(&when);
    pa_timeval_add(&when, static_cast<pa_usec_t>(std::chrono::duration_cast<std::chrono::microseconds>(left).count()));
    pa_time_event* timer = api->time_new(
        api, &when,
        [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* loop) {
            pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
        },
        m_loop);
    pa_threaded_mainloop_wait(m_loop);
    // Freed whether or not it fired, so no wait leaves a timer behind on the loop.
    if (timer)
        api->time_free(timer);
    return true;
}

void Connection::OnContextState(pa_context* context, void* self)
{
    Connection* connection = static_cast<Connection*>(self);
    const pa_context_state_t state = pa_context_get_state(context);
    // A lost server takes every device with it.
    if (!PA_CONTEXT_IS_GOOD(state) && connection->m_wasReady) {
        connection->m_wasReady = false;
        connection->Poke();
    }
    // Every state change signals, so ReadyContext's loop re-reads the state.
    connection->Signal();
}

void Connection::OnSubscription(pa_context*, pa_subscription_event_type_t type, uint32_t, void* self)
{
    // Change events are ignored; only a sink or source appearing or going away pokes.
    const unsigned kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    if (kind == PA_SUBSCRIPTION_EVENT_NEW || kind == PA_SUBSCRIPTION_EVENT_REMOVE)
        static_cast<Connection*>(self)->Poke();
}

// Only sets a flag, so several pokes before the thread wakes merge into one round; it takes no
// loop lock and can run on the loop thread.
void Connection::Poke()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_poked = true;
    }
    m_condition.notify_all();
}

ListenerId Connection::AddListener(std::function<void()> listener)
{
    // The baseline against which the first change is measured; this also
    // connects, and with it subscribes to device events.
    std::vector<DeviceDescription> devices;
    // Runs before m_mutex is taken, because GetDevices blocks on the server. Only the first
    // successful read becomes the baseline. If it fails, the first round after a poke always
    // notifies.
    const bool haveDevices = GetDevices(devices) == kSuccess;

    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_haveSnapshot && haveDevices) {
        m_snapshot = devices;
        m_haveSnapshot = true;
    }
    const ListenerId id = m_nextListener++;
    m_listeners[id] = std::move(listener);
    // The thread starts with the first listener and runs until the Connection is destroyed, even
    // after every listener is removed.
    if (!m_thread.joinable()) {
        m_thread = std::thread(&Connection::NotifyLoop, this);
        m_threadId = m_thread.get_id();
    }
    return id;
}

// Erasing first keeps NotifyLoop from starting this listener later in the round; the wait covers a
// call already started. On the notification thread it returns at once, since it would otherwise
// wait on itself.
void Connection::RemoveListener(ListenerId id)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_listeners.erase(id);
    if (std::this_thread::get_id() != m_threadId)
        m_callDone.wait(lock, [&] { return m_calling != id; });
}

void Connection::NotifyLoop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_condition.wait(lock, [&] { return m_poked || m_quit; });
        // Let the rest of the burst arrive; what comes after this read
        // starts the next round.
        m_condition.wait_for(lock, kBurstTime, [&] { return m_quit; });
        if (m_quit)
            return;
        // Cleared after the burst delay, so events that came during the delay fold into this read;
        // events during the read set it again and cause another round.
        m_poked = false;

        lock.unlock();
        std::vector<DeviceDescription> devices;
        // A failed read counts as an empty list, so a lost server reports every device gone and a
        // reconnect reports them back.
        if (GetDevices(devices) != kSuccess)
            devices.clear();
        lock.lock();
        if (m_haveSnapshot && SameDevices(devices, m_snapshot))
            continue;
        m_snapshot = devices;
        m_haveSnapshot = true;

        // A copy is iterated so listeners may add or remove listeners during their call; one
        // removed before its turn is skipped by the count check.
        const std::map<ListenerId, std::function<void()>> listeners = m_listeners;
        for (const auto& entry : listeners) {
            if (m_quit)
                return;
            if (!m_listeners.count(entry.first))
                continue;
            m_calling = entry.first;
            // The mutex is released for the call so the listener may use the rest of the
            // interface, including removing itself.
            lock.unlock();
            entry.second();
            lock.lock();
            m_calling = 0;
            m_callDone.notify_all();
        }
    }
}

} // namespace detail
} // namespace Audio
} // namespace Platform
} // namespace Zolvex
