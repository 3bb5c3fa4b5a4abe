// Sound and picture of a whole recording stay in step: a 15 s recording of
// the shared screen with a live sound source ends both tracks together.
#include "AudioTestSupport.h"
#include "CaptureTestFakes.h"
#include "PulseTestSupport.h"
#include "media_file_probe.h"

#include "Core/CaptureController.h"
#include "Platforms/X11/CaptureSource/MacPindrelSource.h"
#include "Utils/Audio/AudioDeviceManager.h"

#include <QThread>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <xcb/xcb.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

using namespace Zolvex::Pindrel;

namespace {

struct SourceCase
{
    const char* name;
    const char* module; // loaded for the test, or null
    const char* uid;
};

class SyncTest : public ::testing::TestWithParam<SourceCase>
{
protected:
    ZvTest::PulseLock lock;
};

Zolvex::Util::AudioDeviceInfo WaitForDevice(const std::string& uid)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        Zolvex::Util::AudioDeviceManager::Instance().LoadDevices();
        const Zolvex::Util::AudioDeviceInfo d = ZvTest::DeviceByUid(uid);
        if (!d.uid.empty() || std::chrono::steady_clock::now() > deadline)
            return d;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The private sound server of this test run, found by its socket.
pid_t SoundServerPid()
{
    const char* dir = std::getenv("PULSE_RUNTIME_PATH");
    if (!dir)
        return 0;
    const QByteArray socket = QByteArray(dir) + "/native";
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        QFile cmdline("/proc/" + entry + "/cmdline");
        if (!number || !cmdline.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = cmdline.readAll();
        if (text.startsWith("pulseaudio") && text.contains(socket))
            return pid;
    }
    return 0;
}

// Stops the process while it lives.
class Frozen
{
public:
    explicit Frozen(pid_t pid) : m_pid(pid) { ::kill(m_pid, SIGSTOP); }
    ~Frozen() { ::kill(m_pid, SIGCONT); }

private:
    pid_t m_pid;
};

// A window over the recorded corner of the screen whose colour flips, black
// to white and back, when the sound stream asks for the block that starts
// with a click: picture and sound change at the same moment.
class ClickMaker
{
public:
    static const int kRate = 44100;
    static const int kClickFrames = 441; // 10 ms

    explicit ClickMaker(const std::string& sink)
        : m_x(xcb_connect(nullptr, nullptr)),
          m_stream(sink, Format(), 256, [this](void* data, unsigned frames, long long) { Fill(data, frames); })
    {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data;
        m_window = xcb_generate_id(m_x);
        const uint32_t values[] = {screen->black_pixel, 1};
        xcb_create_window(m_x, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 320, 240, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(m_x, m_window);
        m_gc = xcb_generate_id(m_x);
        xcb_create_gc(m_x, m_gc, m_window, 0, nullptr);
        Paint(false);
        m_started = m_stream.Start() == Zolvex::Platform::Audio::kSuccess;
    }
    ~ClickMaker()
    {
        m_stream.Stop();
        xcb_destroy_window(m_x, m_window);
        xcb_disconnect(m_x);
    }
    bool Started() const { return m_started; }

    void Click() { m_pending = true; }
    int Clicks() const { return m_clicks; }

private:
    static Zolvex::Platform::Audio::StreamFormat Format()
    {
        Zolvex::Platform::Audio::StreamFormat format;
        format.sampleType = Zolvex::Platform::Audio::SampleType::Float32;
        format.sampleRate = kRate;
        format.channels = 2;
        return format;
    }

    void Paint(bool white)
    {
        const uint32_t colour = white ? 0xffffff : 0;
        xcb_change_gc(m_x, m_gc, XCB_GC_FOREGROUND, &colour);
        const xcb_rectangle_t all = {0, 0, 320, 240};
        xcb_poly_fill_rectangle(m_x, m_window, m_gc, 1, &all);
        xcb_flush(m_x);
        free(xcb_get_input_focus_reply(m_x, xcb_get_input_focus(m_x), nullptr)); // painted by now
    }

    void Fill(void* data, unsigned frames)
    {
        float* out = static_cast<float*>(data);
        if (m_left == 0 && m_pending.exchange(false)) {
            m_left = kClickFrames;
            Paint(++m_clicks % 2 == 1);
        }
        for (unsigned i = 0; i < frames && m_left > 0; ++i, --m_left) {
            const float v = 0.8f * static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * (kClickFrames - m_left) / kRate));
            out[2 * i] = v;
            out[2 * i + 1] = v;
        }
    }

    xcb_connection_t* m_x;
    xcb_window_t m_window = 0;
    xcb_gcontext_t m_gc = 0;
    std::atomic<bool> m_pending{false};
    std::atomic<int> m_clicks{0};
    int m_left = 0;
    Zolvex::Platform::Audio::OutputStream m_stream;
    bool m_started = false;
};

// Times in microseconds of the file's timeline.
struct ChangeTimes
{
    std::vector<long long> picture; // frames whose middle turned from dark to light or back
    std::vector<long long> sound;   // a loud sample after at least 200 ms of quiet
};

