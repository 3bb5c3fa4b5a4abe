/*
 * Google Test suite for the transcoding controller, run on recordings made once per suite in a
 * temporary directory. Each test builds a preset, either from a small property tree or from the
 * shipped preset file. Describe pairs that preset with a source clip and one cut interval, and
 * Conversion runs the result through a controller. Its Listener records status events in order and
 * wakes the test on an error or stop. The output is then checked through stream descriptions, a
 * probe, raw packets, x264's option string, or the timing of picture flips against beeps.
 */
#include "encoded_file.h"
#include "flash_beep_times.h"
#include "media_file_probe.h"
#include "transcoding_clips.h"

#include <Zolvex/ClientAPI/MediaSourceInfo>
#include <Zolvex/ClientAPI/PresetStorage>
#include <Zolvex/ClientAPI/TranscodingDescription>
#include <Zolvex/Conf/Preset>
#include <Zolvex/Proc/ConverterController>
#include <Zolvex/Proc/FilterCut>

#include <boost/exception/diagnostic_information.hpp>
#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

using namespace Zolvex;
using TranscodingClips::MakeRecording;
using TranscodingClips::Packet;
using TranscodingClips::ReadPackets;

namespace {

namespace fs = boost::filesystem;
typedef Core::Property Property;

// ------------------------------------------------------------ presets

struct StreamSpec
{
    std::string type; // "video" / "audio"
    std::string codec;
    int width = 0, height = 0; // resize to, 0: keep
    // Written unchanged into the resize node whether or not a size is given.
    int resizeMethod = 1;
    int fps = 0;               // 0: keep
    // With the defaults -1 and "unknown", the verdict cases below expect the sound to be copied. A
    // rate such as 44100 or a "mono" layout makes them expect it to be encoded again.
    int sampleRate = -1;
    std::string layout = "unknown";
    // AutoBitrateTest replaces this with "cbrAuto"; every other test uses "vbr".
    std::string bitrateMode = "vbr";
};

// Builds the tree the preset is parsed from. The root holds id and name (both set to id) and a
// container node. That node holds the container name and an array of streams. Each video stream
// gets resize and frame-rate nodes, and each audio stream gets a resample node wrapped in a
// resample filter node. The codec node is always added last. Bitrate is fixed at 1,000,000 for
// video and 128,000 for audio, whatever the spec says.
Property MakePresetTree(const std::string& id, const std::string& container, const std::vector<StreamSpec>& streams)
{
    Property root("preset");
    root.SetChildT<std::string>(Conf::IPreset::KEY_ID, id);
    root.SetChildT<std::string>(Conf::IPreset::KEY_NAME, id);
    Property format(Conf::IFormatFile::TAG_CONTAINER);
    format.SetChildT<std::string>(Conf::IFormatFile::TAG_CONTAINER, container);
    Property list(Conf::IPreset::KEY_STREAMS);
    list.SetArrayType();
    for (const StreamSpec& s : streams) {
        // Array elements are unnamed; the list was marked as an array above.
        Property node("");
        node.SetChildT<std::string>(Conf::IPreset::KEY_TYPE_ID, s.type);
        Property codec(s.type == "video" ? Conf::IPreset::KEY_FILTER_VIDEO_CODEC : Conf::IPreset::KEY_FILTER_AUDIO_CODEC);
        codec.SetChildT<std::string>(Conf::CodecTags::TAG_CODEC_ID, s.codec);
        codec.SetChildT<std::string>(Conf::CodecTags::TAG_BITRATE_MODE, s.bitrateMode);
        codec.SetChildT<long long>(Conf::CodecTags::TAG_BITRATE, s.type == "video" ? 1000000 : 128000);
        Property options(Conf::CodecTags::TAG_CODEC_OPTIONS_ENCODE);
        // Only h264 gets the "ultrafast" option, keeping the test encodes short. Other codecs get
        // an empty options node.
        if (s.codec == "h264")
            options.SetChildT<std::string>("preset", "ultrafast");
        codec.Add(options);
        if (s.type == "video") {
            Property resize(Conf::FilterTags::CLASS_ID_RESIZE);
            // Kind is 4 whenever a width is given and 0 otherwise; height alone does not switch
            // it.
            resize.SetChildT<long long>(Conf::FilterTags::TAG_RESIZE_KIND, s.width ? 4 : 0);
            resize.SetChildT<long long>(Conf::FilterTags::TAG_RESIZE_METHOD, s.resizeMethod);
            resize.SetChildT<long long>(Conf::CodecTags::TAG_WIDTH, s.width);
            resize.SetChildT<long long>(Conf::CodecTags::TAG_HEIGHT, s.height);
            node.Add(resize);
            Property rate(Conf::FilterTags::CLASS_ID_FRAMERATE);
            // Zero means keep, written as -1/1. Video("h264", 0, 0, 10) writes 10/1.
            rate.SetChildT<Property::Rational>(Conf::CodecTags::TAG_FPS,
                                               s.fps ? Property::Rational(s.fps, 1) : Property::Rational(-1, 1));
            node.Add(rate);
        } else {
            Property filter(Conf::FilterTags::CLASS_ID_FILTER_RESAMPLE);
            Property resample(Conf::FilterTags::CLASS_ID_RESAMPLE);
            resample.SetChildT<long long>(Conf::CodecTags::TAG_SAMPLE_RATE, s.sampleRate);
            resample.SetChildT<std::string>(Conf::CodecTags::TAG_LAYOUT, s.layout);
            filter.Add(resample);
            node.Add(filter);
        }
        node.Add(codec);
        list.Add(node);
    }
    format.Add(list);
    root.Add(format);
    return root;
}

// The id is "test_" plus the container, so two presets for the same container share an id.
Conf::IPresetConstPtr MakePreset(const std::string& container, const std::vector<StreamSpec>& streams)
{
    return Conf::Preset::Create(MakePresetTree("test_" + container, container, streams));
}

StreamSpec Video(const std::string& codec, int width = 0, int height = 0, int fps = 0)
{
    StreamSpec s;
    s.type = "video";
    s.codec = codec;
    s.width = width;
    s.height = height;
    s.fps = fps;
    return s;
}

StreamSpec Audio(const std::string& codec, int rate = -1, const std::string& layout = "unknown")
{
    StreamSpec s;
    s.type = "audio";
    s.codec = codec;
    s.sampleRate = rate;
    s.layout = layout;
    return s;
}

// ------------------------------------------------------------ running

class Listener : public Proc::IConverterControllerStatusEvents, public Proc::IConverterControllerProgressEvents
{
public:
    // Counts as an end of the run; a nonzero code replaces any earlier errorCode.
    void OnError(Proc::IConverterController&, const Proc::ProcessingError& e, const std::string&) override
    {
        Add("error", true, e.GetErrorCode());
    }
    void OnCompositionCreated(Proc::IConverterController&) override { Add("created"); }
    void OnStart(Proc::IConverterController& c) override
    {
        Add("start");
        // Stopping from inside the start callback exercises cancellation. The command is checked
        // because Stop can return an empty one, as it does while the controller is idle.
        if (stopOnStart) {
            Proc::IConverterController::Command stop = c.Stop();
            if (stop)
                stop();
        }
    }
    void OnPause(Proc::IConverterController&) override { Add("pause"); }
    void OnResume(Proc::IConverterController&) override { Add("resume"); }
    // Ends the run. The tests expect the text "finished" after a complete run and "stopped" after
    // a cancel.
    void OnStop(Proc::IConverterController&, const std::string& text) override { Add("stop:" + text, true); }
    void OnProgressSource(Proc::IConverterController&, int, int) override {}
    void OnProgressTotal(Proc::IConverterController&, int percent, long long, int, int, const std::string&) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Every percent is kept separately, for the sortedness check. Only 100 enters the event
        // list, so the order check sees it before the stop.
        percents.push_back(percent);
        if (percent == 100)
            events.push_back("100");
    }

