/*
 * Exercises the audio mixer, the audio volume filter and the video resize filter, each created
 * through the filter factory of the CoreManager singleton and fed by synthetic or hand-built
 * sources. Each test pulls output with Read(), either until it returns null or a fixed number of
 * times, then checks sample values, block counts, timestamps or pixels. The helper sources
 * HeldBlock and RepeatingBlock keep references to the blocks they hand out, so the volume tests
 * can show that a block still held elsewhere is copied before scaling rather than changed in
 * place.
 */
#include "synthetic_streams.h"

#include <Zolvex/Core/CoreManager>
#include <Zolvex/Proc/Filters>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

using namespace Zolvex;

namespace {

// Builds a source whose every sample is value, at 8000 samples per second, in blocks of block
// frames; the default 100000 us gives 800 frames, e.g. five blocks of 160.
boost::intrusive_ptr<Synthetic::Audio> Constant(int16_t value, int channels, int block, long long durationUs = 100000)
{
    boost::intrusive_ptr<Synthetic::Audio> a(new Synthetic::Audio(8000, channels, durationUs, block));
    a->constant = true;
    a->value = value;
    return a;
}

// Copies a block's bytes out as 16-bit samples, two bytes each, so it only reads right for packed
// S16 data; for stereo, even indexes are the left channel and odd ones the right.
std::vector<int16_t> Samples(const boost::intrusive_ptr<Proc::IDataAudio>& s)
{
    const int16_t* p = reinterpret_cast<const int16_t*>(s->GetData());
    return std::vector<int16_t>(p, p + s->GetDataSize() / 2);
}

} // namespace

// One mixer case: the two inputs' constant sample values, their volumes in percent where 100
// leaves a value as it is, and the value every mixed sample must equal.
struct MixCase
{
    const char* name;
    int16_t a, b;
    int volumeA, volumeB;
    int16_t expected;
};

class MixerTest : public ::testing::TestWithParam<MixCase>
{
};

TEST_P(MixerTest, SumsEveryFrameOfInputsWithOtherBlockSizes)
{
    const MixCase c = GetParam();
    boost::intrusive_ptr<Proc::IFilterAudioMixer> mixer =
        Core::CoreManager::Instance().GetFilterFactory()->CreateFilterAudioMixer();
    // The inputs deliver 160 and 333 frames per block, so the mixer must line up samples from
    // blocks that start and end at different places.
    mixer->AddInput(Constant(c.a, 2, 160), c.volumeA);
    mixer->AddInput(Constant(c.b, 2, 333), c.volumeB);
    // Once an input is added the mixer reports a format, and it takes the inputs' 8000 Hz rate.
    ASSERT_TRUE(mixer->GetFormatCodec());
    EXPECT_EQ(mixer->GetFormatCodec()->GetSampleInfo().sampleRate, 8000);
    // Each block must start exactly where the one before ended, beginning at 0.
    long long expectedTs = 0;
    int blocks = 0;
    while (boost::intrusive_ptr<Proc::IDataAudio> s = mixer->Read()) {
        EXPECT_EQ(s->GetTimestamp(), expectedTs);
        expectedTs += s->GetDuration();
        for (int16_t v : Samples(s))
            ASSERT_EQ(v, c.expected) << "block " << blocks;
        ++blocks;
    }
    EXPECT_EQ(blocks, 5); // 800 frames in blocks of 160: the first input paces
}

// Worked cases: 1000 + 2000 = 3000; 20000 + 20000 = 40000 saturates to 32767, and -40000 to
// -32768; at 50% each, 10000 + 10000 = 20000; with the second input at 0 only the first's 1000
// remains. The last argument names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Cases, MixerTest,
                         ::testing::Values(MixCase{"Sum", 1000, 2000, 100, 100, 3000},
                                           MixCase{"SaturatesHigh", 20000, 20000, 100, 100, 32767},
                                           MixCase{"SaturatesLow", -20000, -20000, 100, 100, -32768},
                                           MixCase{"HalfVolumes", 20000, 20000, 50, 50, 20000},
                                           MixCase{"MutedInput", 1000, 3000, 100, 0, 1000}),
                         [](const ::testing::TestParamInfo<MixCase>& i) { return std::string(i.param.name); });

