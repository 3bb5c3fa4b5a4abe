// What compositions are built of: time filters over decoded files,
// the silent generator, the effect factory and the smart maps' handles.
#include "../../support/media_fixtures.h"

#include <Zolvex/Core/CoreManager>
#include <Zolvex/Proc/DataFF>
#include <Zolvex/Proc/SmartMap>
#include <Zolvex/Proc/Source>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <Zolvex/Proc/ProcessingError>

#include <algorithm>
#include <cmath>
#include <functional>

namespace fs = boost::filesystem;
using namespace Zolvex;

namespace {

// Fixture whose media files are written once per suite into a uniquely named temporary directory.
// Every test reads them through Path, and TearDownTestSuite removes the directory.
class CompositionFilters : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = fs::temp_directory_path() / fs::unique_path("zv-composition-filters-%%%%%%");
        fs::create_directories(s_dir);
        MediaFixtures::Video counting; // 5 s, frame i has luma LumaOf(i)
        // The 5 s noted above spread over 125 frames gives 40 ms a frame. The stamps expected
        // below rely on that.
        counting.frames = 125;
        MediaFixtures::Write(Path("counting.mkv"), &counting, nullptr);
        // The same pictures as an ordinary H.264 file: one key frame, B-frames.
        counting.gop = 250;
        counting.bFrames = 3;
        MediaFixtures::Write(Path("counting-long-gop.mkv"), &counting, nullptr);
        // The same pictures are written in two containers, so the long-GOP seek test runs on both.
        MediaFixtures::Write(Path("counting-long-gop.mp4"), &counting, nullptr);
        MediaFixtures::Audio tone;
        tone.codec = AV_CODEC_ID_PCM_S16LE;
        tone.rate = 48000;
        // 240000 samples at 48000 Hz make 5 s of sound.
        tone.samples = 240000;
        MediaFixtures::Write(Path("tone.wav"), nullptr, &tone);
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }
    static std::string Path(const std::string& name) { return (s_dir / name).string(); }
    static fs::path s_dir;

    // Opens a fresh source for each call, decodes stream 0 and wraps it in a filter video stream,
    // the form the time filters and maps take. Two calls therefore give independent streams.
    static boost::intrusive_ptr<Proc::IStreamVideo> Video(const std::string& name = "counting.mkv")
    {
        auto raw = ClientAPI::OpenSource(ioPath(Path(name)))->GetStream(0);
        Core::CoreManager& core = Core::CoreManager::Instance();
        return core.GetFilterFactory()->CreateFilterVideoStream(core.GetCodecFactory()->CreateVideoDecoder(raw));
    }
    // Returns the audio decoder directly, with no filter stream around it.
    static boost::intrusive_ptr<Proc::IStreamAudio> Audio()
    {
        auto raw = ClientAPI::OpenSource(ioPath(Path("tone.wav")))->GetStream(0);
        return Core::CoreManager::Instance().GetCodecFactory()->CreateAudioDecoder(raw);
    }
    static boost::intrusive_ptr<Proc::IFilterFactory> Filters()
    {
        return Core::CoreManager::Instance().GetFilterFactory();
    }
};
fs::path CompositionFilters::s_dir;

// Reads the byte at the centre of plane 0. With the counting file, whose frame i has luma
// LumaOf(i), this tells which file frame is shown.
int Luma(const Proc::IDataVideo& f)
{
    const AVFrame* frame = f.GetFrame();
    return frame->data[0][frame->height / 2 * frame->linesize[0] + frame->width / 2];
}

// Requests the seek and then performs it. The next Read starts from t.
void Seek(Proc::IStream& s, long long t)
{
    s.RequestSeek(t, nullptr);
    s.DoSeek();
}

} // namespace