    // Waits for the end of the run (or a minute).
    bool WaitEnd()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // wait_for returns the predicate's value: true once any end event (error or stop) has been
        // counted, false after 100 seconds without one.
        return m_cv.wait_for(lock, std::chrono::seconds(100), [&] { return m_ends > 0; });
    }

    std::vector<std::string> Events()
    {
        // Returns a copy taken under the lock, so the caller can read it while callbacks still run
        // on other threads.
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> r;
        for (const std::string& e : events)
            if (e != "progress")
                r.push_back(e);
        return r;
    }

    bool stopOnStart = false;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<std::string> events;
    std::vector<int> percents;
    int errorCode = 0;
    // Count of end events. Reset by hand before a second run on the same listener; otherwise
    // WaitEnd would return at once.
    int m_ends = 0;

private:
    // Every status entry notifies waiters; only entries marked as an end raise m_ends, and only a
    // nonzero code is stored.
    void Add(const std::string& e, bool end = false, int code = 0)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        events.push_back(e);
        if (code)
            errorCode = code;
        if (end)
            ++m_ends;
        m_cv.notify_all();
    }
};

// Builds a transcoding description of every stream of the source in the given mode. Mode 1 lets
// streams be copied where possible and mode 2 encodes them again, as the verdict cases expect. All
// streams are cut to one interval from begin to end in microseconds; a negative end leaves the
// tail uncut.
ClientAPI::TranscodingDescriptionPtr Describe(Conf::IPresetConstPtr preset, const std::string& source, int mode,
                                              long long begin = 0, long long end = -1)
{
    ClientAPI::MediaSourceInfoPtr info = ClientAPI::MediaSourceInfo::Create(ioPath(source), Property(""));
    ClientAPI::TranscodingDescriptionPtr d = ClientAPI::TranscodingDescription::Create(preset);
    Property cut = Proc::IFilterCutController::MakeEmptySettings();
    Proc::IFilterCutController::AddInterval(cut, Proc::IFilterCutController::MakeInterval(begin, end, false));
    // The index is taken before the push_back, so n names the cut settings appended next. Each
    // stream's link to n puts it under that one cut.
    const std::size_t n = d->GetFilterSettings().size();
    d->GetFilterSettings().push_back(cut);
    for (std::size_t i = 0; i < info->GetStreamDescriptions().size(); ++i) {
        ClientAPI::StreamInfoBasePtr s = info->GetStreamInfo(i, mode, ClientAPI::StreamInfoBase::s_efxEmpty);
        s->GetFilterLinks().push_back(Conf::ITranscodingMetaGraph::GetControlledBy(n));
        d->AddStream(s);
    }
    return d;
}

// Owns one controller and one listener for a run. Start registers the listener on both event
// sources and the destructor removes it. duration is filled in when the graph is built: cutting
// 1,000,000 to 4,000,000 gives 3,000,000.
struct Conversion
{
    Proc::IConverterControllerPtr controller = Proc::CreateTranscodingController(0);
    Listener listener;
    long long duration = 0;

    Conversion() {}
    // Removal runs in the destructor body, before the listener and controller members are
    // destroyed, so no callback can reach a destroyed listener.
    ~Conversion()
    {
        controller->GetStatusEventSource().RemoveListener(&listener);
        controller->GetProgressEventSource().RemoveListener(&listener);
    }

    void Start(ClientAPI::TranscodingDescriptionPtr d, const std::string& output)
    {
        ClientAPI::ITranscodingGraphPtr graph =
            d->GetTranscodingGraph(ClientAPI::PresetRebuilderConverter::Create(), ioPath(output), duration);
        controller->GetStatusEventSource().AddListener(&listener);
        controller->GetProgressEventSource().AddListener(&listener);
        // Load and Start return commands that must be invoked; Load has to run first, since Start
        // with nothing loaded throws.
        controller->Load(graph, "")();
        controller->Start()();
    }

    // True means only that an error or stop arrived in time, not that the run succeeded; tests
    // check the events for that.
    bool Convert(ClientAPI::TranscodingDescriptionPtr d, const std::string& output)
    {
        Start(d, output);
        return listener.WaitEnd();
    }
};

