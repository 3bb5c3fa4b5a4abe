// Composes small stories of generated clips into one picture and one sound
// stream and reads them back.
#include "composed_story.h"

#include "../../support/media_fixtures.h"

#include <Zolvex/Proc/SmartMap>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace fs = boost::filesystem;
using ComposedStory::Clip;
using ComposedStory::Timeline;

namespace {

// Writes every media file once for the whole suite into one temporary folder, which is deleted
// after the last test.
class ComposedStreamsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Each % in the pattern becomes a random hex digit, so separate runs get separate folders.
        s_dir = fs::temp_directory_path() / fs::unique_path("zv-composed-%%%%%%");
        fs::create_directories(s_dir);
        MediaFixtures::Audio tone;
        tone.rate = 48000;
        // 240000 samples at 48000 Hz last 5 s, as long as the 125 frames at 25 fps of the flat
        // clips it is written with.
        tone.samples = 240000; // 5 s
        for (int luma : {40, 120, 200}) {
            MediaFixtures::Video flat;
            flat.frames = 125; // 5 s at 25 fps
            flat.flatLuma = luma;
            MediaFixtures::Write(Path("flat" + std::to_string(luma) + ".mkv"), &flat, &tone);
        }
        MediaFixtures::Video counting; // luma tells the frame
        counting.frames = 125;
        MediaFixtures::Write(Path("counting.mkv"), &counting, nullptr);
        MediaFixtures::Video silent;
        // 50 frames, 2 s at 25 fps, with a mid-grey picture and no sound track.
        silent.frames = 50;
        silent.flatLuma = 120;
        MediaFixtures::Write(Path("silent.mkv"), &silent, nullptr);
        MediaFixtures::Video png;
        png.codec = AV_CODEC_ID_PNG;
        png.frames = 1;
        png.width = 64;
        png.height = 48;
        // A single-frame PNG still; its clip in a story lasts as long as its story range says.
        MediaFixtures::Write(Path("picture.png"), &png, nullptr, false, "image2");
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }
    static std::string Path(const std::string& name) { return (s_dir / name).string(); }

    static fs::path s_dir;
};
fs::path ComposedStreamsTest::s_dir;

// Mean of the blue channel of a BGRA frame's centre.
double Centre(const Zolvex::Proc::IDataVideo& f)
{
    // The frame must already be BGRA; for a grey picture the blue byte equals the grey level. For
    // 320x240 it samples every fourth pixel of rows 60..176 and columns 80..236, 30 × 40 = 1200
    // values.
    const AVFrame* frame = f.GetFrame();
    EXPECT_EQ(AV_PIX_FMT_BGRA, frame->format);
    double sum = 0;
    int n = 0;
    for (int y = frame->height / 4; y < frame->height * 3 / 4; y += 4)
        for (int x = frame->width / 4; x < frame->width * 3 / 4; x += 4) {
            // Byte 4*x of a row is the first byte of pixel x, which is blue in BGRA order.
            sum += frame->data[0][y * frame->linesize[0] + 4 * x];
            ++n;
        }
    return sum / n;
}

// Full-range value of a limited-range luma.
double Grey(int luma) { return (luma - 16) * 255.0 / 219.0; }

// One decoded frame reduced to its timing in microseconds, its centre value and its size.
struct Frame
{
    long long at, duration;
    double centre;
    int width, height;
};

std::vector<Frame> ReadAll(Zolvex::Proc::IStreamVideo& s)
{
    std::vector<Frame> frames;
    // Read returns null at the end of the stream, which ends the loop.
    while (boost::intrusive_ptr<Zolvex::Proc::IDataVideo> f = s.Read())
        frames.push_back(Frame{f->GetTimestamp(), f->GetDuration(), Centre(*f), f->GetWidth(), f->GetHeight()});
    return frames;
}

// Finds the frame whose [at, at + duration) interval holds t. The list must not be empty: a miss
// records a failure and still returns the first frame so the test can go on.
const Frame& At(const std::vector<Frame>& frames, long long t)
{
    for (const Frame& f : frames)
        if (f.at <= t && t < f.at + f.duration)
            return f;
    ADD_FAILURE() << "no frame at " << t;
    return frames.front();
}

} // namespace

