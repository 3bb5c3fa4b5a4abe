#pragma once

// A player view's request to play a composition's picture and sound from
// the position of a marker. The playback controller owns it and keeps its
// state fields current.

#include "Composition/Object.h"
#include "Media/Format.h"
#include "Message/Serializable.h"

namespace Playback {

class Object : public Message::Serializable<Object>
{
public:
    // Requested and current state.
    enum State : int
    {
        idle = 0,         // nothing requested
        stopped = 1,
        playing = 2,
        nextFrame = 3,    // show the next frame, then stop
        previousFrame = 4 // show the previous frame, then stop
    };

    const Media::Video* video = nullptr;
    const Media::Audio* audio = nullptr;
    // Holds the play position; the playback controller moves it.
    const Composition::Marker* position = nullptr;
    State state = idle;
    // A change is being applied to the player.
    bool isBusy = false;
    // A requested stream is not available yet.
    bool isWaiting = false;

    template <class A>
    void serialize(A& a)
    {
        a.type("Playback");
        a.field("video", video);
        a.field("audio", audio);
        a.field("position", position);
        a.field("state", state);
        a.field("isBusy", isBusy);
        a.field("isWaiting", isWaiting);
    }
};

} // namespace Playback
