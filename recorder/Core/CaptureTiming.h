// The clock book of one recording: start, stop and the pauses, in
// microseconds since the start. Shared by the controller and every source.
#pragma once

#include "Core/Range.h"
#include "Utils/Audio/IAudioTiming.h"
#include "Utils/SteadyTime.h"

#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>
#include <functional>
#include <vector>

namespace Zolvex {
namespace Pindrel {

class CaptureTiming : public Zolvex::Util::IAudioTiming
{
public:
    typedef std::function<Zolvex::Util::SteadyTime()> Clock;

    // The clock is the steady clock unless a test gives its own.
    explicit CaptureTiming(Clock clock = &Zolvex::Util::SteadyTime::Now);

    Zolvex::Util::SteadyTime GetStartTime() const override;
    Zolvex::Util::SteadyTime GetStopTime() const override;
    std::vector<Range<long long>> GetPauses() const override;
    long long GetTotalPauseTime() const override;
    bool IsInPause(long long t) const override;
    void ClearOldPauses(long long t) override;
    // Sum of the pauses that ended at or before t: how far a moment t
    // outside the pauses moves on the recording's gapless time line, also
    // when it is looked at after later pauses.
    long long GetPauseTimeBefore(long long t) const;
    // Where a stopped recording ends on that time line: the time from the
    // start to the stop less every pause, one still open at the stop too.
    // 0 before the stop.
    long long GetRecordedLength() const;

    void Start();
    void Stop();
    void Pause();
    void Resume();

private:
    long long SinceStart() const;

    Zolvex::Util::SteadyTime m_startTime;
    Zolvex::Util::SteadyTime m_stopTime;
    std::vector<Range<long long>> m_pauses;
    long long m_totalPauseTime = 0;
    mutable boost::mutex m_mutex;
    Clock m_clock;
};

} // namespace Pindrel
} // namespace Zolvex
