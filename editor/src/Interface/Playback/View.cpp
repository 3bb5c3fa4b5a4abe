#include "Playback/View.h"

namespace Playback {

void View::markerChanged(const Composition::Marker* marker)
{
    if (const Playback::Object* playback = positionPlaybacks[marker])
        positionChanged(playback);
}

void View::playbackChanged(const Playback::Object* p, const Playback::Object* old, const Playback::Object* now)
{
    if (old->video != now->video)
        videoChanged(p);
    if (old->audio != now->audio)
        audioChanged(p);
    if (old->state != now->state)
        stateChanged(p);
    if (old->state != Playback::Object::playing && now->state == Playback::Object::playing)
        playbackStarted(p);
    else if (old->state == Playback::Object::playing && now->state != Playback::Object::playing)
        playbackStopped(p);
    if (old->position == now->position)
        return;
    // Read before any callback runs: p may be old or now itself.
    const Composition::Marker* before = old->position;
    const Composition::Marker* after = now->position;
    if (before) {
        // A marker this view added stays; one it never knew is not touched.
        if (markerIsObserved(before) && !markerIsOwned(before))
            markerForget(before);
        positionPlaybacks.erase(before);
    }
    if (after) {
        positionPlaybacks[after] = p;
        if (!markerIsObserved(after))
            markerObserve(after);
    }
    positionChanged(p);
}

} // namespace Playback
