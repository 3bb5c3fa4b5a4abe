// Click sounds from real clicks: a private X server fed through XTest.
#include "Core/CaptureSource/AudioCaptureSourceWithEffects.h"
#include "Core/CaptureTiming.h"
#include "Utils/GlobalEventListener.h"

#include "PrivateXServer.h"
#include "XClient.h"

#include <Zolvex/Proc/DataFF>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace Zolvex::Pindrel;
using Zolvex::Util::SteadyTime;

namespace {

// Reading of the fake clock in nanoseconds; atomic, so it can be set by the test and read through
// FakeNow from any thread.
const long long kStartNs = 9000000000000LL;
std::atomic<long long> fakeNs{kStartNs};
long long FakeNow()
{
    return fakeNs.load();
}

bool WaitFor(const std::function<bool()>& condition)
{
    // Polls the condition while running Qt events 10 ms at a time, and gives up with false after 3
    // s.
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 3000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Silent mono blocks of 0.1 s at the time stamp it is given.
class SilentSource : public IAudioCaptureSource, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT
    SilentSource() { info.Init(Zolvex::Conf::SAMPLE_FMT_S16, 44100, Zolvex::Conf::CHANNEL_LAYOUT_MONO); }

    Zolvex::Conf::SampleInfo info;
    long long nextTimestamp = 0;

    long long GetDuration() const override { return 0; }
    long long GetPosition() override { return 0; }
    boost::intrusive_ptr<Zolvex::Proc::IData> ReadStream() override { return Read(); }
    void RequestSeek(long long, boost::intrusive_ptr<Zolvex::Proc::IStream>) override {}
    void DoSeek() override {}
    bool GetSeekResult() override { return false; }
    Zolvex::Core::Property GetStatistic() const override { return Zolvex::Core::Property(); }
    void Terminate() override {}
    bool IsTerminated() const override { return false; }
    boost::intrusive_ptr<Zolvex::Proc::IDataAudio> Read() override
    {
        // 4410 zero samples, 0.1 s of mono at 44100 Hz, so any non-zero sample in the output comes
        // from a click.
        std::vector<int16_t> block(4410, 0);
        auto s = Zolvex::Proc::DataAudioFF::CreateByBuffer(info, block.data(), block.size() * 2);
        s->SetTimestamp(nextTimestamp);
        return s;
    }
    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecAudio> GetFormatCodec() const override { return nullptr; }
    void StartCapture() override {}
    void PauseCapture() override {}
    void ResumeCapture() override {}
    void StopCapture() override {}
    bool IsCapturing() const override { return true; }
    SteadyTime GetCaptureStartTime() const override { return SteadyTime(); }
    void SetCaptureStartTime(const SteadyTime&) override {}
    DeviceTypeId GetDeviceType() const override { return DEVICE_TYPE_MICROPHONE; }
    void SetSettings(const CaptureSettings&, const Provider&) override {}
};

void WriteClick(const std::string& path)
{
    // 100 samples of 1000, mono, 44100 Hz.
    std::vector<int16_t> samples(100, 1000);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    auto u32 = [f](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [f](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    std::fwrite("RIFF", 1, 4, f);
    // 36 header bytes plus 200 data bytes (100 samples of 2 bytes).
    u32(36 + 200);
    std::fwrite("WAVEfmt ", 1, 8, f);
    // fmt chunk: size 16, PCM, 1 channel, 44100 Hz, byte rate 44100 * 2 = 88200, block align 2, 16
    // bits.
    u32(16); u16(1); u16(1); u32(44100); u32(88200); u16(2); u16(16);
    std::fwrite("data", 1, 4, f);
    u32(200);
    std::fwrite(samples.data(), 2, samples.size(), f);
    std::fclose(f);
}

// Counts the clicks the desktop reports, beside the source's own listener.
class CountingListener : public Zolvex::Util::GlobalEventListener
{
public:
    // Stops listening before the base listener goes away.
    ~CountingListener() override { StopListening(); }
    // Only releases are counted; Click waits for this count to rise as proof that the desktop
    // delivered the click.
    void OnMouseReleased(QMouseEvent*, const SteadyTime&) override { ++releases; }
    int releases = 0;
};

// One X server is shared by every test in the suite; it is created once and dropped after the last
// test.
std::unique_ptr<PrivateXServer> server;

class ClickSoundsX11Test : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { server = std::make_unique<PrivateXServer>(800, 600); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override
    {
        // Stops the test early when the shared server did not come up.
        ASSERT_TRUE(server && server->Ok()) << "Xvfb did not start";
        x = std::make_unique<XClient>();
        ASSERT_TRUE(x->Ok());
        // From here until TearDown, SteadyTime reads FakeNow, so the tests set every time by hand.
        SteadyTime::SetClock(&FakeNow);
        fakeNs = kStartNs;
        WriteClick(dir.filePath("click.wav").toStdString());

        source = new SilentSource;
        effects = new AudioCaptureSourceWithEffects(source);
        timing = boost::make_shared<CaptureTiming>();
        effects->SetTiming(timing);
        CaptureSettings settings;
        settings.showCursor = true;
        settings.useClickSounds = true;
        settings.audioQuality = 4;
        settings.customClickDownSound = dir.filePath("click.wav");
        Provider provider;
        provider.id = 424242;
        effects->SetSettings(settings, provider);
        // The timing starts while fakeNs equals kStartNs, so time-line zero is kStartNs.
        timing->Start();
    }
    void TearDown() override
    {
        // The effects are released while the fake clock is still installed; only then is the
        // default clock restored.
        effects.reset();
        SteadyTime::SetClock(nullptr);
    }

    // Clicks at `us` after the start and lets the desktop deliver it.
    void Click(long long us)
    {
        // Sets the fake clock first; the frame checks rely on the click being stamped from this
        // clock.
        fakeNs = kStartNs + us * 1000;
        const int before = counter.releases;
        x->Button(1, true);
        x->Button(1, false);
        // Fails the test if the release does not arrive within 3 s.
        ASSERT_TRUE(WaitFor([&] { return counter.releases > before; }));
        // Runs events for up to 50 ms more after the release is seen.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    int FirstNonZeroAt(long long timestamp)
    {
        source->nextTimestamp = timestamp;
        auto s = effects->Read();
        const int16_t* data = reinterpret_cast<const int16_t*>(s->GetData());
        // The source is mono, so a frame index equals a sample index.
        for (int i = 0; i < s->GetFrameCount(); ++i)
            if (data[i] != 0)
                return i;
        return -1;
    }

    QTemporaryDir dir;
    CountingListener counter;
    std::unique_ptr<XClient> x;
    boost::intrusive_ptr<SilentSource> source;
    boost::intrusive_ptr<AudioCaptureSourceWithEffects> effects;
    boost::shared_ptr<CaptureTiming> timing;
};

} // namespace

TEST_F(ClickSoundsX11Test, AClickLandsAtItsFrameAndNotInAPause)
{
    // 1.05 s against a packet at 1.0 s gives 0.05 * 44100 = 2205 frames.
    Click(1050000);
    ASSERT_TRUE(WaitFor([&] { return effects->GetPendingClickCount() == 1; }));
    EXPECT_EQ(FirstNonZeroAt(1000000), 2205);
    EXPECT_EQ(effects->GetPendingClickCount(), 0u);

    // Pause at 1.2 s, click at 1.3 s inside the pause, and resume at 1.5 s: a 0.3 s gap.
    fakeNs = kStartNs + 1200000000LL;
    timing->Pause();
    Click(1300000);
    fakeNs = kStartNs + 1500000000LL;
    timing->Resume();
    EXPECT_EQ(effects->GetPendingClickCount(), 0u);
    // At 2.0 s of wall time, this is 1.7 s on the time line.
    Click(2000000);
    ASSERT_TRUE(WaitFor([&] { return effects->GetPendingClickCount() >= 1; }));
    EXPECT_EQ(effects->GetPendingClickCount(), 1u);
    // 2.0 s minus the 0.3 s pause.
    EXPECT_EQ(FirstNonZeroAt(1600000), -1);
    EXPECT_EQ(FirstNonZeroAt(1700000), 0);
}
