// Encodes 300 synthetic 1920x1080 BGRA frames the way a recording does
// (resize filter into H.264: x264 ultrafast, film tune, main profile, CBR at
// three times the default bit rate, GOP 25, no B-frames, Matroska) and lets
// the ffmpeg command-line tool do the same work on the same frames.
#include "EncodedFileReport.h"

#include <Zolvex/Conf/FormatCodec>
#include <Zolvex/Conf/FormatFile>
#include <Zolvex/Conf/Preset>
#include <Zolvex/Core/CoreManager>
#include <Zolvex/Core/DataIO>
#include <Zolvex/Proc/Converter>
#include <Zolvex/Proc/DataFF>
#include <Zolvex/Proc/Filters>

#include <boost/exception/diagnostic_information.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

using namespace Zolvex;

namespace {

// 300 frames at 30 fps make 10 s of video. The frames cycle through 30 distinct images.
const int kWidth = 1920, kHeight = 1080, kFps = 30, kFrames = 300, kPool = 30;

// Distinct frames to cycle through: a gradient with a moving square.
std::vector<std::vector<uint8_t>> MakePool()
{
    // Each image takes 1920 × 1080 × 4 = 8,294,400 bytes, so the pool holds about 249 MB.
    std::vector<std::vector<uint8_t>> pool(kPool, std::vector<uint8_t>(static_cast<std::size_t>(kWidth) * kHeight * 4));
    for (int i = 0; i < kPool; ++i) {
        uint8_t* p = pool[i].data();
        // The square moves 40 px right and 20 px down per image. The last image (i = 29) puts it
        // at (1160, 580), and its 300 px sides still end inside the frame at (1460, 880).
        const int sx = i * 40, sy = i * 20;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* px = p + (static_cast<std::size_t>(y) * kWidth + x) * 4;
                const bool sq = x >= sx && x < sx + 300 && y >= sy && y < sy + 300;
                // In BGRA order the square is blue 255, green 255 and red 0; the rest is three
                // byte-wrapped gradients. Alpha is always 255.
                px[0] = sq ? 255 : static_cast<uint8_t>((x + i * 3) & 255);
                px[1] = sq ? 255 : static_cast<uint8_t>((y * 2) & 255);
                px[2] = sq ? 0 : static_cast<uint8_t>((x ^ y) & 255);
                px[3] = 255;
            }
    }
    return pool;
}

// A video source that gives kFrames BGRA frames from the pool and then null. Seeking does nothing
// and the position is always 0. The duration is 300 × 1000000 / 30 = 10,000,000, in the same
// millionths-of-a-second units as the frame timestamps.
class PoolStream : public Proc::IStreamVideo, private RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT
    explicit PoolStream(const std::vector<std::vector<uint8_t>>& pool) : m_pool(pool) {}
    void Initialize(const Core::Property&) override {}
    Core::Property GetSettings() const override { return Core::Property(); }
    long long GetDuration() const override { return static_cast<long long>(kFrames) * 1000000 / kFps; }
    long long GetPosition() override { return 0; }
    boost::intrusive_ptr<Proc::IData> ReadStream() override { return Read(); }
    void RequestSeek(long long, boost::intrusive_ptr<Proc::IStream>) override {}
    void DoSeek() override {}
    bool GetSeekResult() override { return false; }
    Core::Property GetStatistic() const override { return Core::Property(); }
    void Terminate() override {}
    bool IsTerminated() const override { return false; }
    void ReleaseInternalData() override {}
    boost::intrusive_ptr<Conf::IFormatCodecVideo> GetFormatCodec() const override
    {
        // Describes exactly what Read delivers: 1920×1080 with square pixels, 30/1 fps and BGRA.
        boost::intrusive_ptr<Conf::IFormatCodecVideo> c = Conf::IFormatCodecVideo::Create();
        c->InitByPixelAspect(kWidth, kHeight, 1, 1);
        c->SetFrameRate(kFps, 1);
        c->SetPixelFormat(AV_PIX_FMT_BGRA);
        return c;
    }
    boost::intrusive_ptr<Proc::IDataVideo> Read() override
    {
        // Returning null after the last frame ends the stream.
        if (m_next >= kFrames)
            return nullptr;
        // A capture source hands over a fresh frame each time.
        const uint8_t* planes[4] = {m_pool[m_next % kPool].data(), nullptr, nullptr, nullptr};
        const int lines[4] = {kWidth * 4, 0, 0, 0};
        boost::intrusive_ptr<Proc::IDataVideo> f =
            Proc::DataVideoFF::Create(AV_PIX_FMT_BGRA, kWidth, kHeight, 1, 1, planes, lines);
        // Frame n is stamped n × 1000000 / 30; for example, frame 30 gets 1,000,000. Each frame
        // lasts 33333 after integer division.
        f->SetTimestamp(static_cast<long long>(m_next) * 1000000 / kFps);
        f->SetDuration(1000000 / kFps);
        ++m_next;
        return f;
    }

