/*
 * Keeps one recording's start, stop and pause spans under one mutex, so the controller and every
 * source read one consistent view. Start and Stop stamp the clock. Pause opens a span and Resume
 * closes the newest one, both measured in microseconds from the start, so Start must come first.
 * The readers turn these spans into the gapless time line the encoders use.
 */
#include "Core/CaptureTiming.h"

#include <Zolvex/Exception>

#include <boost/throw_exception.hpp>
#include <algorithm>
#include <stdexcept>

namespace Zolvex {
namespace Pindrel {

typedef boost::lock_guard<boost::mutex> Lock;

CaptureTiming::CaptureTiming(Clock clock) : m_clock(std::move(clock)) {}

Zolvex::Util::SteadyTime CaptureTiming::GetStartTime() const
{
    Lock lock(m_mutex);
    return m_startTime;
}

Zolvex::Util::SteadyTime CaptureTiming::GetStopTime() const
{
    Lock lock(m_mutex);
    return m_stopTime;
}

std::vector<Range<long long>> CaptureTiming::GetPauses() const
{
    Lock lock(m_mutex);
    return m_pauses;
}

long long CaptureTiming::GetTotalPauseTime() const
{
    Lock lock(m_mutex);
    return m_totalPauseTime;
}

bool CaptureTiming::IsInPause(long long t) const
{
    Lock lock(m_mutex);
    for (const Range<long long>& r : m_pauses) {
        // A moment equal to a pause's begin is not inside it, while an open pause covers
        // everything after its begin.
        if (r.begin < t && (!r.hasEnd || t < r.end))
            return true;
    }
    return false;
}

long long CaptureTiming::GetPauseTimeBefore(long long t) const
{
    Lock lock(m_mutex);
    long long total = 0;
    for (const Range<long long>& r : m_pauses)
        if (r.hasEnd && r.end <= t)
            total += r.end - r.begin;
    return total;
}

long long CaptureTiming::GetRecordedLength() const
{
    Lock lock(m_mutex);
    if (!m_startTime || !m_stopTime)
        return 0;
    const long long stopAt = (m_stopTime - m_startTime).Microseconds();
    long long length = stopAt - m_totalPauseTime;
    // Closed pauses are already in m_totalPauseTime, and an open one counts up to the stop: start
    // 0, stop 10 s, a closed 1 s pause and one open from 8 s give 10 − 1 − 2 = 7 s.
    for (const Range<long long>& pause : m_pauses)
        if (!pause.hasEnd && pause.begin < stopAt)
            length -= stopAt - pause.begin;
    return std::max(0LL, length);
}

void CaptureTiming::ClearOldPauses(long long t)
{
    Lock lock(m_mutex);
    for (auto it = m_pauses.begin(); it != m_pauses.end();) {
        // m_totalPauseTime still includes the spans removed here.
        if (it->hasEnd && it->end < t)
            it = m_pauses.erase(it);
        else
            ++it;
    }
}

void CaptureTiming::Start()
{
    Lock lock(m_mutex);
    m_startTime = m_clock();
}

void CaptureTiming::Stop()
{
    Lock lock(m_mutex);
    m_stopTime = m_clock();
}

long long CaptureTiming::SinceStart() const
{
    // Takes no lock because Pause and Resume call it with m_mutex already held, and boost::mutex
    // is not recursive.
    return (m_clock() - m_startTime).Microseconds();
}

void CaptureTiming::Pause()
{
    Lock lock(m_mutex);
    Range<long long> r;
    r.begin = SinceStart();
    r.hasBegin = true;
    m_pauses.push_back(r);
}

void CaptureTiming::Resume()
{
    Lock lock(m_mutex);
    // Throws when no pause is open, so a span is never closed twice.
    if (m_pauses.empty() || m_pauses.back().hasEnd)
        BOOST_THROW_EXCEPTION(Zolvex::AddStack("CaptureTiming::Resume without a pause"));
    Range<long long>& r = m_pauses.back();
    r.end = SinceStart();
    r.hasEnd = true;
    m_totalPauseTime += r.end - r.begin;
}

} // namespace Pindrel
} // namespace Zolvex
