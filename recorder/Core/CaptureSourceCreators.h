// One pipeline per capture target: the source the controller drives, its
// capture thread and queue, a filter and the encoder the converter reads.
#pragma once

#include "Core/CaptureSettings.h"
#include "Core/CaptureSource/ICaptureSource.h"
#include "Core/Provider.h"

#include <Zolvex/Proc/Encoder>
#include <Zolvex/Proc/Filters>

#include <boost/intrusive_ptr.hpp>

namespace Zolvex {
namespace Pindrel {

struct CapturePipeline
{
    boost::intrusive_ptr<ICaptureSource> source;
    boost::intrusive_ptr<Zolvex::Proc::IEncoder> encoder;
    // Null for video.
    boost::intrusive_ptr<Zolvex::Proc::IFilterAudioVolume> volumeFilter;
};

typedef CapturePipeline (*PipelineCreator)(CaptureSettings settings, Provider provider, bool globalHeader);

// Monitors, areas and windows: screen, cursor effects, capture thread,
// resize to the output size, H.264 or Motion JPEG.
CapturePipeline CreateScreenVideoPipeline(CaptureSettings settings, Provider provider, bool globalHeader);
CapturePipeline CreateScreenVideoWithCursorPipeline(CaptureSettings settings, Provider provider, bool globalHeader);
// Microphones and system sound: device, click sounds, optional mix with the
// further devices, capture thread, volume, AAC.
CapturePipeline CreateMicrophonePipeline(CaptureSettings settings, Provider provider, bool globalHeader);
CapturePipeline CreateSystemAudioPipeline(CaptureSettings settings, Provider provider, bool globalHeader);

// The video encoder's description for the recording's codec; throws
// std::logic_error "Bad codec id" for any codec but H.264 and Motion JPEG.
Zolvex::Core::Property ConfigureEncoderProperties(const CaptureSettings& settings, bool globalHeader);

} // namespace Pindrel
} // namespace Zolvex
