#include "AudioTestSupport.h"
#include "FakeAudioClock.h"
#include "PulseTestSupport.h"
#include "ScriptedSoundStream.h"

#include "Utils/Audio/AudioDeviceManager.h"
#include "Utils/Audio/AudioReader.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <future>
#include <thread>

using Zolvex::Util::AudioDeviceInfo;
using Zolvex::Util::AudioDeviceManager;
using Zolvex::Util::AudioReader;
typedef boost::intrusive_ptr<Zolvex::Proc::IDataAudio> Sample;

namespace {

const double kTone = 1000.0;

std::vector<double> LeftChannel(const Sample& sample)
{
    std::vector<double> left;
    const int16_t* data = reinterpret_cast<const int16_t*>(sample->GetData());
    const int channels = sample->GetSampleInfo().GetChannels();
    for (int i = 0; i < sample->GetFrameCount(); ++i)
        left.push_back(data[i * channels] / 32768.0);
    return left;
}

bool IsSilent(const Sample& sample)
{
    const uint8_t* data = sample->GetData();
    for (std::size_t i = 0; i < sample->GetDataSize(); ++i)
        if (data[i])
            return false;
    return true;
}

// Frames of every sample read until the reader has no more; each sample
// starts where the one before ended.
long long ReadToTheEnd(AudioReader& reader)
{
    long long frames = 0;
    long long next = 0;
    while (Sample sample = reader.Read()) {
        EXPECT_EQ(sample->GetTimestamp(), next);
        next += sample->GetDuration();
        frames += sample->GetFrameCount();
    }
    return frames;
}

// Microseconds the reader's device has recorded by the clock's now: since
// its first frame, which the sound server may place before the start.
long long Recorded(const AudioReader& reader, ZvTest::FakeAudioClock& clock)
{
    return (clock.Now() - reader.GetFirstPacketTime()).Microseconds();
}

class AudioReaderTest : public ::testing::Test
{
protected:
    void SetUp() override { AudioDeviceManager::Instance().LoadDevices(); }

    ZvTest::PulseLock lock;
};

} // namespace

TEST_F(AudioReaderTest, RecordsTheToneWithGapFreeTimeStamps)
{
    ZvTest::TonePlayer tone("zv_mic", kTone);
    ASSERT_TRUE(tone.Started());
    AudioReader reader(ZvTest::DeviceByUid("zv_mic"), Zolvex::Util::AUDIO_QUALITY_44100_STEREO);
    EXPECT_FALSE(reader.GetFirstPacketTime());
    reader.Start();
    EXPECT_TRUE(reader.IsRunning());
    EXPECT_TRUE(reader.IsEnabled());
    EXPECT_TRUE(reader.GetFirstPacketTime());
    ZvTest::WakeSink("zv_mic");

    std::vector<Sample> samples;
    for (int i = 0; i < 4; ++i) {
        Sample sample = reader.Read();
        ASSERT_TRUE(sample);
        samples.push_back(sample);
    }
    long long expected = 0;
    for (const Sample& sample : samples) {
        // A tenth of a second and one frame, 4 bytes a frame.
        EXPECT_EQ(sample->GetFrameCount(), 4411);
        EXPECT_EQ(sample->GetDataSize(), 17644u);
        EXPECT_EQ(sample->GetTimestamp(), expected);
        EXPECT_NEAR(sample->GetDuration(), 100022, 1);
        expected = sample->GetTimestamp() + sample->GetDuration();
    }
    EXPECT_GE(reader.GetDuration(), expected);
    std::vector<double> left;
    for (const Sample& sample : samples) {
        const std::vector<double> part = LeftChannel(sample);
        left.insert(left.end(), part.begin(), part.end());
    }
    EXPECT_NEAR(ZvTest::StrongestBlock(left, 4411, kTone, 44100), 0.25, 0.05);

    reader.Stop();
    EXPECT_FALSE(reader.IsRunning());
    EXPECT_FALSE(reader.GetFirstPacketTime());
    EXPECT_FALSE(reader.Read());
}

TEST_F(AudioReaderTest, ReadBeforeStartReturnsNullAtOnce)
{
    AudioReader reader(ZvTest::DeviceByUid("zv_mic"), Zolvex::Util::AUDIO_QUALITY_22050_MONO);
    EXPECT_FALSE(reader.IsEnabled());
    EXPECT_FALSE(reader.Read());
    EXPECT_EQ(reader.GetDuration(), 0);
    EXPECT_TRUE(AudioReader::CanRecord(reader.GetDeviceInfo()));
    EXPECT_FALSE(AudioReader::CanRecord(AudioDeviceInfo::nullDevice));
}