// A recording whose picture flips between black and white on every whole
// second of its own, and whose sound beeps 13 ms before every whole second
// of its own; picture and sound start `videoDelay` and `soundDelay` after
// the file's start. H.264 and AAC in Matroska, as the recorder writes them.
void MakeFlashBeepRecording(const std::string& path, const char* videoDelay, const char* soundDelay)
{
    // Picture luma switches between 16 and 235 each whole second, and the 1 kHz tone is gated from
    // 0.5 s onward. settb=1/1000 makes PTS+0.051/TB shift the picture by 51 ms. -r 1000 with
    // passthrough keeps those millisecond timestamps. -g 25 sets the key-frame spacing and -t 6
    // the length.
    const std::string command =
        std::string("ffmpeg -nostdin -loglevel error -y -f lavfi -i \"color=c=black:s=320x240:r=30,"
                    "geq=lum='if(eq(mod(floor(T),2),0),16,235)':cb=128:cr=128\" "
                    "-f lavfi -i \"aevalsrc='if(gte(t,0.5)*lt(mod(t+0.013,1),0.1),0.8*sin(2*PI*1000*t),0)':"
                    "s=48000:c=stereo\" -filter_complex \"[0:v]settb=1/1000,setpts=PTS+") +
        videoDelay + "/TB[v];[1:a]asetpts=PTS+" + soundDelay +
        "/TB[a]\" -map \"[v]\" -map \"[a]\" -t 6 -c:v libx264 -preset ultrafast -g 25 -fps_mode passthrough "
        "-r 1000 -c:a aac -b:a 256k '" + path + "'";
    // Any nonzero exit status, including ffmpeg not being found, throws.
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("Can't make " + path + " with ffmpeg");
}

// Base of every test here. The clips are made once for the whole suite in a fresh, uniquely named
// temporary directory. Outputs are written into the same directory, and everything is removed
// after the last test.
class TranscodingTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new fs::path(fs::temp_directory_path() / fs::unique_path("zv-transcode-%%%%%%%%"));
        fs::create_directories(*s_dir);
        // The 6 s clip with both streams is the source of most tests; the 2 s single-stream clips
        // feed the silent-source and listener tests.
        MakeRecording(Clip("av.mkv"), 6.0);
        MakeRecording(Clip("video.mkv"), 2.0, true, false);
        MakeRecording(Clip("audio.mkv"), 2.0, false, true);
        // Picture frames just after the output's frame times.
        MakeFlashBeepRecording(Clip("flashbeep.mkv"), "0.051", "0");
        // Sound delayed 0.3 s, so the file starts with picture alone.
        MakeFlashBeepRecording(Clip("latesound.mkv"), "0", "0.3");
    }
    static void TearDownTestSuite()
    {
        fs::remove_all(*s_dir);
        delete s_dir;
    }
    static std::string Clip(const std::string& name) { return (*s_dir / name).string(); }
    std::string Out(const std::string& name) const { return (*s_dir / name).string(); }

    static fs::path* s_dir;
};
fs::path* TranscodingTest::s_dir = nullptr;

// ------------------------------------------------------------ verdicts

struct VerdictCase
{
    const char* name;
    std::string container;
    std::vector<StreamSpec> streams;
    int mode;
    // In the cases below, 0 marks a stream that can be copied. 1 marks one that must be encoded
    // (other codec, size, rate, sample rate, layout, or mode 2). 2 appears exactly where the
    // preset has no stream of that type.
    std::vector<int> codes; // video, audio of the 6 s recording
};

// Lets Google Test print the case name in failure messages instead of the struct's bytes.
void PrintTo(const VerdictCase& c, std::ostream* os)
{
    *os << c.name;
}

class LosslessVerdictTest : public TranscodingTest, public ::testing::WithParamInterface<VerdictCase>
{
};

TEST_P(LosslessVerdictTest, JudgesEachStream)
{
    const VerdictCase& c = GetParam();
    ClientAPI::TranscodingDescriptionPtr d = Describe(MakePreset(c.container, c.streams), Clip("av.mkv"), c.mode);
    EXPECT_EQ(c.codes, d->GetLosslessStreams(ClientAPI::PresetRebuilderConverter::Create()));
}

INSTANTIATE_TEST_SUITE_P(
    Presets, LosslessVerdictTest,
    ::testing::Values(
        VerdictCase{"same_codecs_copy", "mkv", {Video("h264"), Audio("aac")}, 1, {0, 0}},
        VerdictCase{"reencode_mode", "mkv", {Video("h264"), Audio("aac")}, 2, {1, 1}},
        VerdictCase{"mp4_holds_both", "mp4", {Video("h264"), Audio("aac")}, 1, {0, 0}},
        VerdictCase{"explicit_same_size_and_rate", "mp4", {Video("h264", 320, 240, 30), Audio("aac", 48000, "stereo")}, 1, {0, 0}},
        VerdictCase{"resized_video", "mp4", {Video("h264", 640, 480), Audio("aac")}, 1, {1, 0}},
        VerdictCase{"other_rate", "mp4", {Video("h264", 0, 0, 10), Audio("aac")}, 1, {1, 0}},
        VerdictCase{"resampled_audio", "mp4", {Video("h264"), Audio("aac", 44100)}, 1, {0, 1}},
        VerdictCase{"mono_audio", "mp4", {Video("h264"), Audio("aac", -1, "mono")}, 1, {0, 1}},
        VerdictCase{"other_codecs", "webm", {Video("vp9"), Audio("opus")}, 1, {1, 1}},
        VerdictCase{"container_without_the_codec", "ogg", {Audio("aac")}, 1, {2, 1}},
        VerdictCase{"audio_only_preset", "m4a", {Audio("aac")}, 1, {2, 0}},
        VerdictCase{"video_only_preset", "gif", {Video("gif")}, 1, {1, 2}}),
    [](const ::testing::TestParamInfo<VerdictCase>& i) { return std::string(i.param.name); });

