#pragma once

// A request for a preview of one transition on two sample pictures. The
// transition preview controller owns it and publishes the preview
// composition in it; the requester's texts need to live only until its
// request is delivered, the owner points the fields at copies of its own.

#include "Composition/Object.h"
#include "Message/Serializable.h"
#include "Types.h"

namespace TransitionPreview {

class Object : public Message::Serializable<Object>
{
public:
    const Types::String* previewPathA = nullptr;
    const Types::String* previewPathB = nullptr;
    // A transition preset id; null for none.
    const Types::String* transitionId = nullptr;
    // Set by the owner while a preview is ready.
    const Composition::Object* composition = nullptr;

    template <class A>
    void serialize(A& a)
    {
        a.type("TransitionPreview");
        a.field("previewPathA", previewPathA);
        a.field("previewPathB", previewPathB);
        a.field("transitionId", transitionId);
        a.field("composition", composition);
    }
};

} // namespace TransitionPreview