// Stamps are whole microseconds: at 44.1 kHz, a tenth of a second and one
// frame per block and a start half a frame past a whole one, the first
// input's stamps round to one frame or the next. Its blocks still follow on
// from each other: every frame holds the other input's sound too.
TEST(Mixer, PlacesTheOtherInputsWithoutALostFrameWhereStampsRoundEitherWay)
{
    // Ten seconds at 44.1 kHz is 441000 frames; 4411 and 1000 share no factor, so the two inputs'
    // block edges never meet again before 4411000 frames, well past the end.
    boost::intrusive_ptr<Synthetic::Audio> a(new Synthetic::Audio(44100, 2, 10000000, 4411));
    boost::intrusive_ptr<Synthetic::Audio> b(new Synthetic::Audio(44100, 2, 10000000, 1000));
    a->constant = b->constant = true;
    a->value = 1000;
    b->value = 2000;
    a->startUs = b->startUs = 12; // 0.529 frames
    boost::intrusive_ptr<Proc::IFilterAudioMixer> mixer =
        Core::CoreManager::Instance().GetFilterFactory()->CreateFilterAudioMixer();
    mixer->AddInput(a, 100);
    mixer->AddInput(b, 100);
    // frames counts output frames so far; wrong counts left-channel samples that differ from 1000
    // + 2000.
    long long frames = 0, wrong = 0;
    while (boost::intrusive_ptr<Proc::IDataAudio> s = mixer->Read()) {
        const std::vector<int16_t> v = Samples(s);
        // Stepping by two reads only the left channel of each interleaved stereo frame, and frames
        // + i / 2 is that frame's index in the whole output.
        for (std::size_t i = 0; i < v.size(); i += 2)
            wrong += v[i] != 3000 && frames + static_cast<long long>(i / 2) < 441000 - 4411;
        frames += s->GetFrameCount();
    }
    // The first input paces the output, so exactly its 441000 frames come out.
    EXPECT_EQ(441000, frames);
    EXPECT_EQ(0, wrong);
}

TEST(Mixer, ConvertsOtherFormatsAndEndsWithTheFirstInput)
{
    boost::intrusive_ptr<Proc::IFilterAudioMixer> mixer =
        Core::CoreManager::Instance().GetFilterFactory()->CreateFilterAudioMixer();
    // Before any input there is no format to report.
    EXPECT_FALSE(mixer->GetFormatCodec());
    // This input sets the output's layout and length: stereo, 100 ms in 400-frame blocks, so 800
    // frames or 1600 samples.
    mixer->AddInput(Constant(1000, 2, 400), 100);
    // Mono and a shorter life: its sound lands on both channels, then stops.
    mixer->AddInput(Constant(500, 1, 100, 50000), 100);
    std::vector<int16_t> all;
    while (boost::intrusive_ptr<Proc::IDataAudio> s = mixer->Read()) {
        EXPECT_EQ(s->GetSampleInfo().GetChannels(), 2);
        const std::vector<int16_t> v = Samples(s);
        all.insert(all.end(), v.begin(), v.end());
    }
    ASSERT_EQ(all.size(), 1600u);
    // The second input lasts 50 ms, the first 400 frames: frames 0 and 300 hold 1000 + 500 on both
    // channels, while frame 500 and the last hold only 1000.
    EXPECT_EQ(all[0], 1500);
    EXPECT_EQ(all[1], 1500);
    EXPECT_EQ(all[2 * 300], 1500);
    EXPECT_EQ(all[2 * 500], 1000);
    EXPECT_EQ(all.back(), 1000);
}

