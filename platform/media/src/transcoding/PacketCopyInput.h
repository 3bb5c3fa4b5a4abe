// A converter input that copies one source stream's packets unchanged
// (stream copy), cut to [start, end) and moved so that `start` becomes 0.
#pragma once

#include <Zolvex/Proc/Encoder>
#include <Zolvex/Proc/Source>

namespace Zolvex {
namespace Proc {
namespace Transcoding {

// start, end in microseconds from the source's start; end < 0 reads to the
// track's end. `duration` is what the output's progress counts against.
boost::intrusive_ptr<IEncoder> CreatePacketCopyInput(boost::intrusive_ptr<IStreamRaw> track, long long start,
                                                    long long end, long long duration);

} // namespace Transcoding
} // namespace Proc
} // namespace Zolvex
