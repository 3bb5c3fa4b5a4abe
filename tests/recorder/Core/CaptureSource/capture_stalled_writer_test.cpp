// A 1080p recording whose file output hangs for ten seconds: the capture
// queues must stay within their bounds, the recording must go on afterwards,
// and the file must be whole, with sound and picture ending together.
#include "Core/CaptureSource/AudioCaptureSource.h"
#include "Core/CaptureSource/CaptureSourceStream.h"
#include "Core/CaptureTiming.h"

#include "StandInScreen.h"
#include "Utils/Audio/AudioMetrics.h"

#include "SyntheticRecording.h"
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
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

using namespace Zolvex;
using namespace Zolvex::Pindrel;

namespace {

// 60 fps, so that the converter's own packet queues (512 packets a stream)
// are full well within the stall and the capture queues then have to hold
// the rest.
const int kFrameRate = 60;
const long long kFrameTime = 1000000 / kFrameRate;
const int kWidth = 1920, kHeight = 1080;
const long long kSoundBlock = 20000;
const auto kStall = std::chrono::seconds(10);
// The sound queue's bound here: a second of 48 kHz mono, so that sound is
// dropped within the stall as well.
const std::size_t kSoundBound = 48000 * 2;
const std::size_t kSecondOfSound = 1000000 / kSoundBlock;

typedef std::chrono::steady_clock Steady;

long long MicrosecondsSince(Steady::time_point start)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(Steady::now() - start).count();
}

// The muxer's file output, whose writes wait while it is closed, as on a
// hung disk.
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

