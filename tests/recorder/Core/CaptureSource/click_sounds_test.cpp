/*
 * Drives AudioCaptureSourceWithEffects over a fake source whose packets hold one constant value
 * and carry a time stamp that each test picks. The capture clock and the click times both come
 * from the fixture's microsecond values, so a press can be placed at a known frame. Build wires up
 * the source, the effects, a CaptureTiming and the settings, and it must run before At, Press,
 * Release or ReadAt. Each test then starts the timing, presses or releases, and reads one packet
 * at a time to see where the click sound was mixed in. The checks cover the frame position,
 * clamped stereo mixing, pauses, the release sound, the cursor setting and WAV loading.
 */
#include "Core/CaptureSource/AudioCaptureSourceWithEffects.h"
#include "Core/CaptureTiming.h"

#include <Zolvex/Proc/DataFF>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace Zolvex::Pindrel;
using Zolvex::Util::SteadyTime;

namespace {

// Hands out blocks of a constant value at the time stamps it is given.
class FakeAudioSource : public IAudioCaptureSource, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    FakeAudioSource(int rate, int channels) : channels(channels)
    {
        // Any channel count other than 1 gets the stereo layout; the samples are always signed
        // 16-bit.
        info.Init(Zolvex::Conf::SAMPLE_FMT_S16, rate,
                  channels == 1 ? Zolvex::Conf::CHANNEL_LAYOUT_MONO : Zolvex::Conf::CHANNEL_LAYOUT_STEREO);
    }

    int channels;
    Zolvex::Conf::SampleInfo info;
    // At 44100 Hz, 4410 frames is 0.1 s, the packet length that every frame position in the tests
    // assumes.
    int frames = 4410;
    int16_t value = 0;
    // Stamped on every packet; ReadAt sets it before each read, so one source can stand at any
    // point of the time line.
    long long nextTimestamp = 0;
    boost::shared_ptr<CaptureTiming> timing;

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
        // Interleaved samples, all equal to value; for stereo that is 8820 samples for 4410
        // frames.
        std::vector<int16_t> block(static_cast<size_t>(frames) * channels, value);
        boost::intrusive_ptr<Zolvex::Proc::IDataAudio> s =
            Zolvex::Proc::DataAudioFF::CreateByBuffer(info, block.data(), block.size() * 2);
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
    // Only stored; Read never consults it.
    void SetTiming(boost::shared_ptr<CaptureTiming> t) override { timing = t; }
};

