// Opening files and decoding their tracks: descriptions against ffprobe,
// frame order and time stamps, seeking, shared demuxing, pictures, and
// broken files.
#include "../../support/thread_reads.h"
#include "../../support/listening_socket.h"
#include "../../support/media_fixtures.h"
#include "../../../platform/media/src/FileLength.h"

#include <Zolvex/Core/CoreManager>
#include <Zolvex/Proc/ProcessingError>
#include <Zolvex/Proc/Source>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Zolvex;
namespace fs = boost::filesystem;

namespace {


class SourceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = fs::temp_directory_path() / fs::unique_path("zv-source-%%%%%%");
        fs::create_directories(s_dir);
        MediaFixtures::Video v;
        MediaFixtures::Audio a;
        MediaFixtures::Write(Path("av.mp4"), &v, &a);
        MediaFixtures::Write(Path("audio-first.mkv"), &v, &a, true);
        // Ordinary H.264: one key frame, B-frames.
        MediaFixtures::Video longGop;
        longGop.gop = 250;
        longGop.bFrames = 3;
        MediaFixtures::Write(Path("long-gop.mkv"), &longGop, &a);
        MediaFixtures::Write(Path("long-gop.mp4"), &longGop, &a);
        MediaFixtures::Audio wav;
        wav.codec = AV_CODEC_ID_PCM_S16LE;
        wav.samples = 96000;
        MediaFixtures::Write(Path("tone.wav"), nullptr, &wav);
        MediaFixtures::Video png;
        png.codec = AV_CODEC_ID_PNG;
        png.frames = 1;
        png.width = 64;
        png.height = 48;
        MediaFixtures::Write(Path("picture.png"), &png, nullptr, false, "image2");
        MediaFixtures::Video pal;
        pal.width = 720;
        pal.height = 576;
        pal.sar = AVRational{16, 15};
        pal.frames = 5;
        MediaFixtures::Write(Path("pal.mkv"), &pal, nullptr);
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }

    // Opens the file on a thread of its own and waits at most `limit`: a
    // hang fails here instead of at the run's time limit (the thread is left).
    // `read`: the bytes the opening thread read.
    static boost::intrusive_ptr<Proc::ISource>
    OpenWithin(const std::string& path, std::chrono::seconds limit, long long* read,
               Proc::LengthReading reading = Proc::LengthReading::Bounded)
    {
        struct Opening
        {
            std::mutex mutex;
            std::condition_variable done;
            bool finished = false;
            boost::intrusive_ptr<Proc::ISource> source;
            long long read = -1;
        };
        auto opening = std::make_shared<Opening>();
        std::thread([opening, path, reading] {
            boost::intrusive_ptr<Proc::ISource> source;
            const long long before = BytesReadByThisThread();
            try {
                source = ClientAPI::OpenSource(path, reading);
            } catch (...) {
            }
            const long long after = BytesReadByThisThread();
            std::lock_guard<std::mutex> lock(opening->mutex);
            opening->source = source;
            opening->read = before >= 0 && after >= 0 ? after - before : -1;
            opening->finished = true;
            opening->done.notify_all();
        }).detach();
        std::unique_lock<std::mutex> lock(opening->mutex);
        if (!opening->done.wait_for(lock, limit, [&] { return opening->finished; }))
            ADD_FAILURE() << "'" << path << "' is still being opened after " << limit.count() << " s";
        *read = opening->read;
        return opening->source;
    }
    static std::string Path(const std::string& name) { return (s_dir / name).string(); }

    static boost::intrusive_ptr<Proc::IStreamVideo> Video(const std::string& name, int index)
    {
        return Core::CoreManager::Instance().GetCodecFactory()->CreateVideoDecoder(
            ClientAPI::OpenSource(Path(name))->GetStream(index));
    }
    static boost::intrusive_ptr<Proc::IStreamAudio> Audio(const std::string& name, int index)
    {
        return Core::CoreManager::Instance().GetCodecFactory()->CreateAudioDecoder(
            ClientAPI::OpenSource(Path(name))->GetStream(index));
    }
    static void Seek(Proc::IStream& s, long long us)
    {
        s.RequestSeek(us, nullptr);
        s.DoSeek();
    }
    static int Luma(const Proc::IDataVideo& f)
    {
        const AVFrame* p = f.GetFrame();
        return p->data[0][(p->height / 2) * p->linesize[0] + p->width / 2];
    }

    static fs::path s_dir;
};
fs::path SourceTest::s_dir;

struct DescribeCase
{
    const char* file;
    const char* container;
    std::vector<int> types;
};

