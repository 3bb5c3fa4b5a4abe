// The sample format an audio quality stands for: signed 16-bit interleaved
// samples, mono or stereo, at the quality's rate.
#pragma once

#include "Utils/Audio/AudioQuality.h"

#include <Zolvex/Conf/FormatCodec>

#include <utility>

namespace Zolvex {
namespace Util {

struct AudioMetrics
{
    int sampleRate = 0;
    Zolvex::Conf::SampleFormats format = Zolvex::Conf::SAMPLE_FMT_NONE;
    Zolvex::Conf::ChannelLayout layout = Zolvex::Conf::CHANNEL_LAYOUT_NONE;
    int channels = 0;
    int bitsPerSample = 0;

    // A quality outside the table leaves every field empty.
    explicit AudioMetrics(AudioQuality quality);
    AudioMetrics(int sampleRate, Zolvex::Conf::SampleFormats format, Zolvex::Conf::ChannelLayout layout,
                 int channels, int bitsPerSample);

    // The whole frames that fit in the given time: their size in bytes and
    // their exact duration in microseconds.
    std::pair<unsigned long long, long long> GetDataSizeForTime(long long microseconds) const;

    // Bytes of one sample of one channel.
    static int GetDataSizeForSample(Zolvex::Conf::SampleFormats format);
};

} // namespace Util
} // namespace Zolvex
