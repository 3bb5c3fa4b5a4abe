// A capture stream feeding the converter: the path every recording takes.
#include "Core/CaptureSource/CaptureSourceStream.h"
#include "Core/CaptureTiming.h"

#include "StandInScreen.h"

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
#include <mutex>
#include <thread>

using namespace Zolvex;
using namespace Zolvex::Pindrel;

namespace {

// Delivers `frames` BGRA frames a few milliseconds apart, then waits for
// StopCapture; optionally fails on one read.
class ScriptedScreen : public StandInScreen
{
public:
    ScriptedScreen() : StandInScreen(320, 240, 30) {}

    // Number of frames delivered before Read blocks for the stop; failAt is the read index that
    // throws, and -1 never matches because m_produced starts at 0 and only grows.
    int frames = 40;
    int failAt = -1;

    boost::intrusive_ptr<Proc::IDataVideo> Read() override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // m_produced is not advanced on a failure, so each later Read throws again.
        if (m_produced == failAt)
            BOOST_THROW_EXCEPTION(ReadException() << TagDescription("Failed to make screenshot"));
        // All frames are made: wake WaitUntilAllProduced, then block until StopCapture, so the
        // stream sees the end, a null, only after the stop.
        if (m_produced >= frames) {
            m_cv.notify_all();
            m_cv.wait(lock, [this] { return m_stopped; });
            return nullptr;
        }
        // Stopped before all frames were delivered: end the stream at once.
        if (m_stopped)
            return nullptr;
        // The lock is released for the sleep and the allocation, so StopCapture and
        // WaitUntilAllProduced are not held up by a frame in progress.
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        boost::intrusive_ptr<Proc::IDataVideo> f =
            Proc::DataVideoFF::Create(AV_PIX_FMT_BGRA, 320, 240, 1, 1, nullptr, nullptr);
        lock.lock();
        // Each frame's bytes are set to m_produced * 5, so frames 0 to 39 carry the values 0 to
        // 195 and differ from each other.
        std::memset(f->GetData(), m_produced * 5, f->GetDataSize());
        // Stamps are 33333 µs apart, 30 frames per second: frame 3 is at 99999.
        f->SetTimestamp(m_produced * 33333LL);
        ++m_produced;
        return f;
    }

    void StartCapture() override {}
    void PauseCapture() override {}
    void ResumeCapture() override {}
    void StopCapture() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
        m_cv.notify_all();
    }
    bool IsCapturing() const override { return true; }
    Util::SteadyTime GetCaptureStartTime() const override { return Util::SteadyTime(); }
    void SetCaptureStartTime(const Util::SteadyTime&) override {}
    DeviceTypeId GetDeviceType() const override { return DEVICE_TYPE_MONITOR; }
    void SetSettings(const CaptureSettings&, const Provider&) override {}

    bool WaitUntilAllProduced()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Waits at most 20 seconds; false on timeout lets the test fail instead of hanging.
        return m_cv.wait_for(lock, std::chrono::seconds(20), [this] { return m_produced >= frames; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_produced = 0;
    bool m_stopped = false;
};

class Events : public Proc::IConverterEvents
{
public:
    // The counters are atomic so the test can read them without the mutex; only an exception wakes
    // WaitForException.
    std::atomic<int> exceptions{0}, stops{0};
    std::mutex mutex;
    std::condition_variable cv;
    void OnException(Proc::IConverter&, boost::exception_ptr) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++exceptions;
        cv.notify_all();
    }
    void OnProgress(Proc::IConverter&, int, long long, int, int) override {}
    void OnStart(Proc::IConverter&) override {}
    void OnPause(Proc::IConverter&) override {}
    void OnResume(Proc::IConverter&) override {}
    void OnStop(Proc::IConverter&) override { ++stops; }
    bool WaitForException()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, std::chrono::seconds(20), [this] { return exceptions > 0; });
    }
};

struct Recording
{
    // Each Recording gets its own temporary directory, which the destructor removes with
    // everything in it.
    boost::filesystem::path dir =
        boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("zv-rec-%%%%%%%%");
    std::string path;
    boost::intrusive_ptr<ScriptedScreen> screen{new ScriptedScreen()};
    boost::intrusive_ptr<CaptureSourceStreamVideo> stream;
    boost::intrusive_ptr<Proc::IConverter> converter = Proc::ConverterSimple::Create();
    boost::shared_ptr<CaptureTiming> timing{new CaptureTiming()};
    Events events;

    Recording()
    {
        boost::filesystem::create_directories(dir);
        path = (dir / "video_1.zrec").string();
    }
    ~Recording() { boost::filesystem::remove_all(dir); }