TEST_F(SourceTest, DescribesFilesAsFfprobeDoes)
{
    typedef Conf::IFormatFile FF;
    const DescribeCase cases[] = {
        {"av.mp4", "mp4", {1, 2}},
        {"audio-first.mkv", "mkv", {2, 1}},
        {"tone.wav", "wav", {2}},
        {"picture.png", "png_pipe", {1}},
    };
    for (const DescribeCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = Path(c.file);
        boost::intrusive_ptr<Proc::ISource> source = ClientAPI::OpenSource(path);
        const Core::Property& format = source->GetFormatFile()->GetProperty();
        EXPECT_EQ(c.container, source->GetFormatFile()->GetContainer());
        EXPECT_EQ(static_cast<long long>(fs::file_size(path)), format.FindChild(FF::TAG_FORMAT_FILE_SIZE)->GetInt64());
        EXPECT_EQ("", format.FindChild(FF::TAG_ENCRYPTION)->GetString());
        const std::string duration = MediaFixtures::Probe(path, -1, "duration");
        if (duration != "N/A")
            EXPECT_NEAR(std::stod(duration) * 1e6, source->GetDuration(), 1.0);
        ASSERT_EQ(static_cast<int>(c.types.size()), source->GetStreamCount());
        for (int i = 0; i < source->GetStreamCount(); ++i) {
            boost::intrusive_ptr<Proc::IStreamRaw> raw = source->GetStream(i);
            EXPECT_EQ(i, raw->GetIndex());
            EXPECT_EQ(c.types[i], raw->GetMediaType());
            boost::intrusive_ptr<Conf::IFormatCodec> codec = raw->GetFormatCodec();
            EXPECT_EQ(MediaFixtures::Probe(path, i, "codec_name"),
                      codec->GetProperty().FindChild(Conf::IFormatCodec::TAG_CODEC_ID)->GetString());
            if (c.types[i] == 1) {
                auto v = boost::dynamic_pointer_cast<Conf::IFormatCodecVideo>(codec);
                ASSERT_TRUE(v);
                EXPECT_EQ(MediaFixtures::Probe(path, i, "width"), std::to_string(v->GetWidth()));
                EXPECT_EQ(MediaFixtures::Probe(path, i, "height"), std::to_string(v->GetHeight()));
                EXPECT_EQ(std::string(c.file) == "picture.png",
                          v->GetProperty().FindChild(Conf::IFormatCodecVideo::TAG_IMAGE_FLAG)->GetBool());
                EXPECT_EQ(std::string(c.file) == "picture.png", raw->IsImage());
            } else {
                auto a = boost::dynamic_pointer_cast<Conf::IFormatCodecAudio>(codec);
                ASSERT_TRUE(a);
                EXPECT_EQ(MediaFixtures::Probe(path, i, "sample_rate"), std::to_string(a->GetSampleInfo().sampleRate));
                EXPECT_EQ(MediaFixtures::Probe(path, i, "channels"), std::to_string(a->GetSampleInfo().GetChannels()));
            }
        }
        EXPECT_THROW(source->GetStream(source->GetStreamCount()), std::out_of_range);
    }
}

TEST_F(SourceTest, PixelAspectComesFromTheFile)
{
    auto v = boost::dynamic_pointer_cast<Conf::IFormatCodecVideo>(
        ClientAPI::OpenSource(Path("pal.mkv"))->GetStream(0)->GetFormatCodec());
    ASSERT_TRUE(v);
    EXPECT_EQ(720, v->GetWidth());
    EXPECT_EQ(576, v->GetHeight());
    EXPECT_EQ(16, v->GetPixelAspectNum());
    EXPECT_EQ(15, v->GetPixelAspectDen());
    EXPECT_EQ(25, v->GetFrameRateNum());
    EXPECT_EQ(1, v->GetFrameRateDen());
}

TEST_F(SourceTest, DecodesEveryFrameInOrderThenEnds)
{
    boost::intrusive_ptr<Proc::IStreamVideo> video = Video("av.mp4", 0);
    // The file lasts as long as its longer track (the sound, by its delay).
    EXPECT_NEAR(2000000, video->GetDuration(), 30000);
    for (int i = 0; i < 50; ++i) {
        boost::intrusive_ptr<Proc::IDataVideo> f = video->Read();
        ASSERT_TRUE(f) << "frame " << i;
        EXPECT_EQ(i * 40000LL, f->GetTimestamp());
        EXPECT_EQ(40000, f->GetDuration());
        EXPECT_EQ(320, f->GetWidth());
        EXPECT_EQ(240, f->GetHeight());
        EXPECT_NEAR(MediaFixtures::LumaOf(i), Luma(*f), 2) << "frame " << i;
    }
    EXPECT_FALSE(video->Read());
    EXPECT_FALSE(video->Read());
    EXPECT_EQ(2000000, video->GetPosition());
}