TEST_F(AudioReaderTest, DisabledReaderDropsSoundAndLeavesNoGap)
{
    ZvTest::TonePlayer tone("zv_mic", kTone);
    AudioReader reader(ZvTest::DeviceByUid("zv_mic"), Zolvex::Util::AUDIO_QUALITY_44100_MONO);
    reader.Start();
    ZvTest::WakeSink("zv_mic");
    Sample first = reader.Read();
    ASSERT_TRUE(first);

    reader.SetEnabled(false);
    EXPECT_FALSE(reader.IsEnabled());
    ASSERT_TRUE(tone.WaitForMore(44100 / 2)); // half a second plays meanwhile
    const long long pushed = reader.GetDuration();
    ASSERT_TRUE(tone.WaitForMore(44100 / 2));
    EXPECT_EQ(reader.GetDuration(), pushed);

    reader.SetEnabled(true);
    // What was queued before the pause comes first; the time line goes on
    // without a gap.
    Sample next = reader.Read();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->GetTimestamp(), first->GetTimestamp() + first->GetDuration());
}

TEST_F(AudioReaderTest, VanishedDeviceContinuesAsPacedSilence)
{
    ZvTest::PulseModule sink("module-null-sink sink_name=zv_probe_gone");
    ASSERT_TRUE(sink.Loaded());
    AudioDeviceManager::Instance().LoadDevices();
    ZvTest::TonePlayer tone("zv_probe_gone", kTone);
    auto clock = boost::make_shared<ZvTest::FakeAudioClock>();
    AudioReader reader(ZvTest::DeviceByUid("zv_probe_gone"), Zolvex::Util::AUDIO_QUALITY_44100_STEREO, clock);
    reader.Start();
    ZvTest::WakeSink("zv_probe_gone");
    Sample sound = reader.Read();
    ASSERT_TRUE(sound);
    EXPECT_FALSE(IsSilent(sound));

    // Registered after the reader's own observer, so told after it.
    ZvTest::RecordingObserver::Log log;
    auto observer = boost::make_shared<ZvTest::RecordingObserver>("T", log);
    AudioDeviceManager::Instance().AddHandler(observer);
    sink.Unload();
    ASSERT_TRUE(log.WaitFor("T:disconnected:zv_probe_gone"));
    AudioDeviceManager::Instance().RemoveHandler(observer);

    // What was recorded before comes first, then quarter seconds of silence.
    long long end = sound->GetTimestamp() + sound->GetDuration();
    long long soundEnd = end;
    int silent = 0;
    for (int i = 0; i < 12 && silent < 3; ++i) {
        Sample sample = reader.Read();
        ASSERT_TRUE(sample);
        EXPECT_EQ(sample->GetTimestamp(), end);
        end = sample->GetTimestamp() + sample->GetDuration();
        if (sample->GetFrameCount() == 4411) {
            soundEnd = end;
            continue;
        }
        EXPECT_TRUE(IsSilent(sample));
        EXPECT_GE(sample->GetDuration(), 249977);
        // Never ahead of what the device would have recorded by now.
        EXPECT_LE(end, std::max(soundEnd, Recorded(reader, *clock)));
        ++silent;
    }
    EXPECT_EQ(silent, 3);
}

TEST_F(AudioReaderTest, AnotherDeviceVanishingChangesNothing)
{
    ZvTest::PulseModule other("module-null-sink sink_name=zv_probe_other");
    ASSERT_TRUE(other.Loaded());
    ZvTest::TonePlayer tone("zv_mic", kTone);
    AudioReader reader(ZvTest::DeviceByUid("zv_mic"), Zolvex::Util::AUDIO_QUALITY_44100_STEREO);
    reader.Start();
    ZvTest::WakeSink("zv_mic");
    ASSERT_TRUE(reader.Read());

    ZvTest::RecordingObserver::Log log;
    auto observer = boost::make_shared<ZvTest::RecordingObserver>("T", log);
    AudioDeviceManager::Instance().AddHandler(observer);
    other.Unload();
    ASSERT_TRUE(log.WaitFor("T:disconnected:zv_probe_other"));
    AudioDeviceManager::Instance().RemoveHandler(observer);

    for (int i = 0; i < 3; ++i) {
        Sample sample = reader.Read();
        ASSERT_TRUE(sample);
        EXPECT_EQ(sample->GetFrameCount(), 4411); // recorded, not supplied
    }
}

