// Ten minutes, or an hour, of recording on a synthetic clock: a sound stream
// whose reader stalls for 300 ms every minute, and whose own clock may run
// fast or slow, and a picture stamped by the same clock go through the
// capture streams, the encoders and the muxer, paused every minute or not;
// the file's sound and picture must still end together, and the beep the
// sound has on every whole second must land on the flip of the picture
// between black and white.
#include "Core/CaptureSource/AudioCaptureSource.h"
#include "Core/CaptureSource/CaptureSourceStream.h"
#include "Core/CaptureTiming.h"

#include "StandInScreen.h"
#include "Utils/Audio/AudioMetrics.h"

#include "SyntheticRecording.h"
#include "flash_beep_times.h"
#include "media_file_probe.h"

#include <Zolvex/Conf/FormatFile>
#include <Zolvex/Conf/Preset>
#include <Zolvex/Core/CoreManager>
#include <Zolvex/Core/DataIO>
#include <Zolvex/Proc/Converter>
#include <Zolvex/Proc/DataFF>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

using namespace Zolvex;
using namespace Zolvex::Pindrel;

namespace {

const long long kTenMinutes = 600000000;
const long long kHour = 3600000000LL;
const long long kStallEvery = 60000000;  // a stall each minute
const long long kStall = 300000;
const long long kFrameTime = 500000;     // 2 fps
const long long kSecond = 1000000;

// A pause every minute from 20.45 s to 22.7 s past it: the picture has the
// same colour before and after, and the flips and beeps of 21 s and 22 s
// fall inside it.
const long long kPauseBegin = 20450000;
const long long kPauseEnd = 22700000;

bool PausedEveryMinute(long long t)
{
    return t % kStallEvery > kPauseBegin && t % kStallEvery < kPauseEnd;
}

// The process's steady clock, moved by hand.
class SyntheticClock
{
public:
    static SyntheticClock& Get()
    {
        static SyntheticClock clock;
        return clock;
    }
    static long long Read() { return Get().m_ns.load(); }

    void Install() { Util::SteadyTime::SetClock(&SyntheticClock::Read); }
    void Uninstall() { Util::SteadyTime::SetClock(nullptr); }

    long long Microseconds() const { return (m_ns.load() - kBase) / 1000; }
    void MoveTo(long long microseconds)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ns = kBase + microseconds * 1000;
        }
        m_cv.notify_all();
    }
    // False when `stop` was set first.
    bool WaitFor(long long microseconds, const std::atomic<bool>& stop)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [&] { return stop || Microseconds() >= microseconds; });
        return !stop;
    }
    void Wake() { m_cv.notify_all(); }

private:
    static const long long kBase = 1000000000000LL;
    std::atomic<long long> m_ns{kBase};
    std::mutex m_mutex;
    std::condition_variable m_cv;
};

// What a reader's stall does to the sound stream: the sound is held back
// and handed over at once afterwards, or it is lost and the next buffer's
// sample time says how much.
enum class Stall { Late, Lost };

struct SyncCase
{
    const char* name;
    Stall stall;
    bool pauses;
    long long length;
    // How much faster than its nominal rate the sound card records, in
    // parts per million of the steady clock.
    int ppm;
};

void PrintTo(const SyncCase& c, std::ostream* os)
{
    *os << c.name;
}

// Called on the sound stream's thread when the synthetic clock reaches a
// pause (true) or a resume (false), before it moves on.
typedef std::function<void(bool)> PauseControl;

// A record stream that drives the synthetic clock: each buffer moves the
// clock to the moment its last frame was recorded.
class SyntheticSoundStream : public Util::AudioReader::Stream
{
public:
    SyntheticSoundStream(const Util::AudioMetrics& metrics, unsigned framesPerBuffer, Callback callback,
                         const SyncCase& c, PauseControl pauses)
        : m_rate(metrics.sampleRate), m_realRate(metrics.sampleRate * (1 + c.ppm * 1e-6)),
          m_channels(metrics.channels), m_frames(framesPerBuffer), m_callback(std::move(callback)),
          m_stall(c.stall), m_length(c.length), m_pauses(std::move(pauses))
    {
    }
    ~SyntheticSoundStream() override { Stop(); }