TEST_F(SourceTest, SeekingGivesTheFrameShownAtThePosition)
{
    boost::intrusive_ptr<Proc::IStreamVideo> video = Video("av.mp4", 0);
    // Position, frame expected: on a frame's start, inside a frame, back
    // to the start, between key frames, past the end (the last frame).
    const std::pair<long long, int> cases[] = {{1000000, 25}, {1030000, 25}, {0, 0}, {1599999, 39}, {5000000, 49}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        Seek(*video, c.first);
        EXPECT_TRUE(video->GetSeekResult());
        boost::intrusive_ptr<Proc::IDataVideo> f = video->Read();
        ASSERT_TRUE(f);
        EXPECT_EQ(c.second * 40000LL, f->GetTimestamp());
        EXPECT_NEAR(MediaFixtures::LumaOf(c.second), Luma(*f), 2);
    }
    EXPECT_FALSE(video->Read());
    // Reads after a release of the decoder's data go on where they stood.
    Seek(*video, 400000);
    ASSERT_TRUE(video->Read());
    video->ReleaseInternalData();
    boost::intrusive_ptr<Proc::IDataVideo> f = video->Read();
    ASSERT_TRUE(f);
    EXPECT_EQ(440000, f->GetTimestamp());
    EXPECT_NEAR(MediaFixtures::LumaOf(11), Luma(*f), 2);
}

