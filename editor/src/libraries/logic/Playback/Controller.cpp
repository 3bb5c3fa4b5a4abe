/*
 * Drives one Engine per playback record through a state machine of player tasks. The tasks create
 * the player, play, step or seek with update tasks, release the streams, and destroy the player,
 * with the media's streams observed before any update. Notifications from the playback view, the
 * consumers and finished tasks mostly set an engine's flags and mark it dirty. A scheduled pass
 * then runs tryStateChange for each dirty engine. An engine has at most one task at a time
 * (taskByEngine), and the task's end runs the machine again. Engines hold a reference from
 * playbackAdded until dropEngine.
 */
#include "libraries/logic/Playback/Controller.h"

#include "libraries/logic/Playback/Engine.h"
#include "libraries/logic/Playback/Executors.h"
#include "libraries/logic/Playback/RenderConsumer.h"
#include "libraries/logic/Playback/StreamConsumer.h"

#include <Zolvex/Player/Player.h>

#include <QCoreApplication>
#include <QEvent>

#include <vector>

namespace Playback {

namespace {

// A request is renewed when the position comes this close to its window's
// edges, and then covers this much around the position (milliseconds).
const long long keepBehind = 1000;
// Example: with the window [8000, 20000], the request is renewed once the position passes 15000 or
// drops below 9000. At 15001 it becomes [13001, 25001].
const long long keepAhead = 5000;
const long long requestBehind = 2000;
const long long requestAhead = 10000;

} // namespace

Controller::Controller(Task::Object::Executor::Factory<Creator>* creatorFactory,
                       Task::Object::Executor::Factory<Updater>* updaterFactory,
                       Task::Object::Executor::Factory<Destroyer>* destroyerFactory)
    : Message::Details::Agent("Playback::Controller")
    , QObject(nullptr)
    , scheduler(this, &Controller::scheduled, 0, true)
    , creatorFactory(creatorFactory)
    , updaterFactory(updaterFactory)
    , destroyerFactory(destroyerFactory)
{
    Playbacks::subscribeOwnerAdder();
    videoStreamConsumer = new VideoStreamConsumer(this);
    audioStreamConsumer = new AudioStreamConsumer(this);
    videoRenderConsumer = new VideoRenderConsumer(this);
    audioRenderConsumer = new AudioRenderConsumer(this);
}

Controller::~Controller()
{
    delete videoStreamConsumer;
    delete audioStreamConsumer;
    delete videoRenderConsumer;
    delete audioRenderConsumer;
}

Controller::Engine* Controller::engineOf(const Playback::Object* playback) const
{
    const auto it = engineByPlayback.find(playback);
    return it == engineByPlayback.end() ? nullptr : it->second;
}

void Controller::markDirty(Engine* engine)
{
    // The set holds each engine once, however often it is marked. Each mark posts an event, and
    // passes that find both sets empty do nothing.
    dirtyEngines.insert(engine);
    QCoreApplication::postEvent(&scheduler, new QEvent(QEvent::User));
}

void Controller::scheduled()
{
    std::unordered_set<const Task::Object*> tasks;
    // Swapped out first, so tasks finishing or engines marked during this pass land in fresh sets
    // and are handled by the events posted with them.
    tasks.swap(finishedTasks);
    for (const Task::Object* task : tasks)
        Tasks::doRemove(task);
    std::unordered_set<Engine*> engines;
    engines.swap(dirtyEngines);
    for (Engine* engine : engines)
        // An engine dropped earlier in this pass is gone.
        if (playbackByEngine.count(engine))
            tryStateChange(engine);
    if (!tasks.empty())
        updateBusyState();
}

void Controller::updateBusyState()
{
    // Busy while any engine exists or a finished task awaits removal. The signals fire only on
    // transitions.
    const bool pending = !finishedTasks.empty() || !playbackByEngine.empty();
    if (!busy && pending) {
        busy = true;
        emit isBusy();
    }
    if (busy && !pending) {
        busy = false;
        emit isIdle();
    }
}

// --- the playback view -----------------------------------------------------

void Controller::playbackAdded(const Playback::Object* p)
{
    if (playbackByEngine.empty())
        updateBusyState();
    Engine* engine = new Engine(*this, p);
    engineByPlayback[p] = engine;
    playbackByEngine[engine] = p;
    // Given back in dropEngine, where Release may delete the engine.
    engine->AddRef();
    markDirty(engine);
}

void Controller::playbackRemoved(const Playback::Object* p)
{
    const auto it = engineByPlayback.find(p);
    if (it == engineByPlayback.end())
        return;
    Engine* engine = it->second;
    engineByPlayback.erase(it);
    // The engine stays in playbackByEngine with no playback, so later passes still run it until
    // the machine drops it.
    playbackByEngine[engine] = nullptr;
    engine->playback = nullptr;
    // Leads the machine to tear down: the streams are forgotten, Created destroys the player, and
    // NoPlayer without a playback drops the engine.
    rendererChanged(engine);
}

void Controller::playbackChanged(const Playback::Object* p, const Playback::Object* old, const Playback::Object* now)
{
    if (now->state != old->state && now->state == Playback::Object::playing) {
        // One playback plays at a time.
        std::vector<const Playback::Object*> others;
        // Collected first, since each change notifies and may alter engineByPlayback; a playback
        // removed in the meantime is skipped.
        for (const auto& entry : engineByPlayback)
            if (entry.first != p && entry.first->state == Playback::Object::playing)
                others.push_back(entry.first);
        for (const Playback::Object* other : others)
            if (engineByPlayback.count(other))
                Playbacks::change(other)->state = Playback::Object::stopped;
    }
    Playback::View::playbackChanged(p, old, now);
}

void Controller::videoChanged(const Playback::Object* p)
{
    if (Engine* engine = engineOf(p))
        mediaChanged(engine);
}

void Controller::audioChanged(const Playback::Object* p)
{
    if (Engine* engine = engineOf(p))
        mediaChanged(engine);
}

void Controller::positionChanged(const Playback::Object* p)
{
    if (Engine* engine = engineOf(p))
        positionChanged(engine);
}

void Controller::stateChanged(const Playback::Object* p)
{
    if (Engine* engine = engineOf(p))
        stateChanged(engine);
}

// --- engine notifications --------------------------------------------------

void Controller::mediaChanged(Engine* engine)
{
    // With streamsObserved false, an Attached engine forgets its requests and observes the new
    // media.
    engine->streamsObserved = false;
    engine->updated = false;
    engine->streamsSent = false;
    markDirty(engine);
}

void Controller::rendererChanged(Engine* engine)
{
    // With renderersSet false, a Created engine destroys its player. NoPlayer then creates a new
    // one with the renderers now connected.
    engine->renderersSet = false;
    engine->setRenderers(nullptr, nullptr);
    engine->streamsObserved = false;
    engine->updated = false;
    engine->streamsSent = false;
    markDirty(engine);
}

void Controller::stateChanged(Engine* engine)
{
    // A frame step always needs a new update, even if one was already made for this position.
    if (engine->playback && (engine->playback->state == Playback::Object::nextFrame ||
                             engine->playback->state == Playback::Object::previousFrame))
        engine->updated = false;
    markDirty(engine);
}

void Controller::positionChanged(Engine* engine)
{
    // Only a running player's window follows the position here; the Attached state applies it
    // before its first update.
    if (engine->playback && engine->playback->position && engine->state == Running)
        applyStreamWindow(engine, engine->playback->position->position);
    // A change made while playerChanged holds movingMarker (the marker following the player) does
    // not ask for a new update.
    if (!engine->movingMarker) {
        engine->updated = false;
        markDirty(engine);
    }
}

void Controller::applyStreamWindow(Engine* engine, long long position)
{
    const Playback::Object* p = engine->playback;
    if (!p)
        return;
    // A window is replaced only when the position is within keepBehind of its start or keepAhead
    // of its end. The new one spans from requestBehind before the position to requestAhead after
    // it.
    if (p->video)
        if (const auto* r = videoStreamConsumer->requestOf(engine))
            if (r->from > position - keepBehind || r->to < position + keepAhead)
                videoStreamConsumer->setWindow(engine, position - requestBehind, position + requestAhead);
    if (p->audio)
        if (const auto* r = audioStreamConsumer->requestOf(engine))
            if (r->from > position - keepBehind || r->to < position + keepAhead)
                audioStreamConsumer->setWindow(engine, position - requestBehind, position + requestAhead);
}

// --- the state machine -----------------------------------------------------

void Controller::tryStateChange(Engine* engine)
{
    // Erased here too, since this also runs directly from task ends and from itself, not only from
    // scheduled.
    dirtyEngines.erase(engine);
    if (taskByEngine.count(engine))
        return; // the running task's end runs the machine again
    const Playback::Object* p = engine->playback;
    switch (engine->state) {
    case NoPlayer:
        // With a playback and at least one renderer, a player is created. Without a playback, a
        // remaining player is destroyed first, and the engine is dropped only once none is left.
        if (p) {
            Zolvex::Player::IVideoRenderer* video = videoRenderConsumer->rendererOf(engine);
            Zolvex::Player::IAudioRenderer* audio = audioRenderConsumer->rendererOf(engine);
            if (!video && !audio)
                return;
            startCreateTask(engine, video, audio);
        } else if (engine->player) {
            startDestroyTask(engine);
        } else {
            dropEngine(engine);
        }
        return;
    case Created:
        // renderersSet is false after a renderer change, so the player is destroyed and later made
        // again.
        if (!engine->renderersSet) {
            startDestroyTask(engine);
            return;
        }
        // Without a playback or any media, nothing is observed and the engine waits in Created.
        if (!p || (!p->video && !p->audio))
            return;
        if (p->video)
            videoStreamConsumer->observe(engine, p->video);
        if (p->audio)
            audioStreamConsumer->observe(engine, p->audio);
        engine->state = Attached;
        engine->streamsObserved = true;
        return;
    case Attached: {
        // Media or renderers changed: the requests are forgotten and the machine runs again from
        // Created, which observes anew or destroys the player.
        if (!engine->streamsObserved) {
            videoStreamConsumer->forget(engine);
            audioStreamConsumer->forget(engine);
            engine->clearRenderers();
            engine->state = Created;
            tryStateChange(engine);
            return;
        }
        if (!p)
            return;
        if (p->position)
            applyStreamWindow(engine, p->position->position);
        const auto* video = videoStreamConsumer->requestOf(engine);
        const auto* audio = audioStreamConsumer->requestOf(engine);
        // A kind waits when the playback has that media but its request is missing or not yet
        // available.
        const bool videoWaits = p->video && !(video && video->isAvailable);
        const bool audioWaits = p->audio && !(audio && audio->isAvailable);
        if (!videoWaits && !audioWaits) {
            // first is true for the first update since streamsSent was last cleared, as by
            // mediaChanged, rendererChanged or touched.
            const bool first = !engine->streamsSent;
            engine->updated = true;
            engine->streamsSent = true;
            startUpdateTask(engine, first);
        }
        // The update may have changed the playback; it is ours, so it lives.
        if (engine->playback && engine->playback->isWaiting != (videoWaits || audioWaits))
            Playbacks::change(engine->playback)->isWaiting = videoWaits || audioWaits;
        return;
    }
    case Released:
        // A Released engine stays there until its playback plays or needs a new update; then it
        // goes through Attached to start one.
        if (engine->updated && (!p || p->state != Playback::Object::playing))
            return;
        engine->state = Attached;
        tryStateChange(engine);
        return;
    case Ended:
        startReleaseTask(engine);
        return;
    case Running:
        // While playing with streams sent, a new update (a seek) runs only when updated was
        // cleared. Stopping or a stream change releases the streams first.
        if (engine->streamsSent && p && p->state == Playback::Object::playing) {
            if (engine->updated)
                return;
            startUpdateTask(engine, false);
            engine->updated = true;
            return;
        }
        startReleaseTask(engine);
        return;
    default:
        return;
    }
}

void Controller::dropEngine(Engine* engine)
{
    // Reached only from NoPlayer, with no task, no playback and no player left.
    dirtyEngines.erase(engine);
    playbackByEngine.erase(engine);
    // Nothing of this engine may outlive it under its address.
    videoRenderConsumer->purge(engine);
    audioRenderConsumer->purge(engine);
    videoStreamConsumer->forget(engine);
    audioStreamConsumer->forget(engine);
    // Last, since Release may free the engine.
    engine->Release();
    if (playbackByEngine.empty())
        updateBusyState();
}

// --- tasks -----------------------------------------------------------------

void Controller::startTask(Engine* engine, Task::Object::Executor* executor)
{
    Task::Object* task = new Task::Object();
    task->type = Task::Object::player;
    task->progress = 0.0;
    task->isCancelled = false;
    task->isFinished = false;
    // Both maps are read later: isFinished finds the engine by them, and tryStateChange sees the
    // running task.
    taskByEngine[engine] = task;
    engineByTask[task] = engine;
    task->executor = executor;
    task->isStarted = true;
    Tasks::doAdd(task, false);
}

void Controller::startCreateTask(Engine* engine, Zolvex::Player::IVideoRenderer* video,
                                 Zolvex::Player::IAudioRenderer* audio)
{
    // Set before the task so the Created state knows these renderers are in place.
    engine->renderersSet = true;
    engine->setRenderers(video, audio);
    Creator* creator = creatorFactory->create();
    creator->init(engine, engine);
    startTask(engine, creator);
}

long long Controller::positionOf(const Playback::Object* playback)
{
    return playback && playback->position ? playback->position->position : 0;
}

void Controller::moveMarker(const Composition::Marker* marker, long long position)
{
    Markers::change(marker)->position = position;
}

void Controller::startUpdateTask(Engine* engine, bool first)
{
    const Playback::Object* p = engine->playback;
    Playbacks::change(p)->isBusy = true;
    // Playing from the very end of the range starts over. Example: with range [0, 60000] and the
    // marker at 60000, the marker is moved to 0 before the update.
    if (p->state == Playback::Object::playing && p->position) {
        const Composition::Object* composition = p->position->parent;
        if (composition && composition->range && p->position->position == composition->range->to)
            moveMarker(p->position, composition->range->from);
    }
    boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> video;
    boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> audio;
    // Turning isUsing on makes the provider give the request a stream of its own now or later.
    // Only a stream already taken is passed to the updater.
    if (p->video && videoStreamConsumer->has(engine)) {
        videoStreamConsumer->setUsing(engine, true);
        const auto* request = videoStreamConsumer->requestOf(engine);
        if (request && request->isUsing)
            video = request->impl;
    }
    if (p->audio && audioStreamConsumer->has(engine)) {
        audioStreamConsumer->setUsing(engine, true);
        const auto* request = audioStreamConsumer->requestOf(engine);
        if (request && request->isUsing)
            audio = request->impl;
    }
    const long long position = positionOf(p);
    if (engine->state == Running) {
        // A running player is only sought.
        video.reset();
        audio.reset();
    }
    Updater* updater = updaterFactory->create();
    updater->setState(engine, engine->player.get(), position);
    updater->setStreams(video, audio, first);
    // The updater's mode follows the playback state; any other state stops.
    switch (p->state) {
    case Playback::Object::playing:
        updater->initPlay();
        break;
    case Playback::Object::nextFrame:
        updater->initNext();
        break;
    case Playback::Object::previousFrame:
        updater->initPrev();
        break;
    default:
        updater->initStop();
        break;
    }
    startTask(engine, updater);
}

void Controller::startReleaseTask(Engine* engine)
{
    if (engine->playback)
        Playbacks::change(engine->playback)->isBusy = true;
    engine->setReleasing(true);
    Updater* updater = updaterFactory->create();
    updater->setState(engine, engine->player.get(), positionOf(engine->playback));
    updater->initRelease();
    startTask(engine, updater);
}

void Controller::startDestroyTask(Engine* engine)
{
    boost::intrusive_ptr<Zolvex::Player::IPlayerSystem> player;
    // Swapped out so the engine holds no player; NoPlayer then drops the engine or creates a new
    // player.
    player.swap(engine->player);
    Destroyer* destroyer = destroyerFactory->create();
    destroyer->init(player.get());
    startTask(engine, destroyer);
}

void Controller::isFinished(const Task::Object* task)
{
    const auto it = engineByTask.find(task);
    // Tasks not started by this controller are ignored.
    if (it == engineByTask.end())
        return;
    Engine* engine = it->second;
    engineByTask.erase(it);
    taskByEngine.erase(engine);
    // The task is removed on the next scheduled pass, not inside its own finish notification.
    finishedTasks.insert(task);
    QCoreApplication::postEvent(&scheduler, new QEvent(QEvent::User));
    Task::Object::Executor* executor = task->executor;
    if (Creator* creator = dynamic_cast<Creator*>(executor)) {
        finishCreateTask(engine, creator);
    } else if (dynamic_cast<Destroyer*>(executor)) {
        finishDestroyTask(engine);
    } else if (Updater* updater = dynamic_cast<Updater*>(executor)) {
        // An updater that released its streams ends a release; any other updater ended a play,
        // step or seek.
        if (updater->isStreamsReleased())
            finishReleasingTask(engine);
        else
            finishOccupyingTask(engine);
    }
}

void Controller::finishCreateTask(Engine* engine, Creator* creator)
{
    engine->player = creator->playerCore();
    engine->state = Created;
    tryStateChange(engine);
}

void Controller::finishDestroyTask(Engine* engine)
{
    engine->state = NoPlayer;
    tryStateChange(engine);
}

void Controller::finishReleasingTask(Engine* engine)
{
    engine->state = Released;
    engine->setReleasing(false);
    // The requests stop using their streams, which StreamProvider returns to its spare pool.
    videoStreamConsumer->setUsing(engine, false);
    audioStreamConsumer->setUsing(engine, false);
    playerChanged(engine);
    if (const Playback::Object* p = engine->playback) {
        Playbacks::SetterChain chain = Playbacks::change(p);
        chain->isBusy = false;
        // A finished frame step leaves the playback stopped; a playback without media goes idle.
        if (p->state == Playback::Object::nextFrame || p->state == Playback::Object::previousFrame)
            chain->state = Playback::Object::stopped;
        else if (!p->video && !p->audio)
            chain->state = Playback::Object::idle;
    }
    tryStateChange(engine);
}

void Controller::finishOccupyingTask(Engine* engine)
{
    const Playback::Object* p = engine->playback;
    // After an occupying update the playback reads playing and not busy. A chain is made only if
    // one of these differs.
    if (p && (p->state != Playback::Object::playing || p->isBusy)) {
        Playbacks::SetterChain chain = Playbacks::change(p);
        chain->state = Playback::Object::playing;
        chain->isBusy = false;
    }
    engine->state = Running;
    playerChanged(engine);
    tryStateChange(engine);
}

void Controller::playerChanged(Engine* engine)
{
    const Playback::Object* p = engine->playback;
    // At the end of the stream the marker is put on the range end and the playback stops. The
    // Ended state then releases the streams.
    if (engine->state == Running && engine->reportedStatus() == Zolvex::Player::IPlayerControl::STATUS_END_OF_STREAM) {
        if (p && p->position) {
            const Composition::Object* composition = p->position->parent;
            if (composition && composition->range && p->position->position != composition->range->to)
                moveMarker(p->position, composition->range->to);
        }
        if (engine->playback)
            Playbacks::change(engine->playback)->state = Playback::Object::stopped;
        engine->state = Ended;
        markDirty(engine);
    }
    p = engine->playback;
    if ((engine->state == Released || engine->state == Running) && p && p->position &&
        !taskByEngine.count(engine) && engine->updated) {
        // The player's position is divided by 1000 into the marker's milliseconds. Example:
        // 12345678 becomes 12345.
        const long long position = engine->reportedPosition() / 1000;
        // The marker follows the player only forward, except during a backward frame step.
        if (position > p->position->position || p->state == Playback::Object::previousFrame) {
            engine->movingMarker = true;
            moveMarker(p->position, position);
            engine->movingMarker = false;
            applyStreamWindow(engine, position);
        }
    }
}

} // namespace Playback
