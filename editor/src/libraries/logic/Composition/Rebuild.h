#pragma once
// The map-building half of an engine rebuild: prepared clips placed at
// their story ranges, overlaps found, transitions and crossfades mapped,
// the maps given the composition's format. The message-driven provider
// decides when to run it; these steps only need the engine filled.

#include "Engine.h"
#include "Story/Object.h"

#include <functional>

namespace Composition {

template <class E>
using Prepare = std::function<boost::intrusive_ptr<typename E::Slave::Interface>(long long key,
                                                                                 const typename E::Slave* slave)>;

// Places one prepared stream per slave at its range's start (microseconds);
// slaves whose prepare answers null are left off. The previous handles are
// released first.
template <class E>
void placeStreams(E& engine, const Prepare<E>& prepare)
{
    engine.mappedStreams.clear();
    for (auto it = engine.slaves.cbegin(); it != engine.slaves.cend(); ++it) {
        const Range* range = engine.ranges.value(it.key(), nullptr);
        if (!range)
            continue;
        auto prepared = prepare(it.key(), it.value());
        if (!prepared)
            continue;
        auto handle = engine.range2map(range)->AddStream(prepared);
        engine.mappedStreams.insert(it.value(), handle);
        handle->SetStart(range->from * 1000);
    }
}

// Where placed streams overlap: start -> end cut down to a whole
// millisecond; overlaps inside one millisecond are left out.
template <class E>
QMap<long long, long long> collectOverlaps(const E& engine)
{
    QVector<QPair<long long, long long>> spans;
    for (const auto& handle : engine.mappedStreams)
        spans.append(qMakePair(handle->GetStart(), handle->GetStart() + handle->GetDuration()));
    QMap<long long, long long> overlaps;
    for (int i = 0; i < spans.size(); ++i)
        for (int j = i + 1; j < spans.size(); ++j) {
            const auto& a = spans[i];
            const auto& b = spans[j];
            if (a.first > b.second || b.first > a.second)
                continue;
            const long long lo = std::max(a.first, b.first);
            const long long hi = std::min(a.second, b.second);
            if (lo >= hi || overlaps.contains(lo))
                continue;
            if (lo / 1000 != hi / 1000)
                overlaps.insert(lo, hi / 1000 * 1000);
        }
    return overlaps;
}

// One transition per overlap of at least a millisecond, chosen from the
// description's permitted list with its seed.
void mapVideoTransitions(EngineVideo& engine, const QMap<long long, long long>& overlaps,
                         const Story::TransitionsDescription* description);
void fillVideoMapSettings(EngineVideo& engine, const Media::Video& format);

// Crossfades between overlapping clips of one level, and the music's fade
// into silence over its last five seconds.
void mapAudioTransitions(EngineAudio& engine);
void fillAudioMapSettings(EngineAudio& engine, const Media::Audio& format);

// The whole build under the engine's lock; the built stream, or null when
// it lasts nothing.
boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> buildVideo(EngineVideo& engine, const Prepare<EngineVideo>& prepare,
                                                            const Media::Video& format,
                                                            const Story::TransitionsDescription* description);
boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> buildAudio(EngineAudio& engine, const Prepare<EngineAudio>& prepare,
                                                            const Media::Audio& format);

} // namespace Composition
