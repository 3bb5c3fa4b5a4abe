/*
 * Tests the text helpers in Format. time() renders whole seconds as mm:ss below an hour and
 * hh:mm:ss from an hour on, without wrapping hours at a day. The settings helpers join a frame
 * size and its reduced aspect ratio with a sample rate in kHz, a bitrate in kbps and a channel
 * layout name. Each settings helper is checked both with the library's info types and with plain
 * structs passed by pointer.
 */
#include "application/util/Format.h"

#include <Zolvex/Core/Localization>

#include <boost/rational.hpp>
#include <gtest/gtest.h>

namespace {

// 754 s is 12 min 34 s, giving "12:34"; 3725 s is 1 h 2 min 5 s, giving "01:02:05". 90061 s gives
// "25:01:01", so hours run past 24, and -5 keeps its sign before the minutes.
TEST(FormatTime, ClockTexts)
{
    const std::vector<std::pair<int, QString>> cases{
        {0, "00:00"},
        {59, "00:59"},
        {754, "12:34"},
        {3599, "59:59"},
        {3600, "01:00:00"},
        {3725, "01:02:05"},
        {86399, "23:59:59"},
        {86400, "24:00:00"},
        {90061, "25:01:01"},
        {2147483, "596:31:23"},
        {-5, "-00:05"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format::time(c.first), c.second) << c.first;
}

TEST(FormatTime, MillisecondsToClockTime)
{
    EXPECT_EQ(Format::msToQTime(0), QTime(0, 0));
    EXPECT_EQ(Format::msToQTime(61500), QTime(0, 1, 1, 500));
    // 90000000 ms is exactly 25 h, yet the expected QTime is 01:00, so the result wraps at a day.
    EXPECT_EQ(Format::msToQTime(90000000), QTime(1, 0, 0, 0));
}

struct Video
{
    int width;
    int height;
};
struct Audio
{
    int channelLayout;
    int sampleRate;
};

// The ratio is reduced by the common divisor: 720x576 shares 144, giving 5:4, and 1366x768 shares
// only 2, giving 683:384. A zero width still yields 0:1.
TEST(FormatSettings, FrameSizesWithTheirReducedAspect)
{
    const std::vector<std::tuple<unsigned, unsigned, QString>> cases{
        {1280, 720, "1280x720 16:9"},
        {1024, 768, "1024x768 4:3"},
        {720, 576, "720x576 5:4"},
        {1366, 768, "1366x768 683:384"},
        {0, 480, "0x480 0:1"},
    };
    for (const auto& c : cases) {
        Zolvex::Conf::FrameInfo frame;
        frame.width = std::get<0>(c);
        frame.height = std::get<1>(c);
        EXPECT_EQ(Format::videoSettings(frame), std::get<2>(c));
        // Plain struct with the same fields, so the pointer overload is checked against the same
        // rows.
        const Video video{int(frame.width), int(frame.height)};
        EXPECT_EQ(Format::videoSettings(&video), std::get<2>(c));
    }
    Zolvex::Conf::FrameInfo flat;
    flat.width = 640;
    // With the height left at its default, building the ratio throws boost::bad_rational.
    EXPECT_THROW(Format::videoSettings(flat), boost::bad_rational);
}

TEST(FormatSettings, ProjectAndAudioTexts)
{
    Zolvex::Conf::FrameInfo frame;
    frame.width = 1920;
    frame.height = 1080;
    Zolvex::Conf::SampleInfo sample;
    sample.Init(Zolvex::Conf::SAMPLE_FMT_S16, 44100, Zolvex::Conf::CHANNEL_LAYOUT_STEREO);
    EXPECT_EQ(Format::projectSettings(frame, sample), "1920x1080 16:9 44.1 kHz Stereo");

    const Video video{1024, 768};
    const Audio audio{Zolvex::Conf::CHANNEL_LAYOUT_MONO, 48000};
    EXPECT_EQ(Format::projectSettings(&video, &audio), "1024x768 4:3 48 kHz Mono");

    // Equal lowest and highest bitrate give a single "128 kbps", while 96000 and 192000 give a
    // range. 44100 Hz prints as "44.1 kHz" and 48000 Hz as "48 kHz".
    EXPECT_EQ(Format::audioSettings(sample, 128000, 128000), "128 kbps 44.1 kHz Stereo");
    EXPECT_EQ(Format::audioSettings(&audio, 96000, 192000), "96 kbps - 192 kbps 48 kHz Mono");
}

TEST(FormatSettings, LayoutNamesAreTranslatedAtEachCall)
{
    Zolvex::Conf::SampleInfo sample;
    sample.Init(Zolvex::Conf::SAMPLE_FMT_S16, 8000, Zolvex::Conf::CHANNEL_LAYOUT_STEREO);
    auto* core = Zolvex::Core::GetLocalizationManagerForDomain("core");
    core->AddTranslations({{"Stereo", "St\xC3\xA9r\xC3\xA9o"}});
    EXPECT_EQ(Format::audioSettings(sample, 64000, 64000), QString::fromUtf8("64 kbps 8 kHz Stéréo"));
    // Putting the plain name back and getting it on the next call shows that the layout name is
    // looked up anew on each call, not kept from the first.
    core->AddTranslations({{"Stereo", "Stereo"}});
    EXPECT_EQ(Format::audioSettings(sample, 64000, 64000), "64 kbps 8 kHz Stereo");
}

} // namespace