TEST(CompositionKeys, SortByLevelThenStart)
{
    // Each key equals level × 2^33 + from: level 2 gives 17179869184, plus 2000 gives 17179871184,
    // level 4 gives 34359738368, and level 0 leaves the start, 40, unchanged. Keys therefore order
    // by level first, then by start within a level.
    const struct { int level; long long from; long long key; } cases[] = {
        {2, 0, 17179869184LL}, {2, 2000, 17179871184LL}, {4, 0, 34359738368LL}, {0, 40, 40}};
    for (const auto& c : cases) {
        Composition::Range r;
        r.level = c.level;
        r.from = c.from;
        EXPECT_EQ(c.key, Composition::makeStart(&r)) << c.level << " " << c.from;
    }
}

TEST(CompositionSilence, FrameSizeIsATenthOfASecond)
{
    Composition::EngineAudio engine;
    Media::Audio format; // 44100 Hz stereo s16
    Stream::AudioObject stream;
    stream.source = &format;
    engine.stream = &stream;
    // Asks for one second of silence, given in microseconds, in the stream's source format.
    boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> silence = engine.createSilenceStream(1000000);
    ASSERT_TRUE(silence);
    EXPECT_EQ(1000000, silence->GetDuration());
    boost::intrusive_ptr<Zolvex::Proc::IDataAudio> block = silence->Read();
    ASSERT_TRUE(block);
    // 4410 frames at 44100 Hz is 0.1 s.
    EXPECT_EQ(4410, block->GetFrameCount());
    EXPECT_EQ(44100, block->GetSampleInfo().sampleRate);
    EXPECT_EQ(2, block->GetSampleInfo().GetChannels());
}

TEST_F(ComposedStreamsTest, CrossfadeMixesBothClipsOverTheOverlap)
{
    Timeline story;
    // Story times are given in milliseconds; the stream reports microseconds, so B's 3000 comes
    // back as 3000000.
    story.add(Clip{Path("flat40.mkv"), 0, 5000, 0, 5000});
    story.add(Clip{Path("flat200.mkv"), 3000, 8000, 0, 5000});
    boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> video = story.buildVideo();
    ASSERT_TRUE(video);

    // B sits at 3 s, and the one overlap carries one transition.
    ASSERT_EQ(2, story.videoEngine.mappedStreams.size());
    QList<long long> starts;
    for (const auto& h : story.videoEngine.mappedStreams)
        starts.append(h->GetStart());
    std::sort(starts.begin(), starts.end());
    EXPECT_EQ((QList<long long>{0, 3000000}), starts);
    QMap<long long, long long> expected;
    expected.insert(3000000, 5000000);
    // The overlap map goes from each overlap's start to its end: A and B share 3 s to 5 s.
    EXPECT_EQ(expected, Composition::collectOverlaps(story.videoEngine));
    EXPECT_EQ(1, story.videoEngine.mappedEffects.size());
    EXPECT_EQ(8000000, video->GetDuration());

    const std::vector<Frame> frames = ReadAll(*video);
    ASSERT_FALSE(frames.empty());
    long long next = 0;
    // Frames must tile the story with no gap or overlap, each at the 320x240 output size.
    for (const Frame& f : frames) {
        EXPECT_EQ(next, f.at);
        EXPECT_GT(f.duration, 0);
        EXPECT_EQ(320, f.width);
        EXPECT_EQ(240, f.height);
        next = f.at + f.duration;
    }
    EXPECT_EQ(8000000, next);
    // Grey(40) ≈ 27.9 and Grey(200) ≈ 214.2, so the value expected at 4 s, midway through the
    // overlap, is about 121.1.
    const double a = Grey(40), b = Grey(200);
    EXPECT_NEAR(a, At(frames, 1000000).centre, 4);
    EXPECT_NEAR(a, At(frames, 2990000).centre, 4);
    EXPECT_NEAR(b, At(frames, 5010000).centre, 4);
    EXPECT_NEAR(b, At(frames, 7900000).centre, 4);
    // Across the overlap the picture goes from A to B, never back.
    EXPECT_NEAR((a + b) / 2, At(frames, 4000000).centre, 8);
    double last = 0;
    for (const Frame& f : frames)
        if (f.at >= 3000000 && f.at < 5000000) {
            // One unit of slack absorbs rounding; the bounds keep each overlap frame between A's
            // and B's grey.
            EXPECT_GE(f.centre + 1, last) << f.at;
            EXPECT_GT(f.centre, a - 4);
            EXPECT_LT(f.centre, b + 4);
            last = f.centre;
        }
}

