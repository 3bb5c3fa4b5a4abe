// A recording whose file output hangs for a while: the capture queues must
// stay within their bounds, the recording must go on afterwards, and the
// file must keep picture and sound in step.
#include "Core/CaptureSource/AudioCaptureSource.h"
#include "Core/CaptureSource/CaptureSourceStream.h"
#include "Core/CaptureTiming.h"
#include "Utils/Audio/AudioMetrics.h"

#include "media_file_probe.h"

#include <Zolvex/Conf/FormatFile>
#include <Zolvex/Conf/Preset>
#include <Zolvex/Core/CoreManager>
#include <Zolvex/Core/DataIO>
#include <Zolvex/Proc/Converter>
#include <Zolvex/Proc/DataFF>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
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

// Media time runs this much faster than real time, so that a short real
// block of the writer fills the converter's packet queues (512 packets a
// stream) and then the capture queues.
const long long kSpeed = 10;
const long long kFrameTime = 33333;
const int kFrameRate = 30;
const long long kMaxHeldSound = 4000000; // the audio capture queue's bound
const long long kAudioBlock = 100000;    // one buffer of the sound stream

typedef std::chrono::steady_clock Steady;

// The recorder's clock runs at media speed, so that its stop and the sound
// it keeps agree with the media stamps.
long long FastClock()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now().time_since_epoch()).count() * kSpeed;
}

// Microseconds of media time since `start`.
long long MediaTime(Steady::time_point start)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(Steady::now() - start).count() * kSpeed;
}

// A file output whose writes wait while it is closed, as on a hung disk.
class GatedOutput : public virtual Core::IDataOutput, public RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    explicit GatedOutput(Core::IDataOutputPtr file) : m_file(file) {}

    std::size_t Write(const void* data, std::size_t count) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_closed)
            m_blocked = true;
        m_cv.wait(lock, [this] { return !m_closed; });
        return m_file->Write(data, count);
    }
    void Flush() override { m_file->Flush(); }
    long long GetPosition() const override { return m_file->GetPosition(); }
    bool Seek(long long position) override { return m_file->Seek(position); }

    void Close()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
    }
    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_closed = false;
        }
        m_cv.notify_all();
    }
    bool WriterBlocked()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_blocked;
    }

private:
    Core::IDataOutputPtr m_file;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_closed = false;
    bool m_blocked = false;
};

// A sound stream paced by media time from its start: a buffer each tenth
// of a second.
class PacedSoundStream : public Util::AudioReader::Stream
{
public:
    PacedSoundStream(const Util::AudioMetrics& metrics, Callback callback)
        : m_rate(metrics.sampleRate), m_channels(metrics.channels), m_callback(std::move(callback))
    {
    }
    ~PacedSoundStream() override { Stop(); }

    std::string Start() override
    {
        m_stop = false;
        m_start = Steady::now();
        m_thread = std::thread([this] { Run(); });
        return std::string();
    }
    void Stop() override
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    bool GetStartOffset(long long& microseconds) const override
    {
        microseconds = 0;
        return true;
    }

private:
    void Run()
    {
        const long long frames = kAudioBlock * m_rate / 1000000;
        std::vector<int16_t> data(static_cast<std::size_t>(frames * m_channels), 1000);
        for (long long frame = 0; !m_stop; frame += frames) {
            const long long end = (frame + frames) * 1000000 / m_rate;
            while (!m_stop && MediaTime(m_start) < end)
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            if (!m_stop)
                m_callback(data.data(), static_cast<unsigned>(frames), frame);
        }
    }

    int m_rate;
    int m_channels;
    Callback m_callback;
    Steady::time_point m_start;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Small frames at 30 fps of media time from the recording's start.
class PacedScreen : public IVideoCaptureSource, private RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    explicit PacedScreen(const Steady::time_point& start) : m_start(start) {}

    long long GetDuration() const override { return 0; }
    long long GetPosition() override { return 0; }
    boost::intrusive_ptr<Proc::IData> ReadStream() override { return Read(); }
    void RequestSeek(long long, boost::intrusive_ptr<Proc::IStream>) override {}
    void DoSeek() override {}
    bool GetSeekResult() override { return false; }
    Core::Property GetStatistic() const override { return Core::Property(); }
    void Terminate() override {}
    bool IsTerminated() const override { return false; }
    QRect GetCapturingRect() override { return QRect(0, 0, 64, 48); }
    boost::intrusive_ptr<Conf::IFormatCodecVideo> GetFormatCodec() const override
    {
        boost::intrusive_ptr<Conf::IFormatCodecVideo> c = Conf::IFormatCodecVideo::Create();
        c->InitByPixelAspect(64, 48, 1, 1);
        c->SetFrameRate(kFrameRate, 1);
        c->SetPixelFormat(AV_PIX_FMT_BGRA);
        return c;
    }