// Audio-only preset on a clip without sound: building the graph throws error code 7, and no output
// file is created.
TEST_F(TranscodingTest, AudioPresetOnSilentRecordingIsError7)
{
    ClientAPI::TranscodingDescriptionPtr d = Describe(MakePreset("mp3", {Audio("mp3")}), Clip("video.mkv"), 2);
    long long duration = 0;
    try {
        // A null rebuilder suffices, because the error is raised before it would be needed.
        d->GetTranscodingGraph(nullptr, ioPath(Out("never.mp3")), duration);
        FAIL() << "no error";
    } catch (...) {
        EXPECT_EQ(7, Proc::ProcessingError::MakeProcessingErrorFromException(boost::current_exception()).GetErrorCode());
    }
    EXPECT_FALSE(fs::exists(Out("never.mp3")));
}

// A codec with no encoder fails while the graph is built, with code 10 and the codec id.
TEST_F(TranscodingTest, CodecWithoutEncoderIsError10)
{
    ClientAPI::TranscodingDescriptionPtr d = Describe(MakePreset("avi", {Video("vp6"), Audio("mp3")}), Clip("av.mkv"), 2);
    long long duration = 0;
    try {
        d->GetTranscodingGraph(nullptr, ioPath(Out("never.avi")), duration);
        FAIL() << "no error";
    } catch (...) {
        const Proc::ProcessingError e = Proc::ProcessingError::MakeProcessingErrorFromException(boost::current_exception());
        EXPECT_EQ(10, e.GetErrorCode());
        EXPECT_EQ("vp6", e.GetCodecID());
    }
}

// ------------------------------------------------------------ runs

TEST_F(TranscodingTest, ReencodesCutToMp4WithProgressAndStatusesInOrder)
{
    const std::string out = Out("cut.mp4");
    Conversion run;
    // Mode 2 cut from 1 s to 4 s: 3 s of output, so 90 frames at 30 fps.
    ASSERT_TRUE(run.Convert(Describe(MakePreset("mp4", {Video("h264"), Audio("aac")}), Clip("av.mkv"), 2, 1000000, 4000000), out));
    EXPECT_EQ(3000000, run.duration);
    const std::vector<std::string> expected{"created", "start", "100", "stop:finished"};
    EXPECT_EQ(expected, run.listener.Events());
    ASSERT_FALSE(run.listener.percents.empty());
    EXPECT_EQ(100, run.listener.percents.back());
    EXPECT_TRUE(std::is_sorted(run.listener.percents.begin(), run.listener.percents.end()));

    ClientAPI::MediaSourceInfoPtr info = ClientAPI::MediaSourceInfo::Create(ioPath(out), Property(""));
    EXPECT_EQ("mp4", info->GetFormat()[Conf::IFormatFile::TAG_CONTAINER].GetString());
    const ProbedFile probe = ProbeMediaFile(out);
    ASSERT_TRUE(probe.opened);
    ASSERT_EQ(2u, probe.streams.size());
    EXPECT_EQ(AV_CODEC_ID_H264, probe.streams[0].codec);
    EXPECT_EQ(AV_CODEC_ID_AAC, probe.streams[1].codec);
    // One frame is 33,333 us by integer division. The duration may be off by two frames, 66,666
    // us.
    const long long frame = 1000000 / 30;
    EXPECT_NEAR(3000000, probe.streams[0].endUs, frame);
    // The sound ends on a whole AAC frame after the encoder's delay.
    EXPECT_NEAR(3000000, probe.streams[1].endUs, 2 * 1024 * 1000000LL / 48000);
    EXPECT_NEAR(3000000, probe.durationUs, 2 * frame);
    EXPECT_NEAR(90, probe.streams[0].decodedFrames, 1);
    EXPECT_EQ(0, probe.streams[0].decodeErrors);
}

// The last key frame of the picture at or before `us` in the clip.
long long KeyFrameAtOrBefore(const std::string& clip, long long us)
{
    // Starts at -1, which is returned when no key frame lies at or before us. With a key frame
    // every 25 frames at 30 fps, a query at 1,000,000 returns frame 25's time, about 833,333.
    long long key = -1;
    for (const Packet& p : TranscodingClips::OfType(ReadPackets(clip), AVMEDIA_TYPE_VIDEO))
        if (p.key && p.ptsUs <= us)
            key = p.ptsUs;
    return key;
}

TEST_F(TranscodingTest, LosslessCutOnAKeyFrameCopiesTheSourcePackets)
{
    const std::string out = Out("copy.mkv");
    const long long start = KeyFrameAtOrBefore(Clip("av.mkv"), 1000000);
    // A key frame after the file's start makes the timestamp shift below meaningful.
    ASSERT_GT(start, 0);
    Conversion run;
    ASSERT_TRUE(run.Convert(Describe(MakePreset("mkv", {Video("h264"), Audio("aac")}), Clip("av.mkv"), 1, start, 4000000), out));
    ASSERT_EQ("stop:finished", run.listener.Events().back());

    const std::vector<Packet> source = ReadPackets(Clip("av.mkv"));
    const std::vector<Packet> copy = ReadPackets(out);
    for (AVMediaType type : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}) {
        std::vector<Packet> want;
        for (const Packet& p : TranscodingClips::OfType(source, type))
            if (p.ptsUs >= start && p.ptsUs < 4000000)
                want.push_back(p);
        const std::vector<Packet> got = TranscodingClips::OfType(copy, type);
        ASSERT_EQ(want.size(), got.size()) << av_get_media_type_string(type);
        ASSERT_FALSE(got.empty());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(want[i].data, got[i].data) << av_get_media_type_string(type) << " packet " << i;
            EXPECT_NEAR(want[i].ptsUs - start, got[i].ptsUs, 1000) << av_get_media_type_string(type) << " packet " << i;
        }
        if (type == AVMEDIA_TYPE_VIDEO)
            EXPECT_TRUE(got.front().key);
    }
}

