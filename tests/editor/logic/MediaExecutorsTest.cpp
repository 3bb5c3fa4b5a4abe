// The media executors on real files: what the opener lists against
// ffprobe, its choice of raw stream, broken files, and decoded streams
// with previews.
#include "../../platform/media/recording_graph.h"
#include "../../support/listening_socket.h"
#include "../../platform/media/synthetic_streams.h"
#include "../../support/media_fixtures.h"

#include "libraries/logic/Core/ExecutorFactory.h"
#include "libraries/logic/Core/Executors.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include <unistd.h>

namespace fs = boost::filesystem;
using Zolvex::Proc::IStreamRaw;

namespace {

// Counts the exceptions the converter reports and ignores every other event, so the suite setup
// can require that the recording was made without error.
class NoEvents : public Zolvex::Proc::IConverterEvents
{
public:
    int exceptions = 0;
    void OnException(Zolvex::Proc::IConverter&, boost::exception_ptr) override { ++exceptions; }
    void OnProgress(Zolvex::Proc::IConverter&, int, long long, int, int) override {}
    void OnStart(Zolvex::Proc::IConverter&) override {}
    void OnPause(Zolvex::Proc::IConverter&) override {}
    void OnResume(Zolvex::Proc::IConverter&) override {}
    void OnStop(Zolvex::Proc::IConverter&) override {}
};

// Writes every fixture file once per suite into one temporary directory, then opens them with
// FileOpenerImpl and decodes them through the factory's decoders. Some tests add their own files
// to the same directory, and the suite teardown removes those too.
class MediaExecutorsTest : public ::testing::Test
{
protected:
    // The order of writes matters: av.mp4 must exist before the last steps copy its first third
    // into truncated.mp4.
    static void SetUpTestSuite()
    {
        // unique_path replaces each % with a random hex digit, so separate runs get separate
        // directories.
        s_dir = fs::temp_directory_path() / fs::unique_path("zv-executors-%%%%%%");
        fs::create_directories(s_dir);
        // A recording as the recorder makes it.
        RecordingGraph::Setup setup;
        setup.path = Path("recording.mkv");
        boost::intrusive_ptr<Synthetic::Video> video(new Synthetic::Video(320, 240, 30, 45));
        // The microphone's length is taken from the video's input duration, so both streams of the
        // recording end together.
        boost::intrusive_ptr<Synthetic::Audio> mic(new Synthetic::Audio(48000, 2, video->InputDuration(), 1024));
        NoEvents events;
        RecordingGraph::Graph g = RecordingGraph::Build(setup, video, {mic}, &events);
        // Starting and then stopping the converter writes the whole recording to setup.path before
        // any test opens it.
        g.converter->Start();
        g.converter->Stop();
        ASSERT_EQ(0, events.exceptions);

        MediaFixtures::Video v;
        MediaFixtures::Audio a;
        MediaFixtures::Write(Path("av.mp4"), &v, &a);
        // The extra true writes the audio stream first; the listing case for this file expects
        // audio at index 0 and video at index 1.
        MediaFixtures::Write(Path("audio-first.mkv"), &v, &a, true);
        MediaFixtures::Audio wav;
        wav.codec = AV_CODEC_ID_PCM_S16LE;
        // A null video gives an audio-only file.
        MediaFixtures::Write(Path("tone.wav"), nullptr, &wav);
        // 10,999 samples at 1 MHz last 10,999 microseconds.
        MediaFixtures::Audio shortWav;
        shortWav.codec = AV_CODEC_ID_PCM_S16LE;
        shortWav.rate = 1000000;
        shortWav.channels = 1;
        shortWav.samples = 10999;
        // The sample count makes truncation and rounding differ: 10.999 ms becomes 10 when cut but
        // would be 11 when rounded.
        MediaFixtures::Write(Path("short.wav"), nullptr, &shortWav);
        MediaFixtures::Video png;
        png.codec = AV_CODEC_ID_PNG;
        png.frames = 1;
        png.width = 64;
        png.height = 48;
        // The file is written with the image2 muxer, yet the opener is expected to report png_pipe
        // as its format.
        MediaFixtures::Write(Path("picture.png"), &png, nullptr, false, "image2");
        MediaFixtures::Video pal;
        pal.width = 720;
        pal.height = 576;
        // Stored 720 × 576 with pixels 16:15 gives 720 × 16 / 15 = 768 wide, and 768:576 reduces
        // to 4:3.
        pal.sar = AVRational{16, 15};
        pal.frames = 3;
        MediaFixtures::Write(Path("pal.mkv"), &pal, nullptr);
        {
            // Plain text under a movie extension, so the opener must reject it by content rather
            // than by name.
            std::ofstream text(Path("notes.mp4"));
            text << "These are plain notes, not a movie.\n";
        }
        std::ifstream in(Path("av.mp4"), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream out(Path("truncated.mp4"), std::ios::binary);
        // Keeps only the first third of av.mp4's bytes, cutting the file off mid-stream.
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 3));
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }
    static std::string Path(const std::string& name) { return (s_dir / name).string(); }

