/*
 * Views over audio and video output records. Each specialization overrides outputChanged and
 * splits one whole-record change into a hook per field group. Each hook first takes the record and
 * by default forwards to a parameterless overload. The extern templates at the end keep
 * OutputViewBase from being instantiated in every file that includes this header.
 */
#pragma once

// The views of output device records.

#include "Device/Output.h"
#include "Message/Instances.h"
#include "Record/ViewBase.h"

#include <cmath>

// Compiled once, in Device/Instances.cpp.
MESSAGE_EXTERN_RECORD(Device::AudioOutput)
MESSAGE_EXTERN_RECORD(Device::VideoOutput)

namespace Device {

template <class M>
class OutputViewBase : protected Message::View<Output<M>>
{
    RECORD_VIEW_BASE_BODY(Output<M>, output)
};

// O: an Output instance.
template <class O>
class View;

template <>
class View<Output<Media::Audio>> : public OutputViewBase<Media::Audio>
{
protected:
    typedef Output<Media::Audio> Record;
    using OutputViewBase<Media::Audio>::outputChanged;

    // p is the record, old and now its two states. Each hook fires at most once per notification,
    // playback first.
    void outputChanged(const Record* p, const Record* old, const Record* now) override
    {
        if (old->playback != now->playback)
            playbackChanged(p);
        if (old->volume != now->volume || std::isnan(old->volume) || std::isnan(now->volume))
            volumeChanged(p);
    }

    // A subclass overrides whichever form it needs, and the default forwards to the parameterless
    // one.
    virtual void playbackChanged(const Record*) { playbackChanged(); }
    virtual void volumeChanged(const Record*) { volumeChanged(); }
    virtual void playbackChanged() {}
    virtual void volumeChanged() {}
};

template <>
class View<Output<Media::Video>> : public OutputViewBase<Media::Video>
{
protected:
    typedef Output<Media::Video> Record;
    using OutputViewBase<Media::Video>::outputChanged;

    void outputChanged(const Record* p, const Record* old, const Record* now) override
    {
        if (old->playback != now->playback)
            playbackChanged(p);
        if (old->paddingColor != now->paddingColor)
            paddingChanged(p);
        // Width and height count as one geometry change: 1024x768 to 1280x768 calls
        // geometryChanged once, and so does changing both.
        if (old->width != now->width || old->height != now->height)
            geometryChanged(p);
        if (old->fullScreen != now->fullScreen)
            fullScreenChanged(p);
    }

    virtual void playbackChanged(const Record*) { playbackChanged(); }
    virtual void paddingChanged(const Record*) { paddingChanged(); }
    virtual void geometryChanged(const Record*) { geometryChanged(); }
    virtual void fullScreenChanged(const Record*) { fullScreenChanged(); }
    virtual void playbackChanged() {}
    virtual void paddingChanged() {}
    virtual void geometryChanged() {}
    virtual void fullScreenChanged() {}
};

typedef View<AudioOutput> AudioView;
typedef View<VideoOutput> VideoView;

} // namespace Device

// Matches the explicit instantiations in Device/Instances.cpp.
extern template class Device::OutputViewBase<Media::Audio>;
extern template class Device::OutputViewBase<Media::Video>;
