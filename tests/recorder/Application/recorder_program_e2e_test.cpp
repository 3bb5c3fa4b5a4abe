// The real Pindrel program, started as a user would start it, on an X server
// of the test's own: driven through X input, checked by what a user gets
// (windows, exit codes) and by its log.
#include "RecorderProgramFixture.h"

TEST_F(RecorderProgram, StartsRefusesASecondCopyAndQuitsCleanly)
{
    Recorder first(env);
    ASSERT_TRUE(first.WaitForLog("Enter to main application loop", kStartMs)) << first.Log().toStdString();

    Recorder second(env);
    const std::vector<xcb_window_t> alert = WindowsOf(second.Pid(), kStartMs);
    ASSERT_FALSE(alert.empty()) << "the second copy shows no alert\n" << second.Log().toStdString();
    const QImage shot = Screenshot("pindrel-second-instance");
    ASSERT_FALSE(shot.isNull());
    const QRect box = Geometry(alert.front());
    EXPECT_GT(box.width(), 100);
    EXPECT_GT(box.height(), 50);
    PressInto(alert.front(), {}, kReturn);
    ASSERT_TRUE(second.WaitForExit(30000));
    EXPECT_EQ(QProcess::NormalExit, second.ExitStatus());
    EXPECT_EQ(1, second.ExitCode()) << second.Log().toStdString();
    EXPECT_TRUE(second.InOrder({"Application started: module=",
                                "Pindrel is being executed already. Quit from application."}));
    EXPECT_FALSE(second.Log().contains("Application controoler created"));

    // The first one never noticed.
    EXPECT_TRUE(first.Running());
    EXPECT_FALSE(first.Log().contains("Leave main application loop"));

    const std::vector<xcb_window_t> shown = IdleWindows(first);
    Quit(first);
    // A first run asks for feedback on quitting; the user answers it.
    EXPECT_EQ(1, AnswerUntilExit(first, shown, "pindrel-feedback-prompt"));
    ASSERT_TRUE(first.WaitForExit(1000)) << first.Log().toStdString();
    EXPECT_EQ(QProcess::NormalExit, first.ExitStatus());
    EXPECT_EQ(0, first.ExitCode()) << first.Log().toStdString();
    EXPECT_TRUE(first.InOrder({"Application started: module=Pindrel, product=pindrel/Zolvex Pindrel, version=1.0",
                               "Initializing the core...", "Core initialized",
                               "Current theme=DarkPN, current locale=", "Application controoler created",
                               "Enter to main application loop", "MainController::Quit()",
                               "Feedback prompt first_feedback", "Leave main application loop", "Exit code 0"}));
}

TEST_F(RecorderProgram, LockOfACopyThatDiedDoesNotBlock)
{
    {
        Recorder crashed(env);
        ASSERT_TRUE(crashed.WaitForLog("Enter to main application loop", kStartMs)) << crashed.Log().toStdString();
        crashed.Signal(SIGKILL);
        ASSERT_TRUE(crashed.WaitForExit(10000));
    }
    EXPECT_FALSE(QDir(home.filePath("run")).entryList(QStringList() << "*.lock", QDir::Files).isEmpty())
        << "the killed copy left its lock behind";

    Recorder next(env);
    ASSERT_TRUE(next.WaitForLog("Enter to main application loop", kStartMs)) << next.Log().toStdString();
    EXPECT_FALSE(next.Log().contains("is being executed already"));
    const std::vector<xcb_window_t> shown = IdleWindows(next);
    Quit(next);
    // Whether this run asks for feedback depends on what the killed copy
    // managed to store; whatever it asks is answered.
    AnswerUntilExit(next, shown, "pindrel-after-stale-lock");
    ASSERT_TRUE(next.WaitForExit(1000));
    EXPECT_EQ(0, next.ExitCode()) << next.Log().toStdString();
}

#ifdef ZV_RECORDER_HAS_PANEL
TEST_F(RecorderProgram, CapturePanelIsShownAndItsRecordButtonAnswersAClick)
{
    Recorder recorder(env);
    ASSERT_TRUE(recorder.WaitForLog("Enter to main application loop", kStartMs)) << recorder.Log().toStdString();
    const std::vector<xcb_window_t> windows = WindowsOf(recorder.Pid(), 20000);
    ASSERT_EQ(windows.size(), 1u) << "one top-level window: the capture panel";
    QRect panel = Geometry(windows.front());
    // On a first start the panel stands beside the default area (640 x 480
    // in the middle of the screen), clear of the area's frame.
    const QRect screen = Geometry(client->Root());
    const QRect area(QPoint((screen.width() - 640) / 2, (screen.height() - 480) / 2), QSize(640, 480));
    EXPECT_FALSE(panel.intersects(area.adjusted(-4, -4, 4, 4)))
        << panel.x() << "," << panel.y() << " " << panel.width() << "x" << panel.height();

    // The record button is the theme's red one; a user clicks it.
    // A busy machine may be caught half-way through painting the panel:
    // the panel and its button are measured once two screenshots in a row
    // agree.
    QImage shot;
    QRect record, before, panelBefore;
    QElapsedTimer painted;
    painted.start();
    while ((record.width() < 20 || record != before || panel != panelBefore) && painted.elapsed() < 20000) {
        before = record;
        panelBefore = panel;
        panel = Geometry(windows.front());
        shot = Screenshot("pindrel-capture-panel");
        ASSERT_FALSE(shot.isNull());
        record = FindColour(shot, panel, qRgb(0xc8, 0x3a, 0x33), 6);
    }
    ASSERT_GE(record.width(), 20) << "no record button on the panel";
    // The record button ends the panel's row: no empty space beyond it.
    EXPECT_LE(panel.right() - record.right(), 40) << record.right() << " in " << panel.right();
    client->MovePointer(record.center());
    client->Button(1, true);
    client->Button(1, false);
    client->Sync();
    EXPECT_TRUE(recorder.WaitForLog("MainController::StartCapture", 20000)) << recorder.Log().toStdString();

    const std::vector<xcb_window_t> shown = IdleWindows(recorder);
    Quit(recorder);
    // The first run of a user asks for feedback once on its way out.
    EXPECT_EQ(1, AnswerUntilExit(recorder, shown, "pindrel-panel-feedback"));
    ASSERT_TRUE(recorder.WaitForExit(1000));
    EXPECT_EQ(0, recorder.ExitCode()) << recorder.Log().toStdString();
}
#endif