    // Runs the opener's execute synchronously on the test thread and hands it back for inspection.
    // A trackIndex of -1 lists all tracks and picks the raw stream itself; a real index opens only
    // that stream and lists nothing.
    static std::unique_ptr<Core::FileOpenerImpl> Open(const std::string& name, int trackIndex = -1)
    {
        std::unique_ptr<Core::FileOpenerImpl> opener(
            new Core::FileOpenerImpl(QString::fromStdString(Path(name)), trackIndex));
        opener->execute();
        return opener;
    }

    static fs::path s_dir;
    // A fresh factory for each test; the decoders it creates are owned by the test through
    // unique_ptr.
    Core::ExecutorFactory factory;
};
fs::path MediaExecutorsTest::s_dir;

// chosen is the stream index the opener should pick as its raw stream; video and audio hold the
// expected stream indices in listing order.
struct ListingCase
{
    const char* file;
    const char* format;
    int chosen;
    std::vector<int> video;
    std::vector<int> audio;
};

TEST_F(MediaExecutorsTest, OpenerListsTracksAsFfprobeSeesThem)
{
    // In each case the opener picks the first video stream if there is one, which is why
    // audio-first.mkv chooses 1 and the wav file chooses its only stream, 0.
    const ListingCase cases[] = {
        {"recording.mkv", "mkv", 0, {0}, {1}},   {"av.mp4", "mp4", 0, {0}, {1}},
        {"audio-first.mkv", "mkv", 1, {1}, {0}}, {"tone.wav", "wav", 0, {}, {0}},
        {"picture.png", "png_pipe", 0, {0}, {}},
    };
    for (const ListingCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = Path(c.file);
        std::unique_ptr<Core::FileOpenerImpl> opener = Open(c.file);
        ASSERT_TRUE(opener->streamRaw()) << opener->failure();
        EXPECT_EQ(c.chosen, opener->streamRawTrackIndex());
        EXPECT_EQ(c.chosen, opener->streamRaw()->GetIndex());
        EXPECT_EQ(c.format, opener->fileFormat());
        // fileSize must equal the bytes on disk.
        EXPECT_EQ(static_cast<long long>(fs::file_size(path)), opener->fileSize());
        const std::string duration = MediaFixtures::Probe(path, -1, "duration");
        // ffprobe gives seconds. These are rounded to microseconds and then cut to whole
        // milliseconds, so "2.000000" gives 2000000 µs and then 2000 ms; a picture's "N/A" counts
        // as 0.
        const long long length = duration == "N/A" ? 0 : std::llround(std::stod(duration) * 1e6) / 1000;
        EXPECT_EQ(length, opener->fileLength());

        const QList<Media::File::Track::Video> videos = opener->videoTracks();
        ASSERT_EQ(c.video.size(), static_cast<std::size_t>(videos.size()));
        for (int i = 0; i < videos.size(); ++i) {
            const Media::File::Track::Video& t = videos[i];
            EXPECT_EQ(c.video[i], t.index);
            // Listed tracks carry no file pointer.
            EXPECT_EQ(nullptr, t.file);
            EXPECT_EQ(MediaFixtures::Probe(path, t.index, "codec_name"), t.codecId);
            EXPECT_EQ(MediaFixtures::Probe(path, t.index, "width"), std::to_string(t.width));
            EXPECT_EQ(MediaFixtures::Probe(path, t.index, "height"), std::to_string(t.height));
            const std::string rate = MediaFixtures::Probe(path, t.index, "avg_frame_rate");
            // A still picture's frame rate is not compared, and its length is expected to be 0
            // rather than the file length.
            if (!t.isImage)
                EXPECT_EQ(rate, std::to_string(t.frameRateN) + "/" + std::to_string(t.frameRateD));
            EXPECT_EQ(t.isImage ? 0 : opener->fileLength(), t.length);
            EXPECT_EQ(std::string(c.file) == "picture.png", t.isImage);
        }
        const QList<Media::File::Track::Audio> audios = opener->audioTracks();
        ASSERT_EQ(c.audio.size(), static_cast<std::size_t>(audios.size()));
        for (int i = 0; i < audios.size(); ++i) {
            const Media::File::Track::Audio& t = audios[i];
            EXPECT_EQ(c.audio[i], t.index);
            EXPECT_EQ(MediaFixtures::Probe(path, t.index, "codec_name"), t.codecId);
            EXPECT_EQ(MediaFixtures::Probe(path, t.index, "sample_rate"), std::to_string(t.sampleRate));
            // channelLayout, read as an int, is expected to equal ffprobe's channel count.
            EXPECT_EQ(MediaFixtures::Probe(path, t.index, "channels"), std::to_string(static_cast<int>(t.channelLayout)));
            EXPECT_EQ(opener->fileLength(), t.length);
        }
    }
}

