#pragma once

// The work the playback controller hands to the task controller: creating a
// player, driving it (streams, position and a transport command) and
// dropping it. Each executor is configured on the GUI thread, run once on a
// worker and read back on the GUI thread after its task has finished.

#include "libraries/logic/Playback/Controller.h"

#include <Zolvex/Player/Player.h>
#include <Zolvex/Proc/Interfaces/Stream>

#include <boost/intrusive_ptr.hpp>

namespace Playback {

class Controller::Creator : public Task::Object::Executor
{
public:
    // Either renderer may be null.
    virtual void init(Zolvex::Player::IVideoRenderer* video, Zolvex::Player::IAudioRenderer* audio) = 0;
    // After the run: the new player (no new reference), null when none was made.
    virtual Zolvex::Player::IPlayerSystem* playerCore() = 0;
};

class Controller::Updater : public Task::Object::Executor
{
public:
    // The observer is borrowed and attached to the player on every run.
    virtual void setState(Zolvex::Player::IPlayerEventObserver* observer, Zolvex::Player::IPlayerSystem* core,
                          long long positionMs) = 0;
    // first: the streams reach the player for the first time and are sought
    // to the position.
    virtual void setStreams(boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> video,
                            boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> audio, bool first) = 0;
    virtual void initPlay() = 0;
    virtual void initStop() = 0;
    virtual void initPrev() = 0;
    virtual void initNext() = 0;
    virtual void initRelease() = 0;
    // True for every command but play: the player is left without streams.
    virtual bool isStreamsReleased() const = 0;
};

class Controller::Destroyer : public Task::Object::Executor
{
public:
    virtual void init(Zolvex::Player::IPlayerSystem* core) = 0;
};

} // namespace Playback