// A copy would start at the key frame before the cut, keeping pictures the
// user cut away: the picture is encoded again from the cut, the sound is
// still copied.
TEST_F(TranscodingTest, LosslessCutBetweenKeyFramesEncodesThePictureFromTheCut)
{
    const std::string out = Out("copy_between.mkv");
    // The key frame before 1 s must lie more than one frame earlier, so the cut at 1 s really
    // falls between key frames (about 833,333 < 966,667).
    ASSERT_LT(KeyFrameAtOrBefore(Clip("av.mkv"), 1000000), 1000000 - 1000000 / 30);
    Conversion run;
    ASSERT_TRUE(run.Convert(Describe(MakePreset("mkv", {Video("h264"), Audio("aac")}), Clip("av.mkv"), 1, 1000000, 4000000), out));
    ASSERT_EQ("stop:finished", run.listener.Events().back());

    const std::vector<Packet> copy = ReadPackets(out);
    const std::vector<Packet> video = TranscodingClips::OfType(copy, AVMEDIA_TYPE_VIDEO);
    ASSERT_FALSE(video.empty());
    EXPECT_TRUE(video.front().key);
    // (4,000,000 - 1,000,000) / 33,333 is about 90 frames, with none from before the cut.
    EXPECT_NEAR(90, static_cast<long long>(video.size()), 1);
    const ProbedFile probe = ProbeMediaFile(out);
    ASSERT_EQ(2u, probe.streams.size());
    EXPECT_EQ(AV_CODEC_ID_H264, probe.streams[0].codec);
    EXPECT_NEAR(3000000, probe.streams[0].endUs, 1000000 / 30);
    std::vector<std::vector<uint8_t>> sound;
    // Sound is compared by payload only; its timestamps are not checked here.
    for (const Packet& p : TranscodingClips::OfType(ReadPackets(Clip("av.mkv")), AVMEDIA_TYPE_AUDIO))
        if (p.ptsUs >= 1000000 && p.ptsUs < 4000000)
            sound.push_back(p.data);
    const std::vector<Packet> copied = TranscodingClips::OfType(copy, AVMEDIA_TYPE_AUDIO);
    ASSERT_EQ(sound.size(), copied.size());
    for (std::size_t i = 0; i < copied.size(); ++i)
        EXPECT_EQ(sound[i], copied[i].data) << "sound packet " << i;
}

TEST_F(TranscodingTest, MixedCopyAndReencodeStartTogether)
{
    // Video copied from the key frame it is cut at, audio resampled from the
    // same time.
    const std::string out = Out("mixed.mp4");
    // The key frame before 2 s is frame 50, about 1,666,667, so both streams should end near
    // 1,333,333.
    const long long start = KeyFrameAtOrBefore(Clip("av.mkv"), 2000000);
    ASSERT_GT(start, 0);
    Conversion run;
    ASSERT_TRUE(run.Convert(Describe(MakePreset("mp4", {Video("h264"), Audio("aac", 44100)}), Clip("av.mkv"), 1, start, 3000000), out));
    const ProbedFile probe = ProbeMediaFile(out);
    ASSERT_EQ(2u, probe.streams.size());
    EXPECT_EQ(44100, probe.streams[1].sampleRate);
    EXPECT_NEAR(3000000 - start, probe.streams[0].endUs, 1000000 / 30);
    EXPECT_NEAR(3000000 - start, probe.streams[1].endUs, 30000);
}

TEST_F(TranscodingTest, StopMidRunLeavesNoFile)
{
    const std::string out = Out("cancelled.mp4");
    Conversion run;
    run.listener.stopOnStart = true;
    // The stop issued from OnStart is an end event, so Convert returns true. No "100" is expected
    // and the partial file is removed.
    ASSERT_TRUE(run.Convert(Describe(MakePreset("mp4", {Video("h264"), Audio("aac")}), Clip("av.mkv"), 2), out));
    const std::vector<std::string> expected{"created", "start", "stop:stopped"};
    EXPECT_EQ(expected, run.listener.Events());
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(run.controller->IsRunning());
}

TEST_F(TranscodingTest, StopWhileIdleIsHarmlessAndListenersCountOnce)
{
    Conversion run;
    // Idle: Stop returns an empty command, which converts to false.
    EXPECT_FALSE(run.controller->Stop());
    // Registered twice, told once.
    run.controller->GetStatusEventSource().AddListener(&run.listener);
    // Together with the registration in Start, the listener is added three times. The removal of
    // nullptr must leave it in place, and each event must still reach it once.
    run.controller->GetStatusEventSource().AddListener(&run.listener);
    run.controller->GetStatusEventSource().RemoveListener(nullptr);
    ASSERT_TRUE(run.Convert(Describe(MakePreset("mkv", {Video("h264"), Audio("aac")}), Clip("av.mkv"), 1, 0, 1000000), Out("once.mkv")));
    const std::vector<std::string> expected{"created", "start", "100", "stop:finished"};
    EXPECT_EQ(expected, run.listener.Events());
    // After a finished run the controller is idle again.
    EXPECT_FALSE(run.controller->Stop());
}

// A listener whose call is held up until the test has begun to remove it,
// and a while longer, as a save's end is while it syncs its file.
class HeldListener : public Listener
{
public:
    void OnCompositionCreated(Proc::IConverterController& c) override
    {
        // inside and removing are atomics because the loading thread and the test thread each
        // write one and read the other.
        inside = true;
        while (!removing)
            std::this_thread::yield();
        // The extra 50 ms keeps the call under way after RemoveListener has begun, so a removal
        // that did not wait would return while inside is still true.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Listener::OnCompositionCreated(c);
        inside = false;
    }
    std::atomic<bool> inside{false};
    std::atomic<bool> removing{false};
};

