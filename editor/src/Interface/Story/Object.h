#pragma once

// The movie being edited: the story with its storyboard clips and music
// clips, the transition setting and the project's picture and sound
// settings. The story controller owns stories and parts.

#include "Composition/Object.h"
#include "Media/File.h"
#include "Media/Format.h"
#include "Message/Levels.h"
#include "Message/Serializable.h"
#include "Types.h"

#include <deque>
#include <string>

namespace Story {

class Object;

// One clip of a story: a storyboard clip (type 2) or a music clip (type 4).
class Part : public Message::Serializable<Part>
{
public:
    enum
    {
        storyboardPart = 2,
        musicPart = 4
    };

    const Object* story = nullptr;
    const Types::String* name = nullptr;
    // Milliseconds on the story.
    long long duration = 0;
    // 1 only in a freshly made record; never valid inside a story.
    int type = 1;
    bool selected = false;
    bool isVisible = true;
    // Clockwise, degrees.
    int angle = 0;
    bool magicEnhance = false;
    bool autoContrast = false;
    bool autoSaturation = false;
    bool autoWhiteBalance = false;
    // Percent.
    int volume = 100;
    const Media::File* file = nullptr;
    const Composition::Range* fileRange = nullptr;
    const Composition::Range* storyRange = nullptr;
    const Types::Image* preview = nullptr;
    // The chosen section of the file, milliseconds.
    long long from = 0;
    long long to = 0;

    // Whether the change shows on the movie (the selection, the place on
    // the story and the preview do not).
    static bool isSignificantChange(const Part* a, const Part* b);

    template <class A>
    void serialize(A& a)
    {
        a.type("StoryPart");
        a.field("story", story);
        a.field("name", name);
        a.field("duration", duration);
        a.field("type", type);
        a.field("selected", selected);
        a.field("isVisible", isVisible);
        a.field("angle", angle);
        a.field("magicEnhance", magicEnhance);
        a.field("autoContrast", autoContrast);
        a.field("autoSaturation", autoSaturation);
        a.field("autoWhiteBalance", autoWhiteBalance);
        a.field("volume", volume);
        a.field("file", file);
        a.field("fileRange", fileRange);
        a.field("storyRange", storyRange);
        a.field("preview", preview);
        a.field("from", from);
        a.field("to", to);
    }
};

// Which transitions a story may place between its storyboard clips.
class TransitionsDescription : public Message::Serializable<TransitionsDescription>
{
public:
    bool hasTransitions = false;
    // Transition preset ids, in order.
    std::deque<std::string> permittedTransitions;
    // The same seed gives the same transitions.
    unsigned long long seed = 0;
    // Milliseconds.
    long long maxDuration = 2000;

    bool operator!=(const TransitionsDescription& other) const;
    bool operator==(const TransitionsDescription& other) const { return !(*this != other); }

    template <class A>
    void serialize(A& a)
    {
        a.type("TransitionsDescription");
        a.field("hasTransitions", hasTransitions);
        a.field("permittedTransitions", permittedTransitions);
        a.field("seed", seed);
        a.field("maxDuration", maxDuration);
    }
};

// The project document. Its bases hold the project's video and audio
// settings.
class Object : public Media::Video, public Media::Audio, public Message::Serializable<Object>
{
public:
    enum
    {
        // Bit of flags: the story is being played.
        playingFlag = 1
    };

    // The storyboard clips in play order (all of type 2) ...
    std::deque<const Part*> parts;
    // ... and the music clips (all of type 4).
    std::deque<const Part*> audioParts;
    // The last storyboard part whose story range holds the position.
    const Part* currentPart = nullptr;
    // Milliseconds from the start of currentPart's story range.
    long long positionInCurrentPart = 0;
    const Composition::Object* storyComposition = nullptr;
    // The story composition, or one part's file composition shown alone.
    const Composition::Object* currentComposition = nullptr;
    TransitionsDescription transitionsDescription;
    unsigned int flags = 0;
    // The music repeats to the end of the story.
    bool loopAudio = false;
    // The position can split currentPart. Kept at run time only: neither
    // logged nor stored.
    bool splitAvailable = false;

    // Appends a part to the list of its type (2: parts, 4: audioParts);
    // the part's own story field is left alone.
    void partAdd(const Part* part);

    // Whether the change shows on the movie (the position, the compositions,
    // the flags and the project settings do not).
    static bool isSignificantChange(const Object* a, const Object* b);

    template <class A>
    void serialize(A& a)
    {
        a.type("Story");
        a.field("parts", parts);
        a.field("audioParts", audioParts);
        a.field("currentPart", currentPart);
        a.field("positionInCurrentPart", positionInCurrentPart);
        a.field("storyComposition", storyComposition);
        a.field("currentComposition", currentComposition);
        a.field("transitionsDescription", transitionsDescription);
        a.field("flags", flags);
        a.field("loopAudio", loopAudio);
        a.base(static_cast<Media::Video*>(this));
        a.base(static_cast<Media::Audio*>(this));
    }
};

} // namespace Story

namespace Message {

template <>
struct Levels<Story::Object>
{
    static constexpr int presence = 10;
    static constexpr int change = 10;
    static constexpr int minorChange = 20;
};

template <>
struct Levels<Story::Part>
{
    static constexpr int presence = 10;
    static constexpr int change = 10;
    static constexpr int minorChange = 20;
};

} // namespace Message