TEST_F(MediaExecutorsTest, AspectLengthAndSingleTrackOpening)
{
    // 720 x 576 with pixels 16:15 is shown at 4:3.
    std::unique_ptr<Core::FileOpenerImpl> pal = Open("pal.mkv");
    ASSERT_EQ(1, pal->videoTracks().size());
    EXPECT_EQ(4, pal->videoTracks()[0].aspectX);
    EXPECT_EQ(3, pal->videoTracks()[0].aspectY);
    // Microseconds are cut to whole milliseconds.
    std::unique_ptr<Core::FileOpenerImpl> brief = Open("short.wav");
    // 10,999 µs yields 10, not 11: the opener truncates.
    EXPECT_EQ(10, brief->fileLength());
    ASSERT_EQ(1, brief->audioTracks().size());
    EXPECT_EQ(10, brief->audioTracks()[0].length);
    // Asking for one track gives its raw stream and lists nothing.
    std::unique_ptr<Core::FileOpenerImpl> one = Open("av.mp4", 1);
    ASSERT_TRUE(one->streamRaw());
    EXPECT_EQ(1, one->streamRaw()->GetIndex());
    EXPECT_EQ(IStreamRaw::MEDIA_TYPE_AUDIO, one->streamRaw()->GetMediaType());
    EXPECT_EQ(1, one->streamRawTrackIndex());
    EXPECT_TRUE(one->videoTracks().isEmpty());
    EXPECT_TRUE(one->audioTracks().isEmpty());
    EXPECT_EQ("mp4", one->fileFormat());
    EXPECT_EQ(2000, one->fileLength());
}