ChangeTimes FindChanges(const std::string& path)
{
    ChangeTimes times;
    AVFormatContext* ctx = nullptr;
    if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0)
        return times;
    avformat_find_stream_info(ctx, nullptr);
    std::vector<AVCodecContext*> decoders(ctx->nb_streams, nullptr);
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVCodec* codec = avcodec_find_decoder(ctx->streams[i]->codecpar->codec_id);
        decoders[i] = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoders[i], ctx->streams[i]->codecpar);
        decoders[i]->pkt_timebase = ctx->streams[i]->time_base;
        avcodec_open2(decoders[i], codec, nullptr);
    }
    AVPacket* p = av_packet_alloc();
    AVFrame* f = av_frame_alloc();
    int light = -1;
    long long quietSince = 0, lastLoud = -1000000000;
    const auto drain = [&](unsigned index) {
        AVCodecContext* d = decoders[index];
        const AVRational base = ctx->streams[index]->time_base;
        while (avcodec_receive_frame(d, f) >= 0) {
            const long long pts = av_rescale_q(f->best_effort_timestamp, base, AVRational{1, 1000000});
            if (d->codec_type == AVMEDIA_TYPE_VIDEO) {
                // The luma plane's middle.
                const int y = f->data[0][(f->height / 2) * f->linesize[0] + f->width / 2];
                const int now = y > 128 ? 1 : 0;
                if (light >= 0 && now != light)
                    times.picture.push_back(pts);
                light = now;
            } else if (f->format == AV_SAMPLE_FMT_FLTP) {
                const float* left = reinterpret_cast<const float*>(f->extended_data[0]);
                for (int i = 0; i < f->nb_samples; ++i) {
                    const long long t = pts + static_cast<long long>(i) * 1000000 / f->sample_rate;
                    if (std::fabs(left[i]) > 0.2f) {
                        if (t - lastLoud > 200000 && t - quietSince >= 200000)
                            times.sound.push_back(t);
                        lastLoud = t;
                        quietSince = t;
                    }
                }
            }
            av_frame_unref(f);
        }
    };
    while (av_read_frame(ctx, p) >= 0) {
        const unsigned index = static_cast<unsigned>(p->stream_index);
        if (index < decoders.size() && avcodec_send_packet(decoders[index], p) >= 0)
            drain(index);
        av_packet_unref(p);
    }
    for (unsigned i = 0; i < decoders.size(); ++i) {
        avcodec_send_packet(decoders[i], nullptr);
        drain(i);
        avcodec_free_context(&decoders[i]);
    }
    av_frame_free(&f);
    av_packet_free(&p);
    avformat_close_input(&ctx);
    return times;
}

} // namespace

// A click made on screen and in the sound at the same moment lands at the
// same moment in both tracks.
TEST_F(SyncTest, ClicksLandTogetherInPictureAndSound)
{
    Zolvex::Util::AudioDeviceManager::Instance().LoadDevices();
    const Zolvex::Util::AudioDeviceInfo device = ZvTest::DeviceByUid("zv_mic");
    ASSERT_FALSE(device.uid.empty());
    ClickMaker clicks("zv_mic");
    ASSERT_TRUE(clicks.Started());
    ZvTest::WakeSink("zv_mic");

    ZvTest::FakeMainController main;
    auto project = boost::make_shared<ZvTest::FakeProject>();
    CaptureController controller(&main);
    CaptureSettings settings;
    settings.codecId = 1;
    settings.frameRate = 60;
    settings.frameWidth = 320;
    settings.frameHeight = 240;
    settings.audioQuality = Zolvex::Util::AUDIO_QUALITY_44100_STEREO;
    Provider screen;
    screen.type = DEVICE_TYPE_MONITOR;
    screen.id = MacPindrelSource::GetCurrentDisplayID();
    screen.rect = QRect(0, 0, 320, 240);
    Provider mic;
    mic.type = DEVICE_TYPE_MICROPHONE;
    mic.id = device.id;
    mic.uid = device.uid;
    mic.name = device.name;
    controller.Initialize(project, settings, {screen, mic});
    ASSERT_TRUE(controller.StartCapture());
    // The clicks' spacing is the stimulus, not a wait for a result. The
    // first comes once the sink has settled on the latency the recording's
    // stream asked for (what it had played ahead before is still heard).
    QThread::msleep(800);
    for (int i = 1; i <= 3; ++i) {
        QThread::msleep(700);
        clicks.Click();
    }
    QThread::msleep(700);
    controller.StopCapture();
    ASSERT_TRUE(controller.WaitForStopComplete(30000));
    ASSERT_EQ(clicks.Clicks(), 3);

    const ChangeTimes times = FindChanges(project->GetProjectPath() + "video_1.zrec");
    ASSERT_EQ(times.picture.size(), 3u);
    ASSERT_EQ(times.sound.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        std::printf("[ sync ] click %zu: picture at %lld us, sound at %lld us\n", i + 1, times.picture[i],
                    times.sound[i]);
        EXPECT_LT(std::llabs(times.sound[i] - times.picture[i]), 40000)
            << "click " << i + 1 << ": picture at " << times.picture[i] << ", sound at " << times.sound[i];
    }
}