// A microphone paced by the steady clock: a block every 20 ms.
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
        const long long frames = kSoundBlock * m_rate / 1000000;
        std::vector<int16_t> data(static_cast<std::size_t>(frames * m_channels), 1000);
        for (long long frame = 0; !m_stop; frame += frames) {
            const long long end = (frame + frames) * 1000000 / m_rate;
            while (!m_stop && MicrosecondsSince(m_start) < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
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

// Whole 1080p frames at 60 fps of the steady clock from the recording's
// start, as the screen source delivers them. A frame nobody holds any more
// is taken again, and only its first byte is written: under the sanitizers
// filling 8 MB of fresh pages takes a tenth of a second. What the queues
// hold is measured by their own count of bytes.
class PacedScreen : public StandInScreen
{
public:
    explicit PacedScreen(const Steady::time_point& start)
        : StandInScreen(kWidth, kHeight, kFrameRate), m_start(start)
    {
    }

    // Stamped when taken; a late frame makes the next one wait for the
    // following slot.
    boost::intrusive_ptr<Proc::IDataVideo> Read() override
    {
        while (!m_stopped && MicrosecondsSince(m_start) < m_next)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (m_stopped)
            return nullptr;
        const long long t = MicrosecondsSince(m_start);
        m_next = (t / kFrameTime + 1) * kFrameTime;
        boost::intrusive_ptr<Proc::IDataVideo> f;
        for (const boost::intrusive_ptr<Proc::IDataVideo>& free : m_frames)
            if (free->GetRefCount() == 1)
                f = free;
        if (!f) {
            f = Proc::DataVideoFF::Allocate(AV_PIX_FMT_BGRA, kWidth, kHeight, 1, 1);
            m_frames.push_back(f);
        }
        f->GetData()[0] = static_cast<uint8_t>(t / kFrameTime);
        f->SetTimestamp(t);
        f->SetDuration(0);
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
    long long m_next = 0;
    std::vector<boost::intrusive_ptr<Proc::IDataVideo>> m_frames;
    std::atomic<bool> m_stopped{false};
};

// What the encoder gets of the 1080p frames: small ones with their time,
// so that encoding keeps up on a slow machine.
class Thumbnails : public Proc::IStreamVideo, private RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    explicit Thumbnails(boost::intrusive_ptr<Proc::IStreamVideo> input) : m_input(input) {}

    void Initialize(const Core::Property&) override {}
    Core::Property GetSettings() const override { return Core::Property(""); }
    long long GetDuration() const override { return m_input->GetDuration(); }
    long long GetPosition() override { return m_input->GetPosition(); }
    boost::intrusive_ptr<Proc::IData> ReadStream() override { return Read(); }
    void RequestSeek(long long, boost::intrusive_ptr<Proc::IStream>) override {}
    void DoSeek() override {}
    bool GetSeekResult() override { return false; }
    Core::Property GetStatistic() const override { return Core::Property(); }
    void Terminate() override {}
    bool IsTerminated() const override { return false; }
    void ReleaseInternalData() override {}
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
        boost::intrusive_ptr<Proc::IDataVideo> frame = m_input->Read();
        if (!frame)
            return frame;
        boost::intrusive_ptr<Proc::IDataVideo> small =
            Proc::DataVideoFF::Create(AV_PIX_FMT_BGRA, 64, 48, 1, 1, nullptr, nullptr);
        std::memset(small->GetData(), frame->GetData()[0], small->GetDataSize());
        small->SetTimestamp(frame->GetTimestamp());
        small->SetDuration(frame->GetDuration());
        return small;
    }

private:
    boost::intrusive_ptr<Proc::IStreamVideo> m_input;
};

// Polls `condition` until it holds or a generous deadline passes.
template <class Condition>
bool PollUntil(Condition condition, std::chrono::seconds limit = std::chrono::seconds(90))
{
    const Steady::time_point deadline = Steady::now() + limit;
    while (!condition()) {
        if (Steady::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class StalledWriterTest : public ::testing::Test
{
protected:
    void SetUp() override { boost::filesystem::create_directories(dir); }
    void TearDown() override { boost::filesystem::remove_all(dir); }

    boost::filesystem::path dir =
        boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("zv-stall-%%%%%%%%");
};

} // namespace

TEST_F(StalledWriterTest, QueuesStayBoundedAndTheFileStaysInStep)
{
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

    // The picture, queued as the recorder queues it.
    boost::intrusive_ptr<PacedScreen> screen(new PacedScreen(start));
    boost::intrusive_ptr<CaptureSourceStreamVideo> video(
        new CaptureSourceStreamVideo(screen, kFrameRate, true, true));
    video->SetTiming(timing);
    converter->AddInput(core.GetCodecFactory()->CreateVideoEncoder(new Thumbnails(video),
                                                                   SyntheticRecording::MjpegCodec(*muxer, 200000)));

    // The sound, through the real reader over a paced stream.
    boost::intrusive_ptr<CaptureSourceStreamAudio> sound = SyntheticRecording::AddSound(
        *converter, *muxer, timing,
        [](const Util::AudioDeviceInfo&, const Util::AudioMetrics& metrics, unsigned,
           Util::AudioReader::Stream::Callback callback) {
            return std::unique_ptr<Util::AudioReader::Stream>(new PacedSoundStream(metrics, std::move(callback)));
        },
        Util::AUDIO_QUALITY_48000_MONO, 32000, "paced", "Paced Microphone");
    sound->SetHoldLimit(kSoundBound);

    start = Steady::now();
    timing->Start();
    video->StartCapture();
    sound->StartCapture();
    converter->Start();

    // Some recording first; then the writer hangs for ten seconds, and
    // longer if need be, until frames have been dropped and a second of
    // sound (or until a queue has gone past its bound).
    ASSERT_TRUE(PollUntil([&] { return MicrosecondsSince(start) >= 2000000; }));
    const std::size_t frameBound = CaptureSourceStreamVideo::kMaxHeldFrameBytes;
    output->Close();
    ASSERT_TRUE(PollUntil([&] { return output->WriterBlocked(); }));
    const Steady::time_point blocked = Steady::now();
    ASSERT_TRUE(PollUntil([&] {
        const bool bothDropped = video->GetDroppedCount() > 0 && sound->GetDroppedCount() >= kSecondOfSound;
        const bool overBound = video->GetPeakQueuedBytes() > frameBound || sound->GetPeakQueuedBytes() > kSoundBound;
        return Steady::now() - blocked >= kStall && (bothDropped || overBound);
    })) << "queued: picture " << video->GetQueuedBytes() << " bytes, sound " << sound->GetQueuedBytes() << " bytes";
    const long long resumedAt = MicrosecondsSince(start);
    output->Open();

    // The recording goes on.
    ASSERT_TRUE(PollUntil([&] { return MicrosecondsSince(start) >= resumedAt + 3000000; }));
    video->StopCapture();
    timing->Stop();
    sound->StopCapture();
    converter->Stop();

    std::printf("[ stall ] peak queued: picture %zu MB (%zu frames dropped), sound %zu KB (%zu blocks dropped)\n",
                video->GetPeakQueuedBytes() >> 20, video->GetDroppedCount(), sound->GetPeakQueuedBytes() >> 10,
                sound->GetDroppedCount());
    EXPECT_LE(video->GetPeakQueuedBytes(), frameBound);
    EXPECT_LE(sound->GetPeakQueuedBytes(), kSoundBound);
    EXPECT_GT(video->GetDroppedCount(), 0u);
    EXPECT_GE(sound->GetDroppedCount(), kSecondOfSound);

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
    EXPECT_GT(picture.endUs, resumedAt + 2000000);
    // Dropped sound came back as silence of its length: both end together.
    EXPECT_LT(std::llabs(audio.endUs - picture.endUs), 40000)
        << "picture ends at " << picture.endUs << ", sound at " << audio.endUs;
    std::printf("[ stall ] resumed at %lld us; picture ends at %lld us, sound at %lld us\n", resumedAt,
                picture.endUs, audio.endUs);
}
