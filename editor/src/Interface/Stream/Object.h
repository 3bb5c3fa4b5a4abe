#pragma once

// A request for a decoded picture or sound stream of a format record, and
// the provider's answer. The consumer adds it (not owned) with the source
// and the time window it needs; the provider that serves the source takes
// it over, puts the media SDK's stream into impl, raises version when the
// stream behind impl was rebuilt, and marks it available. The consumer marks
// it in use while it reads impl.

#include "Media/Format.h"
#include "Message/Levels.h"
#include "Message/Serializable.h"

#include <Zolvex/Proc/Interfaces/Stream>

#include <boost/intrusive_ptr.hpp>

namespace Stream {

// M: Media::Video or Media::Audio; I: the matching stream interface.
template <class M, class I>
class Object : public Message::Serializable<Object<M, I>>
{
public:
    typedef M Format;
    typedef I Interface;

    const M* source = nullptr;
    bool isUsing = false;
    // The wanted window in the source's timeline, milliseconds; to is -1
    // until a consumer sets it.
    long long from = 0;
    long long to = -1;
    boost::intrusive_ptr<I> impl;
    // A stream for a preview at previewTime.
    boost::intrusive_ptr<I> preview;
    long long previewTime = 0;
    bool isAvailable = false;
    long long version = 0;

    // A moved window or a flag alone is a minor change.
    static bool isSignificantChange(const Object* a, const Object* b)
    {
        return a->source != b->source || a->impl != b->impl || a->preview != b->preview
            || a->previewTime != b->previewTime || a->version != b->version;
    }

    template <class A>
    void serialize(A& a)
    {
        a.type("Stream");
        a.field("source", source);
        a.field("from", from);
        a.field("to", to);
        a.field("impl", impl);
        a.field("preview", preview);
        a.field("previewTime", previewTime);
        a.field("isAvailable", isAvailable);
        a.field("isUsing", isUsing);
        a.field("version", version);
    }
};

typedef Object<Media::Video, Zolvex::Proc::IStreamVideo> VideoObject;
typedef Object<Media::Audio, Zolvex::Proc::IStreamAudio> AudioObject;

} // namespace Stream

namespace Message {
template <class M, class I>
struct Levels<Stream::Object<M, I>>
{
    static constexpr int presence = 25;
    static constexpr int change = 25;
    static constexpr int minorChange = 35;
};
} // namespace Message