// A mono 16-bit WAV file.
void WriteWave(const std::string& path, const std::vector<int16_t>& samples, int rate, int channels)
{
    // Writes the 44-byte canonical RIFF/WAVE header and then the raw samples; `samples` is
    // interleaved, so its size counts every channel.
    FILE* f = std::fopen(path.c_str(), "wb");
    // ASSERT_TRUE in a void function returns from it on failure, so nothing is written through a
    // null handle.
    ASSERT_TRUE(f);
    auto u32 = [f](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [f](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size counts the 36 header bytes after this field plus the data; 100 samples give 36
    // + 200 = 236.
    u32(36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(rate));
    // Byte rate: for example 44100 * 1 * 2 = 88200 for mono.
    u32(static_cast<uint32_t>(rate * channels * 2));
    u16(static_cast<uint16_t>(channels * 2));
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(bytes);
    std::fwrite(samples.data(), 2, samples.size(), f);
    std::fclose(f);
}

// The timing's clock and Time() add this same offset, so only the microsecond values passed in
// matter when times are compared.
const long long kBase = 5000000000000LL; // ns

class ClickSoundsTest : public ::testing::Test
{
protected:
    // Audio quality 4: 44100 Hz mono; quality 5: stereo.
    void Build(int quality, const QString& customSound, bool showCursor = true)
    {
        // An odd quality gives two channels: 4 is mono and 5 is stereo.
        source = new FakeAudioSource(44100, quality % 2 ? 2 : 1);
        // ReadAt relies on effects pulling each packet from this source and mixing clicks into it.
        effects = new AudioCaptureSourceWithEffects(source);
        // The clock reads nowUs at each call, so At() sets the moment that the following Start,
        // Pause or Resume records.
        timing = boost::make_shared<CaptureTiming>([this] { return SteadyTime::FromNanoseconds(kBase + nowUs * 1000); });
        effects->SetTiming(timing);
        CaptureSettings settings;
        settings.showCursor = showCursor;
        settings.useClickSounds = true;
        settings.audioQuality = quality;
        settings.customClickDownSound = customSound;
        Provider provider;
        provider.id = 424242; // no such device: full volume
        provider.name = "fake";
        effects->SetSettings(settings, provider);
    }
    // The file always has the same name in the fixture's temp dir, so each call overwrites the
    // last one; the sound is mono at 44100 Hz.
    QString CustomSound(int samples, int16_t value)
    {
        const std::string path = dir.filePath("custom.wav").toStdString();
        WriteWave(path, std::vector<int16_t>(samples, value), 44100, 1);
        return QString::fromStdString(path);
    }
    void At(long long us) { nowUs = us; }
    // The click listener gets a null event; only the time, mapped like the timing's clock, is
    // passed.
    void Press(long long us) { effects->GetClickListener()->OnMousePressed(nullptr, Time(us)); }
    void Release(long long us) { effects->GetClickListener()->OnMouseReleased(nullptr, Time(us)); }
    static SteadyTime Time(long long us) { return SteadyTime::FromNanoseconds(kBase + us * 1000); }

    // Returns every interleaved sample of the mixed packet; the byte size is halved to count
    // 16-bit samples.
    std::vector<int16_t> ReadAt(long long timestamp)
    {
        source->nextTimestamp = timestamp;
        boost::intrusive_ptr<Zolvex::Proc::IDataAudio> s = effects->Read();
        const int16_t* data = reinterpret_cast<const int16_t*>(s->GetData());
        return std::vector<int16_t>(data, data + s->GetDataSize() / 2);
    }
    static int FirstNonZero(const std::vector<int16_t>& samples)
    {
        for (size_t i = 0; i < samples.size(); ++i)
            if (samples[i] != 0)
                return static_cast<int>(i);
        // -1 means the whole packet is silent.
        return -1;
    }

    QTemporaryDir dir;
    long long nowUs = 0;
    boost::intrusive_ptr<FakeAudioSource> source;
    boost::intrusive_ptr<AudioCaptureSourceWithEffects> effects;
    boost::shared_ptr<CaptureTiming> timing;
};

} // namespace

TEST_F(ClickSoundsTest, APressIsMixedInAtItsFrame)
{
    // A packet covers 4410 frames (0.1 s) from its time stamp.
    struct Case { const char* name; long long press; long long packet; int firstFrame; };
    // A packet at 0.9 s ends exactly at a press at 1.0 s and stays silent. A press at 1.05 s into
    // a packet at 1.0 s lands 50000 us * 44100 / 1e6 = 2205 frames in. A press at 2.0 s is past
    // the packet's end at 1.1 s.
    const Case cases[] = {
        {"packet ending at the press", 1000000, 900000, -1},
        {"packet starting at the press", 1000000, 1000000, 0},
        {"press 2205 frames before the end", 1050000, 1000000, 2205},
        {"press after the packet", 2000000, 1000000, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds fresh effects and timing, so no click is left pending from the case
        // before.
        Build(4, CustomSound(100, 1000));
        At(0);
        timing->Start();
        Press(c.press);
        const std::vector<int16_t> packet = ReadAt(c.packet);
        EXPECT_EQ(FirstNonZero(packet), c.firstFrame);
        if (c.firstFrame >= 0) {
            EXPECT_EQ(packet[c.firstFrame], 1000);
            // The click is 100 samples long, so frames firstFrame through firstFrame+99 carry 1000
            // and the next frame is back to zero.
            EXPECT_EQ(packet[c.firstFrame + 99], 1000);
            EXPECT_EQ(packet[c.firstFrame + 100], 0);
        }
    }
}

TEST_F(ClickSoundsTest, StereoFramesGetTheSameValueAndSumsAreClamped)
{
    struct Case { int16_t base; int16_t click; int16_t expected; };
    // 32000 + 1000 = 33000 is clamped to 32767, and -33000 to -32768; 100 + 1000 fits and stays
    // 1100.
    const Case cases[] = {{32000, 1000, 32767}, {-32000, -1000, -32768}, {100, 1000, 1100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        // Quality 5 is stereo, and the click is 10 mono samples.
        Build(5, CustomSound(10, c.click));
        source->value = c.base;
        At(0);
        timing->Start();
        Press(0);
        const std::vector<int16_t> packet = ReadAt(0);
        EXPECT_EQ(packet[0], c.expected);
        EXPECT_EQ(packet[1], c.expected);
        // 10 frames times 2 channels fill the interleaved indices 0..19, so index 20 keeps the
        // source's base value.
        EXPECT_EQ(packet[19], c.expected);
        EXPECT_EQ(packet[20], c.base);
    }
}

TEST_F(ClickSoundsTest, ClicksDuringAPauseOrBeforeTheStartMakeNoSound)
{
    Build(4, CustomSound(100, 1000));
    // The timing has not been started yet, so this press must not be queued.
    Press(10); // capture not started
    EXPECT_EQ(effects->GetPendingClickCount(), 0u);

    At(0);
    timing->Start();
    At(500000);
    // Pause at 0.5 s and resume at 0.8 s: a 0.3 s gap that the time line drops.
    timing->Pause();
    Press(600000);
    EXPECT_EQ(effects->GetPendingClickCount(), 0u);
    At(800000);
    timing->Resume();

    // After the pause the time line has no gap: 1.0 s is 0.7 s into it.
    Press(1000000);
    // This packet spans 0.6 to 0.7 s and ends where the press now lies.
    EXPECT_EQ(FirstNonZero(ReadAt(600000)), -1);
    EXPECT_EQ(FirstNonZero(ReadAt(700000)), 0);
    // Reading the packet that held the click leaves nothing pending.
    EXPECT_EQ(effects->GetPendingClickCount(), 0u);
}

TEST_F(ClickSoundsTest, TheReleaseSoundFollowsThePressSound)
{
    Build(4, QString()); // the sounds beside the program
    At(0);
    timing->Start();
    Press(0);
    Release(1000);
    long long ts = 0;
    std::vector<int16_t> all;
    // Three packets at 0, 0.1 and 0.2 s are joined into 13230 samples.
    for (int i = 0; i < 3; ++i, ts += 100000) {
        const std::vector<int16_t> packet = ReadAt(ts);
        all.insert(all.end(), packet.begin(), packet.end());
    }
    const int first = FirstNonZero(all);
    EXPECT_GE(first, 0);
    // Below 50 samples only; the first sound need not be non-zero at sample 0.
    EXPECT_LT(first, 50); // the sound's own fade-in
    EXPECT_EQ(effects->GetPendingClickCount(), 0u);
    // Something follows the first sound: the release sound.
    int lastNonZero = -1;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] != 0)
            lastNonZero = static_cast<int>(i);
    // 44100 * 30 / 1000 = 1323 samples, i.e. sound is still present more than 30 ms after the
    // start.
    EXPECT_GT(lastNonZero, 44100 * 30 / 1000);
}

TEST_F(ClickSoundsTest, AReleaseDuringAPauseClosesTheClick)
{
    Build(4, QString());
    At(0);
    timing->Start();
    Press(100000);
    At(150000);
    timing->Pause();
    // The release comes while the timing is paused (0.15 s to 0.3 s).
    Release(200000);
    At(300000);
    timing->Resume();
    // Reads from 0 to 0.4 s, which covers the press at 0.1 s.
    for (long long ts = 0; ts < 500000; ts += 100000)
        ReadAt(ts);
    EXPECT_EQ(effects->GetPendingClickCount(), 0u);
}

TEST_F(ClickSoundsTest, WithoutTheCursorThereAreNoClickSounds)
{
    Build(4, CustomSound(100, 1000), false);
    At(0);
    timing->Start();
    Press(0);
    EXPECT_EQ(FirstNonZero(ReadAt(0)), -1);
}

TEST_F(ClickSoundsTest, SoundsAreDecodedToMonoAtTheCaptureRate)
{
    Build(4, QString());
    // 4800 frames at 48 kHz is 0.1 s, which at the capture rate of 44100 Hz is about 4410 mono
    // samples.
    std::vector<int16_t> stereo(2 * 4800, 8000); // 0.1 s at 48 kHz
    const std::string path = dir.filePath("stereo.wav").toStdString();
    WriteWave(path, stereo, 48000, 2);
    std::vector<short> samples;
    ASSERT_TRUE(effects->LoadWaveFile(QString::fromStdString(path), samples));
    EXPECT_NEAR(static_cast<double>(samples.size()), 4410.0, 40.0);
    // A sample from the middle, away from any edge effects of resampling, within 300 of the source
    // value.
    EXPECT_NEAR(samples[samples.size() / 2], 8000, 300);

    // `samples` still holds the last result here, so the next check shows that a failed load
    // empties it.
    EXPECT_FALSE(effects->LoadWaveFile(dir.filePath("missing.wav"), samples));
    EXPECT_TRUE(samples.empty());
    // Only local files: a URL is not opened, even one that holds a sound.
    QFile wave(QString::fromStdString(path));
    ASSERT_TRUE(wave.open(QIODevice::ReadOnly));
    // The same valid WAV bytes, wrapped in a data URL.
    const QString dataUrl = "data:audio/wav;base64," + QString::fromLatin1(wave.readAll().toBase64());
    EXPECT_FALSE(effects->LoadWaveFile(dataUrl, samples));
    EXPECT_TRUE(samples.empty());
    // A local HTTP URL is refused as well.
    EXPECT_FALSE(effects->LoadWaveFile("http://127.0.0.1:9/click.wav", samples));
}
