// A converter input that copies one source stream's packets unchanged
// (stream copy), cut to [start, end) and moved so that `start` becomes 0.
#pragma once

#include "PacketSource.h"

#include <Zolvex/Proc/Encoder>

namespace Zolvex {
namespace Proc {
namespace Transcoding {

// start, end in microseconds; end < 0 reads to the stream's end.
// `duration` is what the output's progress counts against.
boost::intrusive_ptr<IEncoder> CreatePacketCopyInput(boost::intrusive_ptr<PacketSource> source, int stream,
                                                    long long start, long long end, long long duration);

} // namespace Transcoding
} // namespace Proc
} // namespace Zolvex