TEST_F(CompositionFilters, VideoTimeFiltersRestampFrames)
{
    struct Case
    {
        const char* what;
        std::function<boost::intrusive_ptr<Proc::IStreamVideo>(boost::intrusive_ptr<Proc::IStreamVideo>)> make;
        long long duration;
        int frames;
        // Seek target, the stamp and the file frame then shown.
        long long seek, stamp;
        int fileFrame;
    };
    const Case cases[] = {
        {"cut 1..3 s",
         [](boost::intrusive_ptr<Proc::IStreamVideo> in) -> boost::intrusive_ptr<Proc::IStreamVideo> {
             auto cut = Filters()->CreateFilterCutVideo(in);
             // The span runs from 0 to 86400000000 µs, that is one day, so it covers the whole
             // file. Cutting 1 s to 3 s leaves 2 s, or 50 frames of 40 ms. A seek to 0.5 s reaches
             // file time 1.5 s, which lies in frame 37 (1.48 to 1.52 s).
             cut->SetSpan(0, 86400000000LL);
             cut->SetCut(1000000, 3000000);
             return cut;
         },
         2000000, 50, 500000, 500000, 37},
        {"twice as fast",
         [](boost::intrusive_ptr<Proc::IStreamVideo> in) {
             Proc::SettingsFilterSpeedUp s;
             s.SetSpeedUp(2.0);
             // At double speed the 125 frames last 20 ms each, 2.5 s in all. A seek to 1 s reaches
             // file time 2 s, which is frame 50.
             return Filters()->CreateFilter(in, s);
         },
         2500000, 125, 1000000, 1000000, 50},
        {"50 frames a second",
         [](boost::intrusive_ptr<Proc::IStreamVideo> in) {
             Proc::SettingsFilterFrameRate s;
             s.SetFrameRate(boost::rational<long long>(50, 1));
             // 250 frames of 20 ms. The case expects a seek to 1.01 s to return the frame stamped
             // 1.02 s. Its content is file frame 25, which covers 1.00 to 1.04 s.
             return Filters()->CreateFilter(in, s);
         },
         5000000, 250, 1010000, 1020000, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boost::intrusive_ptr<Proc::IStreamVideo> s = c.make(Video());
        EXPECT_EQ(c.duration, s->GetDuration());
        int frames = 0;
        long long next = 0;
        // Reads to the end. Each stamp must equal the previous frame's end, so there are no gaps
        // or overlaps, and the last end must equal the duration.
        while (boost::intrusive_ptr<Proc::IDataVideo> f = s->Read()) {
            EXPECT_EQ(next, f->GetTimestamp());
            next = f->GetTimestamp() + f->GetDuration();
            ++frames;
        }
        EXPECT_EQ(c.frames, frames);
        EXPECT_EQ(c.duration, next);
        Seek(*s, c.seek);
        boost::intrusive_ptr<Proc::IDataVideo> f = s->Read();
        ASSERT_TRUE(f);
        EXPECT_EQ(c.stamp, f->GetTimestamp());
        // The centre luma must be within 2 of the value written for the file frame.
        EXPECT_NEAR(MediaFixtures::LumaOf(c.fileFrame), Luma(*f), 2);
    }
}

TEST_F(CompositionFilters, SoundTimeFiltersKeepTheSampleCount)
{
    // The cut keeps exactly its span; double speed halves the samples.
    auto cut = Filters()->CreateFilterCutAudio(Audio());
    // Cutting 1 s to 3 s of 48 kHz sound is 96000 sample frames, allowed 2 off. At double speed
    // the 5 s become 2.5 s, or 120000 frames, allowed 64 off.
    cut->SetCut(1000000, 3000000);
    Proc::SettingsFilterSpeedUp fast;
    fast.SetSpeedUp(2.0);
    const struct
    {
        boost::intrusive_ptr<Proc::IStreamAudio> stream;
        long long duration, frames, tolerance;
    } cases[] = {{cut, 2000000, 96000, 2}, {Filters()->CreateFilter(Audio(), fast), 2500000, 120000, 64}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.duration, c.stream->GetDuration());
        long long frames = 0, next = 0;
        while (boost::intrusive_ptr<Proc::IDataAudio> b = c.stream->Read()) {
            // A block's stamp may differ from the previous block's end by up to 21 µs, about one
            // sample at 48 kHz.
            EXPECT_NEAR(next, b->GetTimestamp(), 21);
            next = b->GetTimestamp() + b->GetDuration();
            frames += b->GetFrameCount();
        }
        EXPECT_NEAR(c.frames, frames, c.tolerance);
    }
    // Within the cut, a seek to 1.5 s must return a block stamped at exactly 1.5 s.
    Seek(*cut, 1500000);
    boost::intrusive_ptr<Proc::IDataAudio> b = cut->Read();
    ASSERT_TRUE(b);
    EXPECT_EQ(1500000, b->GetTimestamp());
}

TEST(CompositionGenerator, SilenceInBlocksOfTheFrameSize)
{
    Proc::SettingsAudioGenerator s;
    // 1 s in blocks of 4410 frames at 44100 Hz is 100 ms a block, so there are 10 blocks. Each
    // block holds 8820 int16 values, 4410 frames times 2 stereo channels.
    s.Init(1000000, 4410, 0, 44100, Conf::SAMPLE_FMT_S16, Conf::CHANNEL_LAYOUT_STEREO);
    auto g = Core::CoreManager::Instance().GetFilterFactory()->CreateGenerator(s);
    int blocks = 0;
    while (boost::intrusive_ptr<Proc::IDataAudio> b = g->Read()) {
        EXPECT_EQ(4410, b->GetFrameCount());
        EXPECT_EQ(blocks * 100000LL, b->GetTimestamp());
        const int16_t* p = reinterpret_cast<const int16_t*>(b->GetData());
        EXPECT_TRUE(std::all_of(p, p + 8820, [](int16_t v) { return v == 0; }));
        ++blocks;
    }
    EXPECT_EQ(10, blocks);
    // 0.95 s falls in the last block, 0.9 to 1.0 s. Exactly one block is read before the end.
    Seek(*g, 950000);
    ASSERT_TRUE(g->Read());
    EXPECT_FALSE(g->Read());
    // A generator of zero duration is refused with an exception.
    s.duration = 0;
    EXPECT_THROW(Core::CoreManager::Instance().GetFilterFactory()->CreateGenerator(s), Proc::ProcessingException);
}

