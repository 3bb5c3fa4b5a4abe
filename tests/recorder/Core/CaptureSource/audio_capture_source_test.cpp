/*
 * Tests the audio capture source: where its first sound lands on the capture's timeline, how it
 * handles a missing device, what format it reports, and how it pauses and fails. Placement runs
 * against a scripted stream on a fake audio clock. The other cases record through test PulseAudio
 * devices such as "zv_mic", holding a PulseLock for each case. StartSource keeps the order the
 * source needs: settings first, then timing started at the clock's zero, then the clock advanced
 * by the reader's delay, then StartCapture, and only then a wake of the sink.
 */
#include "AudioTestSupport.h"
#include "FakeAudioClock.h"
#include "PulseTestSupport.h"
#include "ScriptedSoundStream.h"

#include "Core/CaptureSource/AudioCaptureSource.h"
#include "Core/CaptureTiming.h"
#include "Utils/Audio/AudioDeviceManager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <boost/make_shared.hpp>

using Zolvex::Pindrel::AudioCaptureSource;
using Zolvex::Pindrel::CaptureSettings;
using Zolvex::Pindrel::CaptureTiming;
using Zolvex::Pindrel::Provider;
typedef boost::intrusive_ptr<Zolvex::Proc::IDataAudio> Sample;

namespace {

Provider MicTarget()
{
    // Looks up the test microphone device by its uid and copies its id, uid and name into a
    // microphone target.
    const Zolvex::Util::AudioDeviceInfo mic = ZvTest::DeviceByUid("zv_mic");
    Provider target;
    target.type = Zolvex::Pindrel::DEVICE_TYPE_MICROPHONE;
    target.id = mic.id;
    target.uid = mic.uid;
    target.name = mic.name;
    return target;
}

CaptureSettings Quality(int quality)
{
    CaptureSettings settings;
    settings.audioQuality = quality;
    return settings;
}

bool IsSilent(const Sample& sample)
{
    // Silent means every byte of the sample is zero.
    for (std::size_t i = 0; i < sample->GetDataSize(); ++i)
        if (sample->GetData()[i])
            return false;
    return true;
}

class AudioCaptureSourceTest : public ::testing::Test
{
protected:
    // Reloads the device list before each case, so MicTarget and GetGrabber search a fresh list.
    void SetUp() override { Zolvex::Util::AudioDeviceManager::Instance().LoadDevices(); }

    // The capture starts at the fake clock's zero; the source's reader
    // starts `readerDelay` later.
    boost::intrusive_ptr<AudioCaptureSource> StartSource(long long readerDelay)
    {
        boost::intrusive_ptr<AudioCaptureSource> source(new AudioCaptureSource(clock));
        source->SetSettings(Quality(Zolvex::Util::AUDIO_QUALITY_44100_STEREO), MicTarget());
        // The timing reads the same fake clock as the source. Starting it here puts the capture's
        // zero at the clock's current time.
        auto timing = boost::make_shared<CaptureTiming>([this] { return clock->Now(); });
        timing->Start();
        source->SetTiming(timing);
        // The clock is advanced between the timing's start and StartCapture, which makes the
        // reader start `readerDelay` after the capture.
        clock->Advance(readerDelay);
        source->StartCapture();
        ZvTest::WakeSink("zv_mic");
        return source;
    }

    ZvTest::PulseLock lock;
    boost::shared_ptr<ZvTest::FakeAudioClock> clock = boost::make_shared<ZvTest::FakeAudioClock>();
};

} // namespace

// Where the first sound lands: the reader starts `readerDelay` after the
// capture, and its stream says its first frame was recorded `offset` after
// the reader's start.
struct PlacementCase
{
    const char* name;
    long long readerDelay;
    long long offset;
    int silenceFrames;    // handed out before the sound, 0 for none
    long long firstSound; // the first sound's time stamp
};

class SoundPlacementTest : public ::testing::TestWithParam<PlacementCase>
{
protected:
    boost::shared_ptr<ZvTest::FakeAudioClock> clock = boost::make_shared<ZvTest::FakeAudioClock>();
};