TEST(VolumeFilter, FactorAppliesToSamplesReadAfterItIsSet)
{
    boost::intrusive_ptr<Proc::IFilterAudioVolume> volume =
        Core::CoreManager::Instance().GetFilterFactory()->CreateFilterAudioVolume(Constant(10000, 1, 100));
    // The volume starts at 1.0, so the first block passes through unchanged.
    EXPECT_EQ(Proc::IFilterAudioVolume::Property2Settings(volume->GetSettings()).volume, 1.0);
    EXPECT_EQ(Samples(volume->Read()).front(), 10000);
    // Settings go through a property round trip: read the current ones, change volume and hand
    // them back with Initialize; each new factor applies from the next Read on.
    Proc::SettingsFilterAudioVolume s = Proc::IFilterAudioVolume::Property2Settings(volume->GetSettings());
    s.volume = 0.5;
    volume->Initialize(Proc::IFilterAudioVolume::Settings2Property(s));
    EXPECT_EQ(Samples(volume->Read()).front(), 5000);
    s.volume = 4.0;
    volume->Initialize(Proc::IFilterAudioVolume::Settings2Property(s));
    // 4.0 times 10000 is 40000, which saturates to 32767.
    EXPECT_EQ(Samples(volume->Read()).back(), 32767);
    s.volume = 0.0;
    volume->Initialize(Proc::IFilterAudioVolume::Settings2Property(s));
    // A factor of 0 silences the block.
    EXPECT_EQ(Samples(volume->Read()).back(), 0);
}

namespace {

// Hands out one block of 64 stereo frames (channel c holds 1000 * (c + 1))
// in the given sample format, and keeps it, or only its samples.
class HeldBlock : public Synthetic::StreamBase<Proc::IStreamAudio>
{
public:
    // Starts from an S16 stereo block of 64 frames, then drops its frame's buffers and reallocates
    // them in the requested format, so the block can be planar or float. m_samples is a clone of
    // the frame, a second reference to the same buffers, which keeps them shared even after the
    // block itself is released.
    HeldBlock(AVSampleFormat format, bool keepBlock) : m_keepBlock(keepBlock)
    {
        Conf::SampleInfo info;
        info.Init(Conf::SAMPLE_FMT_S16, 8000, Conf::CHANNEL_LAYOUT_STEREO);
        m_block = Proc::DataAudioFF::CreateBySampleCount(info, 64);
        AVFrame* f = m_block->GetFrame();
        av_frame_unref(f);
        f->format = format;
        f->sample_rate = 8000;
        av_channel_layout_default(&f->ch_layout, 2);
        f->nb_samples = 64;
        // An align of 0 lets libavutil choose the buffer alignment.
        EXPECT_EQ(av_frame_get_buffer(f, 0), 0);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                Set(f, c, i, 1000.0 * (c + 1));
        m_samples = av_frame_clone(f);
    }
    ~HeldBlock() override { av_frame_free(&m_samples); }

    // Reads sample i of channel c from either layout: planar keeps each channel in its own plane,
    // packed interleaves two channels in plane 0 at i * 2 + c. Both float formats map to FLT under
    // av_get_packed_sample_fmt and are scaled by 32768, so values compare with S16 ones, e.g. 0.5f
    // reads as 16384.
    static double Get(const AVFrame* f, int c, int i)
    {
        const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(f->format));
        const uint8_t* plane = f->extended_data[planar ? c : 0];
        const int k = planar ? i : i * 2 + c;
        if (av_get_packed_sample_fmt(static_cast<AVSampleFormat>(f->format)) == AV_SAMPLE_FMT_FLT)
            return reinterpret_cast<const float*>(plane)[k] * 32768.0;
        return reinterpret_cast<const int16_t*>(plane)[k];
    }
    // Inverse of Get: floats are stored divided by 32768, and S16 values are truncated to int16_t.
    static void Set(AVFrame* f, int c, int i, double v)
    {
        const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(f->format));
        uint8_t* plane = f->extended_data[planar ? c : 0];
        const int k = planar ? i : i * 2 + c;
        if (av_get_packed_sample_fmt(static_cast<AVSampleFormat>(f->format)) == AV_SAMPLE_FMT_FLT)
            reinterpret_cast<float*>(plane)[k] = static_cast<float>(v / 32768.0);
        else
            reinterpret_cast<int16_t*>(plane)[k] = static_cast<int16_t>(v);
    }

    long long GetDuration() const override { return 8000; }
    boost::intrusive_ptr<Proc::IData> ReadStream() override { return Read(); }
    boost::intrusive_ptr<Conf::IFormatCodecAudio> GetFormatCodec() const override { return nullptr; }
    // With m_keepBlock the source keeps its reference and hands out the same block on every call;
    // without it the block goes out once and later reads return null, while m_samples still shares
    // its buffers.
    boost::intrusive_ptr<Proc::IDataAudio> Read() override
    {
        boost::intrusive_ptr<Proc::IDataAudio> b = m_block;
        if (!m_keepBlock)
            m_block.reset();
        return b;
    }

    // The clone's view of the samples, used to check that scaling did not write through to the
    // shared buffers.
    const AVFrame* Samples() const { return m_samples; }

