#pragma once

// The picture and sound parameter sets that the project, compositions and
// file tracks share. Each is a record of its own, and a base of the project
// story and of every track, so its address identifies it wherever it lives.

#include "Message/Serializable.h"

#include <Zolvex/Conf/FormatCodec>

namespace Media {

class Video : public Message::Serializable<Video>
{
public:
    // How a picture of another shape is fitted into the frame.
    enum ResizeMode : int
    {
        letterbox = 0, // whole picture, bars on the free sides
        stretch = 1,   // scaled to the frame size
        crop = 2
    };

    int width = 1024;
    int height = 768;
    // Frames per second: frameRateN / frameRateD.
    int frameRateN = 25;
    int frameRateD = 1;
    // Display aspect (a track's in lowest terms, 0:0 when unknown).
    int aspectX = 1;
    int aspectY = 1;
    ResizeMode resizeMode = letterbox;

    template <class A>
    void serialize(A& a)
    {
        a.type("Video");
        a.field("width", width);
        a.field("height", height);
        a.field("frameRateN", frameRateN);
        a.field("frameRateD", frameRateD);
        a.field("aspectX", aspectX);
        a.field("aspectY", aspectY);
        a.field("resizeMode", resizeMode);
    }
};

class Audio : public Message::Serializable<Audio>
{
public:
    Zolvex::Conf::ChannelLayout channelLayout = Zolvex::Conf::CHANNEL_LAYOUT_STEREO;
    int sampleRate = 44100;
    // The media SDK's sample format code.
    int sampleFormat = 1;

    template <class A>
    void serialize(A& a)
    {
        a.type("Audio");
        a.field("channelLayout", channelLayout);
        a.field("sampleRate", sampleRate);
        a.field("sampleFormat", sampleFormat);
    }
};

// A track's display aspect in lowest terms: width x pixel-aspect numerator
// to height x pixel-aspect denominator (0:0 when both are 0).
void reduceAspect(long long width, long long height, int& aspectX, int& aspectY);

} // namespace Media