TEST_F(SourceTest, SoundIsGapFreeAndSeeksToTheSample)
{
    const struct
    {
        const char* file;
        int index;
        Conf::SampleFormats format;
    } cases[] = {{"tone.wav", 0, Conf::SAMPLE_FMT_S16}, {"av.mp4", 1, Conf::SAMPLE_FMT_FLT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        boost::intrusive_ptr<Proc::IStreamAudio> audio = Audio(c.file, c.index);
        const Conf::SampleInfo info = audio->GetFormatCodec()->GetSampleInfo();
        EXPECT_EQ(c.format, info.format);
        EXPECT_EQ(48000, info.sampleRate);
        EXPECT_EQ(Conf::CHANNEL_LAYOUT_STEREO, info.layout);
        long long frames = 0, expected = -1;
        while (boost::intrusive_ptr<Proc::IDataAudio> s = audio->Read()) {
            EXPECT_TRUE(s->GetSampleInfo() == info);
            if (expected >= 0)
                EXPECT_NEAR(expected, s->GetTimestamp(), 1);
            expected = s->GetTimestamp() + s->GetDuration();
            frames += s->GetFrameCount();
        }
        // AAC may add a partial block of padding at the end.
        EXPECT_GE(frames, 96000);
        EXPECT_LE(frames, 96000 + 1024);

        Seek(*audio, 500000);
        boost::intrusive_ptr<Proc::IDataAudio> s = audio->Read();
        ASSERT_TRUE(s);
        EXPECT_EQ(500000, s->GetTimestamp());
        if (c.format == Conf::SAMPLE_FMT_S16) {
            // The first sample is the tone's sample 24000.
            const int16_t first = reinterpret_cast<const int16_t*>(s->GetData())[0];
            EXPECT_NEAR(0.3 * std::sin(2 * M_PI * 440.0 * 24000 / 48000) * 32767, first, 2);
        }
    }
}

TEST_F(SourceTest, TracksOfOneSourceReadTogether)
{
    boost::intrusive_ptr<Proc::ISource> source = ClientAPI::OpenSource(Path("audio-first.mkv"));
    auto codecs = Core::CoreManager::Instance().GetCodecFactory();
    boost::intrusive_ptr<Proc::IStreamAudio> audio = codecs->CreateAudioDecoder(source->GetStream(0));
    boost::intrusive_ptr<Proc::IStreamVideo> video = codecs->CreateVideoDecoder(source->GetStream(1));
    // The muxer shifts every track by the sound's encoder delay.
    const long long videoStart =
        std::llround(std::stod(MediaFixtures::Probe(Path("audio-first.mkv"), 1, "start_time")) * 1e6);
    Seek(*video, 800000);
    Seek(*audio, 800000);
    int frames = 0;
    int firstFrame = -1;
    long long samples = 0;
    bool videoDone = false, audioDone = false;
    while (!videoDone || !audioDone) {
        if (!videoDone) {
            boost::intrusive_ptr<Proc::IDataVideo> f = video->Read();
            if (f) {
                if (firstFrame < 0) {
                    firstFrame = static_cast<int>((f->GetTimestamp() - videoStart) / 40000);
                    EXPECT_LE(f->GetTimestamp(), 800000);
                    EXPECT_GT(f->GetTimestamp() + f->GetDuration(), 800000);
                }
                EXPECT_EQ(videoStart + (firstFrame + frames) * 40000LL, f->GetTimestamp());
                EXPECT_NEAR(MediaFixtures::LumaOf(firstFrame + frames), Luma(*f), 2);
                ++frames;
            }
            videoDone = !f;
        }
        if (!audioDone) {
            boost::intrusive_ptr<Proc::IDataAudio> s = audio->Read();
            if (s)
                samples += s->GetFrameCount();
            audioDone = !s;
        }
    }
    EXPECT_EQ(50 - firstFrame, frames);
    EXPECT_GE(samples, 96000 - 38400);
    // AAC adds up to two blocks of delay and padding.
    EXPECT_LE(samples, 96000 - 38400 + 2048);
}

// A track of a file seeking moves the file back to a key frame; the other
// track, already decoded past it, goes on with its next picture or sound.
TEST_F(SourceTest, ATrackGoesOnWhereItStoodWhenAnotherTrackSeeks)
{
    for (const char* name : {"long-gop.mkv", "long-gop.mp4"}) {
        SCOPED_TRACE(name);
        boost::intrusive_ptr<Proc::ISource> source = ClientAPI::OpenSource(Path(name));
        auto codecs = Core::CoreManager::Instance().GetCodecFactory();
        boost::intrusive_ptr<Proc::IStreamVideo> video;
        boost::intrusive_ptr<Proc::IStreamAudio> audio;
        for (int i = 0; i < 2; ++i) {
            if (source->GetStream(i)->GetMediaType() == Proc::IStreamRaw::MEDIA_TYPE_VIDEO)
                video = codecs->CreateVideoDecoder(source->GetStream(i));
            else
                audio = codecs->CreateAudioDecoder(source->GetStream(i));
        }
        ASSERT_TRUE(video && audio);
        Seek(*video, 1500000);
        boost::intrusive_ptr<Proc::IDataVideo> first = video->Read();
        ASSERT_TRUE(first);
        EXPECT_LE(first->GetTimestamp(), 1500000);
        EXPECT_GT(first->GetTimestamp() + first->GetDuration(), 1500000);
        // Which picture it is, from its grey (the muxer may shift the stamps).
        const int picture = (Luma(*first) - MediaFixtures::LumaOf(0) + 2) / 4;
        EXPECT_GE(picture, 36);
        Seek(*audio, 1500000);
        ASSERT_TRUE(audio->Read());
        boost::intrusive_ptr<Proc::IDataVideo> next = video->Read();
        ASSERT_TRUE(next);
        EXPECT_EQ(first->GetTimestamp() + 40000, next->GetTimestamp());
        EXPECT_NEAR(MediaFixtures::LumaOf(picture + 1), Luma(*next), 2);
    }
}

TEST_F(SourceTest, APictureDecodesOnceAndShowsAfterEverySeek)
{
    boost::intrusive_ptr<Proc::IStreamVideo> picture = Video("picture.png", 0);
    EXPECT_TRUE(picture->GetFormatCodec()->GetProperty().FindChild(Conf::IFormatCodecVideo::TAG_IMAGE_FLAG)->GetBool());
    boost::intrusive_ptr<Proc::IDataVideo> first = picture->Read();
    ASSERT_TRUE(first);
    EXPECT_EQ(64, first->GetWidth());
    EXPECT_EQ(48, first->GetHeight());
    EXPECT_EQ(0, first->GetTimestamp());
    EXPECT_FALSE(picture->Read());
    for (long long at : {0LL, 3000000LL}) {
        Seek(*picture, at);
        EXPECT_EQ(first, picture->Read());
        EXPECT_FALSE(picture->Read());
    }
}

TEST_F(SourceTest, BrokenFilesFailWithAReason)
{
    {
        std::ofstream text(Path("notes.mp4"));
        text << "These are plain notes, not a movie.\n";
    }
    {
        std::ifstream in(Path("av.mp4"), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream out(Path("truncated.mp4"), std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 3));
    }
    for (const char* name : {"missing.mp4", "notes.mp4", "truncated.mp4"}) {
        SCOPED_TRACE(name);
        try {
            ClientAPI::OpenSource(Path(name));
            ADD_FAILURE() << "opened";
        } catch (const Proc::ProcessingException& e) {
            const std::string* text = boost::get_error_info<TagDescription>(e);
            ASSERT_TRUE(text);
            EXPECT_NE(std::string::npos, text->find(name)) << *text;
        }
    }
    // A track of the wrong kind is refused, not decoded.
    boost::intrusive_ptr<Proc::ISource> source = ClientAPI::OpenSource(Path("av.mp4"));
    auto codecs = Core::CoreManager::Instance().GetCodecFactory();
    EXPECT_THROW(codecs->CreateAudioDecoder(source->GetStream(0)), Proc::ProcessingException);
    EXPECT_THROW(codecs->CreateVideoDecoder(source->GetStream(1)), Proc::ProcessingException);
    EXPECT_THROW(codecs->CreateVideoDecoder(nullptr), Proc::ProcessingException);
}

// Paths come from projects and hand-offs: an address is a file of that
// name, which is missing, and nothing a local file refers to is fetched.
TEST_F(SourceTest, AddressesAreMissingFilesAndNeverFetched)
{
    ListeningSocket server;
    ASSERT_TRUE(server.ok());
    {
        std::ofstream playlist(Path("list.m3u8"));
        playlist << "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\n" << server.url("http", "/seg.ts")
                 << "\n#EXT-X-ENDLIST\n";
    }
    struct Case
    {
        std::string path;
        bool missing;
    } cases[] = {
        {server.url("http", "/x.mp4"), true},
        {server.url("tcp", ""), true},
        {Path("list.m3u8"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            // A playlist may open without its segments; an address never.
            ClientAPI::OpenSource(c.path);
            EXPECT_FALSE(c.missing) << "opened";
        } catch (const Proc::ProcessingException& e) {
            const int* error = boost::get_error_info<Proc::ProcessingError::TagSystemError>(e);
            if (c.missing)
                EXPECT_TRUE(error && *error == ENOENT);
        }
    }
    EXPECT_EQ(0, server.connections());

    // A relative name that reads like "scheme:..." is a local file too.
    fs::copy_file(Path("tone.wav"), Path("tone:copy.wav"), fs::copy_options::overwrite_existing);
    const fs::path before = fs::current_path();
    fs::current_path(s_dir);
    EXPECT_NO_THROW(ClientAPI::OpenSource(std::string("tone:copy.wav")));
    fs::current_path(before);
}

TEST_F(SourceTest, AFileCutShortEndsItsStreamEarly)
{
    MediaFixtures::Video v;
    v.frames = 100;
    MediaFixtures::Write(Path("long.mkv"), &v, nullptr);
    std::ifstream in(Path("long.mkv"), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(Path("cut.mkv"), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
    out.close();
    boost::intrusive_ptr<Proc::IStreamVideo> video = Video("cut.mkv", 0);
    int frames = 0;
    while (video->Read())
        ++frames;
    EXPECT_GT(frames, 10);
    EXPECT_LT(frames, 100);
}

// Microseconds to the end of the last packet ffprobe reads of the file.
long long LastPacketEnd(const std::string& path)
{
    const std::string cmd =
        "ffprobe -v quiet -show_entries packet=pts_time,duration_time -of csv=p=0 '" + path + "'";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe)
        return -1;
    double end = -1;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        double pts = 0, duration = 0;
        if (std::sscanf(line, "%lf,%lf", &pts, &duration) >= 1)
            end = std::max(end, pts + duration);
    }
    pclose(pipe);
    return std::llround(end * 1e6);
}

// A file that states no length (a recording whose writer died before it
// wrote its duration and index) is measured whole: a local Matroska file from
// its last clusters, whatever its size, without reading it all. An input
// that never ends (a live playlist, a pipe) is read only so far, and its
// length is marked as a lower bound.
TEST_F(SourceTest, ALengthNotStatedIsFoundWholeOrMarkedALowerBound)
{
    // Written to a pipe, the muxer can't go back to state the length.
    const auto toPipe = [](const std::string& input, const std::string& output, const std::string& file) {
        return std::system(("ffmpeg -v error -y " + input + " " + output + " -f matroska pipe:1 > '" + Path(file) + "'")
                               .c_str());
    };
    ASSERT_EQ(0, toPipe("-i '" + Path("av.mp4") + "'", "-c copy", "unstated:length.mkv"));
    // Its sound has a bit rate: FFmpeg guesses a length of some 6 s from it.
    ASSERT_EQ(0, toPipe("-f lavfi -i testsrc=size=320x240:rate=25:duration=4 -f lavfi -i sine=duration=4",
                        "-c:v mpeg4 -q:v 2 -c:a pcm_s16le", "av-pcm.mkv"));
    // Picture only, its time stamps starting at 5 s.
    ASSERT_EQ(0, toPipe("-f lavfi -i testsrc=size=320x240:rate=25:duration=4", "-c:v mpeg4 -output_ts_offset 5",
                        "late.mkv"));
    // Past 256 MB cheaply: a still picture, uncompressed, once a second.
    ASSERT_EQ(0, toPipe("-f lavfi -i color=c=gray:size=1920x1080:rate=1:duration=100 -f lavfi "
                        "-i sine=sample_rate=8000:duration=100",
                        "-c:v rawvideo -pix_fmt yuv420p -c:a pcm_s16le", "big.mkv"));
    ASSERT_GT(fs::file_size(Path("big.mkv")), 256u << 20);
    // As a killed writer leaves it: cut in the middle of a cluster.
    {
        std::ifstream in(Path("av-pcm.mkv"), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(Path("cut.mkv"), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size() * 3 / 5));
    }
    const long long cutLength = LastPacketEnd(Path("cut.mkv"));
    ASSERT_GT(cutLength, 1000000);
    ASSERT_LT(cutLength, 3500000);
    for (const char* file : {"unstated:length.mkv", "late.mkv", "big.mkv"})
        ASSERT_EQ("N/A", MediaFixtures::Probe(Path(file), -1, "duration")) << file;
    {
        MediaFixtures::Video v;
        MediaFixtures::Audio a;
        MediaFixtures::Write(Path("segment.ts"), &v, &a, false, "mpegts");
        std::ofstream live(Path("live.m3u8"));
        live << "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:2.0,\n"
             << "segment.ts\n";
    }
    // A pipe is read once, by the opening; a small file fits in its buffer.
    ASSERT_EQ(0, toPipe("-f lavfi -i testsrc=size=64x48:rate=25:duration=0.2", "-c:v mpeg4", "tiny-unstated.mkv"));
    ASSERT_LT(fs::file_size(Path("tiny-unstated.mkv")), 32u << 10);
    const std::string fifo = Path("fifo.mkv");
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    std::thread([fifo, tiny = Path("tiny-unstated.mkv")] {
        std::ifstream in(tiny, std::ios::binary);
        std::ofstream(fifo, std::ios::binary) << in.rdbuf();
    }).detach();
    const fs::path before = fs::current_path();
    fs::current_path(s_dir);
    struct Case
    {
        std::string path;
        long long length;
        bool whole;
    } cases[] = {
        {Path("unstated:length.mkv"), 2000000, true},
        // A relative name that reads like "scheme:..." is measured too.
        {"unstated:length.mkv", 2000000, true},
        {Path("av-pcm.mkv"), 4000000, true},
        {Path("late.mkv"), 4000000, true},
        {Path("big.mkv"), 100000000, true},
        {Path("cut.mkv"), cutLength, true},
        {Path("live.m3u8"), 2000000, false},
        {fifo, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto start = std::chrono::steady_clock::now();
        long long read = -1;
        boost::intrusive_ptr<Proc::ISource> source = OpenWithin(c.path, std::chrono::seconds(30), &read);
        ASSERT_TRUE(source);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
        EXPECT_NEAR(c.length, source->GetDuration(), 100000);
        EXPECT_EQ(c.whole, source->IsLengthWhole());
        if (c.whole) {
            // Found from the end, not by reading the whole file.
            EXPECT_GE(read, 0);
            EXPECT_LT(read, std::max<long long>(8 << 20, fs::file_size(c.path) / 8));
        }
    }
    fs::current_path(before);
}

} // namespace

// A length found for a file is remembered for that file as it is: one
// rewritten in place with the same size and its modification time set back
// (an archive tool, `touch -r`) is measured again, not shown as it was.
TEST_F(SourceTest, ALengthRememberedIsNotGivenToAFileRewrittenInPlace)
{
    const auto toPipe = [](int seconds, const std::string& file) {
        return std::system(("ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=" +
                            std::to_string(seconds) + " -c:v mpeg4 -f matroska pipe:1 > '" + Path(file) + "'")
                               .c_str());
    };
    ASSERT_EQ(0, toPipe(6, "rewritten.mkv"));
    ASSERT_EQ(0, toPipe(3, "shorter.mkv"));
    const std::string path = Path("rewritten.mkv");
    ASSERT_EQ("N/A", MediaFixtures::Probe(path, -1, "duration"));
    const boost::intrusive_ptr<Proc::ISource> before = ClientAPI::OpenSource(path);
    ASSERT_TRUE(before->IsLengthWhole());
    ASSERT_NEAR(6000000, before->GetDuration(), 100000);
    struct stat was;
    ASSERT_EQ(0, ::stat(path.c_str(), &was));

    // The shorter recording over it, padded to its size, its time set back.
    std::vector<char> bytes;
    {
        std::ifstream in(Path("shorter.mkv"), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_LT(static_cast<off_t>(bytes.size()), was.st_size);
    bytes.resize(static_cast<std::size_t>(was.st_size), 0);
    {
        std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good());
    }
    const struct timespec times[2] = {{0, UTIME_OMIT}, was.st_mtim};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, 0));
    struct stat is;
    ASSERT_EQ(0, ::stat(path.c_str(), &is));
    ASSERT_EQ(was.st_ino, is.st_ino);
    ASSERT_EQ(was.st_size, is.st_size);
    ASSERT_EQ(was.st_mtim.tv_sec, is.st_mtim.tv_sec);
    ASSERT_EQ(was.st_mtim.tv_nsec, is.st_mtim.tv_nsec);
    ASSERT_FALSE(was.st_ctim.tv_sec == is.st_ctim.tv_sec && was.st_ctim.tv_nsec == is.st_ctim.tv_nsec)
        << "the change time did not move";

    const boost::intrusive_ptr<Proc::ISource> after = ClientAPI::OpenSource(path);
    EXPECT_TRUE(after->IsLengthWhole());
    EXPECT_NEAR(3000000, after->GetDuration(), 100000);
}

// A length found for a file stays with it when only its change time moves:
// the review window gives a recording it shows a second name, and a user
// may change its permissions. The file opened again is not measured again.
TEST_F(SourceTest, ALengthRememberedStaysWithAFileGivenASecondName)
{
    const std::string path = Path("named-twice.mkv");
    ASSERT_EQ(0, std::system(("ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=25:duration=6 -c:v mpeg4 "
                              "-f matroska pipe:1 > '" + path + "'")
                                 .c_str()));
    const long long length = LastPacketEnd(path);
    const long long size = static_cast<long long>(fs::file_size(path));
    {
        // Written zeros: measuring them again would read them.
        std::ofstream out(path, std::ios::binary | std::ios::app);
        const std::vector<char> zeros(1 << 20, 0);
        for (int i = 0; i < 80; ++i)
            out.write(zeros.data(), std::streamsize(zeros.size()));
        out.close();
        ASSERT_TRUE(out) << "the zeros were not written";
    }
    using R = Proc::LengthReading;
    long long read = -1;
    ASSERT_TRUE(OpenWithin(path, std::chrono::seconds(60), &read, R::ToItsEnd));
    struct stat was;
    ASSERT_EQ(0, ::stat(path.c_str(), &was));
    ASSERT_EQ(0, ::link(path.c_str(), Path("second-name.mkv").c_str()));
    ASSERT_EQ(0, ::chmod(path.c_str(), 0640));
    struct stat is;
    ASSERT_EQ(0, ::stat(path.c_str(), &is));
    ASSERT_EQ(was.st_mtim.tv_nsec, is.st_mtim.tv_nsec);
    ASSERT_FALSE(was.st_ctim.tv_sec == is.st_ctim.tv_sec && was.st_ctim.tv_nsec == is.st_ctim.tv_nsec)
        << "the change time did not move";

    const boost::intrusive_ptr<Proc::ISource> again = OpenWithin(path, std::chrono::seconds(60), &read, R::Bounded);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->IsLengthWhole());
    EXPECT_NEAR(length, again->GetDuration(), 100000);
    EXPECT_GE(read, 0);
    EXPECT_LT(read, size + (8LL << 20)) << "measured again";
    fs::remove(Path("second-name.mkv"));
    fs::remove(path);
}