private:
    bool m_keepBlock;
    boost::intrusive_ptr<Proc::IDataAudio> m_block;
    AVFrame* m_samples = nullptr;
};

} // namespace

// Someone else's block, or samples shared with another frame, are never
// scaled in place, whatever the layout.
TEST(VolumeFilter, SharedBlocksOfAnyLayoutAreCopiedBeforeScaling)
{
    // Three layouts times two ways of holding on give six cases, each named by SCOPED_TRACE in any
    // failure.
    for (AVSampleFormat format : {AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16P, AV_SAMPLE_FMT_FLTP})
        for (bool keepBlock : {true, false}) {
            SCOPED_TRACE(testing::Message() << av_get_sample_fmt_name(format) << (keepBlock ? ", block held" : ", samples held"));
            boost::intrusive_ptr<HeldBlock> source(new HeldBlock(format, keepBlock));
            boost::intrusive_ptr<Proc::IFilterAudioVolume> volume =
                Core::CoreManager::Instance().GetFilterFactory()->CreateFilterAudioVolume(source);
            volume->Initialize(Proc::IFilterAudioVolume::Settings2Property(Proc::SettingsFilterAudioVolume{0.5}));
            const boost::intrusive_ptr<Proc::IDataAudio> out = volume->Read();
            ASSERT_TRUE(out);
            const AVFrame* f = out->GetFrame();
            // The output keeps the input's layout and length; only the values may change.
            ASSERT_EQ(f->format, format);
            ASSERT_EQ(f->nb_samples, 64);
            // Halving must give 500 and 1000 on channels 0 and 1 at both ends, while the source's
            // clone keeps 1000 and 2000; a tolerance of 1 covers float rounding.
            for (int c = 0; c < 2; ++c)
                for (int i : {0, 63}) {
                    EXPECT_NEAR(HeldBlock::Get(f, c, i), 500.0 * (c + 1), 1.0) << "channel " << c;
                    EXPECT_NEAR(HeldBlock::Get(source->Samples(), c, i), 1000.0 * (c + 1), 1.0) << "channel " << c;
                }
        }
}

TEST(ResizeFilter, DeliversTheRequestedSizeInTheEncodersFormat)
{
    boost::intrusive_ptr<Synthetic::Video> video(new Synthetic::Video(400, 300, 30, 3, 0));
    boost::intrusive_ptr<Proc::IFilterResize> resize =
        Core::CoreManager::Instance().GetFilterFactory()->CreateFilterResize(video);
    Proc::SettingsResizer s;
    s.kind = 4;
    s.width = 320;
    s.height = 240;
    resize->SetSettings(s);
    // Asking for YUV420P sets both the reported format and the frames' format; without this call
    // the letterbox test gets BGRA.
    resize->SetPreferredPixelFormat(AV_PIX_FMT_YUV420P);
    // The format already reports the requested size and the source's 30 frames per second before
    // any frame is read.
    const boost::intrusive_ptr<Conf::IFormatCodecVideo> codec = resize->GetFormatCodec();
    EXPECT_EQ(codec->GetWidth(), 320);
    EXPECT_EQ(codec->GetHeight(), 240);
    EXPECT_EQ(codec->GetFrameRateNum(), 30);
    EXPECT_EQ(codec->GetPixelFormat(), AV_PIX_FMT_YUV420P);
    // Two frames are read so the second's stamp can be checked against the first one's end.
    boost::intrusive_ptr<Proc::IDataVideo> first = resize->Read();
    boost::intrusive_ptr<Proc::IDataVideo> second = resize->Read();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->GetWidth(), 320);
    EXPECT_EQ(second->GetHeight(), 240);
    EXPECT_EQ(second->GetPixelFormat(), AV_PIX_FMT_YUV420P);
    // Time stamps and durations pass through.
    EXPECT_EQ(first->GetTimestamp(), 0);
    EXPECT_GT(first->GetDuration(), 0);
    EXPECT_EQ(second->GetTimestamp(), first->GetTimestamp() + first->GetDuration());
}

