#pragma once
// Story time layout: where each clip and music part plays in the story
// composition, with the overlaps that transitions and crossfades need.
// All times are milliseconds.

#include "Composition/Object.h"
#include "Story/Object.h"

#include <QMap>

namespace Story {
namespace Layout {

// Key of the layout map. The map's order is descending by from, then to,
// then part address, so its first entry is always the latest-starting range.
// fitFileRange takes no part in the order.
struct RangeDesc
{
    const Part* part = nullptr;
    long long from = 0;
    long long to = 0;
    // True for music: served by a file range of the story range's length.
    bool fitFileRange = false;

    bool operator<(const RangeDesc& other) const;
};

using Map = QMap<RangeDesc, const Composition::Range*>;

// A clip whose file is a single picture: no audio, one image video track
// that is the file composition's video.
bool isStill(const Part* part);

// Clips of state in order; hasTransitions and maxDuration come from the
// story's own description. Returns the story length.
long long fillPartRanges(const Object* state, const TransitionsDescription& own, Map& map);

// Music parts from story time 0, crossfaded, cut at length, looped when the
// state asks for it.
void fillAudioRanges(const Object* state, long long maxDuration, Map& map, long long length);

// Where a clip splits at a story position inside its story range.
struct Split
{
    bool valid = false;
    long long fileSplit = 0;      // file time of the cut
    long long firstDuration = 0;
    long long secondDuration = 0;
};
// A split closer than 1 ms to either end of the file range is no split.
Split splitAt(const Part& part, long long position);

// The clip under a story position: the last clip whose story range holds
// it. splitAvailable only away from range ends and outside overlaps.
struct Current
{
    const Part* part = nullptr;
    long long positionInPart = 0;
    bool splitAvailable = false;
};
Current currentAt(const Object& story, long long position);

// The playback marker stays at the same fraction of the clip it was in
// across a new layout.
struct Anchor
{
    const Part* part = nullptr; // none: no anchor
    double rel = 0;
};
Anchor anchorAt(const Object& state, long long position);
// Where the marker goes once the anchor clip's story range is [from, to);
// never past end.
long long anchoredPosition(const Anchor& anchor, long long from, long long to, long long end);

} // namespace Layout
} // namespace Story
