#pragma once

// The commands about a whole story: the story requests that panels send to
// the story controller, and the document commands they send to the document
// controller. A sender fills one on its stack, with `object` set to the
// story it works on, and publishes it at Message::commandLevel through its
// publisher base. Nothing answers a command; it prints as "message" and its
// story, none of its own fields.
//
// The commands are written over the story type S (and, where a part is
// named, the part type P); the editor's names below bind them to the
// editor's records, which need only be declared here.

#include "Message/Levels.h"
#include "Message/Types.h"

#include <QString>
#include <QtGlobal>

namespace Story {

class Object;
class Part;

namespace Details {

// Add one media file to the story as a new part.
template <class S>
struct BasicPartAddRequest : ::Message::Types::Message<S>
{
    // The part's type.
    enum
    {
        storyboardPart = 2,
        musicPart = 4
    };

    BasicPartAddRequest(const S* story, int type, qint64 index, const QString* path)
        : ::Message::Types::Message<S>(story)
        , type(type)
        , index(index)
        , path(path)
    {
    }

    int type;
    // Where the part goes among the story's parts (or music parts).
    qint64 index;
    // The sender's string, valid during the delivery only; null is empty.
    const QString* path;
};

// Split the story's part that lies under a story position.
template <class S>
struct BasicSplitRequest : ::Message::Types::Message<S>
{
    BasicSplitRequest(const S* story, long long position)
        : ::Message::Types::Message<S>(story)
        , position(position)
    {
    }

    long long position;
};

// Give a part a new file range.
template <class S, class P>
struct BasicPartCutRequest : ::Message::Types::Message<S>
{
    BasicPartCutRequest(const S* story, const P* part, long long from, long long to)
        : ::Message::Types::Message<S>(story)
        , part(part)
        , from(from)
        , to(to)
    {
    }

    const P* part;
    long long from;
    long long to;
};

} // namespace Details

typedef Details::BasicPartAddRequest<Object> PartAddRequest;
typedef Details::BasicSplitRequest<Object> SplitRequest;
typedef Details::BasicPartCutRequest<Object, Part> PartCutRequest;

} // namespace Story

namespace State {

// Save, load or start a project. The path is the sender's, valid during the
// delivery only.
template <class S>
struct SaveLoad : ::Message::Types::Message<S>
{
    enum
    {
        save = 0,
        load = 1,
        create = 2,
        ready = 3,
        restore = 4
    };

    SaveLoad(const S* story, const QString* path, int kind)
        : ::Message::Types::Message<S>(story)
        , path(path)
        , kind(kind)
    {
    }

    const QString* path;
    int kind;
};

template <class S>
struct UndoRedo : ::Message::Types::Message<S>
{
    enum
    {
        undo = 0,
        redo = 1,
        nodo = 2
    };

    UndoRedo(const S* story, int kind)
        : ::Message::Types::Message<S>(story)
        , kind(kind)
    {
    }

    int kind;
};

template <class S>
struct CopyPaste : ::Message::Types::Message<S>
{
    enum
    {
        copy = 0,
        cut = 1,
        paste = 2
    };

    CopyPaste(const S* story, int kind)
        : ::Message::Types::Message<S>(story)
        , kind(kind)
    {
    }

    int kind;
};

template <class S>
struct Transaction : ::Message::Types::Message<S>
{
    enum
    {
        start = 0,
        commit = 1,
        rollback = 2
    };

    Transaction(const S* story, int kind)
        : ::Message::Types::Message<S>(story)
        , kind(kind)
    {
    }

    int kind;
};

} // namespace State
