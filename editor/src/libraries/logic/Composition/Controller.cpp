/*
 * Routes composition and media events to the two stream providers. Composition and range changes
 * only put the composition in a dirty set and post a user event to the scheduler. When
 * updateDirtyCompositions runs, each dirty composition is synced once in both providers and the
 * set is emptied. Added videos and audios are resolved through videoCompositions and
 * audioCompositions to their composition, recorded in the provider's sourceCompositions, and
 * synced at once. Removals stop the provider's streams for that source.
 */
#include "Controller.h"

#include "libraries/logic/Composition/AudioStreamProvider.h"
#include "libraries/logic/Composition/VideoStreamProvider.h"

#include <QCoreApplication>

namespace Composition {

Controller::Controller()
    : Message::Details::Agent("Composition::Controller")
    , scheduler(this, &Controller::updateDirtyCompositions, 10, true)
{
    Message::View<Object>::subscribeOwnerAdder();
    // The controller builds both providers here and deletes them in its destructor.
    videoProvider = new VideoStreamProvider(*this);
    audioProvider = new AudioStreamProvider(*this);
}

Controller::~Controller()
{
    delete videoProvider;
    delete audioProvider;
}

void Controller::markDirty(const Object* o)
{
    if (!o)
        return;
    dirtyCompositions.insert(o);
    // The set holds each composition once, so repeated marks before the update add no extra sync
    // of it.
    QCoreApplication::postEvent(&scheduler, new QEvent(QEvent::User));
}

void Controller::compositionAdded(const Object* o)
{
    videoProvider->addSource(o);
}

void Controller::compositionRemoved(const Object* o)
{
    videoProvider->removeSource(o);
    // Taken out of the dirty set so the scheduled update never syncs a removed composition.
    dirtyCompositions.remove(o);
}

void Controller::compositionChanged(const Object* o)
{
    markDirty(o);
}

void Controller::rangeChanged(const Range* r)
{
    const auto it = rangeCompositions.find(r);
    // A range that belongs to no known composition passes null, which markDirty ignores.
    markDirty(it == rangeCompositions.end() ? nullptr : it->second);
}

void Controller::videoAdded(const Media::Video* v)
{
    const auto it = videoCompositions.find(v);
    if (it == videoCompositions.end())
        return;
    videoProvider->sourceCompositions.insert(v, it->second);
    videoProvider->syncProvidedStreams(it->second);
}

void Controller::videoChanged(const Media::Video* v)
{
    const auto it = videoCompositions.find(v);
    if (it != videoCompositions.end())
        videoProvider->syncProvidedStreams(it->second);
}

void Controller::videoRemoved(const Media::Video* v)
{
    // value() gives null for a source that was never recorded, and stopProvidingStreams receives
    // that null as is.
    videoProvider->stopProvidingStreams(v, videoProvider->sourceCompositions.value(v, nullptr));
}

void Controller::audioAdded(const Media::Audio* a)
{
    const auto it = audioCompositions.find(a);
    if (it == audioCompositions.end())
        return;
    audioProvider->sourceCompositions.insert(a, it->second);
    audioProvider->syncProvidedStreams(it->second);
}

void Controller::audioChanged(const Media::Audio* a)
{
    const auto it = audioCompositions.find(a);
    if (it != audioCompositions.end())
        audioProvider->syncProvidedStreams(it->second);
}

void Controller::audioRemoved(const Media::Audio* a)
{
    audioProvider->stopProvidingStreams(a, audioProvider->sourceCompositions.value(a, nullptr));
}

void Controller::updateDirtyCompositions()
{
    // Iterates a copy so that a sync which marks a composition again does not change the set being
    // walked; such marks are then cleared with the rest.
    const QSet<const Object*> dirty = dirtyCompositions;
    for (const Object* o : dirty) {
        videoProvider->syncProvidedStreams(o);
        audioProvider->syncProvidedStreams(o);
    }
    dirtyCompositions.clear();
}

} // namespace Composition
