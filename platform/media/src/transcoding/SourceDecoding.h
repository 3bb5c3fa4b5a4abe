// Decoded source streams for re-encoding: one source stream read through
// PacketSource, decoded with libavcodec, cut to [start, end) and moved so
// that `start` becomes 0. Video can be brought to a fixed frame rate, audio
// to a sample rate and channel count (16-bit samples).
#pragma once

#include "PacketSource.h"

#include <Zolvex/Proc/Interfaces/Stream>

namespace Zolvex {
namespace Proc {
namespace Transcoding {

struct DecodeRange
{
    long long start = 0; // microseconds
    long long end = -1;  // microseconds, < 0: the stream's end
    long long duration = 0;
};

// fpsNum <= 0 keeps the source's frames as they come.
boost::intrusive_ptr<IStreamVideo> CreateDecodedVideo(boost::intrusive_ptr<PacketSource> source, int stream,
                                                      const DecodeRange& range, long long fpsNum, long long fpsDen);
// rate, channels <= 0 keep the source's.
boost::intrusive_ptr<IStreamAudio> CreateDecodedAudio(boost::intrusive_ptr<PacketSource> source, int stream,
                                                      const DecodeRange& range, int rate, int channels);

} // namespace Transcoding
} // namespace Proc
} // namespace Zolvex