TEST(CompositionEffects, FactoryKnowsItsClasses)
{
    auto effects = Core::CoreManager::Instance().GetEffectFactory();
    EXPECT_TRUE(dynamic_cast<Proc::IEffectTransitionVideo*>(
        effects->CreateEffect(&Proc::SettingsEffectWipe::CLASS_ID).get()));
    EXPECT_TRUE(dynamic_cast<Proc::IEffectTransitionAudio*>(
        effects->CreateEffect(&Proc::SettingsEffectAudioCrossfade::CLASS_ID).get()));
    EXPECT_TRUE(dynamic_cast<Proc::IEffectVideo*>(
        effects->CreateEffect(&Proc::SettingsEffectTranspose::CLASS_ID).get()));
    // The factory receives a pointer. A pointer to an unrelated static char matches no class, so
    // no effect is made.
    static const char unknown = 0;
    EXPECT_FALSE(effects->CreateEffect(&unknown));
    // Settings of another class are refused.
    auto wipe = effects->CreateEffect(&Proc::SettingsEffectWipe::CLASS_ID);
    EXPECT_THROW(wipe->SetSettings(Proc::SettingsEffectSlide()), Proc::ProcessingException);
}

TEST(CompositionEffects, QuarterTurnsMovePixels)
{
    // A 3x2 picture whose pixels carry their index, turned clockwise.
    uint8_t pixels[6 * 4];
    for (int i = 0; i < 6; ++i)
        for (int c = 0; c < 4; ++c)
            pixels[i * 4 + c] = static_cast<uint8_t>(i);
    const uint8_t* planes[4] = {pixels, nullptr, nullptr, nullptr};
    const int lines[4] = {12, 0, 0, 0};
    auto frame = Proc::DataVideoFF::Create(AV_PIX_FMT_BGRA, 3, 2, 1, 1, planes, lines);
    auto effect = Core::CoreManager::Instance().GetEffectFactory()->CreateEffect(&Proc::SettingsEffectTranspose::CLASS_ID);
    const struct { int turns; int width; std::vector<int> order; } cases[] = {
        {1, 2, {3, 0, 4, 1, 5, 2}}, {2, 3, {5, 4, 3, 2, 1, 0}}, {3, 2, {2, 5, 1, 4, 0, 3}}, {4, 3, {0, 1, 2, 3, 4, 5}}};
    for (const auto& c : cases) {
        // Fresh settings in each case, so the turns in the table are absolute. Four turns bring
        // the picture back to its start.
        Proc::SettingsEffectTranspose s;
        for (int i = 0; i < c.turns; ++i)
            s.AddAngle90();
        effect->SetSettings(s);
        auto out = dynamic_cast<Proc::IEffectVideo*>(effect.get())->Process(frame);
        ASSERT_EQ(c.width, out->GetWidth()) << c.turns;
        std::vector<int> got;
        for (int y = 0; y < out->GetHeight(); ++y)
            for (int x = 0; x < out->GetWidth(); ++x)
                got.push_back(out->GetFrame()->data[0][y * out->GetFrame()->linesize[0] + 4 * x]);
        EXPECT_EQ(c.order, got) << c.turns;
    }
}

TEST_F(CompositionFilters, ReleasedHandlesTakeStreamsOffTheMap)
{
    auto map = Filters()->CreateSmartMapVideo();
    auto first = map->AddStream(Video());
    first->SetStart(0);
    auto second = map->AddStream(Video());
    second->SetStart(3000000);
    // Two 5 s clips, the second starting at 3 s, so the map ends at 8 s.
    EXPECT_EQ(8000000, map->GetDuration());
    auto effect = Core::CoreManager::Instance().GetEffectFactory()->CreateEffect(&Proc::SettingsEffectCrossfade::CLASS_ID);
    auto twoInput = boost::intrusive_ptr<Proc::IEffectTwoInput>(dynamic_cast<Proc::IEffectTwoInput*>(effect.get()));
    // A crossfade with these times is refused with an exception.
    EXPECT_THROW(map->AddEffect(twoInput, 5000000, 3000000), Proc::ProcessingException);
    // Releasing a handle takes its stream off the map. The duration falls back to the first clip's
    // 5 s, then to 0 once both are gone, and Read returns nothing.
    second.reset();
    EXPECT_EQ(5000000, map->GetDuration());
    first.reset();
    EXPECT_EQ(0, map->GetDuration());
    EXPECT_FALSE(map->Read());
}