TEST_P(SoundPlacementTest, FirstSoundLandsWhereItWasRecorded)
{
    const PlacementCase c = GetParam();
    auto script = boost::make_shared<ZvTest::ScriptedSoundStream::Script>();
    script->offset = c.offset;
    // Three buffers wait in the scripted stream from the start.
    script->initialBuffers = 3;
    boost::intrusive_ptr<AudioCaptureSource> source(
        new AudioCaptureSource(clock, ZvTest::ScriptedSoundStream::Factory(script)));
    Provider target;
    target.type = Zolvex::Pindrel::DEVICE_TYPE_MICROPHONE;
    target.id = 7;
    target.uid = "scripted";
    target.name = "Scripted Microphone";
    source->SetSettings(Quality(Zolvex::Util::AUDIO_QUALITY_44100_STEREO), target);
    auto timing = boost::make_shared<CaptureTiming>([this] { return clock->Now(); });
    timing->Start();
    source->SetTiming(timing);
    clock->Advance(c.readerDelay);
    source->StartCapture();
    ASSERT_TRUE(source->IsCapturing());

    // Only cases that expect silence read a silent block first, stamped at the capture's zero.
    if (c.silenceFrames > 0) {
        Sample silence = source->Read();
        ASSERT_TRUE(silence);
        EXPECT_EQ(silence->GetFrameCount(), c.silenceFrames);
        EXPECT_EQ(silence->GetTimestamp(), 0);
        EXPECT_TRUE(IsSilent(silence));
    }
    Sample first = source->Read();
    ASSERT_TRUE(first);
    // Each read is expected to hold 4411 frames, about 100 ms at 44100 Hz.
    EXPECT_EQ(first->GetFrameCount(), 4411);
    EXPECT_FALSE(IsSilent(first));
    EXPECT_EQ(first->GetTimestamp(), c.firstSound);
    Sample second = source->Read();
    ASSERT_TRUE(second);
    // The second block follows the first with no gap and no overlap.
    EXPECT_EQ(second->GetTimestamp(), c.firstSound + first->GetDuration());

    EXPECT_GT(source->GetPosition(), 0);
    source->StopCapture();
    EXPECT_FALSE(source->IsCapturing());
    // After StopCapture, the position is back to 0.
    EXPECT_EQ(source->GetPosition(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SoundPlacementTest,
    ::testing::Values(
        // 40 ms at 44100 Hz of silence first.
        PlacementCase{"FirstReadIsTheSilenceBeforeTheReaderStarted", 40000, 0, 1764, 40000},
        PlacementCase{"LessThanAFrameLateGivesNoSilenceButStillShifts", 10, 0, 0, 10},
        // A device whose sound the server places after the reader's start.
        PlacementCase{"SoundRecordedAfterTheStartIsPlacedThere", 0, 40000, 1764, 40000},
        // Handed over late: stamped before the start, for the encoder to cut.
        PlacementCase{"SoundRecordedBeforeTheStartIsStampedBeforeIt", 20000, -150000, 0, -130000}),
    [](const ::testing::TestParamInfo<PlacementCase>& i) { return std::string(i.param.name); });

// A device unplugged since it was chosen does not fail the start: its
// sound is silence. A target naming no device at all does.
TEST_F(AudioCaptureSourceTest, AnUnpluggedDeviceStartsAsSilence)
{
    boost::intrusive_ptr<AudioCaptureSource> source(new AudioCaptureSource);
    Provider target = MicTarget();
    // Both id and uid name no device, but the uid is not empty, which is what separates this case
    // from the next one.
    target.id = 987654321;
    target.uid = "zv_vanished_headset";
    target.name = "Vanished Headset";
    source->SetSettings(Quality(5), target);
    EXPECT_EQ(source->GetPosition(), 0);
    ASSERT_NO_THROW(source->StartCapture());
    EXPECT_TRUE(source->IsCapturing());
    boost::intrusive_ptr<Zolvex::Proc::IDataAudio> sample = source->Read();
    ASSERT_TRUE(sample);
    const uint8_t* data = sample->GetData();
    EXPECT_TRUE(std::all_of(data, data + sample->GetDataSize(), [](uint8_t b) { return b == 0; }));
    source->StopCapture();
    EXPECT_FALSE(source->IsCapturing());
}

TEST_F(AudioCaptureSourceTest, ATargetWithoutDeviceFailsTheStartNamingIt)
{
    boost::intrusive_ptr<AudioCaptureSource> source(new AudioCaptureSource);
    Provider target = MicTarget();
    target.id = 987654321;
    // With the uid empty, StartCapture throws, and the description quotes the target's name.
    target.uid.clear();
    target.name = "Vanished Headset";
    source->SetSettings(Quality(5), target);
    try {
        source->StartCapture();
        ADD_FAILURE() << "started without a device";
    } catch (const Zolvex::Pindrel::ICaptureSource::Exception& e) {
        const std::string* text = boost::get_error_info<Zolvex::TagDescription>(e);
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, "Can't find the audio device \"Vanished Headset\"");
    }
    // After the failed start, Read, ReadStream and GetFormatCodec all give null.
    EXPECT_FALSE(source->IsCapturing());
    EXPECT_FALSE(source->Read());
    EXPECT_FALSE(source->ReadStream());
    EXPECT_FALSE(source->GetFormatCodec());
}

TEST_F(AudioCaptureSourceTest, DescribesItsFormatAndKind)
{
    boost::intrusive_ptr<AudioCaptureSource> source(new AudioCaptureSource);
    source->SetSettings(Quality(Zolvex::Util::AUDIO_QUALITY_48000_STEREO), MicTarget());
    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecAudio> codec = source->GetFormatCodec();
    ASSERT_TRUE(codec);
    // Quality AUDIO_QUALITY_48000_STEREO is reported as 48000 Hz stereo with signed 16-bit
    // samples.
    const Zolvex::Conf::SampleInfo info = codec->GetSampleInfo();
    EXPECT_EQ(info.sampleRate, 48000);
    EXPECT_EQ(info.layout, Zolvex::Conf::CHANNEL_LAYOUT_STEREO);
    EXPECT_EQ(info.format, Zolvex::Conf::SAMPLE_FMT_S16);
    EXPECT_EQ(source->GetDeviceType(), Zolvex::Pindrel::DEVICE_TYPE_MICROPHONE);
    EXPECT_EQ(source->GetDuration(), 0);
    EXPECT_FALSE(source->IsTerminated());
    EXPECT_EQ(source->GetStatistic().Count(), 1u);

    // The system-sound device is recorded as a microphone too.
    boost::intrusive_ptr<AudioCaptureSource> system(new AudioCaptureSource);
    Provider target = MicTarget();
    // The system-sound target takes the grabber's id, and its device type still comes back as a
    // microphone.
    const Zolvex::Util::AudioDeviceInfo grabber = Zolvex::Util::AudioDeviceManager::Instance().GetGrabber();
    target.type = Zolvex::Pindrel::DEVICE_TYPE_SYSTEM_AUDIO;
    target.id = grabber.id;
    system->SetSettings(Quality(5), target);
    EXPECT_TRUE(system->GetFormatCodec());
    EXPECT_EQ(system->GetDeviceType(), Zolvex::Pindrel::DEVICE_TYPE_MICROPHONE);
}

TEST_F(AudioCaptureSourceTest, WithoutTimingNothingIsShifted)
{
    ZvTest::TonePlayer tone("zv_mic", 1000.0);
    boost::intrusive_ptr<AudioCaptureSource> source(new AudioCaptureSource(clock));
    source->SetSettings(Quality(5), MicTarget());
    // No timing is set, so nothing is shifted: the first block is stamped 0 even though the source
    // has a start time.
    source->StartCapture();
    EXPECT_TRUE(source->GetCaptureStartTime());
    ZvTest::WakeSink("zv_mic");
    Sample first = source->Read();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetTimestamp(), 0);
    EXPECT_EQ(first->GetFrameCount(), 4411);
}

