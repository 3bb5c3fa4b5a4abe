/*
 * Tests recording end to end. RecordingGraph::Build turns synthetic video and sound into a
 * converter graph, the converter is started and stopped, and the written file is then probed and
 * checked for codecs, size, rate, length and bit rate. CountingEvents records the converter's
 * callbacks, and TempDir gives each test a directory that is removed when the test's scope ends.
 * Further tests inject a failure into one source, check refused setups, and map thrown exceptions
 * to ProcessingError codes.
 */
#include "media_file_probe.h"
#include "recording_graph.h"
#include "synthetic_streams.h"

#include <Zolvex/Core/CoreManager>
#include <Zolvex/Proc/Converter>
#include <Zolvex/Proc/ProcessingError>

#include <boost/exception/diagnostic_information.hpp>
#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>

using namespace Zolvex;

namespace {

// Counts exception, start and stop callbacks in atomics and keeps the text of the last exception,
// written under the mutex. Progress, pause and resume are ignored.
class CountingEvents : public Proc::IConverterEvents
{
public:
    std::atomic<int> exceptions{0}, starts{0}, stops{0};
    std::mutex mutex;
    std::string lastError;

    void OnException(Proc::IConverter&, boost::exception_ptr e) override
    {
        ++exceptions;
        std::lock_guard<std::mutex> lock(mutex);
        lastError = boost::diagnostic_information(e);
    }
    void OnProgress(Proc::IConverter&, int, long long, int, int) override {}
    void OnStart(Proc::IConverter&) override { ++starts; }
    void OnPause(Proc::IConverter&) override {}
    void OnResume(Proc::IConverter&) override {}
    void OnStop(Proc::IConverter&) override { ++stops; }
};

class TempDir
{
public:
    // unique_path replaces each % with a random hex digit, so tests running side by side get
    // separate directories.
    TempDir() : path(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("zv-conv-%%%%%%%%"))
    {
        boost::filesystem::create_directories(path);
    }
    // Removes the directory with everything in it. Probing must therefore happen inside the
    // TempDir's scope.
    ~TempDir() { boost::filesystem::remove_all(path); }
    std::string File(const std::string& name) const { return (path / name).string(); }
    boost::filesystem::path path;
};

// One codec to record with: the name given to the setup, the codec id expected in the file, and
// the encoder name the graph must report.
struct CodecCase
{
    const char* codec;
    AVCodecID expected;
    const char* encoderName;
};

class RecordingTest : public ::testing::TestWithParam<CodecCase>
{
};

} // namespace

TEST_P(RecordingTest, ResizedMixedRecordingReadsBackAsRequested)
{
    TempDir dir;
    RecordingGraph::Setup setup;
    setup.path = dir.File("video_1.zrec");
    setup.videoCodec = GetParam().codec;
    boost::intrusive_ptr<Synthetic::Video> video(new Synthetic::Video(400, 300, setup.fps, 45));
    // Two sound sources feed the recording, the second at 660 Hz, and are mixed into the single
    // audio stream the file must hold.
    boost::intrusive_ptr<Synthetic::Audio> mic(new Synthetic::Audio(44100, 2, video->InputDuration(), 4411));
    boost::intrusive_ptr<Synthetic::Audio> second(new Synthetic::Audio(44100, 2, video->InputDuration(), 1000));
    second->frequency = 660;
    CountingEvents events;
    RecordingGraph::Graph g = RecordingGraph::Build(setup, video, {mic, second}, &events);
    g.volume->Initialize(Proc::IFilterAudioVolume::Settings2Property(Proc::SettingsFilterAudioVolume{0.8}));
    // The graph reports the video encoder first and then aac.
    ASSERT_EQ(g.encoderNames.size(), 2u);
    EXPECT_EQ(g.encoderNames[0], GetParam().encoderName);
    EXPECT_EQ(g.encoderNames[1], "aac");

    // The counts are checked right after Stop returns, so these two calls must have run the
    // recording to its end.
    g.converter->Start();
    g.converter->Stop();
    EXPECT_EQ(events.exceptions, 0) << events.lastError;
    EXPECT_EQ(events.starts, 1);
    EXPECT_EQ(events.stops, 1);

    const ProbedFile file = ProbeMediaFile(setup.path);
    ASSERT_TRUE(file.opened);
    ASSERT_EQ(file.streams.size(), 2u);
    const ProbedStream& v = file.streams[0];
    EXPECT_EQ(v.type, AVMEDIA_TYPE_VIDEO);
    EXPECT_EQ(v.codec, GetParam().expected);
    // The 400x300 input must come out as 320x240.
    EXPECT_EQ(v.width, 320);
    EXPECT_EQ(v.height, 240);
    // av_cmp_q returns 0 only for equal rationals, so the rate must be exactly 30/1.
    EXPECT_EQ(av_cmp_q(v.frameRate, AVRational{30, 1}), 0) << v.frameRate.num << "/" << v.frameRate.den;
    EXPECT_EQ(v.packets, video->FrameCount());
    EXPECT_EQ(v.decodedFrames, video->FrameCount());
    EXPECT_EQ(v.decodeErrors, 0);
    const ProbedStream& a = file.streams[1];
    EXPECT_EQ(a.type, AVMEDIA_TYPE_AUDIO);
    EXPECT_EQ(a.codec, AV_CODEC_ID_AAC);
    EXPECT_EQ(a.sampleRate, 44100);
    EXPECT_EQ(a.channels, 2);
    EXPECT_EQ(a.bitRate, 256000);
    EXPECT_EQ(a.decodeErrors, 0);

    // One frame's length in microseconds, rounded down by integer division. It is the tolerance
    // for every end time below.
    const long long frame = 1000000 / setup.fps;
    EXPECT_NEAR(v.endUs, video->InputDuration(), frame);
    EXPECT_NEAR(a.endUs, mic->GetDuration(), frame);
    EXPECT_NEAR(file.durationUs, video->InputDuration(), frame);
}

