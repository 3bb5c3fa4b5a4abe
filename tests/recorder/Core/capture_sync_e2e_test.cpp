// Sound and picture of a whole recording stay in step: a 15 s recording of
// the shared screen with a live sound source ends both tracks together, and
// so does one whose last grabs come late.
#include "AudioTestSupport.h"
#include "CaptureTestFakes.h"
#include "PrivateXServer.h"
#include "PulseTestSupport.h"
#include "flash_beep_times.h"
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

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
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

// A recording of the screen's top left corner.
CaptureSettings CornerSettings(int codecId, int frameRate, int width, int height,
                               int audioQuality = Zolvex::Util::AUDIO_QUALITY_44100_STEREO)
{
    CaptureSettings settings;
    settings.codecId = codecId;
    settings.frameRate = frameRate;
    settings.frameWidth = width;
    settings.frameHeight = height;
    settings.audioQuality = audioQuality;
    return settings;
}

Provider Corner(int width, int height)
{
    Provider screen;
    screen.type = DEVICE_TYPE_MONITOR;
    screen.id = MacPindrelSource::GetCurrentDisplayID();
    screen.rect = QRect(0, 0, width, height);
    return screen;
}

Provider Microphone(const Zolvex::Util::AudioDeviceInfo& device, const std::string& name)
{
    Provider mic;
    mic.type = DEVICE_TYPE_MICROPHONE;
    mic.id = device.id;
    mic.uid = device.uid;
    mic.name = name;
    return mic;
}

// A recording of the screen's top left corner, as large as the settings'
// frames, and one sound device.
struct CornerRecording
{
    CornerRecording(const CaptureSettings& settings, const Zolvex::Util::AudioDeviceInfo& device)
    {
        controller.Initialize(project, settings,
                              {Corner(settings.frameWidth, settings.frameHeight), Microphone(device, device.name)});
    }
    std::string Path() const { return project->GetProjectPath() + "video_1.zrec"; }

    ZvTest::FakeMainController main;
    boost::shared_ptr<ZvTest::FakeProject> project = boost::make_shared<ZvTest::FakeProject>();
    CaptureController controller{&main};
};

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

} // namespace

class PausedSyncTest : public ::testing::TestWithParam<int>
{
protected:
    ZvTest::PulseLock lock;
};