    boost::intrusive_ptr<Proc::IDataVideo> Read() override
    {
        const long long t = m_produced * kFrameTime;
        while (!m_stopped && MediaTime(m_start) < t)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        if (m_stopped)
            return nullptr;
        boost::intrusive_ptr<Proc::IDataVideo> f =
            Proc::DataVideoFF::Create(AV_PIX_FMT_BGRA, 64, 48, 1, 1, nullptr, nullptr);
        std::memset(f->GetData(), static_cast<int>(m_produced & 0xff), f->GetDataSize());
        f->SetTimestamp(t);
        ++m_produced;
        return f;
    }

    void StartCapture() override {}
    void PauseCapture() override {}
    void ResumeCapture() override {}
    void StopCapture() override { m_stopped = true; }
    bool IsCapturing() const override { return !m_stopped; }
    Util::SteadyTime GetCaptureStartTime() const override { return Util::SteadyTime(); }
    void SetCaptureStartTime(const Util::SteadyTime&) override {}
    DeviceTypeId GetDeviceType() const override { return DEVICE_TYPE_MONITOR; }
    void SetSettings(const CaptureSettings&, const Provider&) override {}

private:
    const Steady::time_point& m_start;
    long long m_produced = 0;
    std::atomic<bool> m_stopped{false};
};

// Polls `condition` until it holds or a generous deadline passes, running
// `each` on every round.
template <class Condition, class Each>
bool PollUntil(Condition condition, Each each, std::chrono::seconds limit = std::chrono::seconds(60))
{
    const Steady::time_point deadline = Steady::now() + limit;
    while (!condition()) {
        if (Steady::now() >= deadline)
            return false;
        each();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class StalledWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Util::SteadyTime::SetClock(&FastClock);
        boost::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        Util::SteadyTime::SetClock(nullptr);
        boost::filesystem::remove_all(dir);
    }

    boost::filesystem::path dir =
        boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("zv-stall-%%%%%%%%");
};

} // namespace

