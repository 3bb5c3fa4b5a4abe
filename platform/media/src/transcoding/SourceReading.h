// Reading the source of a conversion through the media source layer
// (Zolvex/Proc/Source): positioning every track read together, and cutting
// decoded streams to [start, end) with `start` moved to 0.
#pragma once

#include <Zolvex/Proc/Interfaces/Stream>
#include <Zolvex/Proc/Source>

#include <string>
#include <vector>

namespace Zolvex {
namespace Proc {
namespace Transcoding {

struct CutRange
{
    long long start = 0; // microseconds from the source's start
    long long end = -1;  // microseconds, < 0: the stream's end
    long long duration = 0;
};

// Makes every track of `tracks` read together from early enough that each
// has what lies at `us`: the sound packet playing then, and the one before,
// which its decoding overlaps (demuxers leave out sound before the key
// frame they land on).
void PositionTracks(const std::vector<boost::intrusive_ptr<IStreamRaw>>& tracks, long long us);

// The time of the last key frame of the track at or before `us`
// (microseconds from the source's start); `us` when there is none.
long long FindKeyFrameAtOrBefore(const std::string& path, int track, long long us);

// Frames of `input` (decoded, microseconds from the source's start) that
// show inside the range, restamped from 0; the first one shows from 0 even
// when it starts later. With fpsNum > 0 the frames come
// at that fixed rate (repeated or dropped).
boost::intrusive_ptr<IStreamVideo> CreateCutVideo(boost::intrusive_ptr<IStreamVideo> input, const CutRange& range,
                                                  long long fpsNum, long long fpsDen);
// Sound of `input` inside the range, to the sample, restamped from 0: each
// sample keeps its place in time, silence filling where the input has none.
boost::intrusive_ptr<IStreamAudio> CreateCutAudio(boost::intrusive_ptr<IStreamAudio> input, const CutRange& range);

} // namespace Transcoding
} // namespace Proc
} // namespace Zolvex
