// Recordings of an X server of the test's own: a window that moves while it
// is recorded, a monitor that goes away while it is recorded, and a screen
// that gives its first picture only long after the sound has started.
#include "AudioTestSupport.h"
#include "CaptureTestFakes.h"
#include "DecodedFrames.h"
#include "PrivateXServer.h"
#include "PulseTestSupport.h"
#include "XClient.h"
#include "media_file_probe.h"

#include "Core/CaptureController.h"
#include "Core/CaptureSource/ICaptureSource.h"
#include "Platforms/X11/CaptureSource/MacPindrelSource.h"
#include "Utils/Audio/AudioDeviceManager.h"

#include <Desktop/Desktop.h>

#include <QElapsedTimer>
#include <QThread>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <memory>

using namespace Zolvex::Pindrel;

namespace {

std::unique_ptr<PrivateXServer> server;

class PrivateDisplayRecordingTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { server = std::make_unique<PrivateXServer>(640, 480); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(server && server->Ok()) << "Xvfb did not start";
        x = std::make_unique<XClient>();
        ASSERT_TRUE(x->Ok());
        settings.codecId = 1;
        settings.frameRate = 15;
        settings.frameWidth = 96;
        settings.frameHeight = 64;
    }

    std::unique_ptr<XClient> x;
    ZvTest::FakeMainController main;
    boost::shared_ptr<ZvTest::FakeProject> project = boost::make_shared<ZvTest::FakeProject>();
    CaptureSettings settings;
};

bool IsRed(const QColor& c)
{
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

} // namespace

TEST_F(PrivateDisplayRecordingTest, WindowIsFollowedWhereverItMoves)
{
    const xcb_window_t w = x->CreateWindow(QRect(20, 20, 96, 64), true);
    // A red background: the server repaints it itself after the move.
    const uint32_t redPixel = 0xff0000;
    xcb_change_window_attributes(x->Connection(), w, XCB_CW_BACK_PIXEL, &redPixel);
    xcb_clear_area(x->Connection(), 0, w, 0, 0, 0, 0);
    x->Sync();

    Provider window;
    window.type = DEVICE_TYPE_WINDOW;
    window.id = w;
    CaptureController controller(&main);
    controller.Initialize(project, settings, {window});
    ASSERT_TRUE(controller.StartCapture());
    QThread::msleep(500);
    x->Move(w, QPoint(400, 300));
    x->Sync();
    QThread::msleep(700);
    const std::vector<boost::intrusive_ptr<ICaptureSource>> sources = controller.GetCaptureSources();
    ASSERT_EQ(sources.size(), 1u);
    controller.StopCapture();
    ASSERT_TRUE(controller.WaitForStopComplete(30000));
    EXPECT_TRUE(main.Messages().empty());

    const std::vector<QColor> colours = ZvTest::MiddleColours(project->GetProjectPath() + "video_1.zrec");
    ASSERT_GT(colours.size(), 10u);
    for (size_t i = 0; i < colours.size(); ++i)
        EXPECT_TRUE(IsRed(colours[i])) << "frame " << i << ": " << colours[i].name().toStdString();
}

// The screen source fails: the recording is stopped through the main
// controller on the GUI thread and what was written stays playable.
TEST_F(PrivateDisplayRecordingTest, MonitorGoneStopsTheRecordingWithTheCaptureError)
{
    ASSERT_TRUE(x->SetMonitor("ZVGONE", QRect(0, 0, 320, 240), false, false));
    x->Sync();
    uint32_t id = 0;
    for (const Desktop::Monitor& m : Desktop::Monitors())
        if (m.name == "ZVGONE")
            id = m.id;
    ASSERT_NE(id, 0u);

    Provider monitor;
    monitor.type = DEVICE_TYPE_MONITOR;
    monitor.id = id;
    monitor.rect = QRect(0, 0, 320, 240);
    CaptureController controller(&main);
    main.onErrorStop = [&] { controller.StopCapture(); };
    controller.Initialize(project, settings, {monitor});
    ASSERT_TRUE(controller.StartCapture());
    // Let a few frames reach the file first; on a loaded machine that takes
    // longer than the frame period suggests.
    const std::string path = project->GetProjectPath() + "video_1.zrec";
    for (int wait = 0; wait < 50; ++wait) {
        QThread::msleep(100);
        const ProbedFile partial = ProbeMediaFile(path);
        if (wait >= 6 && partial.opened && !partial.streams.empty() && partial.streams[0].decodedFrames > 5)
            break;
    }
    ASSERT_TRUE(x->DeleteMonitor(x->Atom("ZVGONE")));
    x->Sync();

    // The error reaches the converter behind the frames still queued before it.
    ASSERT_TRUE(main.WaitForErrorStop(60000));
    EXPECT_FALSE(controller.IsCapturing());
    ASSERT_EQ(main.Messages().size(), 1u);
    // Says what happened; the disk is not full.
    EXPECT_TRUE(main.Messages()[0].startsWith("Capture error: ")) << main.Messages()[0].toStdString();
    EXPECT_FALSE(main.Messages()[0].contains("No space")) << main.Messages()[0].toStdString();
    EXPECT_FALSE(main.CalledFromGuiThread());
    ASSERT_TRUE(controller.WaitForStopComplete(30000));

    const ProbedFile file = ProbeMediaFile(project->GetProjectPath() + "video_1.zrec");
    ASSERT_TRUE(file.opened);
    ASSERT_EQ(file.streams.size(), 1u);
    EXPECT_GT(file.streams[0].decodedFrames, 3);
    EXPECT_EQ(file.streams[0].decodeErrors, 0);
    EXPECT_GT(file.durationUs, 300000);
}

