// Video encoders for codecs whose clock must count frames (MPEG-4 part 2,
// H.263 and their kin allow no time base finer than 1/65535 s).
#pragma once

#include <Zolvex/Proc/Encoder>

namespace Zolvex {
namespace Proc {
namespace Detail {

// Whether the codec description names such a codec.
bool NeedsFrameClock(const Zolvex::Core::Property& codec);
boost::intrusive_ptr<IEncoder> CreateFrameClockVideoEncoder(boost::intrusive_ptr<IStreamVideo> input,
                                                           const Zolvex::Core::Property& codec);

} // namespace Detail
} // namespace Proc
} // namespace Zolvex