// A sound server that hangs does not hang the GUI: the stop returns within a
// second and the file is completed once the server answers again.
TEST_F(SyncTest, StopReturnsPromptlyWhileTheSoundServerHangs)
{
    const pid_t server = SoundServerPid();
    ASSERT_NE(server, 0);
    Zolvex::Util::AudioDeviceManager::Instance().LoadDevices();
    const Zolvex::Util::AudioDeviceInfo device = ZvTest::DeviceByUid("zv_mic");
    ASSERT_FALSE(device.uid.empty());
    ZvTest::TonePlayer tone("zv_mic", 440.0);
    ZvTest::WakeSink("zv_mic");
    ZvTest::FakeMainController main;
    auto project = boost::make_shared<ZvTest::FakeProject>();
    CaptureController controller(&main);
    CaptureSettings settings;
    settings.codecId = 1;
    settings.frameRate = 10;
    settings.frameWidth = 160;
    settings.frameHeight = 120;
    Provider screen;
    screen.type = DEVICE_TYPE_MONITOR;
    screen.id = MacPindrelSource::GetCurrentDisplayID();
    screen.rect = QRect(0, 0, 160, 120);
    Provider mic;
    mic.type = DEVICE_TYPE_MICROPHONE;
    mic.id = device.id;
    mic.uid = device.uid;
    mic.name = device.name;
    controller.Initialize(project, settings, {screen, mic});
    ASSERT_TRUE(controller.StartCapture());
    QThread::msleep(1500);
    {
        Frozen frozen(server);
        const auto start = std::chrono::steady_clock::now();
        controller.StopCapture();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
    ASSERT_TRUE(controller.WaitForStopComplete(30000));
    const ProbedFile file = ProbeMediaFile(project->GetProjectPath() + "video_1.zrec", false);
    ASSERT_TRUE(file.opened);
    EXPECT_EQ(file.streams.size(), 2u);
}

TEST_P(SyncTest, FifteenSecondsEndTogether)
{
    std::unique_ptr<ZvTest::PulseModule> module;
    if (GetParam().module) {
        module.reset(new ZvTest::PulseModule(GetParam().module));
        ASSERT_TRUE(module->Loaded());
    }
    const Zolvex::Util::AudioDeviceInfo device = WaitForDevice(GetParam().uid);
    ASSERT_FALSE(device.uid.empty());
    std::unique_ptr<ZvTest::TonePlayer> tone;
    if (!GetParam().module) {
        tone.reset(new ZvTest::TonePlayer(GetParam().uid, 440.0));
        ASSERT_TRUE(tone->Started());
        ZvTest::WakeSink(GetParam().uid);
    }

    ZvTest::FakeMainController main;
    auto project = boost::make_shared<ZvTest::FakeProject>();
    CaptureController controller(&main);
    CaptureSettings settings;
    settings.codecId = 0;
    settings.frameRate = 30;
    settings.frameWidth = 320;
    settings.frameHeight = 240;
    settings.audioQuality = Zolvex::Util::AUDIO_QUALITY_44100_STEREO;
    Provider screen;
    screen.type = DEVICE_TYPE_MONITOR;
    screen.id = MacPindrelSource::GetCurrentDisplayID();
    screen.rect = QRect(0, 0, 320, 240);
    Provider mic;
    mic.type = DEVICE_TYPE_MICROPHONE;
    mic.id = device.id;
    mic.uid = device.uid;
    mic.name = device.name;
    controller.Initialize(project, settings, {screen, mic});
    ASSERT_TRUE(controller.StartCapture());
    // The recording's length is the stimulus, not a wait for a result.
    QThread::msleep(15000);
    controller.StopCapture();
    ASSERT_TRUE(controller.WaitForStopComplete(30000));
    EXPECT_TRUE(main.Messages().empty());

    const ProbedFile file = ProbeMediaFile(project->GetProjectPath() + "video_1.zrec", false);
    ASSERT_EQ(file.streams.size(), 2u);
    const ProbedStream& video = file.streams[0];
    const ProbedStream& audio = file.streams[1];
    std::printf("[ sync ] %s: video ends at %lld us, sound at %lld us, offset %lld us\n", GetParam().name,
                video.endUs, audio.endUs, audio.endUs - video.endUs);
    EXPECT_NEAR(video.endUs, 15000000, 300000);
    EXPECT_LT(std::llabs(video.endUs - audio.endUs), 40000)
        << "video ends at " << video.endUs << ", sound at " << audio.endUs;
}

// The test microphone's monitor hands its sound over as it is played; the
// sine source hands it over two seconds late, in two-second blocks.
INSTANTIATE_TEST_SUITE_P(
    Sources, SyncTest,
    ::testing::Values(SourceCase{"MicrophoneMonitor", nullptr, "zv_mic"},
                      SourceCase{"SineSource", "module-sine-source source_name=zv_sine frequency=440", "zv_sine"}),
    [](const ::testing::TestParamInfo<SourceCase>& i) { return std::string(i.param.name); });
