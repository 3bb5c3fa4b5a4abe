/*
 * Picks a transition id for each long enough clip overlap with a seeded 64-bit Mersenne Twister,
 * so the same seed, list and overlaps give the same picks, and finds where background music fades
 * out. overlapsPerLevel builds the start-to-end overlap maps that chooseTransitions and
 * fadeOutStart read, and knownTransitions trims a loaded permitted list to ids the catalogue
 * holds. Ids are checked against the TransitionProvider singleton.
 */
#include "TransitionPlacement.h"

#include "TransitionProvider.h"

#include <glog/logging.h>

#include <algorithm>
#include <limits>

namespace Story {
namespace Placement {

// 64-bit Mersenne Twister (312 words, the standard parameters).
SeededDraw::SeededDraw(std::uint64_t seed)
{
    // The rest of the state follows from the seed by the usual recurrence; position starts at 312,
    // so the first next() twists.
    state[0] = seed;
    for (int i = 1; i < 312; ++i)
        state[i] = 6364136223846793005ULL * (state[i - 1] ^ (state[i - 1] >> 62)) + std::uint64_t(i);
}

void SeededDraw::twist()
{
    const std::uint64_t upper = 0xFFFFFFFF80000000ULL, lower = 0x7FFFFFFFULL;
    for (int i = 0; i < 312; ++i) {
        const std::uint64_t x = (state[i] & upper) | (state[(i + 1) % 312] & lower);
        std::uint64_t y = x >> 1;
        if (x & 1)
            y ^= 0xB5026F5AA96619E9ULL;
        // Each word mixes in the one 156 places ahead, wrapping at 312.
        state[i] = state[(i + 156) % 312] ^ y;
    }
    position = 0;
}

std::uint64_t SeededDraw::next()
{
    if (position >= 312)
        twist();
    std::uint64_t z = state[position++];
    z ^= (z >> 29) & 0x5555555555555555ULL;
    z ^= (z << 17) & 0x71D67FFFEDA60000ULL;
    z ^= (z << 37) & 0xFFF7EEE000000000ULL;
    z ^= z >> 43;
    return z;
}

int SeededDraw::index(int range)
{
    if (range <= 0)
        return 0;
    const std::uint64_t brange = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t r = std::uint64_t(range);
    // The 64-bit range is cut into r + 1 buckets of equal size, and a draw that lands past them is
    // retried. Example: range 1 gives max % 2 == 1 == r, so bucket is 2^63 and every draw maps to
    // 0 or 1 with no retry.
    std::uint64_t bucket = brange / (r + 1);
    if (brange % (r + 1) == r)
        ++bucket;
    for (;;) {
        const std::uint64_t v = next() / bucket;
        if (v <= r)
            return int(v);
    }
}

std::vector<Choice> chooseTransitions(const QMap<long long, long long>& overlaps,
                                      const TransitionsDescription* description)
{
    std::vector<Choice> choices;
    if (overlaps.isEmpty())
        return choices;
    std::deque<std::string> candidates;
    std::uint64_t seed = 0;
    if (description) {
        candidates = description->permittedTransitions;
        seed = description->seed;
    }
    // With no candidates, or one, no draw is made and index stays 0; an empty list then gives an
    // empty id, which falls back to Crossfade.
    const int n = std::max<int>(1, int(candidates.size()));
    SeededDraw draw(seed);
    const TransitionProvider& provider = TransitionProvider::instance();
    for (auto it = overlaps.cbegin(); it != overlaps.cend(); ++it) {
        // Short overlaps get no transition and use no draw, so they do not shift later picks.
        if (it.value() - it.key() < 1000)
            continue;
        const int index = n - 1 == 0 ? 0 : draw.index(n - 1);
        std::string id = index < int(candidates.size()) ? candidates[std::size_t(index)] : std::string();
        if (!provider.contains(id))
            id = "Crossfade";
        VLOG(1) << "Mapping effect to : " << it.key() << ":" << it.value();
        choices.push_back(Choice{it.key(), it.value(), id});
    }
    return choices;
}

long long fadeOutStart(long long duration, const QMap<long long, long long>& musicOverlaps)
{
    long long start = 10;
    if (!musicOverlaps.isEmpty()) {
        long long last = std::numeric_limits<long long>::min();
        for (long long end : musicOverlaps)
            last = std::max(last, end);
        // Example: duration 20000000 with the last crossfade ending at 3000000 gives 3000010,
        // which the check below raises to 15000000.
        start = last + 10;
    }
    if (start < duration - 5000000)
        start = duration - 5000000;
    VLOG(1) << "FADE OUT FROM : " << start << " TO : " << duration;
    return start;
}

QMap<int, QMap<long long, long long>> overlapsPerLevel(const std::vector<Span>& spans)
{
    QMap<int, QMap<long long, long long>> result;
    for (std::size_t i = 0; i < spans.size(); ++i)
        for (std::size_t j = i + 1; j < spans.size(); ++j) {
            const Span& a = spans[i];
            const Span& b = spans[j];
            // Spans that only touch pass this test but give lo == hi; the level's map is still
            // created, empty.
            if (a.level != b.level || a.start > b.end || b.start > a.end)
                continue;
            const long long lo = std::max(a.start, b.start);
            const long long hi = std::min(a.end, b.end);
            QMap<long long, long long>& level = result[a.level];
            // On equal starts the first pair in index order keeps its end.
            if (lo < hi && !level.contains(lo))
                level.insert(lo, hi);
        }
    return result;
}

std::deque<std::string> knownTransitions(const std::deque<std::string>& ids)
{
    std::deque<std::string> known;
    const TransitionProvider& provider = TransitionProvider::instance();
    // Order and duplicates of the input are kept.
    for (const std::string& id : ids) {
        if (provider.contains(id))
            known.push_back(id);
        else
            LOG(WARNING) << "Unknown transition dropped : " << id;
    }
    return known;
}

} // namespace Placement
} // namespace Story
