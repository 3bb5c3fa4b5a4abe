/*
 * Checks how an AudioMetrics is filled from an audio quality index or from its fields, and how it
 * converts a length of time into whole frames. Every quality in the table gives 16-bit S16
 * samples. An index outside the table leaves the metrics at zero, so every size computed from them
 * is zero too.
 */
#include "Utils/Audio/AudioMetrics.h"

#include <gtest/gtest.h>

using Zolvex::Util::AudioMetrics;
using Zolvex::Util::AudioQuality;

// Qualities run in mono and stereo pairs over five sample rates, mono on even indexes and stereo
// on odd ones.
TEST(AudioMetrics, QualityTable)
{
    struct Row { int quality; int rate; int channels; Zolvex::Conf::ChannelLayout layout; };
    const Row table[] = {
        {0, 11025, 1, Zolvex::Conf::CHANNEL_LAYOUT_MONO},   {1, 11025, 2, Zolvex::Conf::CHANNEL_LAYOUT_STEREO},
        {2, 22050, 1, Zolvex::Conf::CHANNEL_LAYOUT_MONO},   {3, 22050, 2, Zolvex::Conf::CHANNEL_LAYOUT_STEREO},
        {4, 44100, 1, Zolvex::Conf::CHANNEL_LAYOUT_MONO},   {5, 44100, 2, Zolvex::Conf::CHANNEL_LAYOUT_STEREO},
        {6, 48000, 1, Zolvex::Conf::CHANNEL_LAYOUT_MONO},   {7, 48000, 2, Zolvex::Conf::CHANNEL_LAYOUT_STEREO},
        {8, 96000, 1, Zolvex::Conf::CHANNEL_LAYOUT_MONO},   {9, 96000, 2, Zolvex::Conf::CHANNEL_LAYOUT_STEREO},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.quality);
        const AudioMetrics metrics(static_cast<AudioQuality>(row.quality));
        EXPECT_EQ(metrics.sampleRate, row.rate);
        EXPECT_EQ(metrics.channels, row.channels);
        EXPECT_EQ(metrics.layout, row.layout);
        EXPECT_EQ(metrics.format, Zolvex::Conf::SAMPLE_FMT_S16);
        EXPECT_EQ(metrics.bitsPerSample, 16);
    }
}

TEST(AudioMetrics, QualityOutsideTheTableLeavesMetricsEmpty)
{
    // Index 10 lies just past the table, and even 250000 us then gives zero bytes and zero
    // duration.
    const AudioMetrics metrics(static_cast<AudioQuality>(10));
    EXPECT_EQ(metrics.sampleRate, 0);
    EXPECT_EQ(metrics.channels, 0);
    EXPECT_EQ(metrics.format, Zolvex::Conf::SAMPLE_FMT_NONE);
    EXPECT_EQ(metrics.GetDataSizeForTime(250000), std::make_pair(0ULL, 0LL));
}

TEST(AudioMetrics, FieldConstructorTakesTheTableOrder)
{
    // The argument order is rate, format, layout, channels, bits per sample.
    const AudioMetrics metrics(32000, Zolvex::Conf::SAMPLE_FMT_S16, Zolvex::Conf::CHANNEL_LAYOUT_STEREO, 2, 16);
    EXPECT_EQ(metrics.sampleRate, 32000);
    EXPECT_EQ(metrics.layout, Zolvex::Conf::CHANNEL_LAYOUT_STEREO);
    EXPECT_EQ(metrics.channels, 2);
    // 32000 frames of 2 channels at 2 bytes give 128000 bytes, and a whole second has no remainder
    // to cut.
    EXPECT_EQ(metrics.GetDataSizeForTime(1000000), std::make_pair(128000ULL, 1000000LL));
}

// The time is cut down to whole frames, and the duration is computed back from them. For quality 0
// (11025 Hz mono), 250000 us is 2756.25 frames, so 2756 frames of 2 bytes give 5512 bytes. For
// quality 4 (44100 Hz mono), 23 us is 1.01 frames, giving 2 bytes, and 1 frame back in time is
// 22.67 us, which truncates to 22.
TEST(AudioMetrics, DataSizeForTimeCountsWholeFrames)
{
    struct Row { int quality; long long microseconds; unsigned long long bytes; long long duration; };
    const Row table[] = {
        {5, 250000, 44100, 250000},   // 11025 frames of 4 bytes
        {0, 250000, 5512, 249977},    // 2756 frames: a quarter frame does not fit
        {1, 250000, 11024, 249977},
        {2, 250000, 11024, 249977},
        {7, 1000000, 192000, 1000000},
        {9, 100000, 38400, 99999},    // the formula truncates 99999.99...
        {4, 22, 0, 0},                // less than one frame
        {4, 23, 2, 22},
        {5, 0, 0, 0},
        {5, -250000, 0, 0},           // a negative time fits nothing
    };
    for (const Row& row : table) {
        SCOPED_TRACE(::testing::Message() << "quality " << row.quality << ", " << row.microseconds << " us");
        const AudioMetrics metrics(static_cast<AudioQuality>(row.quality));
        const std::pair<unsigned long long, long long> size = metrics.GetDataSizeForTime(row.microseconds);
        EXPECT_EQ(size.first, row.bytes);
        EXPECT_EQ(size.second, row.duration);
    }
}

TEST(AudioMetrics, DataSizeForSample)
{
    // The sizes are bytes per sample for one channel.
    EXPECT_EQ(AudioMetrics::GetDataSizeForSample(Zolvex::Conf::SAMPLE_FMT_S16), 2);
    EXPECT_EQ(AudioMetrics::GetDataSizeForSample(Zolvex::Conf::SAMPLE_FMT_FLT), 4);
}