// A recording a killed writer left, with a tail of zeros after it (a power
// cut, a file system that allocates ahead): the tail holds nothing and is
// passed over, holes without reading them, so the file measures whole
// however long the tail. Zeros that must be read, past the scan's bound, are
// no verdict on the file: it opens, read from its start, and read to its end
// where that is asked for. An input that does not end stays a lower bound.
TEST_F(SourceTest, AZeroFilledTailIsPassedOverAndABoundRunningOutIsNoVerdict)
{
    ASSERT_EQ(0, std::system(("ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=25:duration=6 -f lavfi -i "
                              "sine=duration=6 -c:v mpeg4 -c:a pcm_s16le -f matroska pipe:1 > '" +
                              Path("left.mkv") + "'")
                                 .c_str()));
    const long long length = LastPacketEnd(Path("left.mkv"));
    ASSERT_NEAR(6000000, length, 100000);
    const long long size = static_cast<long long>(fs::file_size(Path("left.mkv")));
    // Sparse: the tails cost no disk.
    const auto withTail = [&](const std::string& name, long long tail) {
        fs::copy_file(Path("left.mkv"), Path(name), fs::copy_option::overwrite_if_exists);
        return ::truncate(Path(name).c_str(), size + tail) == 0;
    };
    ASSERT_TRUE(withTail("tail-128M.mkv", 128LL << 20));
    ASSERT_TRUE(withTail("tail-1G.mkv", 1LL << 30));
    ASSERT_TRUE(withTail("tail-16G.mkv", 16LL << 30));
    // A length found whole is not measured again: each reading a file of its own.
    ASSERT_TRUE(withTail("tail-16G-to-end.mkv", 16LL << 30));
    // Zeros written out, past what the scan reads of them.
    for (const char* name : {"zeros.mkv", "zeros-to-end.mkv"}) {
        fs::copy_file(Path("left.mkv"), Path(name), fs::copy_option::overwrite_if_exists);
        std::ofstream out(Path(name), std::ios::binary | std::ios::app);
        const std::vector<char> zeros(1 << 20, 0);
        for (int i = 0; i < 80; ++i)
            out.write(zeros.data(), std::streamsize(zeros.size()));
        out.close();
        ASSERT_TRUE(out) << "the zeros were not written to " << name;
    }
    {
        MediaFixtures::Video v;
        MediaFixtures::Write(Path("live-segment.ts"), &v, nullptr, false, "mpegts");
        std::ofstream live(Path("live-tail.m3u8"));
        live << "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:2.0,\n"
             << "live-segment.ts\n";
    }
    using R = Proc::LengthReading;
    struct Case
    {
        std::string file;
        R reading;
        int whole;            // 1: measured whole; 0: a lower bound
        long long maxRead;    // bytes the opening thread may read
        bool clockHeld;       // the bounds on time never run out: what is read depends on bytes alone
    } cases[] = {
        {"tail-128M.mkv", R::Bounded, 1, size + (8 << 20), true},
        {"tail-1G.mkv", R::Bounded, 1, size + (8 << 20), true},
        {"tail-16G.mkv", R::Bounded, 1, size + (8 << 20), true},
        {"tail-16G-to-end.mkv", R::ToItsEnd, 1, size + (8 << 20), true},
        {"zeros.mkv", R::Bounded, 1, size + (200LL << 20), true},
        {"zeros-to-end.mkv", R::ToItsEnd, 1, size + (100LL << 20), true},
        // Only a bound on time ends an input that does not end.
        {"live-tail.m3u8", R::ToItsEnd, 0, -1, false},
    };
    struct HeldClock
    {
        static std::chrono::steady_clock::time_point Now() { return std::chrono::steady_clock::time_point{}; }
        ~HeldClock() { Proc::SetLengthClockForTesting(nullptr); }
    } held;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + (c.reading == R::ToItsEnd ? " to its end" : " bounded"));
        Proc::SetLengthClockForTesting(c.clockHeld ? &HeldClock::Now : nullptr);
        long long read = -1;
        boost::intrusive_ptr<Proc::ISource> source = OpenWithin(Path(c.file), std::chrono::seconds(60), &read, c.reading);
        ASSERT_TRUE(source);
        EXPECT_EQ(c.whole == 1, source->IsLengthWhole());
        if (c.whole == 0) {
            EXPECT_GT(source->GetDuration(), 0);
            continue;
        }
        if (source->IsLengthWhole())
            EXPECT_NEAR(length, source->GetDuration(), 100000);
        else
            EXPECT_GT(source->GetDuration(), 0) << "what was read is a lower bound, not nothing";
        EXPECT_GE(read, 0);
        EXPECT_LT(read, c.maxRead);
        // Every packet reads, as the player reads them.
        int packets = 0;
        const boost::intrusive_ptr<Proc::IStreamRaw> video = source->GetStream(0);
        while (video->ReadPacket())
            ++packets;
        EXPECT_EQ(150, packets);
    }
    for (const char* file :
         {"tail-128M.mkv", "tail-1G.mkv", "tail-16G.mkv", "tail-16G-to-end.mkv", "zeros.mkv", "zeros-to-end.mkv"})
        fs::remove(Path(file));
}