private:
    const std::vector<std::vector<uint8_t>>& m_pool;
    int m_next = 0;
};

// Notes whether the converter reported an exception and prints its diagnostics. Every other event
// is ignored.
class Events : public Proc::IConverterEvents
{
public:
    bool failed = false;
    void OnException(Proc::IConverter&, boost::exception_ptr e) override
    {
        failed = true;
        std::fprintf(stderr, "%s\n", boost::diagnostic_information(e).c_str());
    }
    void OnProgress(Proc::IConverter&, int, long long, int, int) override {}
    void OnStart(Proc::IConverter&) override {}
    void OnPause(Proc::IConverter&) override {}
    void OnResume(Proc::IConverter&) override {}
    void OnStop(Proc::IConverter&) override {}
};

// Three times the library's default H.264 bit rate for 1920×1080 at 30 fps. Both encoders use this
// figure.
long long Bitrate()
{
    return 3 * Conf::GetDefaultVideoBitrate(Conf::IFormatCodecVideo::CODEC_ID_H264, kWidth, kHeight, kFps, -1);
}

double Ours(const std::vector<std::vector<uint8_t>>& pool, const std::string& path)
{
    typedef Conf::IFormatCodec FC;
    typedef Conf::IFormatCodecVideo FCV;
    // Our time includes building the muxer, the resize filter and the encoder, not only the
    // encoding.
    const auto start = std::chrono::steady_clock::now();
    Core::CoreManager& core = Core::CoreManager::Instance();
    boost::intrusive_ptr<Conf::IFormatFile> format = Conf::IFormatFile::Create();
    (*format)[Conf::IFormatFile::TAG_CONTAINER] = "matroska";
    boost::intrusive_ptr<Proc::IMuxer> muxer =
        core.GetMuxerFactory()->CreateMuxer(format, Core::DataOutputFF::Create(ioPath(path)));
    boost::intrusive_ptr<Proc::IFilterResize> resize =
        core.GetFilterFactory()->CreateFilterResize(new PoolStream(pool));
    Proc::SettingsResizer s;
    s.kind = 4;
    // The resize target equals the source size, so the filter keeps the frame dimensions.
    s.width = kWidth;
    s.height = kHeight;
    resize->SetSettings(s);
    Core::Property codec = Conf::CreateDataHelper(Conf::IPreset::KEY_FILTER_VIDEO_CODEC, FCV::CODEC_ID_H264);
    codec[FC::TAG_BITRATE_MODE] = FC::TAG_BITRATE_MODE_CBR;
    codec[FC::TAG_BITRATE] = Bitrate();
    // The encoder writes global headers only when the Matroska muxer asks for them.
    codec[FC::TAG_GLOBAL_HEADER] = muxer->IsGlobalHeaderNeeded();
    Core::Property& o = codec[FC::TAG_CODEC_OPTIONS_ENCODE];
    o[FC::TAG_PRESET] = FCV::TAG_X264_PRESET_ULTRAFAST;
    o[FCV::TAG_X264_TUNE] = FCV::TAG_X264_TUNE_FILM;
    o[FC::TAG_PROFILE] = FCV::TAG_X264_PROFILE_MAIN;
    // A key frame at least every 25 frames and no B-frames, matching ffmpeg's -g 25 -bf 0.
    codec[FCV::TAG_MAX_I_FRAME_INTERVAL] = 25LL;
    codec[FCV::TAG_MAX_B_FRAME_SEQUENCE] = 0LL;
    Events events;
    boost::intrusive_ptr<Proc::IConverter> converter = Proc::ConverterSimple::Create();
    converter->SetEvents(&events);
    converter->SetMuxer(muxer);
    converter->AddInput(core.GetCodecFactory()->CreateVideoEncoder(resize, codec));
    converter->Start();
    converter->Stop();
    // The clock is read only after the converter and muxer references are dropped.
    converter.reset();
    muxer.reset();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Returns frames per second, or 0 when an exception was reported.
    return events.failed ? 0 : kFrames / seconds;
}

