#pragma once

// The player executors on the media SDK: creating a player with its
// renderers, driving it, and dropping it on a worker thread so that its
// teardown never blocks the GUI.

#include "libraries/logic/Playback/Executors.h"

namespace Core {

class PlaybackCreator : public Playback::Controller::Creator
{
public:
    void init(Zolvex::Player::IVideoRenderer* video, Zolvex::Player::IAudioRenderer* audio) override;
    Zolvex::Player::IPlayerSystem* playerCore() override { return core.get(); }

    void execute() override;

private:
    boost::intrusive_ptr<Zolvex::Player::IPlayerSystem> core;
    boost::intrusive_ptr<Zolvex::Player::IVideoRenderer> videoRenderer;
    boost::intrusive_ptr<Zolvex::Player::IAudioRenderer> audioRenderer;
};

class PlaybackUpdater : public Playback::Controller::Updater
{
public:
    enum Command
    {
        play = 0,
        stop = 1,
        previousFrame = 2,
        nextFrame = 3,
        release = 4
    };

    void setState(Zolvex::Player::IPlayerEventObserver* observer, Zolvex::Player::IPlayerSystem* core,
                  long long positionMs) override;
    void setStreams(boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> video,
                    boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> audio, bool first) override;
    void initPlay() override { command = play; }
    void initStop() override { command = stop; }
    void initPrev() override { command = previousFrame; }
    void initNext() override { command = nextFrame; }
    void initRelease() override { command = release; }
    bool isStreamsReleased() const override { return command != play; }

    void execute() override;

    int commandCode() const { return command; }
    long long positionMicroseconds() const { return position; }

private:
    void updateStreams();
    void applyStreams();
    void releaseStreams();
    // The player's position for a request: a frame's start shown at the
    // requested millisecond is never missed by rounding.
    long long target() const;

    int command = stop;
    Zolvex::Player::IPlayerEventObserver* observer = nullptr;
    boost::intrusive_ptr<Zolvex::Player::IPlayerSystem> core;
    boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> video;
    boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> audio;
    long long position = 0;
    bool first = false;
};

class PlaybackDestroyer : public Playback::Controller::Destroyer
{
public:
    void init(Zolvex::Player::IPlayerSystem* player) override { core = player; }
    void execute() override { core.reset(); }

private:
    boost::intrusive_ptr<Zolvex::Player::IPlayerSystem> core;
};

} // namespace Core
