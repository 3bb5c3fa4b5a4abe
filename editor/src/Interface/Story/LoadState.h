#pragma once

// One load of a project file into a story: the document controller's load
// engine owns it, and whoever watches it answers by a change request that
// names the replacement paths and finishes, or aborts.

#include "Message/Levels.h"
#include "Message/Serializable.h"
#include "Story/Object.h"
#include "Types.h"

#include <map>

namespace Story {

class LoadState : public Message::Serializable<LoadState>
{
public:
    typedef std::map<const Types::String*, const Types::String*> PathMap;

    const Object* story = nullptr;
    // The project file.
    const Types::String* path = nullptr;
    bool isStarted = false;
    // Asked for by the observer once it has resolved the missing paths ...
    bool isFinished = false;
    // ... or once it gave up.
    bool isAborted = false;
    // Reading the project failed.
    bool isFailed = false;
    // Each media path that was not found, to the path that replaces it
    // (null while none is chosen).
    PathMap invalidPath2updatedPath;

    template <class A>
    void serialize(A& a)
    {
        a.type("StoryLoadState");
        a.field("story", story);
        a.field("path", path);
        a.field("isStarted", isStarted);
        a.field("isFinished", isFinished);
        a.field("isAborted", isAborted);
        a.field("isFailed", isFailed);
        a.field("invalidPath2updatedPath", invalidPath2updatedPath);
    }
};

} // namespace Story

namespace Message {
template <>
struct Levels<Story::LoadState>
{
    static constexpr int presence = 10;
    static constexpr int change = 10;
    static constexpr int minorChange = 10;
};
} // namespace Message
