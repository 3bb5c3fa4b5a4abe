/*
 * Reads time through a replaceable clock function held in an atomic pointer, so tests can swap
 * clocks while other threads call Now(). Subtracting readings requires both to be set. The pausing
 * stopwatch keeps one timer, and each state flip adds the span since the last flip to either the
 * running or the paused total.
 */
#include "Utils/SteadyTime.h"

#include <Zolvex/Exception>

#include <boost/chrono/system_clocks.hpp>
#include <boost/throw_exception.hpp>

#include <atomic>

namespace Zolvex {
namespace Util {

namespace {

long long SteadyClockNanoseconds()
{
    return boost::chrono::duration_cast<boost::chrono::nanoseconds>(
               boost::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::atomic<SteadyTime::ClockFunction> g_clock{&SteadyClockNanoseconds};

} // namespace

SteadyTime SteadyTime::Now() { return SteadyTime(g_clock.load(std::memory_order_acquire)()); }

void SteadyTime::SetClock(ClockFunction clock)
{
    // The release store pairs with the acquire load in Now(), so threads reading afterwards see
    // the newly installed clock.
    g_clock.store(clock ? clock : &SteadyClockNanoseconds, std::memory_order_release);
}

SteadyTime::Duration SteadyTime::operator-(const SteadyTime& other) const
{
    if (!m_valid || !other.m_valid)
        BOOST_THROW_EXCEPTION(Zolvex::Exception() << Zolvex::TagDescription("Invalid time")
                                                  << Zolvex::TagCallStack(Zolvex::GetCallStack()));
    return Duration(m_ns - other.m_ns);
}

void SteadyTimerWithPause::Pause()
{
    if (m_paused)
        return;
    m_paused = true;
    // The span since the last flip was running time: running 3 s and then pausing adds 3 s to
    // m_running.
    m_running += m_timer.Restart();
}

void SteadyTimerWithPause::Resume()
{
    if (!m_paused)
        return;
    m_paused = false;
    m_pausedTotal += m_timer.Restart();
}

SteadyTime::Duration SteadyTimerWithPause::Elapsed() const
{
    // While paused, the open span is pause time, so running time stays frozen.
    return m_paused ? m_running : m_running + m_timer.Elapsed();
}

SteadyTime::Duration SteadyTimerWithPause::PauseDuration() const
{
    return m_paused ? m_pausedTotal + m_timer.Elapsed() : m_pausedTotal;
}

SteadyTime::Duration SteadyTimerWithPause::Restart(SteadyTime::Duration* paused)
{
    const SteadyTime::Duration elapsed = Elapsed();
    if (paused)
        *paused = PauseDuration();
    m_running = SteadyTime::Duration();
    m_pausedTotal = SteadyTime::Duration();
    m_paused = false;
    m_timer.Restart();
    return elapsed;
}

} // namespace Util
} // namespace Zolvex
