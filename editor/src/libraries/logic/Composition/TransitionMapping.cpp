/*
 * Turns overlaps into effects on an engine's maps. Video overlaps become transitions:
 * Story::Placement picks them, and they are built from the TransitionProvider's presets. Audio
 * spans become crossfades on each level, plus a music fade-out that counts as one more crossfaded
 * overlap. The video map's resize settings are derived from the composition's format.
 */
#include "libraries/logic/Composition/TransitionMapping.h"

#include "libraries/logic/Story/TransitionProvider.h"

#include <glog/logging.h>

namespace Composition {
namespace TransitionMapping {

std::vector<Story::Placement::Choice> mapTransitionsAt(VideoMap& map, const Story::TransitionsDescription* description,
                                                       const QMap<long long, long long>& overlaps)
{
    const std::vector<Story::Placement::Choice> choices = Story::Placement::chooseTransitions(overlaps, description);
    const TransitionProvider& provider = TransitionProvider::instance();
    for (const Story::Placement::Choice& choice : choices)
        map.addTransition(*provider.preset(choice.id), choice.start, choice.end);
    return choices;
}

QMap<int, QMap<long long, long long>> mapTransitionsAt(AudioMaps& maps, const std::vector<Story::Placement::Span>& spans)
{
    QMap<int, QMap<long long, long long>> overlaps = Story::Placement::overlapsPerLevel(spans);
    const long long d = maps.levelDuration(musicLevel);
    // A duration of -1 means the level has no map, and 0 means an empty one; neither gets a fade.
    if (d >= 1) {
        const long long start = Story::Placement::fadeOutStart(d, overlaps.value(musicLevel));
        // With d of 60,000,000 and a fadeOutStart of 55,000,000, silence of 5,000,000 is added and
        // [55,000,000, 60,000,000] joins the music overlaps, so the crossfade loop below fades it
        // too.
        if (d - start > 10) {
            maps.addSilence(musicLevel, start, d - start);
            overlaps[musicLevel].insert(start, d);
        }
    }
    QMap<int, QMap<long long, long long>> mapped;
    for (auto level = overlaps.cbegin(); level != overlaps.cend(); ++level) {
        if (maps.levelDuration(level.key()) < 0)
            continue;
        for (auto it = level.value().cbegin(); it != level.value().cend(); ++it) {
            // Overlaps shorter than 1000 us get no crossfade and are left out of the returned map.
            if (it.value() - it.key() < 1000)
                continue;
            VLOG(1) << "Mapping effect to : " << it.key() << ":" << it.value();
            maps.addCrossfade(level.key(), it.key(), it.value());
            mapped[level.key()].insert(it.key(), it.value());
        }
    }
    return mapped;
}

Zolvex::Proc::SettingsResizer fillMapSettings(const Media::Video& video)
{
    Zolvex::Proc::SettingsResizer settings;
    settings.kind = 4;
    switch (video.resizeMode) {
    case Media::Video::stretch:
        settings.method = 1;
        break;
    case Media::Video::crop:
        settings.method = 4;
        break;
    default:
        settings.method = 3;
        break;
    }
    settings.width = video.width;
    settings.height = video.height;
    settings.aspectNum = 1;
    settings.aspectDen = 1;
    // The map renders in its own pixel format.
    settings.pixelFormat = AV_PIX_FMT_NONE;
    return settings;
}

} // namespace TransitionMapping
} // namespace Composition
