/*
 * Brings a loaded part's angle and volume, and a transition description, into the ranges declared
 * beside them.
 */
#include "Sanitize.h"

#include "TransitionPlacement.h"

#include <algorithm>

namespace Story {
namespace Sanitize {

void part(Part& p)
{
    // Example: -100 gives 260, then (260 + 45) / 90 = 3, so 270; 315 wraps to 0.
    long long turns = ((static_cast<long long>(p.angle) % 360) + 360) % 360;
    turns = (turns + 45) / 90 % 4;
    p.angle = int(turns * 90);
    p.volume = std::min(maxVolume, std::max(0, p.volume));
}

void transitions(TransitionsDescription& d)
{
    d.maxDuration = std::min(maxTransitionMs, std::max(0LL, d.maxDuration));
    d.permittedTransitions = Placement::knownTransitions(d.permittedTransitions);
}

} // namespace Sanitize
} // namespace Story