TEST_F(AudioCaptureSourceTest, PauseDropsSoundWithoutAGap)
{
    ZvTest::TonePlayer tone("zv_mic", 1000.0);
    boost::intrusive_ptr<AudioCaptureSource> source = StartSource(0);
    Sample first = source->Read();
    ASSERT_TRUE(first);
    source->PauseCapture();
    // The pause lasts until the tone has produced at least half a second, 22050 frames, more.
    ASSERT_TRUE(tone.WaitForMore(44100 / 2));
    source->ResumeCapture();
    Sample next = source->Read();
    ASSERT_TRUE(next);
    // No half second of paused sound on the time line.
    EXPECT_LT(next->GetTimestamp(), first->GetTimestamp() + 4 * first->GetDuration());
}

TEST_F(AudioCaptureSourceTest, AnEndedDeviceFailsTheRead)
{
    ZvTest::TonePlayer tone("zv_mic", 1000.0);
    boost::intrusive_ptr<AudioCaptureSource> source = StartSource(0);
    ASSERT_TRUE(source->Read());
    ASSERT_TRUE(ZvTest::CutOwnConnection());
    try {
        // Up to ten reads are allowed, so that already buffered data may still come before the
        // failure shows.
        for (int i = 0; i < 10; ++i)
            source->Read();
        ADD_FAILURE() << "reads did not fail";
    } catch (const Zolvex::Pindrel::ICaptureSource::ReadException& e) {
        EXPECT_EQ(Zolvex::GetDescription(e), "Can't read audio data");
        // The read error is expected to carry a call stack as well as its description.
        EXPECT_NE(boost::get_error_info<Zolvex::TagCallStack>(e), nullptr);
    }
}
