#pragma once

// The view of playback records. It follows each playback's position marker,
// so that a moving marker reaches it as positionChanged of the playback.

#include "Composition/View.h"
#include "Message/Instances.h"
#include "Playback/Object.h"
#include "Record/ViewBase.h"

#include <map>

// Compiled once, in Playback/Instances.cpp.
MESSAGE_EXTERN_RECORD(Playback::Object)

namespace Playback {
namespace Details {

class ObjectViewBase : protected Message::View<Playback::Object>
{
    RECORD_VIEW_BASE_BODY(Playback::Object, playback)
};

} // namespace Details

class View : public Details::ObjectViewBase, public Composition::MarkerView
{
protected:
    using Details::ObjectViewBase::playbackChanged;
    using Composition::MarkerView::markerChanged;

    // Follows a moved marker of a followed playback: reached from both
    // change paths of the marker.
    void markerChanged(const Composition::Marker* marker) override;

    virtual void videoChanged(const Playback::Object*) { videoChanged(); }
    virtual void audioChanged(const Playback::Object*) { audioChanged(); }
    virtual void positionChanged(const Playback::Object*) { positionChanged(); }
    virtual void stateChanged(const Playback::Object*) { stateChanged(); }
    virtual void playbackStarted(const Playback::Object*) { playbackStarted(); }
    virtual void playbackStopped(const Playback::Object*) { playbackStopped(); }
    virtual void videoChanged() {}
    virtual void audioChanged() {}
    virtual void positionChanged() {}
    virtual void stateChanged() {}
    virtual void playbackStarted() {}
    virtual void playbackStopped() {}

    // The split, one callback per changed field.
    void playbackChanged(const Playback::Object* p, const Playback::Object* old, const Playback::Object* now) override;

    // Each followed position marker, to its playback.
    std::map<const Composition::Marker*, const Playback::Object*> positionPlaybacks;
};

} // namespace Playback
