#pragma once
// Which transition goes over which overlap of placed clips, and where the
// background music fades out. Times are microseconds on the maps.

#include "Story/Object.h"

#include <QMap>

#include <cstdint>
#include <string>
#include <vector>

namespace Story {
namespace Placement {

// Uniform index in [0, range] from a 64-bit generator, drawn as the
// generator's own uniform_int distribution did when projects were first
// saved, so that saved seeds keep their transitions.
class SeededDraw
{
public:
    explicit SeededDraw(std::uint64_t seed);
    int index(int range);
    std::uint64_t next();

private:
    std::uint64_t state[312];
    int position = 312;
    void twist();
};

struct Choice
{
    long long start = 0;
    long long end = 0;
    std::string id;
};

// The id for each overlap of at least 1000 us, in ascending start. A missing
// description or empty list, and ids the catalogue does not know, give
// "Crossfade".
std::vector<Choice> chooseTransitions(const QMap<long long, long long>& overlaps,
                                      const TransitionsDescription* description);

// Start of the music fade-out over a music level of duration d with the
// given crossfades: after the last crossfade, at most the last five seconds.
long long fadeOutStart(long long duration, const QMap<long long, long long>& musicOverlaps);

struct Span
{
    int level = 0;
    long long start = 0;
    long long end = 0;
};

// Overlaps between spans of the same level: level -> (start -> end).
QMap<int, QMap<long long, long long>> overlapsPerLevel(const std::vector<Span>& spans);

// Ids of a loaded permitted list that the catalogue knows, in order.
std::deque<std::string> knownTransitions(const std::deque<std::string>& ids);

} // namespace Placement
} // namespace Story
