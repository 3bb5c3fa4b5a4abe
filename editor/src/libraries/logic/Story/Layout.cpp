/*
 * Computes the story time layout into a map whose keys say where each clip or music part plays and
 * whose values stay null for the part engines to fill. Clips are laid end to end, overlapping when
 * transitions are on; music starts at 0, crossfades, and may loop up to the story length. splitAt,
 * currentAt and anchorAt read the parts' current story and file ranges rather than the map.
 */
#include "Layout.h"

#include <algorithm>
#include <cstdint>

namespace Story {
namespace Layout {

bool RangeDesc::operator<(const RangeDesc& other) const
{
    if (from != other.from)
        return from > other.from;
    if (to != other.to)
        return to > other.to;
    return reinterpret_cast<std::uintptr_t>(part) > reinterpret_cast<std::uintptr_t>(other.part);
}

bool isStill(const Part* part)
{
    const Media::File* file = part ? part->file : nullptr;
    if (!file || !file->audioTracks.empty() || file->videoTracks.size() != 1)
        return false;
    const Media::File::Track::Video* track = file->videoTracks.front();
    if (!track || !track->isImage || !file->composition)
        return false;
    return file->composition->video == static_cast<const Media::Video*>(track);
}

namespace {

// Overlap with the previous piece: leave at least 10 ms of either side.
long long overlapFor(long long rest, long long duration, long long maxDuration)
{
    // Example: rest 500, duration 2000 and maxDuration 1000 give t = 490 and an overlap of 490;
    // rest 3000 and duration 800 give t = 790. A duration under 10 yields a negative result, which
    // callers clamp at 0.
    const long long t = rest < duration - 10 ? rest - 10 : duration - 10;
    return std::min(maxDuration, t);
}

} // namespace

long long fillPartRanges(const Object* state, const TransitionsDescription& own, Map& map)
{
    // sum is where the last placed clip ends, so it finishes as the story length; rest is the part
    // of the previous clip not yet overlapped.
    long long sum = 0;
    long long rest = 0;
    bool prevStill = false;
    if (!state)
        return 0;
    const std::deque<const Part*> parts = state->parts;
    for (const Part* part : parts) {
        if (!part || part->duration == 0 || (part->file && part->file->isFailed))
            continue;
        const long long d = part->duration;
        const bool still = isStill(part);
        // Two stills in a row share the transition: with maxDuration 1000, rest 2000, d 3000 and
        // sum 5000, w is 1000 and h 500, so the previous still ends at 5500, this one plays [4500,
        // 8000), rest becomes 2500 and sum 8000.
        if (prevStill && rest > 10 && own.hasTransitions && still && !map.isEmpty()) {
            const long long w = std::min({own.maxDuration, 2 * rest - 10, 2 * d - 10});
            const long long h = w / 2;
            // The previous still stretches into the transition.
            RangeDesc prev = map.firstKey();
            map.erase(map.begin());
            prev.to += h;
            map.insert(prev, nullptr);
            map.insert(RangeDesc{part, sum - h, sum + d, false}, nullptr);
            rest = d + h - w;
            sum += d;
        } else {
            long long o = 0;
            if (own.hasTransitions && rest > 10)
                o = std::max(0LL, overlapFor(rest, d, own.maxDuration));
            map.insert(RangeDesc{part, sum - o, sum - o + d, false}, nullptr);
            rest = d - o;
            sum = sum - o + d;
        }
        prevStill = still;
    }
    return sum;
}

void fillAudioRanges(const Object* state, long long maxDuration, Map& map, long long length)
{
    if (!state)
        return;
    const std::deque<const Part*> parts = state->audioParts;
    long long pos = 0;
    long long rest = 0;
    // Each pass lays every music part once, and rest carries across passes so the loop seam
    // crossfades too. With length 10000, one 4000 ms part, maxDuration 1000 and looping, the
    // passes place [0, 4000), [3000, 7000) and [6000, 10000), and the last reaches length and
    // stops. A pass that leaves pos where it began also ends the loop.
    for (;;) {
        const long long passStart = pos;
        for (const Part* part : parts) {
            if (!part || part->duration == 0)
                continue;
            const long long d = part->duration;
            long long o = 0;
            if (rest > 10)
                o = std::max(0LL, overlapFor(rest, d, maxDuration));
            const long long from = pos - o;
            const long long to = from + d;
            map.insert(RangeDesc{part, from, std::min(to, length), true}, nullptr);
            rest = d - o;
            pos = std::min(to, length);
            if (to >= length)
                break;
        }
        if (!(state->loopAudio && pos < length && pos > passStart))
            break;
    }
}

Split splitAt(const Part& part, long long position)
{
    Split split;
    const Composition::Range* story = part.storyRange;
    const Composition::Range* file = part.fileRange;
    if (!story || !file || story->to <= story->from || position < story->from || position >= story->to)
        return split;
    // The position maps proportionally from story range to file range: story [1000, 3000) at 1500
    // gives x 0.25, file [200, 4200) gives g 1000 and fileSplit 1200, and a duration of 4000
    // splits into 1000 and 3000.
    const double x = double(position - story->from) / double(story->to - story->from);
    const long long length = file->to - file->from;
    const long long g = static_cast<long long>(length * x + 0.5);
    if (g < 1 || g >= length)
        return split;
    split.valid = true;
    split.fileSplit = file->from + g;
    split.firstDuration = static_cast<long long>(x * part.duration + 0.5);
    split.secondDuration = part.duration - split.firstDuration;
    return split;
}

Current currentAt(const Object& story, long long position)
{
    Current current;
    bool earlierHolds = false;
    for (const Part* part : story.parts) {
        const Composition::Range* r = part ? part->storyRange : nullptr;
        if (!r || position < r->from || position >= r->to)
            continue;
        // A second clip holding the position means it lies in an overlap, so no split is offered
        // there; a split also needs more than 10 ms to either end.
        if (current.part)
            earlierHolds = true;
        current.part = part;
    }
    if (current.part) {
        const Composition::Range* r = current.part->storyRange;
        current.positionInPart = position - r->from;
        current.splitAvailable = !earlierHolds && r->from + 10 < position && position < r->to - 10;
    }
    return current;
}

Anchor anchorAt(const Object& state, long long position)
{
    Anchor anchor;
    for (const Part* part : state.parts) {
        const Composition::Range* r = part ? part->storyRange : nullptr;
        // Empty ranges are skipped so the division is defined; the last holding clip wins and rel
        // lies in [0, 1).
        if (!r || r->to <= r->from || position < r->from || position >= r->to)
            continue;
        anchor.part = part;
        anchor.rel = double(position - r->from) / double(r->to - r->from);
    }
    return anchor;
}

long long anchoredPosition(const Anchor& anchor, long long from, long long to, long long end)
{
    const long long p = static_cast<long long>(anchor.rel * double(to - from) + double(from) + 0.5);
    return std::min(p, end);
}

} // namespace Layout
} // namespace Story