namespace {

// Holds every other client of the server back, as a loaded machine does the
// first grab of a large screen; the grabber waits on it.
class ServerGrab
{
public:
    explicit ServerGrab(XClient& x) : m_x(x)
    {
        xcb_grab_server(m_x.Connection());
        m_x.Sync();
    }
    ~ServerGrab() { Release(); }
    void Release()
    {
        if (m_released)
            return;
        m_released = true;
        xcb_ungrab_server(m_x.Connection());
        m_x.Sync();
    }

private:
    XClient& m_x;
    bool m_released = false;
};

} // namespace

// The sound starts at once, the screen's first picture comes twice the start
// bound later: the recording waits for it and keeps it, with its length,
// beside the sound.
TEST_F(PrivateDisplayRecordingTest, APictureThatComesLongAfterTheSoundIsKept)
{
    ZvTest::PulseLock lock;
    Zolvex::Util::AudioDeviceManager::Instance().LoadDevices();
    const Zolvex::Util::AudioDeviceInfo mic = ZvTest::DeviceByUid("zv_mic");
    ASSERT_FALSE(mic.uid.empty());
    Provider microphone;
    microphone.type = DEVICE_TYPE_MICROPHONE;
    microphone.id = mic.id;
    microphone.uid = mic.uid;
    microphone.name = mic.name;
    Provider screen;
    screen.type = DEVICE_TYPE_MONITOR;
    screen.id = MacPindrelSource::GetCurrentDisplayID();
    screen.rect = QRect(0, 0, 320, 240);
    settings.codecId = 0;
    settings.audioQuality = Zolvex::Util::AUDIO_QUALITY_44100_STEREO;

    CaptureController controller(&main);
    main.onErrorStop = [&] { controller.StopCapture(); };
    controller.Initialize(project, settings, {screen, microphone});
    ZvTest::WakeSink("zv_mic");
    ZvTest::TonePlayer tone("zv_mic", 440.0);
    ASSERT_TRUE(tone.Started());
    const long long heldMs = 2 * CaptureController::kStartBoundMs;
    {
        ServerGrab grab(*x);
        ASSERT_TRUE(controller.StartCapture());
        // The sound's clock runs while the screen is held; a minute at most.
        QElapsedTimer held;
        held.start();
        while (controller.GetCaptureDuration().Milliseconds() < heldMs && held.elapsed() < 60000)
            QThread::msleep(50);
        ASSERT_GE(controller.GetCaptureDuration().Milliseconds(), heldMs) << "the recording's clock did not run";
    }
    const std::string path = project->GetProjectPath() + "video_1.zrec";
    // A few pictures on disk, or the stop the failure brings.
    for (int wait = 0; wait < 600 && main.ErrorStops() == 0; ++wait) {
        const ProbedFile partial = ProbeMediaFile(path, false);
        if (partial.opened && !partial.streams.empty() && partial.streams[0].type == AVMEDIA_TYPE_VIDEO &&
            partial.streams[0].packets > 5)
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(50);
    }
    controller.StopCapture();
    ASSERT_TRUE(controller.WaitForStopComplete(60000));
    EXPECT_TRUE(main.Messages().empty()) << main.Messages().front().toStdString();

    const ProbedFile file = ProbeMediaFile(path);
    ASSERT_TRUE(file.opened);
    ASSERT_EQ(file.streams.size(), 2u) << "the picture was left out";
    EXPECT_EQ(file.streams[0].type, AVMEDIA_TYPE_VIDEO);
    EXPECT_GT(file.streams[0].decodedFrames, 5);
    EXPECT_EQ(file.streams[0].decodeErrors, 0);
    // Its first picture is the one taken when the screen let go.
    EXPECT_GT(file.streams[0].endUs, heldMs * 1000);
    EXPECT_EQ(file.streams[1].type, AVMEDIA_TYPE_AUDIO);
    EXPECT_GT(file.streams[1].packets, 0);
    EXPECT_GT(file.durationUs, heldMs * 1000);
}
