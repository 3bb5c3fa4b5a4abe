// Live inputs that never start or stop delivering must not hold the file
// back: the header comes within the start bound, memory stays bounded and
// the other streams keep being written.
#include "media_file_probe.h"
#include "recording_graph.h"
#include "synthetic_streams.h"

#include <Zolvex/Proc/Converter>
#include <Zolvex/Proc/Encoder>
#include <Zolvex/Proc/ProcessingError>

#include <boost/exception/diagnostic_information.hpp>
#include <boost/exception/get_error_info.hpp>
#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Zolvex;

namespace {

const std::chrono::milliseconds kBound(300);
const std::chrono::seconds kPatience(60);

class Events : public Proc::IConverterEvents
{
public:
    std::atomic<int> exceptions{0}, stops{0};
    std::mutex mutex;
    std::string lastError;
    boost::exception_ptr error;
    std::vector<std::string> dropped;

    void OnException(Proc::IConverter&, boost::exception_ptr e) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        lastError = boost::diagnostic_information(e);
        error = e;
        ++exceptions;
    }
    bool AnyDropped()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return !dropped.empty();
    }
    void OnProgress(Proc::IConverter&, int, long long, int, int) override {}
    void OnStart(Proc::IConverter&) override {}
    void OnPause(Proc::IConverter&) override {}
    void OnResume(Proc::IConverter&) override {}
    void OnStop(Proc::IConverter&) override { ++stops; }
    void OnInputDropped(Proc::IConverter&, std::size_t input, const std::string& name) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        dropped.push_back(std::to_string(input) + ":" + name);
    }
};

// Sound that delivers `blocks` blocks, then blocks until released, as a
// device that failed to start or vanished does; released, it ends.
class StallingAudio : public Synthetic::Audio
{
public:
    StallingAudio(int blocks) : Synthetic::Audio(44100, 2, 60000000, 1024), m_blocks(blocks) {}

    boost::intrusive_ptr<Proc::IDataAudio> Read() override
    {
        if (m_delivered < m_blocks) {
            ++m_delivered;
            return Synthetic::Audio::Read();
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [&] { return m_released; });
        return nullptr;
    }

    void ReleaseStall()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_cv.notify_all();
    }

private:
    int m_blocks;
    int m_delivered = 0;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_released = false;
};

class TempDir
{
public:
    TempDir() : path(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("zv-stall-%%%%%%%%"))
    {
        boost::filesystem::create_directories(path);
    }
    ~TempDir() { boost::filesystem::remove_all(path); }
    std::string File(const std::string& name) const { return (path / name).string(); }
    boost::filesystem::path path;
};

// An encoder that takes a while over its first sample, as x264 opening on a
// large picture does on a loaded machine.
class SlowToOpen : public Proc::IEncoder, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    SlowToOpen(boost::intrusive_ptr<Proc::IEncoder> inner, std::chrono::milliseconds delay)
        : m_inner(std::move(inner)), m_delay(delay)
    {
    }
    std::string GetImplName() const override { return m_inner->GetImplName(); }
    AVMediaType GetMediaType() const override { return m_inner->GetMediaType(); }
    boost::intrusive_ptr<Proc::IStream> GetInput() const override { return m_inner->GetInput(); }
    const Core::Property& GetCodecProperty() const override { return m_inner->GetCodecProperty(); }
    bool ReadAndEncode(Proc::Packets& out) override
    {
        const bool more = m_inner->ReadAndEncode(out);
        if (!m_opened.exchange(true))
            std::this_thread::sleep_for(m_delay);
        return more;
    }
    void Flush(Proc::Packets& out) override { m_inner->Flush(out); }
    void OpenWithoutInput() override { m_inner->OpenWithoutInput(); }
    const AVCodecContext* GetContext() const override { return m_inner->GetContext(); }
    AVRational GetTimeBase() const override { return m_inner->GetTimeBase(); }
    bool HasInput() const override { return m_inner->HasInput(); }

private:
    boost::intrusive_ptr<Proc::IEncoder> m_inner;
    std::chrono::milliseconds m_delay;
    std::atomic<bool> m_opened{false};
};

