#pragma once

// Where a playback is shown or heard: a picture area of a player view or a
// sound device. The player views add and own these records.

#include "Media/Format.h"
#include "Message/Serializable.h"
#include "Playback/Object.h"

namespace Device {

// M selects the instance: Media::Video or Media::Audio.
template <class M>
class Output;

template <>
class Output<Media::Audio> : public Message::Serializable<Output<Media::Audio>>
{
public:
    const Playback::Object* playback = nullptr;
    // A fraction; 1.0 is full volume.
    double volume = 0.0;

    template <class A>
    void serialize(A& a)
    {
        a.type("AudioOutput");
        a.field("volume", volume);
        a.field("playback", playback);
    }
};

template <>
class Output<Media::Video> : public Message::Serializable<Output<Media::Video>>
{
public:
    const Playback::Object* playback = nullptr;
    int width = 0;
    int height = 0;
    // Around the picture, a Qt ARGB value.
    unsigned int paddingColor = 0;
    bool fullScreen = false;

    template <class A>
    void serialize(A& a)
    {
        a.type("VideoOutput");
        a.field("width", width);
        a.field("height", height);
        a.field("paddingColor", paddingColor);
        a.field("fullScreen", fullScreen);
        a.field("playback", playback);
    }
};

typedef Output<Media::Audio> AudioOutput;
typedef Output<Media::Video> VideoOutput;

} // namespace Device
