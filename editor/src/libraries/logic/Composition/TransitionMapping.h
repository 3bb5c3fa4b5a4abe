#pragma once

// The effects a composition stream engine places over the overlaps of its
// clips: a transition chosen from the story's permitted list over every
// overlap of the video map, crossfades between overlapping clips of one
// level on the audio maps, and the music fading out over its last five
// seconds. The engines hand in their maps through the two small interfaces
// below, under their own lock; nothing here throws for an id the catalogue
// does not know. Times are microseconds.

#include "Media/Format.h"
#include "Story/Object.h"
#include "libraries/logic/Story/TransitionPlacement.h"

#include <Zolvex/Proc/Filters>
#include <Zolvex/Proc/Transitions>

#include <QMap>

#include <vector>

namespace Composition {
namespace TransitionMapping {

// An engine's video map.
class VideoMap
{
public:
    virtual ~VideoMap() {}
    // A two-input transition with these settings and a linear progress over
    // [start, end]; the map keeps its handle until the next rebuild.
    virtual void addTransition(const Zolvex::Proc::Settings& settings, long long start, long long end) = 0;
};

// An engine's audio maps, one per level.
class AudioMaps
{
public:
    virtual ~AudioMaps() {}
    // The duration of the level's map, or -1 when the engine has none.
    virtual long long levelDuration(int level) const = 0;
    // Silence of `length` starting at `start` on the level's map; it stays
    // until the next rebuild.
    virtual void addSilence(int level, long long start, long long length) = 0;
    // An audio crossfade with a linear progress over [start, end].
    virtual void addCrossfade(int level, long long start, long long end) = 0;
};

// The music level of the story composition.
constexpr int musicLevel = 4;

// Places one transition over every overlap of at least 1000 us, chosen with
// the description's seed among its permitted ids; without a description, or
// with ids the catalogue does not know, "Crossfade". Returns the choices.
std::vector<Story::Placement::Choice> mapTransitionsAt(VideoMap& map, const Story::TransitionsDescription* description,
                                                       const QMap<long long, long long>& overlaps);

// Crossfades between the overlapping clips of each level, and the music
// fade-out. Returns the overlaps crossfaded, per level.
QMap<int, QMap<long long, long long>> mapTransitionsAt(AudioMaps& maps, const std::vector<Story::Placement::Span>& spans);

// The video map's output: the composition's frame size, fitted by its
// resize mode, square pixels.
Zolvex::Proc::SettingsResizer fillMapSettings(const Media::Video& video);

} // namespace TransitionMapping
} // namespace Composition