TEST_F(StalledWriterTest, QueuesStayBoundedAndTheFileStaysInStep)
{
    typedef Conf::IFormatCodec FC;
    Core::CoreManager& core = Core::CoreManager::Instance();
    Steady::time_point start;
    const std::string path = (dir / "video_1.zrec").string();
    boost::intrusive_ptr<Conf::IFormatFile> format = Conf::IFormatFile::Create();
    (*format)[Conf::IFormatFile::TAG_CONTAINER] = "matroska";
    boost::intrusive_ptr<GatedOutput> output(new GatedOutput(Core::DataOutputFF::Create(ioPath(path))));
    boost::intrusive_ptr<Proc::IMuxer> muxer = core.GetMuxerFactory()->CreateMuxer(format, output);
    boost::intrusive_ptr<Proc::IConverter> converter = Proc::ConverterSimple::Create();
    converter->SetMuxer(muxer);
    boost::shared_ptr<CaptureTiming> timing(new CaptureTiming());

    // The picture, queued as the recorder queues it (at most its frame rate
    // after a pop).
    boost::intrusive_ptr<PacedScreen> screen(new PacedScreen(start));
    boost::intrusive_ptr<CaptureSourceStreamVideo> video(
        new CaptureSourceStreamVideo(screen, kFrameRate, true, true));
    video->SetTiming(timing);
    Core::Property videoCodec =
        Conf::CreateDataHelper(Conf::IPreset::KEY_FILTER_VIDEO_CODEC, Conf::IFormatCodecVideo::CODEC_ID_MJPEG);
    videoCodec[FC::TAG_BITRATE_MODE] = FC::TAG_BITRATE_MODE_CBR;
    videoCodec[FC::TAG_BITRATE] = 200000LL;
    videoCodec[FC::TAG_GLOBAL_HEADER] = muxer->IsGlobalHeaderNeeded();
    converter->AddInput(core.GetCodecFactory()->CreateVideoEncoder(video, videoCodec));

    // The sound, through the real reader over a paced stream.
    boost::intrusive_ptr<AudioCaptureSource> mic(new AudioCaptureSource(
        boost::shared_ptr<Util::AudioReader::Clock>(),
        [](const Util::AudioDeviceInfo&, const Util::AudioMetrics& metrics, unsigned,
           Util::AudioReader::Stream::Callback callback) {
            return std::unique_ptr<Util::AudioReader::Stream>(new PacedSoundStream(metrics, std::move(callback)));
        }));
    boost::intrusive_ptr<CaptureSourceStreamAudio> sound(new CaptureSourceStreamAudio(mic, 0, false, false));
    sound->SetTiming(timing);
    CaptureSettings settings;
    settings.audioQuality = Util::AUDIO_QUALITY_48000_MONO;
    Provider target;
    target.type = DEVICE_TYPE_MICROPHONE;
    target.id = 1;
    target.uid = "paced";
    target.name = "Paced Microphone";
    sound->SetSettings(settings, target);
    boost::intrusive_ptr<Conf::IFormatCodecAudio> audioCodec = Conf::IFormatCodecAudio::Create();
    (*audioCodec)[FC::TAG_CODEC_ID] = Conf::CodecIDToTextID(AV_CODEC_ID_AAC);
    (*audioCodec)[FC::TAG_BITRATE_MODE] = FC::TAG_BITRATE_MODE_CBR;
    (*audioCodec)[FC::TAG_BITRATE] = 32000LL;
    (*audioCodec)[FC::TAG_GLOBAL_HEADER] = muxer->IsGlobalHeaderNeeded();
    converter->AddInput(core.GetCodecFactory()->CreateAudioEncoder(sound, audioCodec));

    start = Steady::now();
    timing->Start();
    video->StartCapture();
    sound->StartCapture();
    converter->Start();

    // Some media first, then the writer hangs until both capture queues
    // have had to drop, and 3 s of real time (30 s of media) at the least.
    const auto none = [] {};
    ASSERT_TRUE(PollUntil([&] { return MediaTime(start) >= 3000000; }, none));
    output->Close();
    ASSERT_TRUE(PollUntil([&] { return output->WriterBlocked(); }, none));
    const Steady::time_point blocked = Steady::now();
    std::size_t peakFrames = 0, peakSound = 0;
    const auto watch = [&] {
        peakFrames = std::max(peakFrames, video->GetQueuedCount());
        peakSound = std::max(peakSound, sound->GetQueuedCount());
    };
    const std::size_t frameBound = 2 * kFrameRate, soundBound = kMaxHeldSound / kAudioBlock + 1;
    ASSERT_TRUE(PollUntil(
        [&] {
            const bool dropped = video->GetDroppedCount() > 0 && sound->GetDroppedCount() > 0;
            const bool overBound = peakFrames > frameBound || peakSound > soundBound;
            return Steady::now() - blocked >= std::chrono::seconds(3) && (dropped || overBound);
        },
        watch))
        << "frames queued " << video->GetQueuedCount() << ", sound buffers queued " << sound->GetQueuedCount();
    const long long resumedAt = MediaTime(start);
    output->Open();

    // The recording goes on: a few more seconds of media after the writer
    // has caught up.
    ASSERT_TRUE(PollUntil([&] { return MediaTime(start) >= resumedAt + 5000000; }, watch));
    // The sound first: what its capture thread takes between the clock's
    // stop and its own is not cut, and here every real millisecond is ten
    // of media.
    timing->Stop();
    sound->StopCapture();
    video->StopCapture();
    converter->Stop();
    const long long stoppedAt = MediaTime(start);
    // Where the recording's clock stopped: the sound is cut there.
    const long long stopUs = (timing->GetStopTime() - timing->GetStartTime()).Microseconds();

    // Two seconds of frames and four seconds of sound at the most.
    ASSERT_LE(peakFrames, frameBound);
    ASSERT_LE(peakSound, soundBound);

    const ProbedFile file = ProbeMediaFile(path);
    ASSERT_TRUE(file.opened);
    ASSERT_EQ(file.streams.size(), 2u);
    const ProbedStream& picture = file.streams[0];
    const ProbedStream& audio = file.streams[1];
    EXPECT_EQ(picture.decodeErrors, 0);
    EXPECT_EQ(audio.decodeErrors, 0);
    EXPECT_EQ(picture.backwardSteps, 0);
    EXPECT_EQ(audio.backwardSteps, 0);
    // Dropped frames leave a hole in time; later frames keep their stamps.
    EXPECT_GT(picture.largestStepUs, 1000000);
    EXPECT_GT(picture.endUs, resumedAt);
    EXPECT_LE(picture.endUs, stoppedAt + kFrameTime);
    // Dropped sound came back as silence: the sound lasts until the stop.
    // (The picture goes on until its own stop, ten times later in media
    // time here than in the recorder.)
    EXPECT_GE(picture.endUs, stopUs);
    EXPECT_LT(std::llabs(audio.endUs - stopUs), 300000) << "stopped at " << stopUs << ", sound ends at " << audio.endUs;
}