    std::string Start() override
    {
        m_stop = false;
        m_thread = std::thread([this] { Run(); });
        return std::string();
    }
    void Stop() override
    {
        m_stop = true;
        SyntheticClock::Get().Wake();
        if (m_thread.joinable())
            m_thread.join();
    }
    bool GetStartOffset(long long& microseconds) const override
    {
        microseconds = 0;
        return true;
    }

    static std::atomic<bool> delivered; // every buffer up to the end is out

private:
    // When the frame was recorded, by the steady clock.
    long long Time(long long frame) const
    {
        return m_realRate == m_rate ? frame * 1000000 / m_rate : static_cast<long long>(frame * 1e6 / m_realRate);
    }

    // Off the beeps. With pauses, the reader also stalls from shortly
    // before each pause to shortly after its resume: what was recorded
    // before the pause comes after it, or is lost.
    bool InStall(long long t) const
    {
        const long long inMinute = t % kStallEvery;
        if (t >= kStallEvery && inMinute >= 400000 && inMinute < 400000 + kStall)
            return true;
        return m_pauses && inMinute >= kPauseBegin - kStall && inMinute < kPauseEnd + 100000;
    }

    // Silence, and a 1 kHz beep for the first 0.1 s of every whole second
    // from the first on.
    void Fill(std::vector<int16_t>& data, long long frame) const
    {
        for (unsigned i = 0; i < m_frames; ++i) {
            const long long t = Time(frame + i);
            const double s = static_cast<double>(frame + i) / m_realRate;
            const int16_t v = t >= kSecond && t % kSecond < 100000
                                  ? static_cast<int16_t>(26000 * std::sin(2 * M_PI * 1000 * s))
                                  : 0;
            for (int c = 0; c < m_channels; ++c)
                data[i * m_channels + c] = v;
        }
    }

    // Moves the clock to `t`, pausing or resuming the recording at every
    // pause boundary on the way.
    void MoveClockTo(long long t)
    {
        SyntheticClock& clock = SyntheticClock::Get();
        while (m_pauses) {
            const long long minute = clock.Microseconds() / kStallEvery * kStallEvery;
            long long next = minute + (clock.Microseconds() < minute + kPauseBegin ? kPauseBegin : kPauseEnd);
            if (next <= clock.Microseconds())
                next = minute + kStallEvery + kPauseBegin;
            if (next > t)
                break;
            clock.MoveTo(next);
            m_pauses(next % kStallEvery == kPauseBegin);
        }
        clock.MoveTo(t);
    }

    void Run()
    {
        std::vector<int16_t> data(static_cast<std::size_t>(m_frames) * m_channels);
        std::vector<long long> held;
        for (long long frame = 0; !m_stop && Time(frame) < m_length; frame += m_frames) {
            MoveClockTo(std::min(Time(frame + m_frames), m_length));
            if (InStall(Time(frame))) {
                if (m_stall == Stall::Late)
                    held.push_back(frame);
                continue;
            }
            for (long long h : held) {
                Fill(data, h);
                m_callback(data.data(), m_frames, h);
            }
            held.clear();
            Fill(data, frame);
            m_callback(data.data(), m_frames, frame);
        }
        delivered = true;
    }

    int m_rate;
    double m_realRate;
    int m_channels;
    unsigned m_frames;
    Callback m_callback;
    Stall m_stall;
    long long m_length;
    PauseControl m_pauses;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
std::atomic<bool> SyntheticSoundStream::delivered{false};

// Frames stamped by the synthetic clock, two a second.
class SyntheticScreen : public StandInScreen
{
public:
    explicit SyntheticScreen(long long length) : StandInScreen(64, 48, 2), m_length(length) {}

    boost::intrusive_ptr<Proc::IDataVideo> Read() override
    {
        const long long t = m_produced * kFrameTime;
        if (t >= m_length || !SyntheticClock::Get().WaitFor(t, m_stopped)) {
            produced = true;
            SyntheticClock::Get().WaitFor(m_length * 2, m_stopped);
            return nullptr;
        }
        boost::intrusive_ptr<Proc::IDataVideo> f =
            Proc::DataVideoFF::Create(AV_PIX_FMT_BGRA, 64, 48, 1, 1, nullptr, nullptr);
        // White in odd seconds, black in even ones.
        std::memset(f->GetData(), (t / kSecond) % 2 ? 255 : 0, f->GetDataSize());
        f->SetTimestamp(t);
        ++m_produced;
        return f;
    }