TEST(ResizeFilter, LetterboxKeepsBarsBlack)
{
    // 400x300 into 320x120: the picture is 160 wide in the middle.
    boost::intrusive_ptr<Synthetic::Video> video(new Synthetic::Video(400, 300, 30, 1, 0));
    boost::intrusive_ptr<Proc::IFilterResize> resize =
        Core::CoreManager::Instance().GetFilterFactory()->CreateFilterResize(video);
    Proc::SettingsResizer s;
    s.kind = 4;
    s.method = 3;
    s.width = 320;
    s.height = 120;
    resize->SetSettings(s);
    boost::intrusive_ptr<Proc::IDataVideo> f = resize->Read();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->GetPixelFormat(), AV_PIX_FMT_BGRA);
    // Row 60 is the middle of 120, and each BGRA pixel is 4 bytes with red at byte 2. Scaling 300
    // rows to 120 shrinks 400 columns to 160, centred from 80 to 240, so x 10 lies in a bar and x
    // 160 in the picture.
    const uint8_t* row = f->GetData() + 60 * f->GetRowLength() * 4;
    EXPECT_EQ(row[4 * 10 + 2], 0);  // bar
    EXPECT_EQ(row[4 * 160 + 2], 128); // picture (red channel of the gradient)
}

namespace {

// Hands out the same block every time, keeping a reference to it.
class RepeatingBlock : public Synthetic::StreamBase<Proc::IStreamAudio>
{
public:
    RepeatingBlock()
    {
        Conf::SampleInfo info;
        info.Init(Conf::SAMPLE_FMT_S16, 8000, Conf::CHANNEL_LAYOUT_MONO);
        std::vector<int16_t> data(80, 1000);
        // 80 mono samples of 1000, which is 10 ms at 8000 Hz.
        block = Proc::DataAudioFF::CreateByBuffer(info, data.data(), data.size() * 2);
    }
    boost::intrusive_ptr<Proc::IDataAudio> block;
    long long GetDuration() const override { return 0; }
    boost::intrusive_ptr<Proc::IData> ReadStream() override { return Read(); }
    boost::intrusive_ptr<Conf::IFormatCodecAudio> GetFormatCodec() const override { return nullptr; }
    // Returns the same block on every call and never ends; the public block field keeps the
    // reference the test checks afterwards.
    boost::intrusive_ptr<Proc::IDataAudio> Read() override { return block; }
};

} // namespace

TEST(VolumeFilter, LeavesABlockOthersHoldUntouched)
{
    boost::intrusive_ptr<RepeatingBlock> source(new RepeatingBlock());
    boost::intrusive_ptr<Proc::IFilterAudioVolume> volume =
        Core::CoreManager::Instance().GetFilterFactory()->CreateFilterAudioVolume(source);
    volume->Initialize(Proc::IFilterAudioVolume::Settings2Property(Proc::SettingsFilterAudioVolume{0.5}));
    EXPECT_EQ(Samples(volume->Read()).front(), 500);
    // The second read still gives 500, not 250, so the shared block was not halved in place and
    // then halved again, and the source's own block still reads 1000.
    EXPECT_EQ(Samples(volume->Read()).front(), 500);
    EXPECT_EQ(Samples(source->block).front(), 1000);
}
