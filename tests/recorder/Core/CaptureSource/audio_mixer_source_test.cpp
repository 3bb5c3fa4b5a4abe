/*
 * Checks AudioCaptureSourceMixer against FakeAudioSource objects, each handing out 100 ms blocks
 * of one constant 16-bit value at 8000 Hz mono until 400 ms and writing every control call it gets
 * as "name.Call" into the fixture's shared log. Reading the first sample of a mixed block shows
 * whether the mixer added its sources: 1000 and 250 give 1250. The log's order shows that start,
 * pause, resume, stop and terminate reach the sources in the order they were added, and that a
 * failed start stops the sources already started. Other tests cover the mixer's own start time,
 * timing forwarding and sources added while capturing.
 */
#include "Core/CaptureSource/AudioCaptureSourceMixer.h"
#include "Core/CaptureTiming.h"

#include <Zolvex/Core/CoreManager>
#include <Zolvex/Proc/DataFF>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zolvex::Pindrel;
using Zolvex::Util::SteadyTime;

namespace {

// Hands out blocks of one constant value; notes what it is told in a log
// shared by all fakes.
class FakeAudioSource : public IAudioCaptureSource, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    FakeAudioSource(const std::string& name, int16_t value, std::vector<std::string>* log)
        : name(name), value(value), log(log)
    {
        info.Init(Zolvex::Conf::SAMPLE_FMT_S16, 8000, Zolvex::Conf::CHANNEL_LAYOUT_MONO);
    }

    std::string name;
    int16_t value;
    std::vector<std::string>* log;
    Zolvex::Conf::SampleInfo info;
    // Timestamp of the next block and the value GetPosition reports; each Read advances it by the
    // block's duration.
    long long next = 0;
    bool failRead = false;
    bool failStart = false;
    bool terminated = false;
    SteadyTime startTime;
    boost::shared_ptr<CaptureTiming> timing;

    long long GetDuration() const override { return 0; }
    long long GetPosition() override { return next; }
    boost::intrusive_ptr<Zolvex::Proc::IData> ReadStream() override { return Read(); }
    void RequestSeek(long long, boost::intrusive_ptr<Zolvex::Proc::IStream>) override {}
    void DoSeek() override {}
    bool GetSeekResult() override { return false; }
    Zolvex::Core::Property GetStatistic() const override { return Zolvex::Core::Property(); }
    void Terminate() override
    {
        terminated = true;
        log->push_back(name + ".Terminate");
    }
    bool IsTerminated() const override { return terminated; }
    boost::intrusive_ptr<Zolvex::Proc::IDataAudio> Read() override
    {
        // The failure check comes first, so a failing source throws even after its last block.
        if (failRead)
            BOOST_THROW_EXCEPTION(ReadException() << Zolvex::TagDescription("device gone"));
        // Ends at 400000: with 100 ms blocks that is four blocks, stamped 0, 100000, 200000 and
        // 300000, which is the count of four in ReadsTheSumOfItsSourcesOnceStarted.
        if (next >= 400000)
            return nullptr;
        // 800 samples at 8000 Hz mono make 100 ms; the buffer size is given in bytes, two per S16
        // sample, so 1600.
        std::vector<int16_t> block(800, value);
        boost::intrusive_ptr<Zolvex::Proc::IDataAudio> s =
            Zolvex::Proc::DataAudioFF::CreateByBuffer(info, block.data(), block.size() * 2);
        s->SetTimestamp(next);
        next += s->GetDuration();
        return s;
    }
    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecAudio> GetFormatCodec() const override
    {
        boost::intrusive_ptr<Zolvex::Conf::IFormatCodecAudio> c = Zolvex::Conf::IFormatCodecAudio::Create();
        c->SetSampleRate(info.sampleRate);
        c->SetSampleFormat(info.format);
        c->SetChannelLayout(info.layout);
        return c;
    }
    void StartCapture() override
    {
        // Logged before the failure check, so a failing start still shows as "b.Start" in
        // AFailedStartLeavesNoSourceRecording.
        log->push_back(name + ".Start");
        if (failStart)
            BOOST_THROW_EXCEPTION(Exception() << Zolvex::TagDescription("no such device"));
        startTime = SteadyTime::Now();
    }
    void PauseCapture() override { log->push_back(name + ".Pause"); }
    void ResumeCapture() override { log->push_back(name + ".Resume"); }
    void StopCapture() override { log->push_back(name + ".Stop"); }
    // Always false, so every IsCapturing result the tests check comes from the mixer itself.
    bool IsCapturing() const override { return false; }
    SteadyTime GetCaptureStartTime() const override { return startTime; }
    void SetCaptureStartTime(const SteadyTime& t) override { startTime = t; }
    // Reports system audio, while the tests expect the mixer to report a microphone whatever its
    // sources are.
    DeviceTypeId GetDeviceType() const override { return DEVICE_TYPE_SYSTEM_AUDIO; }
    void SetSettings(const CaptureSettings&, const Provider&) override {}
    void SetTiming(boost::shared_ptr<CaptureTiming> t) override { timing = t; }
};