TEST_F(ComposedStreamsTest, SeeksLandInsideTheRightClip)
{
    Timeline story;
    story.add(Clip{Path("flat40.mkv"), 0, 5000, 0, 5000});
    story.add(Clip{Path("flat200.mkv"), 3000, 8000, 0, 5000});
    boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> video = story.buildVideo();
    ASSERT_TRUE(video);
    const double a = Grey(40), b = Grey(200);
    const struct { long long to; double centre; double tolerance; } cases[] = {
        {6000000, b, 4}, {1000000, a, 4}, {4000000, (a + b) / 2, 8}, {0, a, 4}, {7960000, b, 4}};
    for (const auto& c : cases) {
        video->RequestSeek(c.to, nullptr);
        video->DoSeek();
        boost::intrusive_ptr<Zolvex::Proc::IDataVideo> f = video->Read();
        ASSERT_TRUE(f) << c.to;
        EXPECT_EQ(c.to, f->GetTimestamp());
        EXPECT_NEAR(c.centre, Centre(*f), c.tolerance) << c.to;
    }
    // A seek to the story's end, 8 s, leaves nothing to read.
    video->RequestSeek(8000000, nullptr);
    video->DoSeek();
    EXPECT_FALSE(video->Read());
}

TEST_F(ComposedStreamsTest, ClipsPlayInOrderWithTheirLengths)
{
    // A video, a picture held for 1.5 s, a cut from a counting clip, and a
    // clip played at twice its speed; no transitions.
    Timeline story;
    // Without transitions no effect is mapped, even where clips meet.
    story.transitions.hasTransitions = false;
    story.add(Clip{Path("flat40.mkv"), 0, 2000, 0, 2000});
    story.add(Clip{Path("picture.png"), 2000, 3500, 0, 1500});
    story.add(Clip{Path("counting.mkv"), 3500, 5500, 1000, 3000});
    // The file's 0..2000 ms plays in a 1000 ms story range, at twice its speed.
    story.add(Clip{Path("flat200.mkv"), 5500, 6500, 0, 2000});
    boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> video = story.buildVideo();
    ASSERT_TRUE(video);
    EXPECT_TRUE(story.videoEngine.mappedEffects.isEmpty());
    const std::vector<Frame> frames = ReadAll(*video);
    ASSERT_FALSE(frames.empty());
    // The retimed last clip lasts its story range and 10 us.
    EXPECT_NEAR(6500000, frames.back().at + frames.back().duration, 10);
    EXPECT_NEAR(Grey(40), At(frames, 1000000).centre, 4);
    // The picture: 25 frames a second, bars around a 64x48 gradient.
    int pictureFrames = 0;
    for (const Frame& f : frames)
        if (f.at >= 2000000 && f.at < 3500000)
            ++pictureFrames;
    // 1.5 s at 25 fps is 37.5 frames, so 37 ± 1.
    EXPECT_NEAR(37, pictureFrames, 1);
    // The cut starts at file frame 25 and ends before frame 75.
    EXPECT_NEAR(Grey(MediaFixtures::LumaOf(25)), At(frames, 3500000).centre, 4);
    EXPECT_NEAR(Grey(MediaFixtures::LumaOf(49)), At(frames, 4470000).centre, 4);
    EXPECT_NEAR(Grey(200), At(frames, 6000000).centre, 4);
}