namespace {

const uint32_t kAltL = 0xffe9;

} // namespace

TEST_F(RecorderProgram, HotkeysRecordTheScreenWithSoundIntoANewProject)
{
    Recorder recorder(env);
    ASSERT_TRUE(recorder.WaitForLog("Enter to main application loop", kStartMs)) << recorder.Log().toStdString();
    const std::vector<xcb_window_t> panel = WindowsOf(recorder.Pid(), 20000);
    ASSERT_FALSE(panel.empty());

    // The global hotkeys reach the recorder wherever the focus is.
    auto press = [this](uint32_t key) {
        client->Key(client->Keycode(kControlL), true);
        client->Key(client->Keycode(kAltL), true);
        client->Key(client->Keycode(key), true);
        client->Key(client->Keycode(key), false);
        client->Key(client->Keycode(kAltL), false);
        client->Key(client->Keycode(kControlL), false);
        client->Sync();
    };
    const QImage before = Screenshot("pindrel-before-countdown");
    press('2');
    ASSERT_TRUE(recorder.WaitForLog("show coundown window", 20000)) << recorder.Log().toStdString();
    // The picture for a person to look at, once the countdown is drawn.
    QImage countdown;
    QElapsedTimer drawn;
    drawn.start();
    for (;;) {
        countdown = Screenshot("pindrel-countdown");
        if ((!countdown.isNull() && countdown != before) || drawn.elapsed() > 5000)
            break;
        QThread::msleep(50);
    }
    EXPECT_FALSE(countdown.isNull());
    EXPECT_NE(before, countdown) << "the countdown is on the screen";

    ASSERT_TRUE(recorder.WaitForLog("SetStateCapture", 20000)) << recorder.Log().toStdString();
    QElapsedTimer recording;
    recording.start();

    // A screenshot while recording is saved at once.
    press('3');
    ASSERT_TRUE(recorder.WaitForLog(": saved '", 20000)) << recorder.Log().toStdString();
    const QImage shot(QuotedAfter(recorder.Log(), ": saved '"));
    EXPECT_EQ(QSize(640, 480), shot.size()) << "the default capture area";

    // A short pause, then on to about three seconds of picture.
    press('1');
    ASSERT_TRUE(recorder.WaitForLog("PauseCapture(Zolvex::Pindrel::IMainController::ActionSender): seneder=3", 20000));
    QElapsedTimer paused;
    paused.start();
    press('1');
    ASSERT_TRUE(recorder.WaitForLog("ResumeCapture(Zolvex::Pindrel::IMainController::ActionSender): seneder=3", 20000));
    const qint64 pausedMs = paused.elapsed();
    Screenshot("pindrel-recording");
    while (recording.elapsed() - pausedMs < 3000)
        recorder.WaitForLog("\x01never", 50);
    press('2');
    const qint64 recordedMs = recording.elapsed() - pausedMs;

    ASSERT_TRUE(recorder.WaitForLog("review window opens '", 60000)) << recorder.Log().toStdString();
    const QString project = QuotedAfter(recorder.Log(), "review window opens '");
    EXPECT_TRUE(QDir(project).dirName().startsWith("PindrelProject")) << project.toStdString();
    EXPECT_TRUE(project.endsWith(".zpnproj/")) << project.toStdString();

    // The file is completed in the background after the stop.
    const QString probed = ProbeCompleteRecording(recorder, project + "video_1.zrec");
    const QStringList lines = probed.split('\n');
    ASSERT_EQ(3, lines.size()) << probed.toStdString() << recorder.Log().toStdString();
    EXPECT_TRUE(lines.contains("h264")) << probed.toStdString();
    EXPECT_TRUE(lines.contains("aac")) << probed.toStdString();
    const double seconds = lines.last().toDouble();
    EXPECT_NEAR(recordedMs / 1000.0, seconds, 1.0) << probed.toStdString();

    const std::vector<xcb_window_t> shown = IdleWindows(recorder);
    EXPECT_FALSE(shown.empty()) << "the review window shows the recording";
    Quit(recorder);
    AnswerUntilExit(recorder, shown, "pindrel-recording-feedback");
    ASSERT_TRUE(recorder.WaitForExit(1000));
    EXPECT_EQ(0, recorder.ExitCode()) << recorder.Log().toStdString();
}