// After a seek the map stamps the picture with the moment the top stream's
// picture starts on the map, so a step back from it reaches the picture
// before, inside a transition as well.
TEST_F(CompositionFilters, VideoMapStampsThePictureFoundBySeekingWithItsStart)
{
    auto map = Filters()->CreateSmartMapVideo();
    auto first = map->AddStream(Video()); // 0 to 5 s
    first->SetStart(0);
    auto second = map->AddStream(Video()); // over it from 3.000010 s
    second->SetStart(3000010);
    auto effect = Core::CoreManager::Instance().GetEffectFactory()->CreateEffect(&Proc::SettingsEffectCrossfade::CLASS_ID);
    // The crossfade runs over the overlap from 3000010 to 3500010 µs.
    auto crossfade = map->AddEffect(
        boost::intrusive_ptr<Proc::IEffectTwoInput>(dynamic_cast<Proc::IEffectTwoInput*>(effect.get())), 3000010,
        3500010);
    const struct
    {
        long long seek, stamp;
    } cases[] = {
        {1234567, 1200000}, // the 40 ms picture that covers it
        {1200000, 1200000},
        {0, 0},
        {3200000, 3160010}, // inside the crossfade: the second stream's picture
        {3600000, 3560010}, // the second stream's picture, on its own time line
        {3520000, 3500010}, // that picture began under the crossfade
        {7999999, 7960010},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seek);
        Seek(*map, c.seek);
        const auto shown = map->Read();
        ASSERT_TRUE(shown);
        EXPECT_EQ(c.stamp, shown->GetTimestamp());
        const long long end = shown->GetTimestamp() + shown->GetDuration();
        // The picture shown must cover the seek target, ending after it.
        EXPECT_GT(end, c.seek);
        // Reading on continues from that picture's end.
        if (const auto next = map->Read())
            EXPECT_EQ(end, next->GetTimestamp());
    }
}

// Stepping back a picture in clips with one key frame and B-frames: the map
// decodes on from the key frame to the picture asked for, inside a clip, at
// a cut and under a transition, and stamps it with its own start.
TEST_F(CompositionFilters, VideoMapSeeksToThePictureAskedForInLongGopClips)
{
    for (const char* name : {"counting-long-gop.mkv", "counting-long-gop.mp4"}) {
        SCOPED_TRACE(name);
        auto map = Filters()->CreateSmartMapVideo();
        // The first clip runs 0 to 5 s, the second 5 to 10 s, and the third from 9.5 s,
        // crossfading with the second until 10 s.
        auto first = map->AddStream(Video(name)); // 0 to 5 s
        first->SetStart(0);
        auto second = map->AddStream(Video(name)); // from 5 s, after a cut
        second->SetStart(5000000);
        auto third = map->AddStream(Video(name)); // over the second from 9.5 s
        third->SetStart(9500000);
        auto effect =
            Core::CoreManager::Instance().GetEffectFactory()->CreateEffect(&Proc::SettingsEffectCrossfade::CLASS_ID);
        auto crossfade = map->AddEffect(
            boost::intrusive_ptr<Proc::IEffectTwoInput>(dynamic_cast<Proc::IEffectTwoInput*>(effect.get())), 9500000,
            10000000);
        const struct
        {
            const char* where;
            long long seek, stamp;
            int picture; // of the clip on show, -1 under the transition
        } cases[] = {
            {"inside the first clip", 4445000, 4440000, 111},
            {"inside the first clip, on a picture", 2000000, 2000000, 50},
            {"the first clip's last picture, before the cut", 4999000, 4960000, 124},
            {"the second clip's first picture", 5000000, 5000000, 0},
            {"inside the second clip", 6526000, 6520000, 38},
            {"in the transition", 9740000, 9740000, -1},
            {"the third clip after the transition", 10530000, 10500000, 25},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.where);
            Seek(*map, c.seek);
            const auto shown = map->Read();
            ASSERT_TRUE(shown);
            EXPECT_EQ(c.stamp, shown->GetTimestamp());
            if (c.picture >= 0) {
                // The map's pictures are BGRA: the grey a limited-range luma shows as.
                const AVFrame* f = shown->GetFrame();
                // Byte 1 of a BGRA pixel is green. Limited-range luma 16 to 235 is stretched to 0
                // to 255, so luma 235 is expected near 255 and luma 16 near 0, with 4 levels
                // allowed.
                const int green = f->data[0][f->height / 2 * f->linesize[0] + f->width / 2 * 4 + 1];
                EXPECT_NEAR((MediaFixtures::LumaOf(c.picture) - 16) * 255.0 / 219.0, green, 4);
            }
        }
    }
}
