#pragma once

// The views of stream records.

#include "Message/Instances.h"
#include "Record/ViewBase.h"
#include "Stream/Object.h"

// Compiled once, in Stream/Instances.cpp.
MESSAGE_EXTERN_RECORD(Stream::VideoObject)
MESSAGE_EXTERN_RECORD(Stream::AudioObject)

namespace Stream {

// O: a Stream::Object instance.
template <class O>
class ObjectViewBase : protected Message::View<O>
{
    RECORD_VIEW_BASE_BODY(O, stream)

public:
    typedef typename Message::View<O>::SetterChain SetterChain;

    // A change chain on p (null: the known record with the lowest address),
    // never taking ownership. With no record at all it adds a new default
    // one, not owned: that record is handed to the owner of stream records.
    SetterChain streamChange(const O* p)
    {
        if (!p && Message::View<O>::knownRecords().empty())
            return SetterChain(this, nullptr, false);
        return Message::View<O>::change(p);
    }
};

// One callback per changed field that matters to consumers; the window and
// the preview raise none.
template <class M, class I>
class View : public ObjectViewBase<Object<M, I>>
{
public:
    typedef Stream::Object<M, I> Record;

protected:
    using ObjectViewBase<Record>::changed;

    void changed(const Record* p, const Record* old, const Record* now) override
    {
        if (old->source != now->source)
            sourceChanged(p);
        if (old->impl != now->impl)
            implChanged(p);
        if (old->version != now->version)
            versionChanged(p);
        if (old->isUsing != now->isUsing)
            isUsing(p, now->isUsing);
        if (old->isAvailable != now->isAvailable)
            isAvailable(p, now->isAvailable);
    }

    virtual void sourceChanged(const Record*) { sourceChanged(); }
    virtual void rangeChanged(const Record*) { rangeChanged(); }
    virtual void implChanged(const Record*) { implChanged(); }
    virtual void versionChanged(const Record*) { versionChanged(); }
    virtual void isUsing(const Record*, bool using_) { isUsing(using_); }
    virtual void isAvailable(const Record*, bool available) { isAvailable(available); }
    virtual void sourceChanged() {}
    virtual void rangeChanged() {}
    virtual void implChanged() {}
    virtual void versionChanged() {}
    virtual void isUsing(bool) {}
    virtual void isAvailable(bool) {}
};

typedef View<Media::Video, Zolvex::Proc::IStreamVideo> VideoView;
typedef View<Media::Audio, Zolvex::Proc::IStreamAudio> AudioView;

} // namespace Stream

extern template class Stream::ObjectViewBase<Stream::VideoObject>;
extern template class Stream::ObjectViewBase<Stream::AudioObject>;
