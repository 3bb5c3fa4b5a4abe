// The pause book of a recording as the audio reader holds it.
#pragma once

#include "Core/Range.h"
#include "Utils/SteadyTime.h"

#include <vector>

namespace Zolvex {
namespace Util {

class IAudioTiming
{
public:
    virtual ~IAudioTiming() {}
    virtual SteadyTime GetStartTime() const = 0;
    virtual SteadyTime GetStopTime() const = 0;
    // Microseconds since the capture start, in the order they happened.
    virtual std::vector<Zolvex::Pindrel::Range<long long>> GetPauses() const = 0;
    // Sum of the resumed pauses.
    virtual long long GetTotalPauseTime() const = 0;
    // Both bounds exclusive.
    virtual bool IsInPause(long long t) const = 0;
    // Drops resumed pauses that ended before t.
    virtual void ClearOldPauses(long long t) = 0;
};

} // namespace Util
} // namespace Zolvex