// Names each instance after its codec string.
INSTANTIATE_TEST_SUITE_P(Codecs, RecordingTest,
                         ::testing::Values(CodecCase{Conf::IFormatCodecVideo::CODEC_ID_H264, AV_CODEC_ID_H264, "libx264"},
                                           CodecCase{Conf::IFormatCodecVideo::CODEC_ID_MJPEG, AV_CODEC_ID_MJPEG, "mjpeg"}),
                         [](const ::testing::TestParamInfo<CodecCase>& i) { return std::string(i.param.codec); });

TEST(Recording, AacKeepsItsBitRateOnRealSound)
{
    // A longer tone with noise: the encoder spends about what it was given.
    TempDir dir;
    RecordingGraph::Setup setup;
    setup.path = dir.File("audio.zrec");
    boost::intrusive_ptr<Synthetic::Audio> mic(new Synthetic::Audio(44100, 2, 2000000, 4411));
    mic->amplitude = 8000;
    CountingEvents events;
    RecordingGraph::Graph g = RecordingGraph::Build(setup, nullptr, {mic}, &events);
    g.converter->Start();
    g.converter->Stop();
    const ProbedFile file = ProbeMediaFile(setup.path, false);
    ASSERT_EQ(file.streams.size(), 1u);
    // Bits per second of payload: bytes times 8, divided by the stream's end in seconds. It must
    // fall between 179200 and 307200, which is 70% to 120% of 256 kb/s.
    const double measured = file.streams[0].payloadBytes * 8.0 / (file.streams[0].endUs / 1e6);
    EXPECT_GT(measured, 256000 * 0.7);
    EXPECT_LT(measured, 256000 * 1.2);
}

// Sound stamped before the stream's zero is left out; the stream starts at
// zero with what follows, so it ends that much sooner than the same sound
// stamped from zero.
class SoundStartTest : public ::testing::TestWithParam<long long>
{
protected:
    // Records 2 s of sound stamped from startUs as a file with sound only. Returns the end time of
    // its one stream, or 0 when no stream was written.
    long long RecordedEnd(long long startUs)
    {
        TempDir dir;
        RecordingGraph::Setup setup;
        setup.path = dir.File("audio.zrec");
        boost::intrusive_ptr<Synthetic::Audio> mic(new Synthetic::Audio(44100, 2, 2000000, 4411));
        mic->startUs = startUs;
        CountingEvents events;
        RecordingGraph::Graph g = RecordingGraph::Build(setup, nullptr, {mic}, &events);
        g.converter->Start();
        g.converter->Stop();
        EXPECT_EQ(events.exceptions, 0);
        const ProbedFile file = ProbeMediaFile(setup.path, false);
        EXPECT_EQ(file.streams.size(), 1u);
        return file.streams.empty() ? 0 : file.streams[0].endUs;
    }
};

TEST_P(SoundStartTest, SoundBeforeZeroIsCut)
{
    const long long whole = RecordedEnd(0);
    const long long cut = RecordedEnd(GetParam());
    // With a start of -500000 the recording must end about 0.5 s sooner than one starting at 0,
    // within 25 ms.
    EXPECT_NEAR(cut, whole + GetParam(), 25000) << "whole " << whole << ", cut " << cut;
}

// Half a second early, and all but the last block early.
INSTANTIATE_TEST_SUITE_P(Starts, SoundStartTest, ::testing::Values(-500000LL, -1900000LL));

// The position at which each source fails. -1 means that source does not fail.
struct FailureCase
{
    const char* name;
    int videoFailAt;
    int audioFailAt;
};