class MixerSourceTest : public ::testing::Test
{
protected:
    boost::intrusive_ptr<FakeAudioSource> Source(const std::string& name, int16_t value)
    {
        // Every source writes to the fixture's one log, so the log keeps the order of calls across
        // all sources.
        return new FakeAudioSource(name, value, &log);
    }
    boost::intrusive_ptr<AudioCaptureSourceMixer> mixer{
        new AudioCaptureSourceMixer(Zolvex::Core::CoreManager::Instance().GetFilterFactory())};
    std::vector<std::string> log;
};

// Reads only the first S16 sample; this is enough because each FakeAudioSource block holds one
// constant value, so a mixed block's first sample is the sum.
int16_t FirstValue(const boost::intrusive_ptr<Zolvex::Proc::IDataAudio>& s)
{
    return *reinterpret_cast<const int16_t*>(s->GetData());
}

} // namespace

TEST_F(MixerSourceTest, WithoutSourcesHasNoFormatAndIsAMicrophone)
{
    // With no sources there is no format to report.
    EXPECT_FALSE(mixer->GetFormatCodec());
    EXPECT_EQ(mixer->GetDeviceType(), DEVICE_TYPE_MICROPHONE);
    EXPECT_FALSE(mixer->IsCapturing());
}

TEST_F(MixerSourceTest, ReadsTheSumOfItsSourcesOnceStarted)
{
    boost::intrusive_ptr<FakeAudioSource> a = Source("a", 1000), b = Source("b", 250);
    mixer->AddSource(a, 100);
    mixer->AddSource(b, 100);
    // Once sources are added, the mixer reports their format, 8000 Hz.
    EXPECT_EQ(mixer->GetFormatCodec()->GetSampleInfo().sampleRate, 8000);
    EXPECT_EQ(mixer->GetDeviceType(), DEVICE_TYPE_MICROPHONE);
    mixer->StartCapture();
    EXPECT_TRUE(mixer->IsCapturing());
    boost::intrusive_ptr<Zolvex::Proc::IDataAudio> s = mixer->Read();
    ASSERT_TRUE(s);
    // The mix adds the sources: 1000 + 250 = 1250, stamped at the first block's 0.
    EXPECT_EQ(FirstValue(s), 1250);
    EXPECT_EQ(s->GetTimestamp(), 0);
    int blocks = 1;
    while (mixer->Read())
        ++blocks;
    EXPECT_EQ(blocks, 4); // 400 ms in 100 ms blocks, then the end
    mixer->StopCapture();
    EXPECT_FALSE(mixer->IsCapturing());
}

