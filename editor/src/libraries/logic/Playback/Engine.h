#pragma once

// What the media SDK's player knows of a playback: its event observer and
// its video and audio renderer. Renderer calls are forwarded to the real
// renderers of the playback's outputs, which the GUI thread may swap at any
// time; the player's reports are handed to the GUI thread as one posted
// event. The state-machine fields of the controller live here too and
// belong to the GUI thread.
//
// Two mutexes, never held together: the event mutex guards the reports and
// the writes of `releasing`; the renderer mutex guards the renderer
// pointers and every call through them.

#include "libraries/logic/Playback/Controller.h"

#include <Zolvex/Player/Player.h>
#include <Zolvex/RefCount>

#include <QMutex>

#include <atomic>

namespace Playback {

class Controller::Engine : public Zolvex::Player::IPlayerEventObserver,
                           public Zolvex::Player::IVideoRenderer,
                           public Zolvex::Player::IAudioRenderer
{
public:
    Engine(Controller& controller, const Playback::Object* playback);
    ~Engine() override;

    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The player's threads.
    void HandlePosChange(long long position) override;
    void HandleStatusChange(Zolvex::Player::IPlayerControl::Statuses status) override;

    // Any thread; the last Release deletes the engine.
    long AddRef() const override { return refCount.AddRefImpl(); }
    long GetRefCount() const override { return refCount.GetRefCountImpl(); }
    long Release() const override;

    // Forwarded to the video renderer; a frame is dropped while a release
    // runs, so the picture the player stopped at stays.
    void RenderFrame(boost::intrusive_ptr<Zolvex::Proc::IDataVideo> frame) override;
    void Clear() override;

    // Forwarded to the audio renderer; without one nothing plays.
    void PrepareRender(int rate, int channels) override;
    bool StartRender(Zolvex::Player::IAudioDataProvider* provider, int rate, int channels) override;
    void StopRender() override;
    long long GetPlayedFrames() const override;

    // GUI thread. Stops the sound of the renderer being replaced first.
    void setRenderers(Zolvex::Player::IVideoRenderer* video, Zolvex::Player::IAudioRenderer* audio);
    // Blanks the picture; the renderers stay.
    void clearRenderers();
    // Run by the scheduler after a report.
    void ping();

    // Read and written under eventMutex.
    long long reportedPosition() const;
    int reportedStatus() const;
    void setReleasing(bool value);
    bool isReleasing() const { return releasing; }

    Zolvex::Player::IVideoRenderer* currentVideoRenderer() const;
    Zolvex::Player::IAudioRenderer* currentAudioRenderer() const;

    Zolvex::RefCountImpl refCount;
    Controller& controller;
    const Playback::Object* playback;
    boost::intrusive_ptr<Zolvex::Player::IPlayerSystem> player;
    Scheduler<Engine> scheduler;
    int state = NoPlayer;
    bool movingMarker = false;
    bool updated = false;
    bool streamsSent = false;
    bool streamsObserved = false;
    bool renderersSet = false;

private:
    mutable QMutex eventMutex;
    long long lastPosition = 0;
    int lastStatus = 0;
    mutable QMutex rendererMutex;
    Zolvex::Player::IVideoRenderer* videoRenderer = nullptr;
    Zolvex::Player::IAudioRenderer* audioRenderer = nullptr;
    std::atomic<bool> releasing{false};
};

} // namespace Playback