// A picture whose first frame is held back at its source, as the first grab
// of a large screen is on a loaded machine; then it delivers as usual.
class HeldBackVideo : public Synthetic::Video
{
public:
    HeldBackVideo(int frames, std::chrono::milliseconds hold)
        : Synthetic::Video(64, 48, 30, frames, 0), m_hold(hold)
    {
    }

    boost::intrusive_ptr<Proc::IDataVideo> Read() override
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_held) {
                m_held = true;
                m_cv.wait_for(lock, m_hold, [&] { return m_released; });
            }
        }
        return Synthetic::Video::Read();
    }

    void Release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_cv.notify_all();
    }

private:
    std::chrono::milliseconds m_hold;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_held = false;
    bool m_released = false;
};

// Ends the run however the test leaves it, so that no thread of the run
// outlives the events it reports to.
class EndsTheRun
{
public:
    EndsTheRun(boost::intrusive_ptr<StallingAudio> sound, boost::intrusive_ptr<Proc::IConverter> converter,
               boost::intrusive_ptr<HeldBackVideo> video = nullptr)
        : m_sound(std::move(sound)), m_converter(std::move(converter)), m_video(std::move(video))
    {
    }
    ~EndsTheRun()
    {
        m_sound->ReleaseStall();
        if (m_video)
            m_video->Release();
        m_converter->Stop();
    }

private:
    boost::intrusive_ptr<StallingAudio> m_sound;
    boost::intrusive_ptr<Proc::IConverter> m_converter;
    boost::intrusive_ptr<HeldBackVideo> m_video;
};

bool WaitFor(const std::function<bool()>& condition, std::chrono::steady_clock::duration patience = kPatience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

int VideoPacketsOnDisk(const std::string& path)
{
    const ProbedFile f = ProbeMediaFile(path, false);
    for (const ProbedStream& s : f.streams)
        if (s.type == AVMEDIA_TYPE_VIDEO)
            return s.packets;
    return 0;
}

} // namespace

