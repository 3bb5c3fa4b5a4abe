#pragma once

// The view of transition preview records. Changes compare pointers: a
// request with an equal text in another string still counts.

#include "Message/Instances.h"
#include "Record/ViewBase.h"
#include "TransitionPreview/Object.h"

// Compiled once, in TransitionPreview/Instances.cpp.
MESSAGE_EXTERN_RECORD(TransitionPreview::Object)

namespace TransitionPreview {
namespace Details {

class ObjectViewBase : protected Message::View<TransitionPreview::Object>
{
    RECORD_VIEW_BASE_BODY(TransitionPreview::Object, preview)
};

} // namespace Details

class View : public Details::ObjectViewBase
{
protected:
    using Details::ObjectViewBase::previewChanged;

    void previewChanged(const TransitionPreview::Object* p, const TransitionPreview::Object* old,
        const TransitionPreview::Object* now) override
    {
        // Read first: p may be now itself.
        const Composition::Object* oldComposition = old->composition;
        const bool compositionDiffers = oldComposition != now->composition;
        if (old->transitionId != now->transitionId)
            transitionIdChanged(p, old->transitionId);
        if (compositionDiffers)
            compositionChanged(p, oldComposition);
    }

    // The earlier value; the new one is in p.
    virtual void transitionIdChanged(const TransitionPreview::Object*, const Types::String*) {}
    virtual void compositionChanged(const TransitionPreview::Object*, const Composition::Object*) {}
};

} // namespace TransitionPreview
