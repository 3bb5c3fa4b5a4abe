/*
 * Turns a stored AudioQuality into a concrete sample layout (rate, 16-bit format, channel count
 * and layout). It also works out how many whole frames, and how many bytes, fit into a span of
 * microseconds.
 */
#include "Utils/Audio/AudioMetrics.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace Zolvex {
namespace Util {

AudioMetrics::AudioMetrics(AudioQuality quality)
{
    // Qualities come in mono/stereo pairs per rate: q / 2 picks the rate and an odd q means
    // stereo. Example: q = 5 gives 44100 Hz stereo, and q = 8 gives 96000 Hz mono.
    static const int rates[] = {11025, 22050, 44100, 48000, 96000};
    const int q = static_cast<int>(quality);
    // Out of range, every field keeps its zero/NONE default, and GetDataSizeForTime then returns
    // (0, 0).
    if (q < 0 || q > 9)
        return;
    sampleRate = rates[q / 2];
    format = Zolvex::Conf::SAMPLE_FMT_S16;
    channels = q % 2 ? 2 : 1;
    layout = channels == 2 ? Zolvex::Conf::CHANNEL_LAYOUT_STEREO : Zolvex::Conf::CHANNEL_LAYOUT_MONO;
    bitsPerSample = 16;
}

AudioMetrics::AudioMetrics(int sampleRate_, Zolvex::Conf::SampleFormats format_,
                           Zolvex::Conf::ChannelLayout layout_, int channels_, int bitsPerSample_)
    : sampleRate(sampleRate_), format(format_), layout(layout_), channels(channels_), bitsPerSample(bitsPerSample_)
{
}

std::pair<unsigned long long, long long> AudioMetrics::GetDataSizeForTime(long long microseconds) const
{
    // No time, or no format: nothing fits (and nothing is divided by zero).
    if (microseconds <= 0 || sampleRate <= 0)
        return std::make_pair(0ULL, 0LL);
    // The frame count is truncated and the duration is recomputed from it. Example: at 22050 Hz,
    // 1000 µs gives 22.05, so 22 frames, and 22 / 22050 s gives a duration of 997 µs.
    const unsigned long long frames =
        static_cast<unsigned long long>(sampleRate * (microseconds / 1000000.0));
    const unsigned long long bytes =
        frames * static_cast<unsigned long long>(GetDataSizeForSample(format)) * static_cast<unsigned long long>(channels);
    const long long duration = static_cast<long long>(frames * (1.0 / sampleRate) * 1000000.0);
    return std::make_pair(bytes, duration);
}

int AudioMetrics::GetDataSizeForSample(Zolvex::Conf::SampleFormats format)
{
    // The recorder's format is mapped to FFmpeg's, and FFmpeg reports the bytes per sample.
    return av_get_bytes_per_sample(Zolvex::Conf::SampleFormatFFMPEGFromZolvex(format));
}

} // namespace Util
} // namespace Zolvex