// A click made on screen and in the sound at the same moment lands at the
// same moment in both tracks, also after any number of pauses, and both
// tracks end together.
TEST_P(PausedSyncTest, ClicksLandTogetherInPictureAndSound)
{
    const int pauses = GetParam();
    Zolvex::Util::AudioDeviceManager::Instance().LoadDevices();
    const Zolvex::Util::AudioDeviceInfo device = ZvTest::DeviceByUid("zv_mic");
    ASSERT_FALSE(device.uid.empty());
    ClickMaker clicks("zv_mic");
    ASSERT_TRUE(clicks.Started());
    ZvTest::WakeSink("zv_mic");

    CornerRecording r(CornerSettings(1, 60, 320, 240), device);
    ASSERT_TRUE(r.controller.StartCapture());
    // The clicks' and pauses' spacing is the stimulus, not a wait for a
    // result. The first click comes once the sink has settled on the
    // latency the recording's stream asked for (what it had played ahead
    // before is still heard). No click falls into a pause; each pause is
    // followed by one.
    QThread::msleep(800);
    // Enough clicks that the middle one says where most of them landed.
    const int count = pauses + 4;
    for (int i = 1; i <= count; ++i) {
        QThread::msleep(700);
        clicks.Click();
        if (i <= pauses) {
            QThread::msleep(350);
            r.controller.PauseCapture();
            QThread::msleep(900);
            r.controller.ResumeCapture();
        }
    }
    QThread::msleep(700);
    r.controller.StopCapture();
    ASSERT_TRUE(r.controller.WaitForStopComplete(30000));
    ASSERT_EQ(clicks.Clicks(), count);
    EXPECT_TRUE(r.main.Messages().empty());

    const std::string path = r.Path();
    const FlashBeepTimes times = FindFlashBeepTimes(path);
    ASSERT_EQ(times.picture.size(), static_cast<std::size_t>(count));
    ASSERT_EQ(times.sound.size(), static_cast<std::size_t>(count));
    // The screen is stamped when a grab is asked for, and a loaded X server
    // takes it later: a change on screen can land early in the picture by
    // as much as the load delays that grab, several tens of milliseconds on
    // a busy machine, never late. Sound that a pause shifted against the
    // picture shifts every click after it, and with them the middle one.
    std::vector<long long> offsets;
    for (int i = 0; i < count; ++i) {
        std::printf("[ sync ] %d pauses, click %d: picture at %lld us, sound at %lld us\n", pauses, i + 1,
                    times.picture[i], times.sound[i]);
        offsets.push_back(times.sound[i] - times.picture[i]);
        EXPECT_GT(offsets.back(), -40000)
            << "click " << i + 1 << ": picture at " << times.picture[i] << ", sound at " << times.sound[i];
        EXPECT_LT(offsets.back(), 100000)
            << "click " << i + 1 << ": picture at " << times.picture[i] << ", sound at " << times.sound[i];
    }
    std::sort(offsets.begin(), offsets.end());
    const long long middle = count % 2 ? offsets[count / 2] : (offsets[count / 2 - 1] + offsets[count / 2]) / 2;
    EXPECT_GT(middle, -40000) << "the clicks' sound lies " << -middle << " us before their picture";
    EXPECT_LT(middle, 60000) << "the clicks' sound lies " << middle << " us after their picture";
    const ProbedFile file = ProbeMediaFile(path, false);
    ASSERT_EQ(file.streams.size(), 2u);
    const long long videoEnd = file.streams[0].endUs, audioEnd = file.streams[1].endUs;
    std::printf("[ sync ] %d pauses: picture ends at %lld us, sound at %lld us\n", pauses, videoEnd, audioEnd);
    EXPECT_LT(std::llabs(audioEnd - videoEnd), 40000) << "picture ends at " << videoEnd << ", sound at " << audioEnd;
}

INSTANTIATE_TEST_SUITE_P(Pauses, PausedSyncTest, ::testing::Values(0, 1, 3),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return std::to_string(i.param) + "Pauses";
                         });

// A sound device that goes before it has handed over any sound leaves the
// recording going, its sound silent and as long as the picture, and the
// user is told.
TEST_F(SyncTest, ADeviceGoneBeforeItsFirstSoundLeavesSilence)
{
    ZvTest::PulseModule sink("module-null-sink sink_name=zv_gone_early");
    ASSERT_TRUE(sink.Loaded());
    // An idle null sink is suspended: its monitor delivers nothing yet.
    const Zolvex::Util::AudioDeviceInfo device = ZvTest::WaitForDevice("zv_gone_early");
    ASSERT_FALSE(device.uid.empty());

    ZvTest::FakeMainController main;
    auto project = boost::make_shared<ZvTest::FakeProject>();
    CaptureController controller(&main);
    std::mutex mutex;
    std::vector<QString> warnings;
    controller.SetWarningHandler([&](const QString& text) {
        std::lock_guard<std::mutex> lock(mutex);
        warnings.push_back(text);
    });
    controller.Initialize(project, CornerSettings(1, 30, 160, 120),
                          {Corner(160, 120), Microphone(device, "Early Headset")});
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(controller.StartCapture());
    // The moments are the stimulus, not waits for a result. The unload
    // takes as long as the loaded machine makes it: the recording's length
    // is measured.
    QThread::msleep(700);
    sink.Unload();
    QThread::msleep(1500);
    const long long recorded =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
    controller.StopCapture();
    ASSERT_TRUE(controller.WaitForStopComplete(30000));
    EXPECT_TRUE(main.Messages().empty()) << main.Messages().front().toStdString();
    {
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0], "\"Early Headset\" was disconnected. The recording goes on with silence in its place.");
    }
    const ProbedFile file = ProbeMediaFile(project->GetProjectPath() + "video_1.zrec", false);
    ASSERT_EQ(file.streams.size(), 2u);
    EXPECT_NEAR(file.streams[0].endUs, recorded, 300000);
    EXPECT_LT(std::llabs(file.streams[1].endUs - file.streams[0].endUs), 40000)
        << "picture ends at " << file.streams[0].endUs << ", sound at " << file.streams[1].endUs;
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
    CornerRecording r(CornerSettings(1, 10, 160, 120, 0), device);
    ASSERT_TRUE(r.controller.StartCapture());
    QThread::msleep(1500);
    {
        Frozen frozen(server);
        const auto start = std::chrono::steady_clock::now();
        r.controller.StopCapture();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
    ASSERT_TRUE(r.controller.WaitForStopComplete(30000));
    const ProbedFile file = ProbeMediaFile(r.Path(), false);
    ASSERT_TRUE(file.opened);
    EXPECT_EQ(file.streams.size(), 2u);
}