    void StartCapture() override {}
    void PauseCapture() override {}
    void ResumeCapture() override {}
    void StopCapture() override
    {
        m_stopped = true;
        SyntheticClock::Get().Wake();
    }
    bool IsCapturing() const override { return !m_stopped; }
    Util::SteadyTime GetCaptureStartTime() const override { return Util::SteadyTime(); }
    void SetCaptureStartTime(const Util::SteadyTime&) override {}
    DeviceTypeId GetDeviceType() const override { return DEVICE_TYPE_MONITOR; }
    void SetSettings(const CaptureSettings&, const Provider&) override {}

    std::atomic<bool> produced{false}; // every frame up to the end is out

private:
    long long m_length;
    long long m_produced = 0;
    std::atomic<bool> m_stopped{false};
};

class SyntheticSyncTest : public ::testing::TestWithParam<SyncCase>
{
protected:
    void SetUp() override
    {
        SyntheticSoundStream::delivered = false;
        SyntheticClock::Get().MoveTo(0);
        SyntheticClock::Get().Install();
        boost::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        SyntheticClock::Get().Uninstall();
        boost::filesystem::remove_all(dir);
    }

    boost::filesystem::path dir =
        boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("zv-sync-%%%%%%%%");
};

// Waits, with a generous real-time bound, for a flag the pipeline sets.
bool WaitForFlag(const std::atomic<bool>& flag)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(600);
    while (!flag && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return flag;
}

} // namespace

