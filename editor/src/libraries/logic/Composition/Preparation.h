#pragma once
// How one clip's decoded stream is made ready for its place on a map.
// Times of ranges are milliseconds; streams are microseconds.

#include "Composition/Object.h"
#include "Media/Format.h"

#include <Zolvex/Proc/Filters>

#include <QList>

#include <boost/intrusive_ptr.hpp>

namespace Composition {

class EngineAudio;

// The resizer's fit for a format's resize mode.
int resizeMethod(int resizeMode);

// A clip's settings from its story part.
struct ClipSettings
{
    const Range* storyRange = nullptr;
    const Range* fileRange = nullptr;
    // magicEnhance, autoContrast, autoSaturation, autoWhiteBalance; empty
    // counts as all off.
    QList<bool> enhancements;
    int angle = 0;
    int volume = 100;
};

// Enhance, then quarter turns, through one effect filter; the stream itself
// when no switch and no turn asks for it.
boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> applyEffects(boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> stream,
                                                              const ClipSettings& clip);

// Resize when larger than the target (pictures always), effects, then a
// picture is held for the story range at 25 frames per second and a video
// is cut to its file range and retimed to its story range.
boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> prepareVideo(boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> decoded,
                                                              const ClipSettings& clip, const Media::Video& target);

// Volume, cut and speed; silence of the story range's length for a clip
// without sound (decoded null).
boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> prepareAudio(boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> decoded,
                                                              const ClipSettings& clip, const EngineAudio& engine);

} // namespace Composition