class RecordingFailureTest : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(RecordingFailureTest, OneExceptionAndAFinishedFileOfWhatCameBefore)
{
    TempDir dir;
    RecordingGraph::Setup setup;
    setup.path = dir.File("video_1.zrec");
    boost::intrusive_ptr<Synthetic::Video> video(new Synthetic::Video(320, 240, setup.fps, 60, 0));
    video->failAt = GetParam().videoFailAt;
    boost::intrusive_ptr<Synthetic::Audio> mic(new Synthetic::Audio(44100, 1, video->InputDuration(), 4411));
    mic->failAt = GetParam().audioFailAt;
    CountingEvents events;
    RecordingGraph::Graph g = RecordingGraph::Build(setup, video, {mic}, &events);
    g.converter->Start();
    g.converter->Stop();
    // Exactly one exception is reported and no stop event.
    EXPECT_EQ(events.exceptions, 1);
    EXPECT_EQ(events.stops, 0);
    // The reported error text must name the synthetic source that failed.
    EXPECT_NE(events.lastError.find("Synthetic"), std::string::npos) << events.lastError;

    const ProbedFile file = ProbeMediaFile(setup.path);
    ASSERT_TRUE(file.opened);
    ASSERT_EQ(file.streams.size(), 2u);
    // Completed: the container knows its duration.
    EXPECT_GT(file.durationUs, 0);
    EXPECT_EQ(file.streams[0].decodeErrors, 0);
    EXPECT_EQ(file.streams[1].decodeErrors, 0);
    // A video failing at 20 must leave exactly 20 packets, all decodable. A sound failing at 5
    // must end by 5 * 100000 + 100000 = 600000 µs.
    if (GetParam().videoFailAt >= 0) {
        EXPECT_EQ(file.streams[0].packets, GetParam().videoFailAt);
        EXPECT_EQ(file.streams[0].decodedFrames, GetParam().videoFailAt);
    } else {
        EXPECT_GT(file.streams[1].packets, 0);
        EXPECT_LE(file.streams[1].endUs, GetParam().audioFailAt * 100000LL + 100000);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, RecordingFailureTest,
                         ::testing::Values(FailureCase{"video", 20, -1}, FailureCase{"audio", -1, 5}),
                         [](const ::testing::TestParamInfo<FailureCase>& i) { return std::string(i.param.name); });

TEST(Recording, StopBeforeStartAndUnknownContainer)
{
    TempDir dir;
    boost::intrusive_ptr<Proc::IConverter> c = Proc::ConverterSimple::Create();
    // Stop on a converter that never started must not throw. Start without a muxer must throw.
    EXPECT_NO_THROW(c->Stop());
    EXPECT_THROW(c->Start(), Zolvex::Exception); // no muxer
    boost::intrusive_ptr<Conf::IFormatFile> format = Conf::IFormatFile::Create();
    (*format)[Conf::IFormatFile::TAG_CONTAINER] = "no-such-container";
    EXPECT_THROW(Core::CoreManager::Instance().GetMuxerFactory()->CreateMuxer(
                     format, Core::DataOutputFF::Create(ioPath(dir.File("x")))),
                 Zolvex::Exception);
}

namespace {

// Runs f and turns anything it throws into a ProcessingError. Returns its code and, when codec is
// given, stores its codec id there. Returns -1 when f throws nothing.
template <class F>
int CodeOf(F f, std::string* codec = nullptr)
{
    try {
        f();
    } catch (...) {
        const Proc::ProcessingError e = Proc::ProcessingError::MakeProcessingErrorFromException(boost::current_exception());
        if (codec)
            *codec = e.GetCodecID();
        return e.GetErrorCode();
    }
    return -1;
}

} // namespace

TEST(ProcessingError, CodesTellWhatFailed)
{
    typedef Proc::ProcessingError PE;
    // An empty exception_ptr maps to ERROR_NONE.
    EXPECT_EQ(PE::MakeProcessingErrorFromException(boost::exception_ptr()).GetErrorCode(), PE::ERROR_NONE);
    // An output file inside a directory that does not exist cannot be created.
    EXPECT_EQ(CodeOf([] { Core::DataOutputFF::Create(ioPath("/nonexistent-dir-zv/x.zrec")); }),
              PE::ERROR_CANNOT_CREATE_OUTPUT);
    EXPECT_EQ(CodeOf([] { throw std::bad_alloc(); }), PE::ERROR_OUT_OF_MEMORY);
    EXPECT_EQ(CodeOf([] { BOOST_THROW_EXCEPTION(Zolvex::Exception()); }), PE::ERROR_UNKNOWN);
    std::string codec;
    EXPECT_EQ(CodeOf(
                  [] {
                      boost::intrusive_ptr<Synthetic::Audio> a(new Synthetic::Audio(8000, 1, 1000, 10));
                      // An unknown audio codec name is an invalid preset, and the error carries
                      // that name as its codec id.
                      Core::Property p = Conf::CreateDataHelper(Conf::IPreset::KEY_FILTER_AUDIO_CODEC, "no-such-codec");
                      Core::CoreManager::Instance().GetCodecFactory()->CreateAudioEncoder(a, p);
                  },
                  &codec),
              PE::ERROR_INVALID_PRESET);
    EXPECT_EQ(codec, "no-such-codec");
}