TEST_P(SyntheticSyncTest, SoundAndPictureStayInStep)
{
    const long long length = GetParam().length;
    Core::CoreManager& core = Core::CoreManager::Instance();
    const std::string path = (dir / "video_1.zrec").string();
    boost::intrusive_ptr<Conf::IFormatFile> format = Conf::IFormatFile::Create();
    (*format)[Conf::IFormatFile::TAG_CONTAINER] = "matroska";
    boost::intrusive_ptr<Proc::IMuxer> muxer =
        core.GetMuxerFactory()->CreateMuxer(format, Core::DataOutputFF::Create(ioPath(path)));
    boost::intrusive_ptr<Proc::IConverter> converter = Proc::ConverterSimple::Create();
    converter->SetMuxer(muxer);
    boost::shared_ptr<CaptureTiming> timing(new CaptureTiming());

    // The picture.
    boost::intrusive_ptr<SyntheticScreen> screen(new SyntheticScreen(length));
    boost::intrusive_ptr<CaptureSourceStreamVideo> video(new CaptureSourceStreamVideo(screen, 0, true, true));
    video->SetTiming(timing);
    boost::intrusive_ptr<Proc::IFilterResize> resize = core.GetFilterFactory()->CreateFilterResize(video);
    Proc::SettingsResizer size;
    size.kind = 4;
    size.width = 64;
    size.height = 48;
    resize->SetSettings(size);
    converter->AddInput(
        core.GetCodecFactory()->CreateVideoEncoder(resize, SyntheticRecording::MjpegCodec(*muxer, 200000)));

    // The sound, through the real reader over the synthetic stream; the
    // pauses in the controller's order: the clock book, then the sources.
    const SyncCase sync = GetParam();
    boost::intrusive_ptr<CaptureSourceStreamAudio> sound;
    PauseControl pauses;
    if (GetParam().pauses)
        pauses = [&](bool pause) {
            if (pause) {
                timing->Pause();
                video->PauseCapture();
                sound->PauseCapture();
            } else {
                timing->Resume();
                video->ResumeCapture();
                sound->ResumeCapture();
            }
        };
    sound = SyntheticRecording::AddSound(
        *converter, *muxer, timing,
        [sync, pauses](const Util::AudioDeviceInfo&, const Util::AudioMetrics& metrics, unsigned framesPerBuffer,
                       Util::AudioReader::Stream::Callback callback) {
            return std::unique_ptr<Util::AudioReader::Stream>(
                new SyntheticSoundStream(metrics, framesPerBuffer, std::move(callback), sync, pauses));
        },
        Util::AUDIO_QUALITY_11025_MONO, 24000, "synthetic", "Synthetic Microphone");

    // Media time here runs far faster than the encoders: the converter falls
    // minutes of sound behind without any writer stalling, which the queues'
    // memory bound would take for a hung disk (the stalled-writer test
    // covers that bound).
    video->SetHoldLimit(0);
    sound->SetHoldLimit(0);

    // The controller's order: the clock book, the sources, the converter.
    timing->Start();
    video->StartCapture();
    sound->StartCapture();
    converter->Start();
    ASSERT_TRUE(WaitForFlag(screen->produced));
    ASSERT_TRUE(WaitForFlag(SyntheticSoundStream::delivered));
    EXPECT_EQ(SyntheticClock::Get().Microseconds(), length);
    timing->Stop();
    video->StopCapture();
    sound->StopCapture();
    converter->Stop();

    const ProbedFile file = ProbeMediaFile(path, false);
    ASSERT_TRUE(file.opened);
    ASSERT_EQ(file.streams.size(), 2u);
    const ProbedStream& picture = file.streams[0];
    const ProbedStream& audio = file.streams[1];
    const long long paused = GetParam().pauses ? length / kStallEvery * (kPauseEnd - kPauseBegin) : 0;
    EXPECT_NEAR(picture.endUs, length - paused, kFrameTime);

    // The sound ends with the picture. The encoder fills the last frame of
    // sound with silence, so its packets end on the first frame boundary
    // after the sound's end.
    const FlashBeepTimes times = FindFlashBeepTimes(path);
    const double aacFrame = 1024.0 * kSecond / Util::AudioMetrics(Util::AUDIO_QUALITY_11025_MONO).sampleRate;
    const long long soundEnd =
        times.audioStart + std::llround(std::ceil((picture.endUs - times.audioStart) / aacFrame) * aacFrame);
    EXPECT_LT(std::llabs(audio.endUs - soundEnd), 40000)
        << "picture ends at " << picture.endUs << ", sound at " << audio.endUs << " instead of " << soundEnd;

    // Every flip of the picture has its beep.
    const std::size_t seconds = static_cast<std::size_t>(length / kSecond) - 1;
    EXPECT_EQ(times.picture.size(), GetParam().pauses ? seconds - 2 * length / kStallEvery : seconds);
    long long worst = 0, worstFlip = 0, last = 0;
    for (long long flip : times.picture) {
        long long nearest = -1;
        for (long long beep : times.sound)
            if (nearest < 0 || std::llabs(beep - flip) < std::llabs(nearest - flip))
                nearest = beep;
        ASSERT_GE(nearest, 0);
        last = nearest - flip;
        if (std::llabs(last) > std::llabs(worst)) {
            worst = last;
            worstFlip = flip;
        }
    }
    EXPECT_LT(std::llabs(worst), 40000) << "flip at " << worstFlip << " us, beep at " << worstFlip + worst << " us";
    std::printf("[ sync ] %s: picture ends at %lld us, sound at %lld us (%lld us expected); %zu flips, sound off by "
                "%lld us at most, %lld us at the last\n",
                GetParam().name, picture.endUs, audio.endUs, soundEnd, times.picture.size(), worst, last);
}

INSTANTIATE_TEST_SUITE_P(Stalls, SyntheticSyncTest,
                         ::testing::Values(SyncCase{"SoundHandedOverLate", Stall::Late, false, kTenMinutes, 0},
                                           SyncCase{"SoundLost", Stall::Lost, false, kTenMinutes, 0},
                                           SyncCase{"PausedWithSoundHandedOverLate", Stall::Late, true, kTenMinutes, 0},
                                           SyncCase{"PausedWithSoundLost", Stall::Lost, true, kTenMinutes, 0},
                                           // A sound card's clock is off the steady one.
                                           SyncCase{"FastCardForAnHourPausedWithSoundHandedOverLate", Stall::Late,
                                                    true, kHour, 100},
                                           SyncCase{"SlowCardForAnHourPausedWithSoundLost", Stall::Lost, true, kHour,
                                                    -100}),
                         [](const ::testing::TestParamInfo<SyncCase>& i) { return std::string(i.param.name); });