// The X server stalls just before the stop, so the last grabs come late or
// not at all: the picture still lasts to the stop, as the sound does, also
// after a pause.
TEST_F(SyncTest, PictureLastsToTheStopWhenTheLastGrabsComeLate)
{
    PrivateXServer server(640, 480);
    ASSERT_TRUE(server.Ok()) << "Xvfb did not start";
    Zolvex::Util::AudioDeviceManager::Instance().LoadDevices();
    const Zolvex::Util::AudioDeviceInfo device = ZvTest::DeviceByUid("zv_mic");
    ASSERT_FALSE(device.uid.empty());
    ZvTest::TonePlayer tone("zv_mic", 440.0);
    ASSERT_TRUE(tone.Started());
    ZvTest::WakeSink("zv_mic");

    CornerRecording r(CornerSettings(0, 30, 320, 240), device);
    ASSERT_TRUE(r.controller.StartCapture());
    // The spans are the stimulus, not waits for a result: 2.5 s recorded.
    QThread::msleep(1000);
    r.controller.PauseCapture();
    QThread::msleep(600);
    r.controller.ResumeCapture();
    QThread::msleep(1000);
    {
        Frozen frozen(server.Pid());
        QThread::msleep(500);
        r.controller.StopCapture();
    }
    ASSERT_TRUE(r.controller.WaitForStopComplete(30000));
    EXPECT_TRUE(r.main.Messages().empty());

    const ProbedFile file = ProbeMediaFile(r.Path(), false);
    ASSERT_EQ(file.streams.size(), 2u);
    const long long videoEnd = file.streams[0].endUs, audioEnd = file.streams[1].endUs;
    std::printf("[ sync ] late last grabs: picture ends at %lld us, sound at %lld us\n", videoEnd, audioEnd);
    EXPECT_NEAR(audioEnd, 2500000, 300000);
    EXPECT_LT(std::llabs(audioEnd - videoEnd), 40000) << "picture ends at " << videoEnd << ", sound at " << audioEnd;
}

TEST_P(SyncTest, FifteenSecondsEndTogether)
{
    std::unique_ptr<ZvTest::PulseModule> module;
    if (GetParam().module) {
        module.reset(new ZvTest::PulseModule(GetParam().module));
        ASSERT_TRUE(module->Loaded());
    }
    const Zolvex::Util::AudioDeviceInfo device = ZvTest::WaitForDevice(GetParam().uid);
    ASSERT_FALSE(device.uid.empty());
    std::unique_ptr<ZvTest::TonePlayer> tone;
    if (!GetParam().module) {
        tone.reset(new ZvTest::TonePlayer(GetParam().uid, 440.0));
        ASSERT_TRUE(tone->Started());
        ZvTest::WakeSink(GetParam().uid);
    }

    CornerRecording r(CornerSettings(0, 30, 320, 240), device);
    ASSERT_TRUE(r.controller.StartCapture());
    // The recording's length is the stimulus, not a wait for a result.
    QThread::msleep(15000);
    r.controller.StopCapture();
    ASSERT_TRUE(r.controller.WaitForStopComplete(30000));
    EXPECT_TRUE(r.main.Messages().empty());

    const ProbedFile file = ProbeMediaFile(r.Path(), false);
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