double Tool(const std::vector<std::vector<uint8_t>>& pool, const std::string& path)
{
    const std::string rate = std::to_string(Bitrate());
    // ffmpeg reads raw BGRA frames from its standard input. Constant bit rate is approximated by
    // setting -maxrate and -bufsize equal to -b:v. The timing includes starting the ffmpeg
    // process.
    const std::string cmd = "ffmpeg -hide_banner -loglevel error -y -f rawvideo -pix_fmt bgra -s " +
                            std::to_string(kWidth) + "x" + std::to_string(kHeight) + " -r " + std::to_string(kFps) +
                            " -i pipe:0 -c:v libx264 -preset ultrafast -tune film -profile:v main -b:v " + rate +
                            " -maxrate " + rate + " -bufsize " + rate + " -g 25 -bf 0 -pix_fmt yuv420p -f matroska '" +
                            path + "'";
    const auto start = std::chrono::steady_clock::now();
    FILE* p = popen(cmd.c_str(), "w");
    if (!p)
        return 0;
    // Writes the pool in the same cycle PoolStream uses and stops at the first short write.
    for (int i = 0; i < kFrames; ++i)
        if (std::fwrite(pool[i % kPool].data(), 1, pool[i % kPool].size(), p) != pool[i % kPool].size())
            break;
    // pclose waits for ffmpeg to exit. Only exit status 0 yields a frame rate; anything else gives
    // 0.
    const int rc = pclose(p);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return rc == 0 ? kFrames / seconds : 0;
}

} // namespace

int main()
{
    // Limits libav logging in this process to errors.
    av_log_set_level(AV_LOG_ERROR);
    const std::string dir = "/tmp/zv-bench-" + std::to_string(getpid());
    const std::string ours = dir + "-ours.mkv", tool = dir + "-tool.mkv";
    std::printf("Encoding %d frames of %dx%d BGRA at %d fps, H.264 %lld b/s\n", kFrames, kWidth, kHeight, kFps,
                Bitrate());
    const std::vector<std::vector<uint8_t>> pool = MakePool();
    double bestOurs = 0, bestTool = 0;
    // Two rounds, keeping the best of each; the first round may also absorb warm-up costs.
    for (int round = 0; round < 2; ++round) {
        const double a = Ours(pool, ours), b = Tool(pool, tool);
        std::printf("round %d: converter %.1f fps, ffmpeg tool %.1f fps\n", round + 1, a, b);
        bestOurs = std::max(bestOurs, a);
        bestTool = std::max(bestTool, b);
    }
    // Compares the two files written by the last round.
    BenchReport::Compare(ours, tool);
    std::remove(ours.c_str());
    std::remove(tool.c_str());
    std::printf("best: converter %.1f fps, ffmpeg tool %.1f fps, ratio %.2f\n", bestOurs, bestTool,
                bestTool > 0 ? bestOurs / bestTool : 0.0);
    // Exits with 0 only when both encoders produced a frame rate.
    return bestOurs > 0 && bestTool > 0 ? 0 : 1;
}
