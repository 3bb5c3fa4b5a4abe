// The filters that decoded streams pass through: the video stream filter,
// the audio conversion filter and the one-frame stream.
#include "../../support/media_fixtures.h"
#include "synthetic_streams.h"

#include <Zolvex/Core/CoreManager>
#include <Zolvex/Proc/Filters>
#include <Zolvex/Proc/OneFrame>
#include <Zolvex/Proc/ProcessingError>
#include <Zolvex/Proc/Source>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

using namespace Zolvex;
namespace fs = boost::filesystem;

namespace {

// Looks up the filter factory on the core manager singleton again on each call, so each test
// reaches it the same way.
boost::intrusive_ptr<Proc::IFilterFactory> Filters() { return Core::CoreManager::Instance().GetFilterFactory(); }

// The input drops every 7th frame and jitters its stamps by up to 2 ms. The filter must still hand
// out frames that chain without gap or overlap, each with a positive duration, and exactly as many
// as the source delivers.
TEST(VideoStreamFilter, FramesLastUntilTheNextAndNeverGoBack)
{
    // Every 7th frame missing and stamps a little early or late.
    boost::intrusive_ptr<Synthetic::Video> input(new Synthetic::Video(64, 48, 30, 60, 7));
    const int expected = input->FrameCount();
    boost::intrusive_ptr<Proc::IFilterVideoStream> filter = Filters()->CreateFilterVideoStream(input);
    // -1 means no frame has been read yet, so the first frame is not compared with anything.
    long long end = -1;
    int frames = 0;
    while (boost::intrusive_ptr<Proc::IDataVideo> f = filter->Read()) {
        if (end >= 0)
            EXPECT_EQ(end, f->GetTimestamp()) << "frame " << frames;
        EXPECT_GT(f->GetDuration(), 0);
        end = f->GetTimestamp() + f->GetDuration();
        ++frames;
    }
    EXPECT_EQ(expected, frames);
    // Once the stream has ended, further reads keep returning null instead of starting over.
    EXPECT_FALSE(filter->Read());
    // A null input is refused when the filter is created, not on the first read.
    EXPECT_THROW(Filters()->CreateFilterVideoStream(nullptr), Proc::ProcessingException);
}

// Decodes a 16-bit PCM WAV fixture and converts it to mono float at 44100 Hz. Each block must
// carry that format, and each block must start within 1 µs of where the previous one ended.
TEST(AudioConvertFilter, ConvertsRateFormatAndChannelsAndFollowsSeeks)
{
    const fs::path dir = fs::temp_directory_path() / fs::unique_path("zv-convert-%%%%%%");
    fs::create_directories(dir);
    const std::string path = (dir / "tone.wav").string();
    MediaFixtures::Audio wav;
    wav.codec = AV_CODEC_ID_PCM_S16LE;
    MediaFixtures::Write(path, nullptr, &wav);
    boost::intrusive_ptr<Proc::IStreamAudio> decoded =
        Core::CoreManager::Instance().GetCodecFactory()->CreateAudioDecoder(ClientAPI::OpenSource(path)->GetStream(0));
    boost::intrusive_ptr<Proc::IFilterAudioConvert> convert = Filters()->CreateFilterAudioConvert(decoded);
    Conf::SampleInfo out;
    out.Init(Conf::SAMPLE_FMT_FLT, 44100, Conf::CHANNEL_LAYOUT_MONO);
    convert->SetOutput(out);
    // The converter reports the new output format through its format codec as soon as SetOutput
    // returns, before any read.
    EXPECT_TRUE(convert->GetFormatCodec()->GetSampleInfo() == out);
    long long frames = 0, end = -1;
    while (boost::intrusive_ptr<Proc::IDataAudio> s = convert->Read()) {
        EXPECT_TRUE(s->GetSampleInfo() == out);
        if (end >= 0)
            EXPECT_NEAR(end, s->GetTimestamp(), 1);
        end = s->GetTimestamp() + s->GetDuration();
        frames += s->GetFrameCount();
    }
    // 88200 frames is two seconds at 44100 Hz. The 64-frame tolerance leaves room for the
    // resampler's edges.
    EXPECT_NEAR(88200, frames, 64);
    // Seeking takes two steps, a request and then DoSeek. The first block read afterwards must
    // start exactly at 1 s, given in microseconds.
    convert->RequestSeek(1000000, nullptr);
    convert->DoSeek();
    boost::intrusive_ptr<Proc::IDataAudio> s = convert->Read();
    ASSERT_TRUE(s);
    EXPECT_EQ(1000000, s->GetTimestamp());
    Conf::SampleInfo bad;
    // A SampleInfo that was never initialised is rejected.
    EXPECT_THROW(convert->SetOutput(bad), Proc::ProcessingException);
    fs::remove_all(dir);
}

// A single BGRA frame of 16 by 8 pixels whose stream duration is taken from the frame's own
// duration of 40000 µs.
TEST(OneFrameStream, HandsOutItsFrameAsSetAfterEachSeek)
{
    boost::intrusive_ptr<Proc::IDataVideo> frame = Proc::DataVideoFF::Allocate(AV_PIX_FMT_BGRA, 16, 8, 1, 1);
    frame->SetDuration(40000);
    boost::intrusive_ptr<Proc::StreamOneFrameVideo> stream = Proc::StreamOneFrameVideo::Create(frame);
    EXPECT_EQ(40000, stream->GetDuration());
    EXPECT_EQ(16, stream->GetFormatCodec()->GetWidth());
    // By default every read gives the frame.
    EXPECT_EQ(frame, stream->Read());
    EXPECT_EQ(frame, stream->Read());
    // With frameCount set to 1, each seek allows one read of the frame and then the stream ends.
    // Before this, with the default settings, every read returns it.
    Proc::SettingsStreamOneFrame once;
    once.frameCount = 1;
    stream->SetSettings(once);
    stream->RequestSeek(0, nullptr);
    stream->DoSeek();
    EXPECT_EQ(frame, stream->Read());
    EXPECT_FALSE(stream->Read());
    stream->RequestSeek(20000, nullptr);
    stream->DoSeek();
    // After a seek, the position reports the target. The same frame object is returned again, as
    // the pointer comparison shows.
    EXPECT_EQ(20000, stream->GetPosition());
    EXPECT_EQ(frame, stream->Read());
    EXPECT_FALSE(stream->Read());
    EXPECT_THROW(Proc::StreamOneFrameVideo::Create(nullptr), Proc::ProcessingException);
}

} // namespace