TEST_F(ComposedStreamsTest, SoundIsContinuousInTheStoryFormat)
{
    Timeline story;
    story.add(Clip{Path("flat40.mkv"), 0, 5000, 0, 5000});
    story.add(Clip{Path("silent.mkv"), 5000, 7000, 0, 2000});
    story.add(Clip{Path("flat200.mkv"), 6000, 11000, 0, 5000});
    boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> sound = story.buildAudio();
    ASSERT_TRUE(sound);
    EXPECT_EQ(11000000, sound->GetDuration());
    long long next = 0, frames = 0;
    // 110 slots of 4410 frames, 100 ms each at 44100 Hz, cover the story's 11 s.
    std::vector<double> energy(110, 0.0); // per 100 ms
    while (boost::intrusive_ptr<Zolvex::Proc::IDataAudio> b = sound->Read()) {
        const Zolvex::Conf::SampleInfo info = b->GetSampleInfo();
        ASSERT_EQ(44100, info.sampleRate);
        ASSERT_EQ(2, info.GetChannels());
        ASSERT_EQ(Zolvex::Conf::SAMPLE_FMT_S16, info.format);
        // Each block must start within one microsecond of the previous block's end.
        EXPECT_NEAR(next, b->GetTimestamp(), 1);
        next = b->GetTimestamp() + b->GetDuration();
        const int16_t* s = reinterpret_cast<const int16_t*>(b->GetData());
        for (int i = 0; i < b->GetFrameCount(); ++i, ++frames) {
            // Only the left channel is summed. The slot index is clamped to 109, so any frames
            // past 11 s land in the last slot.
            const std::size_t slot = std::min<std::size_t>(109, std::size_t(frames / 4410));
            energy[slot] += double(s[2 * i]) * s[2 * i];
        }
    }
    EXPECT_EQ(11LL * 44100, frames);
    // Tone under A, silence where only the silent clip plays (5 s to 6 s),
    // B fading in over its overlap with the silent clip, then B alone.
    double last = 0;
    for (int slot = 0; slot < 110; ++slot) {
        const double rms = std::sqrt(energy[slot] / 4410);
        // Slots 49, 50, 59 and 109 straddle a boundary or the taper and are left unchecked.
        if (slot < 49 || (slot >= 70 && slot < 109)) // the encoder tapers its last frame
            EXPECT_GT(rms, 5000) << slot;
        else if (slot >= 51 && slot < 59)
            EXPECT_LT(rms, 10) << slot;
        else if (slot >= 60 && slot < 70) {
            // Each slot from 6.0 s to 6.9 s must be louder than the one before it.
            EXPECT_GT(rms, last) << slot;
            last = rms;
        }
    }
}

TEST_F(ComposedStreamsTest, SoundCrossfadesOverAnOverlapAndSeeks)
{
    Timeline story;
    story.add(Clip{Path("flat40.mkv"), 0, 5000, 0, 5000, 2, 100});
    story.add(Clip{Path("flat200.mkv"), 3000, 8000, 0, 5000, 2, 0});
    boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> sound = story.buildAudio();
    ASSERT_TRUE(sound);
    EXPECT_EQ(1, story.audioEngine.mappedEffects.size());
    // B is muted: over the overlap A fades out to silence. The tone's RMS
    // is 0.3 / sqrt(2) of full scale, at the mixer's 90 %.
    const double full = 0.3 / std::sqrt(2.0) * 32767 * 0.9;
    const struct { long long at; double share; } cases[] = {
        {1000000, 1}, {3500000, 0.75}, {4500000, 0.25}, {6000000, 0}, {250000, 1}};
    for (const auto& c : cases) {
        sound->RequestSeek(c.at, nullptr);
        sound->DoSeek();
        boost::intrusive_ptr<Zolvex::Proc::IDataAudio> b = sound->Read();
        ASSERT_TRUE(b);
        // 23 µs is about one sample period at 44100 Hz, 22.7 µs.
        EXPECT_NEAR(c.at, b->GetTimestamp(), 23);
        const int16_t* s = reinterpret_cast<const int16_t*>(b->GetData());
        double e = 0;
        for (int i = 0; i < b->GetFrameCount(); ++i)
            e += double(s[2 * i]) * s[2 * i];
        const double rms = std::sqrt(e / b->GetFrameCount());
        // The tolerance is 5 % of full level, about 313.
        EXPECT_NEAR(c.share * full, rms, full * 0.05) << c.at;
    }
}
