/*
 * Checks the FFmpeg-backed video and audio data objects: each test builds one through a factory,
 * then reads back its geometry or sample layout, its byte size, its duration and its bytes, or
 * expects a Zolvex::Exception for bad input. The video test also shows that the frame's row
 * length, not the caller's stride, indexes its pixels.
 */
#include <Zolvex/Exception>
#include <Zolvex/Proc/DataFF>

#include <gtest/gtest.h>

#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

using namespace Zolvex;

TEST(DataVideoFF, CopiesBgraPixelsRowByRow)
{
    // Each row holds 3 BGRA pixels, so 12 bytes, padded to a 16-byte stride. The padding is filled
    // with 0xEE, so a copy that ignored the stride would show 0xEE in the pixels.
    const int w = 3, h = 2, srcStride = 16; // source rows padded
    std::vector<uint8_t> src(srcStride * h, 0xEE);
    // Each pixel byte is y*100+x, for example 105 for byte 5 of row 1. The largest value is 111,
    // which fits in a uint8_t.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 4; ++x)
            src[y * srcStride + x] = static_cast<uint8_t>(y * 100 + x);
    const uint8_t* planes[4] = {src.data(), nullptr, nullptr, nullptr};
    const int lines[4] = {srcStride, 0, 0, 0};

    boost::intrusive_ptr<Proc::IDataVideo> v = Proc::DataVideoFF::Create(AV_PIX_FMT_BGRA, w, h, 1, 1, planes, lines);
    src.assign(src.size(), 0); // the frame must own a copy

    ASSERT_TRUE(v);
    EXPECT_EQ(v->GetWidth(), w);
    EXPECT_EQ(v->GetHeight(), h);
    EXPECT_EQ(v->GetPixelFormat(), AV_PIX_FMT_BGRA);
    // The row length counts pixels, as the size check below shows (row length * 4 bytes * h). It
    // may exceed the width when the frame pads its rows.
    EXPECT_GE(v->GetRowLength(), w);
    EXPECT_EQ(v->GetDataSize(), static_cast<size_t>(v->GetRowLength()) * 4 * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 4; ++x)
            EXPECT_EQ(v->GetData()[y * v->GetRowLength() * 4 + x], y * 100 + x) << x << "," << y;

    v->SetTimestamp(1234567);
    v->SetDuration(33333);
    EXPECT_EQ(v->GetTimestamp(), 1234567);
    EXPECT_EQ(v->GetDuration(), 33333);
    // Only v refers to the object, so its count is 1.
    EXPECT_EQ(v->GetRefCount(), 1);
}

TEST(DataVideoFF, RejectsEmptySize)
{
    // A zero width must throw even though the planes and line sizes are null.
    EXPECT_THROW(Proc::DataVideoFF::Create(AV_PIX_FMT_BGRA, 0, 10, 1, 1, nullptr, nullptr), Zolvex::Exception);
}

TEST(DataAudioFF, SilenceBlockHasFramesAndDuration)
{
    Conf::SampleInfo info;
    info.Init(Conf::SAMPLE_FMT_S16, 48000, Conf::CHANNEL_LAYOUT_STEREO);
    boost::intrusive_ptr<Proc::IDataAudio> a = Proc::DataAudioFF::CreateBySampleCount(info, 480);
    // 480 stereo S16 frames take 4 bytes each, so 1920 bytes. At 48000 Hz they last 480/48000 s =
    // 10000 µs.
    EXPECT_EQ(a->GetFrameCount(), 480);
    EXPECT_EQ(a->GetDataSize(), 480u * 4);
    EXPECT_EQ(a->GetDuration(), 10000);
    EXPECT_EQ(a->GetSampleInfo(), info);
    for (size_t i = 0; i < a->GetDataSize(); ++i)
        ASSERT_EQ(a->GetData()[i], 0);
    // The frame's own layout and format must mirror the SampleInfo it was made from.
    EXPECT_EQ(a->GetFrame()->ch_layout.nb_channels, 2);
    EXPECT_EQ(a->GetFrame()->format, AV_SAMPLE_FMT_S16);
}

TEST(DataAudioFF, BufferIsCopiedAndDurationFollowsSize)
{
    Conf::SampleInfo info;
    info.Init(Conf::SAMPLE_FMT_S16, 22050, Conf::CHANNEL_LAYOUT_MONO);
    std::vector<int16_t> pcm(2205);
    // The values run from -3000 to 12428, which fit in int16_t and are not all zero.
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>(i * 7 - 3000);
    boost::intrusive_ptr<Proc::IDataAudio> a =
        Proc::DataAudioFF::CreateByBuffer(info, pcm.data(), pcm.size() * sizeof(int16_t));
    // 2205 mono samples at 22050 Hz last 0.1 s = 100000 µs, and take 4410 bytes.
    EXPECT_EQ(a->GetFrameCount(), 2205);
    EXPECT_EQ(a->GetDuration(), 100000);
    ASSERT_EQ(a->GetDataSize(), pcm.size() * 2);
    EXPECT_EQ(0, memcmp(a->GetData(), pcm.data(), a->GetDataSize()));
}

TEST(DataAudioFF, RejectsPartialFramesAndMissingFormat)
{
    Conf::SampleInfo stereo;
    stereo.Init(Conf::SAMPLE_FMT_S16, 44100, Conf::CHANNEL_LAYOUT_STEREO);
    const char bytes[6] = {};
    // A stereo S16 frame is 4 bytes, so 6 bytes end in half a frame.
    EXPECT_THROW(Proc::DataAudioFF::CreateByBuffer(stereo, bytes, 6), Zolvex::Exception);
    // A default SampleInfo has no format, so no size can be checked against it.
    EXPECT_THROW(Proc::DataAudioFF::CreateByBuffer(Conf::SampleInfo(), bytes, 4), Zolvex::Exception);
    EXPECT_THROW(Proc::DataAudioFF::CreateBySampleCount(Conf::SampleInfo(), 4), Zolvex::Exception);
}
