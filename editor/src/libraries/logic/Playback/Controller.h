#pragma once

// Owns every playback record. A player view adds a playback naming a
// composition's video and audio, a position marker and a state; the
// controller keeps one engine per playback and, through it, one player of
// the media SDK. Every operation on a player runs as a task on the task
// controller, carried out by executors from the factories handed in.
//
// Around each playback it asks the composition's providers for streams in a
// window around the play position, hands the player the renderers the
// device controller connected to the playback's outputs, writes the
// player's position back into the marker and keeps the playback's state,
// isBusy and isWaiting current. Notifications only mark engines dirty; the
// state machine runs once per burst, on the next turn of the event loop.

#include "Device/Output.h"
#include "Playback/View.h"
#include "Stream/Object.h"
#include "Task/View.h"
#include "libraries/logic/Scheduler.h"

#include <Zolvex/Player/Player.h>

#include <QObject>

#include <map>
#include <unordered_set>

namespace Playback {

class Controller : public QObject, public Playback::View, public Task::View
{
    Q_OBJECT

public:
    class Engine;
    class Creator;
    class Updater;
    class Destroyer;
    template <class M, class I>
    class StreamConsumer;
    template <class O, class R>
    class RenderConsumer;

    typedef StreamConsumer<Media::Video, Zolvex::Proc::IStreamVideo> VideoStreamConsumer;
    typedef StreamConsumer<Media::Audio, Zolvex::Proc::IStreamAudio> AudioStreamConsumer;
    typedef RenderConsumer<Device::Output<Media::Video>, Zolvex::Player::IVideoRenderer> VideoRenderConsumer;
    typedef RenderConsumer<Device::Output<Media::Audio>, Zolvex::Player::IAudioRenderer> AudioRenderConsumer;

    // The engine's state: one flag per hexadecimal digit, from high to low
    // a player exists, streams are requested, a play update started the
    // player, an update loaded the player, the player runs.
    enum EngineState
    {
        NoPlayer = 0,
        Created = 0x10000,
        Attached = 0x11000,
        Released = 0x11010,
        Ended = 0x11110,
        Running = 0x11111
    };

    Controller(Task::Object::Executor::Factory<Creator>* creatorFactory,
               Task::Object::Executor::Factory<Updater>* updaterFactory,
               Task::Object::Executor::Factory<Destroyer>* destroyerFactory);
    ~Controller() override;

    // From the engine's ping: the player reported a position or a status.
    void playerChanged(Engine* engine);
    // From the render consumers: the renderer of a playback's output changed.
    void rendererChanged(Engine* engine);
    // From the stream consumers: a request's stream changed.
    void streamChanged(Engine* engine) { markDirty(engine); }
    void markDirty(Engine* engine);

    // The engine of a playback, or null.
    Engine* engineOf(const Playback::Object* playback) const;
    const std::map<const Playback::Object*, Engine*>& engines() const { return engineByPlayback; }
    // Every live engine, also those winding down after their playback went.
    const std::map<Engine*, const Playback::Object*>& liveEngines() const { return playbackByEngine; }
    bool isBusyNow() const { return busy; }

    VideoStreamConsumer& videoStreams() const { return *videoStreamConsumer; }
    AudioStreamConsumer& audioStreams() const { return *audioStreamConsumer; }
    VideoRenderConsumer& videoRenderers() const { return *videoRenderConsumer; }
    AudioRenderConsumer& audioRenderers() const { return *audioRenderConsumer; }

signals:
    void isBusy();
    void isIdle();

protected:
    using Playback::View::positionChanged;
    using Playback::View::stateChanged;
    using Task::View::isFinished;

    void playbackAdded(const Playback::Object* p) override;
    void playbackRemoved(const Playback::Object* p) override;
    void playbackChanged(const Playback::Object* p, const Playback::Object* old,
                         const Playback::Object* now) override;
    void videoChanged(const Playback::Object* p) override;
    void audioChanged(const Playback::Object* p) override;
    void positionChanged(const Playback::Object* p) override;
    void stateChanged(const Playback::Object* p) override;
    void isFinished(const Task::Object* task) override;

private:
    typedef Message::View<Playback::Object> Playbacks;
    typedef Message::View<Task::Object> Tasks;
    typedef Message::View<Composition::Marker> Markers;

    void scheduled();
    void updateBusyState();
    void tryStateChange(Engine* engine);
    void mediaChanged(Engine* engine);
    void stateChanged(Engine* engine);
    void positionChanged(Engine* engine);
    void applyStreamWindow(Engine* engine, long long position);
    void dropEngine(Engine* engine);

    void startTask(Engine* engine, Task::Object::Executor* executor);
    void startCreateTask(Engine* engine, Zolvex::Player::IVideoRenderer* video,
                         Zolvex::Player::IAudioRenderer* audio);
    void startUpdateTask(Engine* engine, bool first);
    void startReleaseTask(Engine* engine);
    void startDestroyTask(Engine* engine);
    void finishCreateTask(Engine* engine, Creator* creator);
    void finishDestroyTask(Engine* engine);
    void finishReleasingTask(Engine* engine);
    void finishOccupyingTask(Engine* engine);

    // The marker's position, or 0 without a marker.
    static long long positionOf(const Playback::Object* playback);
    void moveMarker(const Composition::Marker* marker, long long position);

    VideoRenderConsumer* videoRenderConsumer = nullptr;
    AudioRenderConsumer* audioRenderConsumer = nullptr;
    VideoStreamConsumer* videoStreamConsumer = nullptr;
    AudioStreamConsumer* audioStreamConsumer = nullptr;
    std::map<const Playback::Object*, Engine*> engineByPlayback;
    std::map<Engine*, const Playback::Object*> playbackByEngine;
    std::map<Engine*, const Task::Object*> taskByEngine;
    std::map<const Task::Object*, Engine*> engineByTask;
    std::unordered_set<Engine*> dirtyEngines;
    std::unordered_set<const Task::Object*> finishedTasks;
    Scheduler<Controller> scheduler;
    Task::Object::Executor::Factory<Creator>* creatorFactory;
    Task::Object::Executor::Factory<Updater>* updaterFactory;
    Task::Object::Executor::Factory<Destroyer>* destroyerFactory;
    bool busy = false;
};

} // namespace Playback
