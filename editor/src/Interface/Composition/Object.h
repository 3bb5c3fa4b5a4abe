#pragma once

// A composition: what plays when. Ranges on levels, play-position markers,
// areas, the picture and sound formats it is rendered in, and the current
// one of each. Its children (ranges, markers, areas) name the composition
// they belong to, and every message about a child also reaches the
// subscribers of that composition.

#include "Media/Format.h"
#include "Message/Deliverer.h"
#include "Message/Levels.h"
#include "Message/Serializable.h"

#include <set>

namespace Composition {

class Object;
class Marker;
class Range;
class Area;

class Child : public Message::Forwarder<Child, Object>
{
public:
    // Read when a message about the child is sent; null reaches the
    // subscribers of every composition.
    const Object* parent = nullptr;
};

class Object : public Message::Serializable<Object>
{
public:
    std::set<const Marker*> markers;
    std::set<const Range*> ranges;
    std::set<const Area*> areas;
    std::set<const Media::Video*> videos;
    std::set<const Media::Audio*> audios;
    // The current one of each; normally also a member of its set.
    const Marker* marker = nullptr;
    const Range* range = nullptr;
    const Area* area = nullptr;
    const Media::Video* video = nullptr;
    const Media::Audio* audio = nullptr;

    template <class A>
    void serialize(A& a)
    {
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

// A time span on a level of its parent's timeline, in milliseconds.
class Range : public Child, public Message::Serializable<Range>
{
public:
    long long from = 0;
    long long to = 0;
    int level = 0;

    template <class A>
    void serialize(A& a)
    {
        a.type("Range");
        a.field("parent", parent);
        a.field("from", from);
        a.field("to", to);
        a.field("level", level);
    }
};

// A play position in its parent, in milliseconds. Its parent is not stored.
class Marker : public Child, public Message::Serializable<Marker>
{
public:
    long long position = 0;

    template <class A>
    void serialize(A& a)
    {
        a.type("Marker");
        a.field("position", position);
    }
};

// A rectangle in the composition's picture. Its parent is not stored.
class Area : public Child, public Message::Serializable<Area>
{
public:
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    template <class A>
    void serialize(A& a)
    {
        a.type("Area");
        a.field("x", x);
        a.field("y", y);
        a.field("width", width);
        a.field("height", height);
    }
};

} // namespace Composition

namespace Message {
// A moving marker changes many times a second.
template <>
struct Levels<Composition::Marker>
{
    static constexpr int presence = 25;
    static constexpr int change = 35;
    static constexpr int minorChange = 35;
};
} // namespace Message