TEST_F(MixerSourceTest, ControlCallsReachEverySourceInOrder)
{
    mixer->AddSource(Source("a", 1), 100);
    mixer->AddSource(Source("b", 1), 100);
    mixer->StartCapture();
    mixer->PauseCapture();
    mixer->ResumeCapture();
    mixer->StopCapture();
    // Terminate reaches every source as well, and afterwards Read returns null.
    mixer->Terminate();
    EXPECT_TRUE(mixer->IsTerminated());
    EXPECT_FALSE(mixer->Read());
    const std::vector<std::string> expected{"a.Start", "b.Start", "a.Pause", "b.Pause", "a.Resume",
                                            "b.Resume", "a.Stop", "b.Stop", "a.Terminate", "b.Terminate"};
    EXPECT_EQ(log, expected);
}

TEST_F(MixerSourceTest, StartTimeIsTheMixersOwnAndTimingReachesAll)
{
    boost::intrusive_ptr<FakeAudioSource> a = Source("a", 1);
    mixer->AddSource(a, 100);
    const SteadyTime before = SteadyTime::Now();
    mixer->StartCapture();
    const SteadyTime after = SteadyTime::Now();
    ASSERT_TRUE(static_cast<bool>(mixer->GetCaptureStartTime()));
    // The mixer takes its own start time during StartCapture, so it falls between the two clock
    // readings.
    EXPECT_GE((mixer->GetCaptureStartTime() - before).Microseconds(), 0);
    EXPECT_GE((after - mixer->GetCaptureStartTime()).Microseconds(), 0);
    const SteadyTime sourceStart = a->GetCaptureStartTime();
    // Setting the mixer's start time leaves the source's start time as it was.
    mixer->SetCaptureStartTime(SteadyTime::FromNanoseconds(5));
    EXPECT_EQ((mixer->GetCaptureStartTime() - SteadyTime::FromNanoseconds(5)).Microseconds(), 0);
    EXPECT_EQ((a->GetCaptureStartTime() - sourceStart).Microseconds(), 0);

    boost::shared_ptr<CaptureTiming> timing(new CaptureTiming());
    mixer->SetTiming(timing);
    // SetTiming hands the same CaptureTiming object on to each added source.
    EXPECT_EQ(a->timing, timing);
}

TEST_F(MixerSourceTest, SourceAddedWhileCapturingJoinsAtTheNextStart)
{
    mixer->AddSource(Source("a", 1000), 100);
    mixer->StartCapture();
    // Added after the start, so the next read still holds only a's 1000; the late source's 7 joins
    // after the next StartCapture, giving 1007.
    mixer->AddSource(Source("late", 7), 100);
    EXPECT_EQ(FirstValue(mixer->Read()), 1000);
    mixer->StartCapture();
    EXPECT_EQ(FirstValue(mixer->Read()), 1007);
}

TEST_F(MixerSourceTest, ReadFailureOfASourcePassesThrough)
{
    boost::intrusive_ptr<FakeAudioSource> a = Source("a", 1), b = Source("b", 1);
    mixer->AddSource(a, 100);
    mixer->AddSource(b, 100);
    mixer->StartCapture();
    ASSERT_TRUE(mixer->Read());
    b->failRead = true;
    // A source's ReadException reaches the mixer's caller as the same type.
    EXPECT_THROW(mixer->Read(), ICaptureSource::ReadException);
}

TEST_F(MixerSourceTest, AFailedStartLeavesNoSourceRecording)
{
    boost::intrusive_ptr<FakeAudioSource> a = Source("a", 1), b = Source("b", 1), c = Source("c", 1);
    b->failStart = true;
    mixer->AddSource(a, 100);
    mixer->AddSource(b, 100);
    mixer->AddSource(c, 100);
    EXPECT_THROW(mixer->StartCapture(), ICaptureSource::Exception);
    EXPECT_FALSE(mixer->IsCapturing());
    // b throws on start, a is then stopped, and c is never started.
    const std::vector<std::string> expected{"a.Start", "b.Start", "a.Stop"};
    EXPECT_EQ(log, expected);
}
