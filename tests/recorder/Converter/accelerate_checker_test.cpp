/*
 * Checks AccelerateChecker, which reads the streams of a short recorded clip and judges against a
 * preset whether conversion gets AccelerateSuperSpeed or AccelerateNone. GetListStreamInfoBase
 * builds the stream list, its flag setting each stream's mode, and Detect compares that list with
 * the preset. Parameterized cases cover stock presets in both modes; edge tests cover an edited
 * preset, an empty list, a missing description and a missing file.
 */
#include "Converter/AccelerateChecker.h"
#include "conversion_clips.h"

#include <glog/logging.h>
#include <gtest/gtest.h>

using namespace Zolvex;
using ConversionClips::Clip;
using ConversionClips::Presets;
using Zolvex::Pindrel::AccelerateChecker;

namespace {

// One preset by id, whether streams are listed in super-speed mode, and the expected result.
struct Case
{
    const char* presetId;
    bool superSpeed;
    Pindrel::AccelerateType expected;
};

class AccelerateCheckerTest : public ::testing::TestWithParam<Case>
{
};

TEST_P(AccelerateCheckerTest, JudgesTheStreamsThatCountForThePreset)
{
    const Case& c = GetParam();
    Conf::IPresetConstPtr preset = Presets().GetPreset(c.presetId);
    ASSERT_TRUE(preset);
    AccelerateChecker checker;
    // Every case reads the same clip; only the preset and the mode differ.
    EXPECT_EQ(c.expected, checker.Detect(preset, checker.GetListStreamInfoBase(ioPath(Clip("short.mkv")), c.superSpeed)));
}

INSTANTIATE_TEST_SUITE_P(
    Presets, AccelerateCheckerTest,
    ::testing::Values(Case{"mp4_h264_source", true, Pindrel::AccelerateSuperSpeed},
                      Case{"mp4_h264_source", false, Pindrel::AccelerateNone},
                      Case{"mkv_h264_source", true, Pindrel::AccelerateSuperSpeed},
                      // The pictures must become MPEG-4 part 2.
                      Case{"avi_mpeg4_source", true, Pindrel::AccelerateNone},
                      Case{"webm_vp9_source", true, Pindrel::AccelerateNone},
                      // An audio preset ignores the pictures.
                      Case{"audio_aac", true, Pindrel::AccelerateSuperSpeed},
                      Case{"audio_mp3", true, Pindrel::AccelerateNone},
                      Case{"gif_animated", true, Pindrel::AccelerateNone}),
    [](const ::testing::TestParamInfo<Case>& i) {
        // The preset id, plus _superspeed when set, keeps each of the eight names unique.
        return std::string(i.param.presetId) + (i.param.superSpeed ? "_superspeed" : "");
    });

TEST(AccelerateCheckerEdgeTest, VideoPresetIgnoresAudioThatMustBeReencoded)
{
    // The recording's video copies into MP4; a preset asking for mono sound
    // re-encodes the audio, which does not count.
    Core::Property t = Presets().GetPreset("mp4_h264_source")->GetProperty();
    // Sets a mono layout on each audio stream's resample filter, so the sound is re-encoded while
    // the video still copies.
    for (Core::Property& s : t[Conf::IFormatFile::TAG_CONTAINER][Conf::IPreset::KEY_STREAMS])
        if (s[Conf::IPreset::KEY_TYPE_ID].GetString() == Conf::IPreset::STREAM_TYPE_AUDIO)
            s[Conf::FilterTags::CLASS_ID_FILTER_RESAMPLE][Conf::FilterTags::CLASS_ID_RESAMPLE][Conf::CodecTags::TAG_LAYOUT] =
                Conf::CodecTags::TAG_CH_LAYOUT_MONO;
    AccelerateChecker checker;
    EXPECT_EQ(Pindrel::AccelerateSuperSpeed,
              checker.Detect(Conf::Preset::Create(t), checker.GetListStreamInfoBase(ioPath(Clip("short.mkv")), true)));
}

// With no streams at all, Detect answers SuperSpeed.
TEST(AccelerateCheckerEdgeTest, NoStreamsIsSuperSpeed)
{
    AccelerateChecker checker;
    EXPECT_EQ(Pindrel::AccelerateSuperSpeed,
              checker.Detect(Presets().GetPreset("mp4_h264_source"),
                             std::vector<boost::intrusive_ptr<ClientAPI::StreamInfoBase>>()));
}

// Keeps the text of warning-level lines only; registered for one call and removed before the
// assertions.
class Warnings : public google::LogSink
{
public:
    void send(google::LogSeverity severity, const char*, const char*, int, const struct ::tm*, const char* message,
              size_t length) override
    {
        if (severity == google::GLOG_WARNING)
            lines.emplace_back(message, length);
    }
    std::vector<std::string> lines;
};

TEST(AccelerateCheckerEdgeTest, MissingDescriptionIsNoneWithAWarningNamingThePreset)
{
    Warnings warnings;
    google::AddLogSink(&warnings);
    AccelerateChecker checker;
    // A null description: Detect logs exactly one warning naming the preset and answers None
    // instead of throwing.
    const Pindrel::AccelerateType type =
        checker.Detect(Presets().GetPreset("audio_mp3"), boost::intrusive_ptr<ClientAPI::TranscodingDescription>());
    google::RemoveLogSink(&warnings);
    EXPECT_EQ(Pindrel::AccelerateNone, type);
    ASSERT_EQ(1u, warnings.lines.size());
    EXPECT_EQ("Exception: Can't detect lossless state. PresetId=audio_mp3", warnings.lines[0]);
}

TEST(AccelerateCheckerEdgeTest, ListAsksForTheModeOfSuperSpeed)
{
    AccelerateChecker checker;
    for (bool superSpeed : {true, false})
        for (const auto& s : checker.GetListStreamInfoBase(ioPath(Clip("short.mkv")), superSpeed))
            EXPECT_EQ(superSpeed ? 1 : 2, s->GetMode());
    // A path that does not exist makes the listing throw.
    EXPECT_ANY_THROW(checker.GetListStreamInfoBase(ioPath("/nonexistent/recording.mkv"), true));
}

} // namespace
