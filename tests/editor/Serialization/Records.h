/*
 * Describes each record once, in a templated serialize(A&) that names its stream type with a.type
 * and hands each member to a.field, so the chunk writer, the chunk reader and the log formatter
 * all walk the same list. Pointer members, and sets or deques of pointers, tie records into graphs
 * with sharing and cycles, such as Part to Story and back or Range to Composition and back.
 * AudioTrack, VideoTrack and Story have several serializable bases; their serialize passes each
 * base part to a.base, in the order the stream then holds them.
 */
#pragma once

// Stand-ins with the shapes of the editor's records: pointers between
// records, shared objects, cycles, sets, deques, strings, and composites
// with two serializable bases.

#include <deque>
#include <set>
#include <string>

#include "Message/Serializable.h"
#include "Interface/Types.h"

namespace Demo {

using Message::Serializable;

struct Marker : Serializable<Marker>
{
    long long position = 0;

    template<class A>
    void serialize(A& a)
    {
        a.type("Marker");
        a.field("position", position);
    }
};

struct Area : Serializable<Area>
{
    int x = 0, y = 0, width = 0, height = 0;

    template<class A>
    void serialize(A& a)
    {
        a.type("Area");
        a.field("x", x);
        a.field("y", y);
        a.field("width", width);
        a.field("height", height);
    }
};

struct Audio : Serializable<Audio>
{
    // These defaults are what a read leaves when a stream has no chunk for the field; the reader
    // tests expect 44100 for a story whose audio part is missing.
    int sampleRate = 44100;
    int channels = 2;

    template<class A>
    void serialize(A& a)
    {
        a.type("Audio");
        a.field("sampleRate", sampleRate);
        a.field("channels", channels);
    }
};

struct Video : Serializable<Video>
{
    int width = 1280;
    int height = 720;

    template<class A>
    void serialize(A& a)
    {
        a.type("Video");
        a.field("width", width);
        a.field("height", height);
    }
};

struct File;

struct Track : Serializable<Track>
{
    // Points back at the File that lists this track, so a file and its tracks form a cycle.
    File const* file = nullptr;

    template<class A>
    void serialize(A& a)
    {
        a.type("Track");
        a.field("file", file);
    }
};

// Track is the first base, yet serialize gives the Audio part before the Track part; the log tests
// expect that order, with both parts under the composite's id.
struct AudioTrack : Track, Audio, Serializable<AudioTrack>
{
    template<class A>
    void serialize(A& a)
    {
        a.type("AudioTrack");
        a.base(static_cast<Audio*>(this));
        a.base(static_cast<Track*>(this));
    }
};

struct VideoTrack : Track, Video, Serializable<VideoTrack>
{
    bool isImage = false;

    template<class A>
    void serialize(A& a)
    {
        a.type("VideoTrack");
        a.base(static_cast<Video*>(this));
        a.base(static_cast<Track*>(this));
        a.field("isImage", isImage);
    }
};

struct Composition;

struct Range : Serializable<Range>
{
    // Back pointer to the composition whose ranges set holds this range.
    Composition const* parent = nullptr;
    long long from = 0, to = 0;

    template<class A>
    void serialize(A& a)
    {
        a.type("Range");
        a.field("parent", parent);
        a.field("from", from);
        a.field("to", to);
    }
};

struct Composition : Serializable<Composition>
{
    Marker const* marker = nullptr;
    // Sets are keyed by pointer value; when read, a repeated element or a null one adds nothing,
    // while the deques in File and Story keep every element in order.
    std::set<Marker const*> markers;
    Range const* range = nullptr;
    std::set<Range const*> ranges;
    Area const* area = nullptr;
    std::set<Area const*> areas;
    Video const* video = nullptr;
    std::set<Video const*> videos;
    Audio const* audio = nullptr;
    std::set<Audio const*> audios;

    template<class A>
    void serialize(A& a)
    {
        // The stream type is the string given here, not the struct name, so hand-made streams for
        // this record must say Object.
        a.type("Object");
        a.field("marker", marker);
        a.field("markers", markers);
        a.field("range", range);
        a.field("ranges", ranges);
        a.field("area", area);
        a.field("areas", areas);
        a.field("video", video);
        a.field("videos", videos);
        a.field("audio", audio);
        a.field("audios", audios);
    }
};

struct File : Serializable<File>
{
    ::Types::String const* path = nullptr;
    std::deque<VideoTrack const*> videoTracks;
    std::deque<AudioTrack const*> audioTracks;
    Composition const* composition = nullptr;

    template<class A>
    void serialize(A& a)
    {
        a.type("File");
        a.field("path", path);
        a.field("videoTracks", videoTracks);
        a.field("audioTracks", audioTracks);
        a.field("composition", composition);
    }
};

struct Description : Serializable<Description>
{
    std::deque<std::string> permittedTransitions;

    template<class A>
    void serialize(A& a)
    {
        a.type("TransitionsDescription");
        a.field("permittedTransitions", permittedTransitions);
    }
};

struct Story;

struct Part : Serializable<Part>
{
    Story const* story = nullptr;
    Range const* fileRange = nullptr;
    File const* file = nullptr;
    ::Types::String const* name = nullptr;
    // Defaults for fields a stream may leave out; the reader tests expect volume 100 to survive a
    // part chunk that sets only type.
    int type = 1;
    bool selected = false;
    int volume = 100;

    template<class A>
    void serialize(A& a)
    {
        a.type("StoryPart");
        a.field("story", story);
        a.field("fileRange", fileRange);
        a.field("file", file);
        a.field("name", name);
        a.field("type", type);
        a.field("selected", selected);
        a.field("volume", volume);
    }
};

// Own fields are handed over first and the two base parts last, Video before Audio; in a stream
// both base chunks follow the fields under the story's own id.
struct Story : Serializable<Story>, Video, Audio
{
    std::deque<Part const*> parts;
    std::deque<Part const*> audioParts;
    Part const* currentPart = nullptr;
    Composition const* storyComposition = nullptr;
    // Held by value, yet logged as an object with an id of its own, apart from the story's.
    Description transitionsDescription;
    std::string title;
    // The reader tests check that this 7 stays when no seed chunk is present.
    long long seed = 7;

    template<class A>
    void serialize(A& a)
    {
        a.type("Story");
        a.field("parts", parts);
        a.field("audioParts", audioParts);
        a.field("currentPart", currentPart);
        a.field("storyComposition", storyComposition);
        a.field("transitionsDescription", transitionsDescription);
        a.field("title", title);
        a.field("seed", seed);
        a.base(static_cast<Video*>(this));
        a.base(static_cast<Audio*>(this));
    }
};

} // namespace Demo
