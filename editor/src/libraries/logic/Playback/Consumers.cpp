/*
 * Connects playback engines to the media providers and to output devices. StreamConsumer keeps one
 * stream request record per engine and edits it through setter chains (window, using flag). When
 * its provider touches the record, StreamConsumer marks the engine for resending streams and tells
 * the controller. RenderConsumer follows output devices and their connections, keeps one renderer
 * per engine and kind, and reports each attach or detach through rendererChanged. Both are
 * instantiated once for video and once for audio.
 */
#include "libraries/logic/Playback/Engine.h"
#include "libraries/logic/Playback/RenderConsumer.h"
#include "libraries/logic/Playback/StreamConsumer.h"

namespace Playback {

// --- streams ---------------------------------------------------------------

template <class M, class I>
void Controller::StreamConsumer<M, I>::observe(Engine* engine, const M* media)
{
    // Observing again replaces the old request, so an engine has at most one per kind.
    if (requests.count(engine))
        forget(engine);
    Record& record = requests[engine];
    // The record's address keys engineByRequest, so it must stay where it is until forget erases
    // both entries.
    engineByRequest[&record] = engine;
    {
        // Edits the record in place and offers it to the provider of media.
        typename Requests::SetterChain chain(this, &record, false);
        chain->source = media;
        // A first window around the start; applyStreamWindow moves it as the position changes.
        chain->from = -1000;
        chain->to = 5000;
    }
    // The chain has closed with its scope, so the request has been offered. If a provider answered
    // at once and made it available, the engine is marked to send it.
    if (record.isAvailable) {
        engine->updated = false;
        engine->streamsSent = false;
        controller->markDirty(engine);
    }
}

template <class M, class I>
void Controller::StreamConsumer<M, I>::forget(Engine* engine)
{
    const auto it = requests.find(engine);
    if (it == requests.end())
        return;
    Record* record = &it->second;
    Requests::doRemove(record);
    // Nobody took the request up (or its owner let go of it): the record
    // must not stay followed once it is gone.
    if (Requests::observer.follows(record) || Requests::knows(record))
        Requests::forget(record);
    // engineByRequest is erased before requests, while record still points at a live element.
    engineByRequest.erase(record);
    requests.erase(engine);
}

template <class M, class I>
void Controller::StreamConsumer<M, I>::setUsing(Engine* engine, bool value)
{
    const auto it = requests.find(engine);
    // An unchanged flag makes no chain, so the provider sees no change.
    if (it == requests.end() || it->second.isUsing == value)
        return;
    Requests::change(&it->second)->isUsing = value;
}

template <class M, class I>
void Controller::StreamConsumer<M, I>::setWindow(Engine* engine, long long from, long long to)
{
    const auto it = requests.find(engine);
    if (it == requests.end())
        return;
    typename Requests::SetterChain chain = Requests::change(&it->second);
    chain->from = from;
    chain->to = to;
}

template <class M, class I>
void Controller::StreamConsumer<M, I>::touched(const Record* s)
{
    // Runs when a request record changes. A record no longer in engineByRequest is ignored;
    // otherwise the engine must send its streams again.
    const auto it = engineByRequest.find(s);
    if (it == engineByRequest.end())
        return;
    it->second->updated = false;
    it->second->streamsSent = false;
    controller->streamChanged(it->second);
}

template class Controller::StreamConsumer<Media::Video, Zolvex::Proc::IStreamVideo>;
template class Controller::StreamConsumer<Media::Audio, Zolvex::Proc::IStreamAudio>;

// --- renderers -------------------------------------------------------------

template <class O, class R>
Controller::RenderConsumer<O, R>::RenderConsumer(Controller* controller)
    : Message::Details::Agent(static_cast<const Message::Details::Agent&>(*controller))
    , controller(controller)
{
    Outputs::subscribeObserverAdder();
}

template <class O, class R>
void Controller::RenderConsumer<O, R>::outputAdded(const O* output)
{
    Connections::addSource(output);
}

template <class O, class R>
void Controller::RenderConsumer<O, R>::outputRemoved(const O* output)
{
    Connections::removeSource(output);
}

template <class O, class R>
void Controller::RenderConsumer<O, R>::outputChanged(const O* output, const O* old)
{
    // Only a move to another playback moves the renderer.
    if (output->playback == old->playback)
        return;
    const auto it = Connections::state.targetsBySource.find(output);
    if (it == Connections::state.targetsBySource.end() || it->second.empty())
        return;
    // Only the first renderer connected to the output is moved.
    R* renderer = const_cast<R*>(*it->second.begin());
    // Read before either call: the hooks they run may change the output.
    const Playback::Object* before = old->playback;
    const Playback::Object* after = output->playback;
    // Detach runs first, so the old engine loses the renderer before the new one gets it.
    if (before)
        detach(before, renderer);
    if (after)
        attach(after, renderer);
}

template <class O, class R>
void Controller::RenderConsumer<O, R>::connectionAdded(const O* output, const R* renderer)
{
    if (output->playback)
        attach(output->playback, const_cast<R*>(renderer));
}

template <class O, class R>
void Controller::RenderConsumer<O, R>::connectionRemoved(const O* output, const R* renderer)
{
    if (output->playback)
        detach(output->playback, const_cast<R*>(renderer));
}

template <class O, class R>
void Controller::RenderConsumer<O, R>::attach(const Playback::Object* playback, R* renderer)
{
    Engine* engine = controller->engineOf(playback);
    if (!engine)
        return;
    // A later attach of another renderer of this kind replaces the earlier one for the engine.
    renderers[engine] = renderer;
    controller->rendererChanged(engine);
}

template <class O, class R>
void Controller::RenderConsumer<O, R>::detach(const Playback::Object* playback, R*)
{
    Engine* engine = controller->engineOf(playback);
    if (!engine)
        return;
    // Whatever renderer of this kind the engine held is dropped, not only the one passed in.
    renderers.erase(engine);
    controller->rendererChanged(engine);
}

template class Controller::RenderConsumer<Device::Output<Media::Video>, Zolvex::Player::IVideoRenderer>;
template class Controller::RenderConsumer<Device::Output<Media::Audio>, Zolvex::Player::IAudioRenderer>;

} // namespace Playback