TEST_F(MediaExecutorsTest, BrokenFilesGiveNoStreamAndAReason)
{
    // Covers three failure kinds: text under a movie name, a cut-off file and a file that is
    // absent. Each must report a reason that names the file.
    for (const char* name : {"notes.mp4", "truncated.mp4", "missing.mkv"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<Core::FileOpenerImpl> opener = Open(name);
        EXPECT_FALSE(opener->streamRaw());
        EXPECT_EQ(-1, opener->streamRawTrackIndex());
        EXPECT_TRUE(opener->videoTracks().isEmpty());
        EXPECT_TRUE(opener->audioTracks().isEmpty());
        // The size is 0 even for the two files that do exist on disk.
        EXPECT_EQ(0, opener->fileSize());
        EXPECT_NE(std::string::npos, opener->failure().find(name)) << opener->failure();
    }
    // A track index past the end keeps what was read before the failure.
    std::unique_ptr<Core::FileOpenerImpl> past = Open("av.mp4", 7);
    EXPECT_FALSE(past->streamRaw());
    EXPECT_EQ("mp4", past->fileFormat());
    EXPECT_FALSE(past->failure().empty());
}

// A file that states no length is opened with its whole length; one whose
// length could be read only in part (a live playlist never ends) is not
// taken as ending there.
TEST_F(MediaExecutorsTest, OnlyAWholeLengthIsTheClipsLength)
{
    // Written to a pipe, the muxer can't go back to state the length.
    ASSERT_EQ(0, std::system(("ffmpeg -v error -y -i '" + Path("av.mp4") + "' -c copy -f matroska pipe:1 > '" +
                              Path("unstated.mkv") + "'")
                                 .c_str()));
    // Confirms ffprobe sees no stated duration, so the case really exercises a length the opener
    // must measure itself.
    ASSERT_EQ("N/A", MediaFixtures::Probe(Path("unstated.mkv"), -1, "duration"));
    MediaFixtures::Video v;
    MediaFixtures::Audio a;
    MediaFixtures::Write(Path("segment.ts"), &v, &a, false, "mpegts");
    {
        std::ofstream live(Path("live.m3u8"));
        // The playlist has no end tag, so by HLS rules it is live and may grow; its length can
        // only be read in part.
        live << "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:2.0,\n"
             << Path("segment.ts") << "\n";
    }
    std::unique_ptr<Core::FileOpenerImpl> unstated = Open("unstated.mkv");
    ASSERT_TRUE(unstated->streamRaw()) << unstated->failure();
    // Within 100 ms of the source's 2000 ms, the length has been measured by reading the file.
    EXPECT_NEAR(2000, unstated->fileLength(), 100);
    std::unique_ptr<Core::FileOpenerImpl> live = Open("live.m3u8");
    EXPECT_FALSE(live->streamRaw());
    EXPECT_TRUE(live->videoTracks().isEmpty());
    // The failure must say the length was read only "in part" instead of treating the readable
    // part as the whole clip.
    EXPECT_NE(std::string::npos, live->failure().find("in part")) << live->failure();
}

// A recording a killed recorder left, with a zero-filled tail (a power cut, a
// file system that allocates ahead), imports with its whole length: the
// opener runs on a worker and reads to the end what can't be measured
// within the bound of a thread that must not wait.
TEST_F(MediaExecutorsTest, ARecordingWithAZeroFilledTailImportsWhole)
{
    // The same piped Matroska file as above: its length is unstated, so the opener must read to
    // the end of the data.
    ASSERT_EQ(0, std::system(("ffmpeg -v error -y -i '" + Path("av.mp4") + "' -c copy -f matroska pipe:1 > '" +
                              Path("left.mkv") + "'")
                                 .c_str()));
    // The size marks where real data ends; the holes are added after it.
    const long long size = static_cast<long long>(boost::filesystem::file_size(Path("left.mkv")));
    struct Case
    {
        const char* name;
        long long sparse;  // bytes of holes after the data
        int zeros;         // MB of zeros written after the data
    } cases[] = {{"tail-1G.mkv", 1LL << 30, 0}, {"tail-16G.mkv", 16LL << 30, 0}, {"zeros.mkv", 0, 80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boost::filesystem::copy_file(Path("left.mkv"), Path(c.name),
                                     boost::filesystem::copy_option::overwrite_if_exists);
        {
            // Append mode keeps the copied data and adds the zeros after it.
            std::ofstream out(Path(c.name), std::ios::binary | std::ios::app);
            const std::vector<char> zeros(1 << 20, 0);
            for (int i = 0; i < c.zeros; ++i)
                out.write(zeros.data(), std::streamsize(zeros.size()));
            out.close();
            // Checking the stream after close makes a short write, such as a full disk, fail the
            // case instead of testing a shorter tail.
            ASSERT_TRUE(out) << "the zeros were not written";
        }
        if (c.sparse)
            ASSERT_EQ(0, ::truncate(Path(c.name).c_str(), size + c.sparse));
        std::unique_ptr<Core::FileOpenerImpl> opened = Open(c.name);
        ASSERT_TRUE(opened->streamRaw()) << opened->failure();
        EXPECT_NEAR(2000, opened->fileLength(), 100);
        ASSERT_EQ(1, opened->videoTracks().size());
        EXPECT_NEAR(2000, opened->videoTracks()[0].length, 100);
        // Each large file goes before the next case starts.
        boost::filesystem::remove(Path(c.name));
    }
}

// A clip at an address (a hidden clip of a shared project is opened too)
// is a missing file: the opener fails and fetches nothing.
TEST_F(MediaExecutorsTest, AClipAtAnAddressIsMissingAndNotFetched)
{
    ListeningSocket server;
    ASSERT_TRUE(server.ok());
    const std::string url = server.url("http", "/x.mp4");
    // The path is an http URL to a local listening socket, handed to the opener like a file name.
    Core::FileOpenerImpl opener(QString::fromStdString(url), -1);
    opener.execute();
    EXPECT_FALSE(opener.streamRaw());
    EXPECT_NE(std::string::npos, opener.failure().find("No such file")) << opener.failure();
    // No connection reached the socket, so nothing was fetched.
    EXPECT_EQ(0, server.connections());
}

// Red of the preview's centre, from the picture's luma (limited range).
int expectedGrey(int frame) { return std::lround((MediaFixtures::LumaOf(frame) - 16) * 255.0 / 219.0); }

// Asks for previews at 0, 1000 and 1900 ms of av.mp4; each must be a single 160 × 160 BGRA frame.
TEST_F(MediaExecutorsTest, VideoDecoderGivesAStreamAndBoxedPreviews)
{
    std::unique_ptr<Core::FileOpenerImpl> opener = Open("av.mp4");
    std::unique_ptr<Media::VideoDecoder> decoder(
        factory.CreateVideoDecoder(opener->streamRaw(), nullptr, {0, 1000, 1900}));
    decoder->execute();
    ASSERT_TRUE(decoder->streamDecoded());
    EXPECT_EQ(opener->streamRaw(), decoder->streamRaw());
    EXPECT_EQ((std::set<long long>{0, 1000, 1900}), decoder->previewPositions());
    for (long long position : {0LL, 1000LL, 1900LL}) {
        SCOPED_TRACE(position);
        boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> preview = decoder->streamPreview(position);
        ASSERT_TRUE(preview);
        boost::intrusive_ptr<Zolvex::Proc::IDataVideo> frame = preview->Read();
        ASSERT_TRUE(frame);
        // A preview stream holds exactly one frame.
        EXPECT_FALSE(preview->Read());
        EXPECT_EQ(160, frame->GetWidth());
        EXPECT_EQ(160, frame->GetHeight());
        EXPECT_EQ(AV_PIX_FMT_BGRA, frame->GetPixelFormat());
        const AVFrame* f = frame->GetFrame();
        // 320 x 240 letterboxed: bars above and below, the picture between.
        EXPECT_EQ(0, f->data[0][2]);
        // Row 80, column 80 is the centre: row offset 80 × linesize, plus 80 pixels of 4 bytes,
        // plus 2 for red.
        const int centre = f->data[0][80 * f->linesize[0] + 80 * 4 + 2];
        // The frame index passed to expectedGrey is position / 40, so 1000 gives 25 and 1900 gives
        // 47. A tolerance of 4 absorbs scaling and colour conversion.
        EXPECT_NEAR(expectedGrey(static_cast<int>(position / 40)), centre, 4);
    }
    // The decoded stream still plays from the start.
    decoder->streamDecoded()->RequestSeek(0, nullptr);
    // RequestSeek only asks for a seek; DoSeek performs it, so both are called, in this order,
    // before reading.
    decoder->streamDecoded()->DoSeek();
    boost::intrusive_ptr<Zolvex::Proc::IDataVideo> first = decoder->streamDecoded()->Read();
    ASSERT_TRUE(first);
    EXPECT_EQ(0, first->GetTimestamp());
    // Asking for a position without a preview notes it, empty.
    EXPECT_FALSE(decoder->streamPreview(500));
}

TEST_F(MediaExecutorsTest, APictureGetsOnePreviewForEveryPosition)
{
    // A single-picture file: one preview object must answer for every position asked for.
    std::unique_ptr<Core::FileOpenerImpl> opener = Open("picture.png");
    std::unique_ptr<Media::VideoDecoder> decoder(
        factory.CreateVideoDecoder(opener->streamRaw(), nullptr, {0, 1000, 2000}));
    decoder->execute();
    ASSERT_TRUE(decoder->streamDecoded());
    boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> preview = decoder->streamPreview(0);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview, decoder->streamPreview(1000));
    EXPECT_EQ(preview, decoder->streamPreview(2000));
}

TEST_F(MediaExecutorsTest, DecodersWithoutUsableInputGiveNothing)
{
    std::unique_ptr<Core::FileOpenerImpl> av = Open("av.mp4");
    std::unique_ptr<Core::FileOpenerImpl> sound = Open("av.mp4", 1);
    // A video decoder over a sound track, and over no track at all.
    std::unique_ptr<Media::VideoDecoder> wrongKind(factory.CreateVideoDecoder(sound->streamRaw(), nullptr, {0}));
    wrongKind->execute();
    EXPECT_FALSE(wrongKind->streamDecoded());
    EXPECT_FALSE(wrongKind->streamPreview(0));
    std::unique_ptr<Media::AudioDecoder> none(factory.CreateAudioDecoder(nullptr));
    none->execute();
    EXPECT_FALSE(none->streamDecoded());
    // A decoded stream with no positions is left alone.
    std::unique_ptr<Media::VideoDecoder> first(factory.CreateVideoDecoder(av->streamRaw(), nullptr, {}));
    first->execute();
    ASSERT_TRUE(first->streamDecoded());
    // Built with no raw stream, an existing decoded stream and no positions, the decoder must pass
    // that same stream through.
    std::unique_ptr<Media::VideoDecoder> idle(factory.CreateVideoDecoder(nullptr, first->streamDecoded(), {}));
    idle->execute();
    EXPECT_EQ(first->streamDecoded(), idle->streamDecoded());
    EXPECT_FALSE(idle->streamRaw());
}

TEST_F(MediaExecutorsTest, AudioDecoderGivesTheTrackSound)
{
    std::unique_ptr<Core::FileOpenerImpl> opener = Open("tone.wav");
    std::unique_ptr<Media::AudioDecoder> decoder(factory.CreateAudioDecoder(opener->streamRaw()));
    decoder->execute();
    ASSERT_TRUE(decoder->streamDecoded());
    EXPECT_TRUE(decoder->previewPositions().empty());
    EXPECT_FALSE(decoder->streamPreview(0));
    long long frames = 0;
    // Reads until Read returns null and sums the frame counts of every chunk.
    while (boost::intrusive_ptr<Zolvex::Proc::IDataAudio> s = decoder->streamDecoded()->Read())
        frames += s->GetFrameCount();
    EXPECT_EQ(96000, frames);
}

} // namespace