// A listener removed on one thread while it is being called on another
// can go once the removal returns; one removing itself from inside its
// call does not wait for itself.
TEST_F(TranscodingTest, RemovingAListenerWaitsForItsCallUnderWay)
{
    // A bare controller rather than Conversion, so only these two listeners are on the status
    // source.
    Proc::IConverterControllerPtr controller = Proc::CreateTranscodingController(0);
    ClientAPI::TranscodingDescriptionPtr d = Describe(MakePreset("mkv", {Video("h264")}), Clip("video.mkv"), 1);
    long long duration = 0;
    ClientAPI::ITranscodingGraphPtr graph =
        d->GetTranscodingGraph(ClientAPI::PresetRebuilderConverter::Create(), ioPath(Out("held.mkv")), duration);

    struct SelfRemoving : public Listener
    {
        void OnCompositionCreated(Proc::IConverterController& c) override
        {
            // Removing itself from inside its own call must not block; the event is still recorded
            // once.
            c.GetStatusEventSource().RemoveListener(this);
            Listener::OnCompositionCreated(c);
        }
    } self;
    std::unique_ptr<HeldListener> held(new HeldListener);
    controller->GetStatusEventSource().AddListener(&self);
    controller->GetStatusEventSource().AddListener(held.get());
    // Loading runs on another thread because the held callback blocks it until the test starts the
    // removal.
    std::thread loading([&] { controller->Load(graph, "")(); });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The 30 s limit turns a callback that never comes into a failed assertion instead of a hang.
    while (!held->inside && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    ASSERT_TRUE(held->inside);
    // Set before the removal so the callback can finish; the removal must then wait out the 50 ms
    // sleep.
    held->removing = true;
    controller->GetStatusEventSource().RemoveListener(held.get());
    EXPECT_FALSE(held->inside) << "the removal returned while the call was under way";
    EXPECT_EQ(std::vector<std::string>{"created"}, held->Events());
    // The listener is destroyed before loading ends; this relies on the removal having waited for
    // its call.
    held.reset();
    loading.join();
    EXPECT_EQ(std::vector<std::string>{"created"}, self.Events());
}

TEST_F(TranscodingTest, StartWithoutLoadThrowsAndLoadingAgainRunsAgain)
{
    Conversion run;
    // The command is invoked inside the macro, so any throw from Stop-like setup or from the call
    // itself counts.
    EXPECT_ANY_THROW(run.controller->Start()());
    const std::string out = Out("twice.mkv");
    ClientAPI::TranscodingDescriptionPtr d = Describe(MakePreset("mkv", {Video("h264"), Audio("aac")}), Clip("av.mkv"), 1, 0, 500000);
    ASSERT_TRUE(run.Convert(d, out));
    // A finished run leaves nothing loaded, so Start throws again; Convert loads a fresh graph.
    EXPECT_ANY_THROW(run.controller->Start()());
    // Without this reset WaitEnd would see the first run's stop and return at once.
    run.listener.m_ends = 0;
    ASSERT_TRUE(run.Convert(d, out));
    EXPECT_TRUE(ProbeMediaFile(out).opened);
}

// Overwrites the payload of the packets after the first second with noise,
// leaving the container's structure intact.
void DamagePackets(const std::string& path)
{
    // Only packets after 1 s with more than 32 bytes are damaged; short payloads could match
    // unrelated bytes of the file.
    std::vector<std::vector<uint8_t>> payloads;
    for (const Packet& p : ReadPackets(path))
        if (p.ptsUs > 1000000 && p.data.size() > 32)
            payloads.push_back(p.data);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    unsigned seed = 7;
    std::size_t from = 0;
    for (const std::vector<uint8_t>& payload : payloads) {
        // Each search starts past the previous match, because packets are stored in file order. A
        // payload that isn't found is skipped.
        const std::size_t at = bytes.find(std::string(payload.begin(), payload.end()), from);
        if (at == std::string::npos)
            continue;
        for (std::size_t i = 0; i < payload.size(); ++i) {
            // Unsigned arithmetic wraps modulo 2^32, and the fixed seed makes the noise identical
            // on every run. The byte written is bits 16 to 23 of the state.
            seed = seed * 1103515245 + 12345;
            bytes[at + i] = static_cast<char>(seed >> 16);
        }
        from = at + payload.size();
    }
    // Rewrites the whole file in place; its length and the container's framing are unchanged.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST_F(TranscodingTest, CorruptSourceEndsWithErrorAndNoFile)
{
    const std::string damaged = Out("damaged.mkv");
    fs::copy_file(Clip("av.mkv"), damaged, fs::copy_options::overwrite_existing);
    DamagePackets(damaged);
    const std::string out = Out("from-damaged.mp4");
    Conversion run;
    ASSERT_TRUE(run.Convert(Describe(MakePreset("mp4", {Video("h264"), Audio("aac")}), damaged, 2), out));
    const std::vector<std::string> events = run.listener.Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ("error", events.back());
    // Exactly one error, as the last event, with no finished stop before it.
    EXPECT_EQ(1, std::count(events.begin(), events.end(), "error"));
    EXPECT_EQ(0, std::count(events.begin(), events.end(), "stop:finished"));
    EXPECT_EQ(Proc::ProcessingError::ERROR_INPUT_CORRUPTED, run.listener.errorCode);
    EXPECT_FALSE(fs::exists(out));
}

// ------------------------------------------------------------ standard presets

class StandardPresetTest : public TranscodingTest, public ::testing::WithParamInterface<std::string>
{
};

// Loads the shipped preset file on the first call only; the lambda initializes a function-local
// static.
ClientAPI::PresetStorage& Standard()
{
    static boost::intrusive_ptr<ClientAPI::PresetStorage> storage = [] {
        boost::intrusive_ptr<ClientAPI::PresetStorage> s = ClientAPI::PresetStorage::Create();
        s->LoadPresets(ioPath(std::string(ZV_PRESETS_DIR) + "/Presets-utf8-pindrel.json"), ioPath(""));
        return s;
    }();
    return *storage;
}

TEST_P(StandardPresetTest, ConvertsIntoItsContainerAndCodecs)
{
    Conf::IPresetConstPtr preset = Standard().GetPreset(GetParam());
    ASSERT_TRUE(preset);
    const std::string out = Out("standard_" + GetParam() + "." + preset->GetDefaultFileExtension());
    Conversion run;
    // Mode 2, first 2 s of the 6 s clip.
    ASSERT_TRUE(run.Convert(Describe(preset, Clip("av.mkv"), 2, 0, 2000000), out));
    ASSERT_EQ("stop:finished", run.listener.Events().back());

    ClientAPI::MediaSourceInfoPtr info = ClientAPI::MediaSourceInfo::Create(ioPath(out), Property(""));
    EXPECT_EQ(preset->GetContainer(), info->GetFormat()[Conf::IFormatFile::TAG_CONTAINER].GetString());
    std::vector<std::string> want, got;
    for (std::size_t i = 0; i < preset->GetStreamCount(); ++i) {
        const Property& s = preset->GetStreamAt(i);
        // Video and audio codec ids sit under different keys of the stream node.
        const std::string key = preset->GetStreamType(i) == Conf::IPreset::STREAM_TYPE_VIDEO
                                    ? Conf::IPreset::KEY_FILTER_VIDEO_CODEC
                                    : Conf::IPreset::KEY_FILTER_AUDIO_CODEC;
        // Entries have the form "type:codec", in the preset's stream order; they must match the
        // output's stream descriptions in the same order.
        want.push_back(preset->GetStreamType(i) + ":" + s[key][Conf::CodecTags::TAG_CODEC_ID].GetString());
    }
    for (const Property& d : info->GetStreamDescriptions())
        got.push_back(d[Conf::IPreset::KEY_TYPE_ID].GetString() + ":" + d[Conf::CodecTags::TAG_CODEC_ID].GetString());
    EXPECT_EQ(want, got);
    const ProbedFile probe = ProbeMediaFile(out);
    // Duration within 150 ms of the 2 s cut; every stream must decode at least one frame without
    // errors.
    EXPECT_NEAR(2000000, probe.durationUs, 150000);
    for (const ProbedStream& s : probe.streams) {
        EXPECT_GT(s.decodedFrames, 0);
        EXPECT_EQ(0, s.decodeErrors);
    }
}

std::vector<std::string> StandardIds()
{
    std::vector<std::string> ids;
    // One test instance per shipped preset, named by its id.
    for (const Conf::IPresetConstPtr& p : Standard().GetPresets())
        ids.push_back(p->GetId());
    return ids;
}

INSTANTIATE_TEST_SUITE_P(Recorder, StandardPresetTest, ::testing::ValuesIn(StandardIds()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

// What each shipped preset sets, as the converted file shows it: x264's own
// account of its options, the stream's profile, the sound's bitrate.
struct EncoderSettingCase
{
    const char* preset;
    std::vector<std::string> x264; // "key=value" items of the SEI
    int profile;                   // of the video stream, FF_PROFILE_UNKNOWN: not checked
    long long soundBitRate;        // 0: not checked
};

void PrintTo(const EncoderSettingCase& c, std::ostream* os)
{
    *os << c.preset;
}

class PresetEncoderSettingTest : public TranscodingTest, public ::testing::WithParamInterface<EncoderSettingCase>
{
};

// Each "key=value" item as x264 wrote it into the file's first frame.
void ExpectX264Options(const std::string& path, const std::vector<std::string>& items)
{
    const EncodedFiles::EncodedFile file = EncodedFiles::ReadEncodedFile(path);
    const std::map<std::string, std::string> options = EncodedFiles::Options(file.x264);
    for (const std::string& item : items) {
        // Each item must contain '='; the key is the text before it and the expected value the
        // text after it.
        const std::size_t eq = item.find('=');
        const auto it = options.find(item.substr(0, eq));
        // A key absent from x264's string shows as "(missing)", so the failure names it.
        EXPECT_EQ(item.substr(eq + 1), it == options.end() ? "(missing)" : it->second)
            << item.substr(0, eq) << " in " << file.x264;
    }
}

TEST_P(PresetEncoderSettingTest, ReachesTheEncoder)
{
    const EncoderSettingCase& c = GetParam();
    Conf::IPresetConstPtr preset = Standard().GetPreset(c.preset);
    ASSERT_TRUE(preset);
    const std::string out = Out(std::string("settings_") + c.preset + "." + preset->GetDefaultFileExtension());
    Conversion run;
    ASSERT_TRUE(run.Convert(Describe(preset, Clip("av.mkv"), 2, 0, 1000000), out));

    ExpectX264Options(out, c.x264);
    const ProbedFile probe = ProbeMediaFile(out, false);
    for (const ProbedStream& s : probe.streams) {
        // Unset fields of the case skip their check.
        if (s.type == AVMEDIA_TYPE_VIDEO && c.profile != FF_PROFILE_UNKNOWN)
            EXPECT_EQ(c.profile, s.profile);
        if (s.type == AVMEDIA_TYPE_AUDIO && c.soundBitRate)
            EXPECT_EQ(c.soundBitRate, s.bitRate);
    }
}

// Presets that use constant-quality mode at 20.
const std::vector<std::string> kCrf20 = {"rc=crf", "crf=20.0"};

INSTANTIATE_TEST_SUITE_P(
    Recorder, PresetEncoderSettingTest,
    ::testing::Values(EncoderSettingCase{"mp4_h264_source", kCrf20, FF_PROFILE_UNKNOWN, 0},
                      EncoderSettingCase{"mkv_h264_source", kCrf20, FF_PROFILE_UNKNOWN, 0},
                      EncoderSettingCase{"mov_h264_source", kCrf20, FF_PROFILE_UNKNOWN, 0},
                      EncoderSettingCase{"mp4_h264_1080p", {"rc=abr", "bitrate=8000"}, FF_PROFILE_UNKNOWN, 0},
                      EncoderSettingCase{"mp4_h264_720p", {"rc=abr", "bitrate=5000"}, FF_PROFILE_UNKNOWN, 0},
                      EncoderSettingCase{"device_phone", {"rc=abr", "bitrate=3000"}, FF_PROFILE_H264_MAIN, 0},
                      EncoderSettingCase{"device_tablet", {"rc=abr", "bitrate=6000"}, FF_PROFILE_H264_MAIN, 0},
                      EncoderSettingCase{"device_tv", {"rc=abr", "bitrate=10000"}, FF_PROFILE_H264_HIGH, 0},
                      EncoderSettingCase{"audio_mp3", {}, FF_PROFILE_UNKNOWN, 192000},
                      EncoderSettingCase{"audio_ogg", {}, FF_PROFILE_UNKNOWN, 160000}),
    [](const ::testing::TestParamInfo<EncoderSettingCase>& i) { return std::string(i.param.preset); });

// "cbrAuto": a constant bitrate chosen from the output picture's size and
// frame rate (0.1 bit a pixel for H.264), whatever bitrate the preset names.
struct AutoRateCase
{
    int width, height, fps;
    const char* kbps;
};

void PrintTo(const AutoRateCase& c, std::ostream* os)
{
    *os << c.width << "x" << c.height << "@" << c.fps;
}

class AutoBitrateTest : public TranscodingTest, public ::testing::WithParamInterface<AutoRateCase>
{
};

TEST_P(AutoBitrateTest, IsConstantAndFollowsThePictureSize)
{
    const AutoRateCase& c = GetParam();
    StreamSpec video = Video("h264", c.width, c.height, c.fps);
    video.bitrateMode = "cbrAuto";
    const std::string out = Out("cbr_auto_" + std::to_string(c.width) + "_" + std::to_string(c.fps) + ".mp4");
    Conversion run;
    ASSERT_TRUE(run.Convert(Describe(MakePreset("mp4", {video, Audio("aac")}), Clip("av.mkv"), 2, 0, 1000000), out));

    // Expected rates, traced at 0.1 bit a pixel: 320*240*25*0.1 = 192,000 bit/s, or 192 kbit/s.
    // 640*480*25 gives 768 and 640*480*50 gives 1536. The preset's own 1,000,000 is ignored.
    ExpectX264Options(out, {"rc=cbr", std::string("bitrate=") + c.kbps, std::string("vbv_maxrate=") + c.kbps});
    const ProbedFile probe = ProbeMediaFile(out);
    ASSERT_FALSE(probe.streams.empty());
    EXPECT_EQ(c.width, probe.streams[0].width);
    EXPECT_GT(probe.streams[0].decodedFrames, 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, AutoBitrateTest,
                         ::testing::Values(AutoRateCase{320, 240, 25, "192"}, AutoRateCase{640, 480, 25, "768"},
                                           AutoRateCase{640, 480, 50, "1536"}),
                         [](const ::testing::TestParamInfo<AutoRateCase>& i) {
                             // Test names such as "640x480at50".
                             return std::to_string(i.param.width) + "x" + std::to_string(i.param.height) + "at" +
                                    std::to_string(i.param.fps);
                         });

// ------------------------------------------------------------ sound and picture in step

struct SyncCase
{
    const char* name;
    const char* source;
    const char* preset; // standard preset id, or null: copied into Matroska
    int mode;
    long long begin, end; // trim, end < 0: none
};

void PrintTo(const SyncCase& c, std::ostream* os)
{
    *os << c.name;
}

class ConversionSyncTest : public TranscodingTest, public ::testing::WithParamInterface<SyncCase>
{
};

// Sound minus picture at each flip: the nearest beep.
std::vector<long long> Offsets(const FlashBeepTimes& t)
{
    // For each picture flip the closest beep is chosen; on a tie the earlier one stays, since the
    // comparison is strict. A flip at 1,051,000 with beeps at 987,000 and 1,987,000 gives -64,000.
    // Flips without any beep add nothing.
    std::vector<long long> r;
    for (long long flip : t.picture) {
        long long best = -1;
        for (long long beep : t.sound)
            if (best < 0 || std::llabs(beep - flip) < std::llabs(best - flip))
                best = beep;
        if (best >= 0)
            r.push_back(best - flip);
    }
    return r;
}

TEST_P(ConversionSyncTest, KeepsTheRecordingsSyncAndStartsBothStreamsTogether)
{
    const SyncCase& c = GetParam();
    // One AAC frame at 48 kHz: 1024 * 1,000,000 / 48000 = 21,333 us.
    const long long audioFrame = 1024 * 1000000LL / 48000;
    Conf::IPresetConstPtr preset =
        c.preset ? Standard().GetPreset(c.preset) : MakePreset("mkv", {Video("h264"), Audio("aac")});
    ASSERT_TRUE(preset);
    const std::string out = Out(std::string("sync_") + c.name + "." + preset->GetDefaultFileExtension());
    Conversion run;
    ASSERT_TRUE(run.Convert(Describe(preset, Clip(c.source), c.mode, c.begin, c.end), out));
    ASSERT_EQ("stop:finished", run.listener.Events().back());

    const FlashBeepTimes in = FindFlashBeepTimes(Clip(c.source));
    const FlashBeepTimes got = FindFlashBeepTimes(out);
    ASSERT_TRUE(got.opened);
    const std::vector<long long> before = Offsets(in), after = Offsets(got);
    // The 6 s clip flips at 1 s through 5 s, so the recording yields five offsets.
    ASSERT_EQ(5u, before.size());
    ASSERT_FALSE(after.empty());
    // Prints the measured offsets and stream bounds even when the test passes, for the log.
    std::printf("[ sync ] %s: recording %+lld us, converted", c.name, before.front());
    for (long long o : after)
        std::printf(" %+lld", o);
    std::printf(" us; streams start %lld / %lld us, end %lld / %lld us (picture / sound)\n", got.videoStart,
                got.audioStart, got.videoEnd, got.audioEnd);
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_NEAR(before.front(), after[i], audioFrame) << "flip " << i + 1;
    EXPECT_EQ(0, got.videoStart);
    // Copied sound (mode 1) may start up to one AAC frame off the picture; encoded sound must
    // start within 1 ms.
    EXPECT_NEAR(got.videoStart, got.audioStart, c.mode == 1 ? audioFrame : 1000);
    EXPECT_NEAR(got.videoEnd, got.audioEnd, 40000);
}

INSTANTIATE_TEST_SUITE_P(
    FlashBeep, ConversionSyncTest,
    ::testing::Values(SyncCase{"mp4", "flashbeep.mkv", "mp4_h264_source", 2, 0, -1},
                      SyncCase{"mp4_trimmed", "flashbeep.mkv", "mp4_h264_source", 2, 1500000, 4500000},
                      SyncCase{"mp4_copied_trimmed", "flashbeep.mkv", "mp4_h264_source", 1, 1500000, 4500000},
                      SyncCase{"lossless", "flashbeep.mkv", nullptr, 1, 0, -1},
                      SyncCase{"lossless_trimmed", "flashbeep.mkv", nullptr, 1, 1500000, 4500000},
                      SyncCase{"mp4_sound_starting_late", "latesound.mkv", "mp4_h264_source", 2, 0, -1}),
    [](const ::testing::TestParamInfo<SyncCase>& i) { return std::string(i.param.name); });

} // namespace
