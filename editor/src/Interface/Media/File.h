#pragma once

// A media file as the media controller's file provider opens it: its path,
// its state, the usable tracks it found and the composition that presents it.

#include "Composition/Object.h"
#include "Media/Format.h"
#include "Message/Levels.h"
#include "Message/Serializable.h"
#include "Types.h"

#include <deque>
#include <string>

namespace Media {

class File : public Message::Serializable<File>
{
public:
    // One usable stream of the file.
    class Track : public Message::Serializable<Track>
    {
    public:
        class Video;
        class Audio;

        const File* file = nullptr;
        // Index among the file's streams, as the media SDK numbers them.
        int index = 0;
        // Milliseconds; 0 for a still picture.
        long long length = 0;
        std::string codecId;
        int bitrate = 0;

        template <class A>
        void serialize(A& a)
        {
            a.type("Track");
            a.field("file", file);
            a.field("index", index);
            a.field("length", length);
            a.field("codecId", codecId);
            a.field("bitrate", bitrate);
        }
    };

    const Types::String* path = nullptr;
    long long size = 0;
    // The container format id the media SDK reports.
    std::string format;
    bool isOpening = false;
    bool isOpened = false;
    bool isFailed = false;
    // In file order; the tracks belong to the file provider.
    std::deque<const Track::Video*> videoTracks;
    std::deque<const Track::Audio*> audioTracks;
    const Composition::Object* composition = nullptr;

    template <class A>
    void serialize(A& a)
    {
        a.type("File");
        a.field("path", path);
        a.field("size", size);
        a.field("format", format);
        a.field("isOpening", isOpening);
        a.field("isOpened", isOpened);
        a.field("isFailed", isFailed);
        a.field("videoTracks", videoTracks);
        a.field("audioTracks", audioTracks);
        a.field("composition", composition);
    }
};

class File::Track::Video : public File::Track, public Media::Video, public Message::Serializable<File::Track::Video>
{
public:
    bool isImage = false;

    template <class A>
    void serialize(A& a)
    {
        a.type("VideoTrack");
        a.base(static_cast<Media::Video*>(this));
        a.base(static_cast<File::Track*>(this));
        a.field("isImage", isImage);
    }
};

class File::Track::Audio : public File::Track, public Media::Audio, public Message::Serializable<File::Track::Audio>
{
public:
    template <class A>
    void serialize(A& a)
    {
        a.type("AudioTrack");
        a.base(static_cast<Media::Audio*>(this));
        a.base(static_cast<File::Track*>(this));
    }
};

} // namespace Media

namespace Message {
template <>
struct Levels<Media::File>
{
    static constexpr int presence = 10;
    static constexpr int change = 10;
    static constexpr int minorChange = 10;
};
} // namespace Message
