// Recordings of an X server of the test's own: a window that moves while it
// is recorded, and a monitor that goes away while it is recorded.
#include "CaptureTestFakes.h"
#include "DecodedFrames.h"
#include "PrivateXServer.h"
#include "XClient.h"
#include "media_file_probe.h"

#include "Core/CaptureController.h"
#include "Core/CaptureSource/ICaptureSource.h"

#include <Desktop/Desktop.h>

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