TEST_F(AudioReaderTest, StopWakesAReadThatWaitsForADeadDevice)
{
    // A device missing at the start records silence; the stop ends the
    // reads that wait for more of it.
    AudioDeviceInfo missing(987654321, "zv_no_such_device", "Missing", 1);
    AudioReader reader(missing, Zolvex::Util::AUDIO_QUALITY_44100_STEREO);
    reader.Start();
    std::promise<void> result;
    std::thread reading([&] {
        while (reader.Read()) {
        }
        result.set_value();
    });
    reader.Stop();
    EXPECT_EQ(result.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    reading.join();
}

TEST_F(AudioReaderTest, DeviceGoneBeforeItsFirstBufferGoesOnAsSilence)
{
    ZvTest::RecordingObserver::Log log;
    auto observer = boost::make_shared<ZvTest::RecordingObserver>("T", log);
    AudioDeviceManager::Instance().AddHandler(observer);
    ZvTest::PulseModule sink("module-null-sink sink_name=zv_probe_early");
    ASSERT_TRUE(sink.Loaded());
    ASSERT_TRUE(log.WaitFor("T:connected:zv_probe_early"));
    AudioDeviceInfo device = ZvTest::DeviceByUid("zv_probe_early");
    ASSERT_FALSE(device.uid.empty());
    // An idle null sink is suspended: its monitor delivers nothing yet.
    auto clock = boost::make_shared<ZvTest::FakeAudioClock>();
    AudioReader reader(device, Zolvex::Util::AUDIO_QUALITY_44100_STEREO, clock);
    reader.Start();

    // The read already waits when the device goes. No sound ever arrived:
    // the silence starts at the reader's start.
    std::promise<Sample> result;
    std::thread reading([&] {
        try {
            result.set_value(reader.Read());
        } catch (...) {
            result.set_exception(std::current_exception());
        }
    });
    sink.Unload();
    Sample sample = result.get_future().get();
    reading.join();
    ASSERT_TRUE(sample);
    EXPECT_TRUE(IsSilent(sample));
    EXPECT_EQ(sample->GetTimestamp(), 0);
    EXPECT_GE(sample->GetDuration(), 249977);
    AudioDeviceManager::Instance().RemoveHandler(observer);
}

TEST_F(AudioReaderTest, AWaitingReadGoesOnWithSilenceWhenTheDeviceGoes)
{
    ZvTest::RecordingObserver::Log log;
    auto observer = boost::make_shared<ZvTest::RecordingObserver>("T", log);
    AudioDeviceManager::Instance().AddHandler(observer);
    ZvTest::PulseModule sink("module-null-sink sink_name=zv_probe_quiet");
    ASSERT_TRUE(sink.Loaded());
    ASSERT_TRUE(log.WaitFor("T:connected:zv_probe_quiet"));
    AudioDeviceManager::Instance().RemoveHandler(observer);

    ZvTest::TonePlayer tone("zv_probe_quiet", kTone);
    auto clock = boost::make_shared<ZvTest::FakeAudioClock>();
    AudioReader reader(ZvTest::DeviceByUid("zv_probe_quiet"), Zolvex::Util::AUDIO_QUALITY_44100_STEREO, clock);
    reader.Start();
    ZvTest::WakeSink("zv_probe_quiet");
    ASSERT_TRUE(reader.Read()); // sound has arrived

    // Drain what is queued, then wait in a read while the device goes.
    reader.SetEnabled(false);
    reader.SetEnabled(true);
    std::promise<Sample> result;
    std::thread reading([&] {
        Sample sample;
        for (int i = 0; i < 10 && (!sample || sample->GetFrameCount() == 4411); ++i)
            sample = reader.Read();
        result.set_value(sample);
    });
    sink.Unload();
    Sample sample = result.get_future().get();
    reading.join();
    ASSERT_TRUE(sample);
    EXPECT_TRUE(IsSilent(sample));
    EXPECT_GE(sample->GetDuration(), 249977);
}

TEST_F(AudioReaderTest, EveryReadFailsOnceTheDeviceHasEnded)
{
    ZvTest::TonePlayer tone("zv_mic", kTone);
    AudioReader reader(ZvTest::DeviceByUid("zv_mic"), Zolvex::Util::AUDIO_QUALITY_44100_STEREO);
    reader.Start();
    ZvTest::WakeSink("zv_mic");
    ASSERT_TRUE(reader.Read());

    // Losing the sound server ends the device's stream, like an empty buffer.
    ASSERT_TRUE(ZvTest::CutOwnConnection());
    for (int i = 0; i < 3; ++i) {
        try {
            reader.Read();
            ADD_FAILURE() << "read " << i << " did not fail";
        } catch (const AudioReader::EmptyBufferException& e) {
            EXPECT_EQ(Zolvex::GetDescription(e), "Can't read audio data");
        }
    }
}

// A stream that cannot start fails the start with the device's name instead
// of recording nothing.
TEST(ReaderStart, AStreamThatCannotStartFailsTheStart)
{
    class RefusedStream : public AudioReader::Stream
    {
    public:
        std::string Start() override { return "Access denied"; }
        void Stop() override {}
        bool GetStartOffset(long long&) const override { return false; }
    };
    const AudioDeviceInfo device(5, "refusing", "Locked Mic", AudioDeviceInfo::FLAG_INPUT);
    AudioReader reader(device, Zolvex::Util::AUDIO_QUALITY_44100_STEREO, boost::make_shared<ZvTest::FakeAudioClock>(),
                       [](const AudioDeviceInfo&, const Zolvex::Util::AudioMetrics&, unsigned,
                          AudioReader::Stream::Callback) { return std::unique_ptr<AudioReader::Stream>(new RefusedStream); });
    try {
        reader.Start();
        ADD_FAILURE() << "started a stream that was refused";
    } catch (const AudioReader::Exception& e) {
        EXPECT_EQ(Zolvex::GetDescription(e), "Can't start recording from \"Locked Mic\": Access denied");
    }
    EXPECT_FALSE(reader.IsRunning());
}

// A device unplugged since it was chosen is recorded as one that went away:
// silence from the start, paced to the clock, up to the stop.
TEST_F(AudioReaderTest, AMissingDeviceRecordsSilenceUpToTheStop)
{
    const AudioDeviceInfo gone(424242, "zv_no_such_source", "Unplugged Mic", AudioDeviceInfo::FLAG_INPUT);
    auto clock = boost::make_shared<ZvTest::FakeAudioClock>();
    AudioReader reader(gone, Zolvex::Util::AUDIO_QUALITY_44100_STEREO, clock);
    ASSERT_NO_THROW(reader.Start());
    EXPECT_TRUE(reader.IsRunning());
    Sample first = reader.Read();
    ASSERT_TRUE(first);
    EXPECT_TRUE(IsSilent(first));
    EXPECT_EQ(first->GetTimestamp(), 0);
    EXPECT_LE(reader.GetDuration(), clock->Elapsed()) << "never ahead of the clock";

    reader.StopAt(clock->At(1500000), 2000000);
    long long frames = first->GetFrameCount();
    long long next = first->GetTimestamp() + first->GetDuration();
    while (Sample sample = reader.Read()) {
        EXPECT_TRUE(IsSilent(sample));
        EXPECT_EQ(sample->GetTimestamp(), next);
        next += sample->GetDuration();
        frames += sample->GetFrameCount();
    }
    EXPECT_NEAR(frames, 66150, 1) << "a second and a half at 44100 Hz";
}

// Stopping at a moment: sound recorded before it that is still on its way
// is waited for (at most the bound), nothing after it is kept, and what is
// queued is still handed out. Sound lost before the stop is filled with
// silence, only up to the stop.
struct StopCase
{
    const char* name;
    unsigned lateBuffers;   // handed over while the stop waits
    long long lostFrames;   // lost before them
    long long expected;     // frames handed out in all
};

class ReaderStopTest : public ::testing::TestWithParam<StopCase>
{
};

TEST_P(ReaderStopTest, KeepsTheSoundUpToTheStop)
{
    const StopCase c = GetParam();
    auto clock = boost::make_shared<ZvTest::FakeAudioClock>();
    auto script = boost::make_shared<ZvTest::ScriptedSoundStream::Script>();
    script->initialBuffers = 2;
    const AudioDeviceInfo device(5, "scripted", "Scripted Microphone", AudioDeviceInfo::FLAG_INPUT);
    AudioReader reader(device, Zolvex::Util::AUDIO_QUALITY_44100_STEREO, clock,
                       ZvTest::ScriptedSoundStream::Factory(script));
    reader.Start();
    // A quarter second after the start: 11025 frames.
    const Zolvex::Util::SteadyTime stop = clock->At(250000);
    std::future<void> stopped = std::async(std::launch::async, [&] { reader.StopAt(stop, 2000000); });
    if (c.lateBuffers > 0) {
        // Most likely while the stop waits; sound that came before the stop
        // began must come out the same.
        stopped.wait_for(std::chrono::milliseconds(20));
        script->Deliver(c.lateBuffers, c.lostFrames);
    }
    stopped.get();
    EXPECT_FALSE(reader.IsRunning());

    const long long frames = ReadToTheEnd(reader);
    EXPECT_EQ(frames, c.expected);
    EXPECT_FALSE(reader.Read());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderStopTest,
    ::testing::Values(StopCase{"LateSoundIsWaitedForAndCut", 2, 0, 11025},
                      StopCase{"LostSoundBeforeTheStopBecomesSilence", 1, 1000, 11025},
                      StopCase{"LostSoundIsFilledOnlyUpToTheStop", 1, 100000, 11025}),
    [](const ::testing::TestParamInfo<StopCase>& i) { return std::string(i.param.name); });

// With no late sound, the stop gives up after its bound and keeps what came.
TEST(ReaderStop, GivesUpAfterItsBound)
{
    auto clock = boost::make_shared<ZvTest::FakeAudioClock>();
    auto script = boost::make_shared<ZvTest::ScriptedSoundStream::Script>();
    script->initialBuffers = 2;
    const AudioDeviceInfo device(5, "scripted", "Scripted Microphone", AudioDeviceInfo::FLAG_INPUT);
    AudioReader reader(device, Zolvex::Util::AUDIO_QUALITY_44100_STEREO, clock,
                       ZvTest::ScriptedSoundStream::Factory(script));
    reader.Start();
    reader.StopAt(clock->At(5000000), 50000);
    long long frames = 0;
    while (Sample sample = reader.Read())
        frames += sample->GetFrameCount();
    EXPECT_EQ(frames, 2 * 4411);
}

// Sound is kept or dropped by when it was recorded, whenever the device
// hands it over: what it still owed from before a pause is kept, what it
// recorded in the pause and hands over after the resume is not, lost sound
// inside a pause leaves no silence, and the time line has no gap.
TEST(ReaderPause, KeepsWhatWasRecordedOutsideThePauses)
{
    auto clock = boost::make_shared<ZvTest::FakeAudioClock>();
    auto script = boost::make_shared<ZvTest::ScriptedSoundStream::Script>();
    const AudioDeviceInfo device(5, "scripted", "Scripted Microphone", AudioDeviceInfo::FLAG_INPUT);
    AudioReader reader(device, Zolvex::Util::AUDIO_QUALITY_44100_STEREO, clock,
                       ZvTest::ScriptedSoundStream::Factory(script));
    reader.Start();
    script->Deliver(2); // frames 0 to 8822
    clock->Advance(500000);
    reader.SetEnabled(false); // at frame 22050
    script->Deliver(5);       // to 30877: kept up to the pause
    clock->Advance(500000);
    reader.SetEnabled(true);         // at frame 44100
    script->Deliver(3, 2 * 4411);    // 30877 to 39699 lost, then to 52932
    reader.StopAt(clock->At(1200000), 0); // frame 52920

    const long long frames = ReadToTheEnd(reader);
    // To the frame: the stop cuts on whole microseconds.
    EXPECT_NEAR(frames, 22050 + (52920 - 44100), 1);
}

// A block's time stamp names its first frame: placed by its stamp, as the
// mixer of a microphone and the system sound places them, a minute of
// blocks a tenth of a second and one frame long follow each other without
// a frame lost or added (stamps summed from rounded lengths fell a frame
// behind every few seconds).
TEST(ReaderStamps, NameEachBlocksFirstFrame)
{
    auto clock = boost::make_shared<ZvTest::FakeAudioClock>();
    auto script = boost::make_shared<ZvTest::ScriptedSoundStream::Script>();
    const AudioDeviceInfo device(5, "scripted", "Scripted Microphone", AudioDeviceInfo::FLAG_INPUT);
    AudioReader reader(device, Zolvex::Util::AUDIO_QUALITY_44100_STEREO, clock,
                       ZvTest::ScriptedSoundStream::Factory(script));
    reader.Start();
    // As they are recorded: the card keeps time, nothing is made up for.
    for (long long i = 0; i < 600; ++i) {
        clock->Advance((i + 1) * 4411 * 1000000 / 44100 - i * 4411 * 1000000 / 44100);
        script->Deliver(1);
    }
    clock->Advance(1000000);
    reader.StopAt(clock->At(61000000), 0);

    long long frames = 0;
    std::vector<double> misplaced; // seconds
    while (Sample sample = reader.Read()) {
        if (std::llround(sample->GetTimestamp() * 44100 / 1e6) != frames)
            misplaced.push_back(frames / 44100.0);
        frames += sample->GetFrameCount();
    }
    EXPECT_EQ(600 * 4411, frames);
    EXPECT_EQ(std::vector<double>(), misplaced);
}
