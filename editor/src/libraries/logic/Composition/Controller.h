#pragma once
// Turns compositions into playable streams. It takes over the compositions
// that others add without owning them, follows every composition with its
// ranges and formats, and lets its two providers serve the stream requests
// on the compositions' videos and audios. Changes are gathered for 10 ms.

#include "Composition/View.h"
#include "libraries/logic/Scheduler.h"

#include <QSet>

namespace Composition {

class VideoStreamProvider;
class AudioStreamProvider;

class Controller : public View
{
public:
    Controller();
    ~Controller();

    VideoStreamProvider* videoStreams() const { return videoProvider; }
    AudioStreamProvider* audioStreams() const { return audioProvider; }

protected:
    void compositionAdded(const Object* o) override;
    void compositionRemoved(const Object* o) override;
    void compositionChanged(const Object* o) override;
    using View::rangeChanged;
    void rangeChanged(const Range* r) override;
    void videoAdded(const Media::Video* v) override;
    using View::videoChanged;
    void videoChanged(const Media::Video* v) override;
    void videoRemoved(const Media::Video* v) override;
    void audioAdded(const Media::Audio* a) override;
    using View::audioChanged;
    void audioChanged(const Media::Audio* a) override;
    void audioRemoved(const Media::Audio* a) override;

private:
    void updateDirtyCompositions();
    void markDirty(const Object* o);

    Scheduler<Controller> scheduler;
    QSet<const Object*> dirtyCompositions;
    VideoStreamProvider* videoProvider = nullptr;
    AudioStreamProvider* audioProvider = nullptr;
};

} // namespace Composition
