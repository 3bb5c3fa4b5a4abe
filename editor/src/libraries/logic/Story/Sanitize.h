#pragma once
// Values read from a project file brought into the ranges the engines work
// with, so that a damaged or hand-edited project cannot upset the layout.

#include "Story/Object.h"

namespace Story {
namespace Sanitize {

constexpr int maxVolume = 1000;              // percent
constexpr long long maxTransitionMs = 60000; // longest transition

// Angle to the nearest of 0, 90, 180, 270; volume into [0, maxVolume].
void part(Part& part);
// maxDuration into [0, maxTransitionMs]; ids the catalogue does not know
// are dropped.
void transitions(TransitionsDescription& description);

} // namespace Sanitize
} // namespace Story