    // Builds the chain screen, CaptureSourceStreamVideo, resize to 160x120, MJPEG encoder,
    // matroska muxer writing to path, with the converter driving it.
    void Build()
    {
        typedef Conf::IFormatCodec FC;
        Core::CoreManager& core = Core::CoreManager::Instance();
        stream = new CaptureSourceStreamVideo(screen, 30, true, true);
        // The timing must be set before StartCapture; PausingTheVideoNeedsATiming shows that a
        // start without one throws.
        stream->SetTiming(timing);
        boost::intrusive_ptr<Conf::IFormatFile> format = Conf::IFormatFile::Create();
        (*format)[Conf::IFormatFile::TAG_CONTAINER] = "matroska";
        boost::intrusive_ptr<Proc::IMuxer> muxer =
            core.GetMuxerFactory()->CreateMuxer(format, Core::DataOutputFF::Create(ioPath(path)));
        boost::intrusive_ptr<Proc::IFilterResize> resize = core.GetFilterFactory()->CreateFilterResize(stream);
        Proc::SettingsResizer s;
        s.kind = 4;
        s.width = 160;
        s.height = 120;
        resize->SetSettings(s);
        Core::Property codec =
            Conf::CreateDataHelper(Conf::IPreset::KEY_FILTER_VIDEO_CODEC, Conf::IFormatCodecVideo::CODEC_ID_MJPEG);
        codec[FC::TAG_BITRATE_MODE] = FC::TAG_BITRATE_MODE_CBR;
        // Three times the default MJPEG bitrate for 160x120 at 30 frames per second, held
        // constant.
        codec[FC::TAG_BITRATE] = 3 * Conf::GetDefaultVideoBitrate(Conf::IFormatCodecVideo::CODEC_ID_MJPEG, 160, 120, 30, -1);
        // The encoder writes a global header only if the muxer needs one.
        codec[FC::TAG_GLOBAL_HEADER] = muxer->IsGlobalHeaderNeeded();
        converter->SetEvents(&events);
        converter->SetMuxer(muxer);
        converter->AddInput(core.GetCodecFactory()->CreateVideoEncoder(resize, codec));
    }

    void Start()
    {
        // Timing first, then the source stream, then the converter that reads from it; Stop keeps
        // the same order.
        timing->Start();
        stream->StartCapture();
        converter->Start();
    }

    // The capture controller's order: sources, then converters.
    void Stop()
    {
        timing->Stop();
        stream->StopCapture();
        converter->Stop();
    }
};

} // namespace

TEST(CaptureRecording, StoppedRecordingHoldsTheQueuedFrames)
{
    Recording r;
    r.Build();
    r.Start();
    // Waiting until all 40 frames are made puts them all into the stream before the stop, so the
    // file has to hold them.
    ASSERT_TRUE(r.screen->WaitUntilAllProduced());
    r.Stop();
    // A clean run reports no exception and exactly one stop.
    EXPECT_EQ(r.events.exceptions, 0);
    EXPECT_EQ(r.events.stops, 1);
    const ProbedFile file = ProbeMediaFile(r.path);
    ASSERT_TRUE(file.opened);
    ASSERT_EQ(file.streams.size(), 1u);
    EXPECT_EQ(file.streams[0].width, 160);
    EXPECT_GT(file.streams[0].packets, 0);
    // What the screen made, and the last picture held to the stop when the
    // stop came later than its frame period.
    EXPECT_LE(file.streams[0].packets, r.screen->frames + 1);
    // Every written packet decodes to a frame.
    EXPECT_EQ(file.streams[0].decodedFrames, file.streams[0].packets);
    EXPECT_GT(file.durationUs, 0);
}

TEST(CaptureRecording, ScreenFailureReachesTheConverterOnceAndTheFileIsComplete)
{
    Recording r;
    // The 16th read, index 15, throws after frames 0 to 14 have been made.
    r.screen->failAt = 15;
    r.Build();
    r.Start();
    // Waits for the failure to reach the converter's events before stopping.
    ASSERT_TRUE(r.events.WaitForException());
    r.Stop();
    EXPECT_EQ(r.events.exceptions, 1);
    // After the failure the converter reports no OnStop, yet the file still opens with its one
    // stream.
    EXPECT_EQ(r.events.stops, 0);
    const ProbedFile file = ProbeMediaFile(r.path);
    ASSERT_TRUE(file.opened);
    ASSERT_EQ(file.streams.size(), 1u);
    // At most the 15 frames made before the failure, and none of them fails to decode.
    EXPECT_LE(file.streams[0].packets, 15);
    EXPECT_EQ(file.streams[0].decodeErrors, 0);
    EXPECT_GT(file.durationUs, 0);
}