// A sound input that never delivers is dropped once the bound has passed
// after the picture started; the picture is written, the waiting queues stay
// bounded although the picture arrives far faster than it is written.
TEST(StalledInput, SoundThatNeverStartsIsDroppedAndThePictureWritten)
{
    TempDir dir;
    RecordingGraph::Setup setup;
    setup.path = dir.File("never.zrec");
    setup.videoCodec = Conf::IFormatCodecVideo::CODEC_ID_MJPEG;
    const int frames = 1500;
    boost::intrusive_ptr<Synthetic::Video> video(new Synthetic::Video(64, 48, setup.fps, frames, 0));
    boost::intrusive_ptr<StallingAudio> sound(new StallingAudio(0));
    Events events;
    RecordingGraph::Graph g = RecordingGraph::Build(setup, video, {sound}, &events);
    g.converter->SetStartBound(kBound);
    const EndsTheRun ends(sound, g.converter);

    const auto start = std::chrono::steady_clock::now();
    g.converter->Start();
    ASSERT_TRUE(WaitFor([&] { return VideoPacketsOnDisk(setup.path) > 0; }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    ASSERT_TRUE(WaitFor([&] { return VideoPacketsOnDisk(setup.path) == frames; }));
    sound->ReleaseStall();
    g.converter->Stop();

    EXPECT_EQ(events.exceptions, 0) << events.lastError;
    EXPECT_EQ(events.stops, 1);
    EXPECT_EQ(events.dropped, std::vector<std::string>{"1:aac"});
    EXPECT_LE(g.converter->GetPeakQueuedPackets(), 512u);
    const ProbedFile file = ProbeMediaFile(setup.path);
    ASSERT_EQ(file.streams.size(), 1u);
    EXPECT_EQ(file.streams[0].type, AVMEDIA_TYPE_VIDEO);
    EXPECT_EQ(file.streams[0].decodedFrames, frames);
}

// A sound input that stalls after it started holds the picture back for the
// bound only: the picture is on disk while the sound still hangs.
TEST(StalledInput, SoundThatStallsLaterHoldsThePictureBackOnlySoLong)
{
    TempDir dir;
    RecordingGraph::Setup setup;
    setup.path = dir.File("later.zrec");
    setup.videoCodec = Conf::IFormatCodecVideo::CODEC_ID_MJPEG;
    const int frames = 300;
    boost::intrusive_ptr<Synthetic::Video> video(new Synthetic::Video(64, 48, setup.fps, frames, 0));
    boost::intrusive_ptr<StallingAudio> sound(new StallingAudio(20));
    Events events;
    RecordingGraph::Graph g = RecordingGraph::Build(setup, video, {sound}, &events);
    g.converter->SetStartBound(kBound);
    const EndsTheRun ends(sound, g.converter);

    g.converter->Start();
    // The open cluster (half a second at most) reaches the disk when it closes.
    EXPECT_TRUE(WaitFor([&] { return VideoPacketsOnDisk(setup.path) >= frames - setup.fps / 2; }));
    sound->ReleaseStall();
    g.converter->Stop();

    EXPECT_EQ(events.exceptions, 0) << events.lastError;
    EXPECT_TRUE(events.dropped.empty());
    const ProbedFile file = ProbeMediaFile(setup.path);
    ASSERT_EQ(file.streams.size(), 2u);
    EXPECT_EQ(file.streams[0].decodedFrames, frames);
    EXPECT_GT(file.streams[1].packets, 0);
    EXPECT_EQ(file.streams[1].decodeErrors, 0);
}

// A picture whose encoder is still opening on its first frame when the bound
// has passed is late, not gone: the recording keeps it.
TEST(StalledInput, APictureSlowToOpenItsEncoderIsKept)
{
    TempDir dir;
    RecordingGraph::Setup setup;
    setup.path = dir.File("slow.zrec");
    setup.videoCodec = Conf::IFormatCodecVideo::CODEC_ID_MJPEG;
    setup.wrapVideoEncoder = [](boost::intrusive_ptr<Proc::IEncoder> real) -> boost::intrusive_ptr<Proc::IEncoder> {
        return new SlowToOpen(real, 5 * kBound);
    };
    const int frames = 60;
    boost::intrusive_ptr<Synthetic::Video> video(new Synthetic::Video(64, 48, setup.fps, frames, 0));
    boost::intrusive_ptr<StallingAudio> sound(new StallingAudio(1000));
    Events events;
    RecordingGraph::Graph g = RecordingGraph::Build(setup, video, {sound}, &events);
    g.converter->SetStartBound(kBound);
    const EndsTheRun ends(sound, g.converter);

    g.converter->Start();
    ASSERT_TRUE(WaitFor([&] { return VideoPacketsOnDisk(setup.path) > 0; }));
    sound->ReleaseStall();
    g.converter->Stop();

    EXPECT_EQ(events.exceptions, 0) << events.lastError;
    EXPECT_TRUE(events.dropped.empty()) << events.dropped.front();
    const ProbedFile file = ProbeMediaFile(setup.path);
    ASSERT_EQ(file.streams.size(), 2u);
    EXPECT_EQ(file.streams[0].type, AVMEDIA_TYPE_VIDEO);
    EXPECT_EQ(file.streams[0].decodedFrames, frames);
}

// A picture whose first frame comes from its source long after the sound has
// started is late, not gone: it is never left out, and the recording keeps
// every frame of it beside the sound.
TEST(StalledInput, APictureHeldBackAtItsSourcePastTheBoundIsKept)
{
    TempDir dir;
    RecordingGraph::Setup setup;
    setup.path = dir.File("held.zrec");
    setup.videoCodec = Conf::IFormatCodecVideo::CODEC_ID_MJPEG;
    setup.width = 64;
    setup.height = 48;
    // Roomy against a loaded machine: the picture comes three bounds late and
    // has seven more before it would be given up.
    const std::chrono::milliseconds bound(1000);
    const int frames = 60;
    boost::intrusive_ptr<HeldBackVideo> video(new HeldBackVideo(frames, 3 * bound));
    boost::intrusive_ptr<StallingAudio> sound(new StallingAudio(1000));
    Events events;
    RecordingGraph::Graph g = RecordingGraph::Build(setup, video, {sound}, &events);
    g.converter->SetStartBound(bound);
    const EndsTheRun ends(sound, g.converter, video);

    g.converter->Start();
    ASSERT_TRUE(WaitFor(
        [&] { return VideoPacketsOnDisk(setup.path) > 0 || events.exceptions > 0 || events.AnyDropped(); }));
    sound->ReleaseStall();
    g.converter->Stop();

    EXPECT_EQ(events.exceptions, 0) << events.lastError;
    EXPECT_TRUE(events.dropped.empty()) << events.dropped.front();
    const ProbedFile file = ProbeMediaFile(setup.path);
    ASSERT_EQ(file.streams.size(), 2u);
    EXPECT_EQ(file.streams[0].type, AVMEDIA_TYPE_VIDEO);
    EXPECT_EQ(file.streams[0].decodedFrames, frames);
    EXPECT_GE(file.streams[0].endUs, 1900000);
    EXPECT_EQ(file.streams[1].type, AVMEDIA_TYPE_AUDIO);
    EXPECT_GT(file.streams[1].packets, 0);
}

// A picture that never comes while the sound runs is not left out either:
// the run fails, naming the picture's input, and nothing is dropped.
TEST(StalledInput, APictureThatNeverComesFailsTheRunNamingIt)
{
    TempDir dir;
    RecordingGraph::Setup setup;
    setup.path = dir.File("nopicture.zrec");
    setup.videoCodec = Conf::IFormatCodecVideo::CODEC_ID_MJPEG;
    boost::intrusive_ptr<HeldBackVideo> video(new HeldBackVideo(60, std::chrono::hours(1)));
    boost::intrusive_ptr<StallingAudio> sound(new StallingAudio(1000));
    Events events;
    RecordingGraph::Graph g = RecordingGraph::Build(setup, video, {sound}, &events);
    g.converter->SetStartBound(kBound);
    const EndsTheRun ends(sound, g.converter, video);

    const auto start = std::chrono::steady_clock::now();
    g.converter->Start();
    ASSERT_TRUE(WaitFor([&] { return events.exceptions > 0 || events.AnyDropped(); }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, Proc::IConverter::kLateInputFactor * kBound);

    std::lock_guard<std::mutex> lock(events.mutex);
    EXPECT_TRUE(events.dropped.empty()) << events.dropped.front();
    EXPECT_EQ(events.stops, 0);
    ASSERT_TRUE(events.error) << "the run went on without its picture";
    typedef Proc::ProcessingError PE;
    EXPECT_EQ(PE::MakeProcessingErrorFromException(events.error).GetErrorCode(), PE::ERROR_NO_INPUT_DATA)
        << events.lastError;
    try {
        boost::rethrow_exception(events.error);
    } catch (const boost::exception& e) {
        const int* input = boost::get_error_info<PE::TagInputIndex>(e);
        ASSERT_NE(input, nullptr) << events.lastError;
        EXPECT_EQ(*input, 0);
    }
}

// The only input never delivering fails the run with a clear error.
TEST(StalledInput, OnlyInputThatNeverStartsFailsTheRun)
{
    TempDir dir;
    RecordingGraph::Setup setup;
    setup.path = dir.File("silent.zrec");
    boost::intrusive_ptr<StallingAudio> sound(new StallingAudio(0));
    Events events;
    RecordingGraph::Graph g = RecordingGraph::Build(setup, nullptr, {sound}, &events);
    g.converter->SetStartBound(kBound);
    const EndsTheRun ends(sound, g.converter);

    g.converter->Start();
    ASSERT_TRUE(WaitFor([&] { return events.exceptions > 0; }));
    sound->ReleaseStall();
    g.converter->Stop();
    EXPECT_EQ(events.exceptions, 1);
    std::lock_guard<std::mutex> lock(events.mutex);
    EXPECT_NE(events.lastError.find("No input delivered anything"), std::string::npos) << events.lastError;
}
