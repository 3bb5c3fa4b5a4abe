// The real Pindrel program ending when the desktop asks it to, and its review
// window after a recording: the length it shows for a full-screen recording,
// where it opens on a small screen, and a trim drag that leaves the player
// alone once it is over.
#include "RecorderProgramFixture.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// The last number logged after `marker`; -1 when there is none.
long long LastNumberAfter(const QString& log, const QString& marker)
{
    const int at = log.lastIndexOf(marker);
    if (at < 0)
        return -1;
    const int from = at + marker.size();
    int to = from;
    while (to < log.size() && log[to].isDigit())
        ++to;
    return to > from ? log.mid(from, to - from).toLongLong() : -1;
}

// The length ffprobe reads of a whole recording in milliseconds, once the
// file is complete; -1 when it cannot be read within 60 s.
long long RecordingLengthMs(Recorder& recorder, const QString& file)
{
    const QStringList lines = ProbeCompleteRecording(recorder, file).split('\n');
    bool ok = false;
    const double seconds = lines.last().toDouble(&ok);
    return lines.size() == 3 && ok ? static_cast<long long>(seconds * 1000) : -1;
}

const char kLength[] = "LoadFile(const std::string &): length=";
const char kPause[] = "PlayerWidget::Pause()";
// The timeline's groove.
const QRgb kGroove = qRgb(159, 159, 159);
// The trim handles (and the part played so far) are drawn in the theme's accent.
const QRgb kHandle = qRgb(59, 176, 187);

// The rightmost point of the given colour on one row of the area: where the
// right trim handle ends.
int RightmostOf(const QImage& shot, const QRect& area, int y, QRgb colour)
{
    for (int x = std::min(area.right(), shot.width() - 1); x >= area.left(); --x)
        if (Near(shot.pixel(x, y), colour, 4))
            return x;
    return -1;
}

} // namespace

TEST_F(RecorderProgram, TheDesktopsQuitAfterARecordingEndsAtOnceWithStatusZero)
{
    Recorder recorder(env);
    ASSERT_TRUE(recorder.WaitForLog("Enter to main application loop", kStartMs)) << recorder.Log().toStdString();
    ASSERT_FALSE(IdleWindows(recorder).empty());
    client->MovePointer(QPoint(1275, 795));
    qint64 recordedMs = 0;
    const QString project = RecordFor(recorder, 1500, recordedMs);
    ASSERT_FALSE(project.isEmpty()) << recorder.Log().toStdString();
    ASSERT_FALSE(WindowsOf(recorder.Pid(), 20000).empty()) << "no review window";

    // A first run would ask for feedback on its Quit command; the desktop's
    // quit asks nothing and waits for no one: the program leaves its loop at
    // once (the sanitizers' checks after that take their own time). A prompt
    // would hold it for good; a loaded machine only for some seconds.
    QElapsedTimer quitting;
    quitting.start();
    recorder.Signal(SIGTERM);
    const bool left = recorder.WaitForLog("Exit code 0", 30000);
    const qint64 leftMs = quitting.elapsed();
    if (!left)
        Screenshot("pindrel-sigterm-still-running");
    ASSERT_TRUE(left) << recorder.Log().toStdString();
    ASSERT_TRUE(recorder.WaitForExit(60000));
    const qint64 endedMs = quitting.elapsed();
    std::printf("SIGTERM: loop left after %lld ms, exit status %d after %lld ms\n", static_cast<long long>(leftMs),
                recorder.ExitCode(), static_cast<long long>(endedMs));
    RecordProperty("sigterm_exit_ms", std::to_string(endedMs));
    EXPECT_EQ(QProcess::NormalExit, recorder.ExitStatus());
    EXPECT_EQ(0, recorder.ExitCode()) << recorder.Log().toStdString();
    EXPECT_FALSE(recorder.Log().contains("Feedback prompt")) << recorder.Log().toStdString();
    EXPECT_TRUE(recorder.InOrder({"Signal 15: quitting", "Leave main application loop", "Exit code 0"}));
    // The recording the review window showed stays.
    EXPECT_TRUE(QFileInfo(project + "video_1.zrec").isFile());
}

TEST_F(RecorderProgram, InterruptAndHangUpQuitTheIdleRecorderWithStatusZero)
{
    for (const int signal : {SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        Recorder recorder(env);
        ASSERT_TRUE(recorder.WaitForLog("Enter to main application loop", kStartMs)) << recorder.Log().toStdString();
        ASSERT_FALSE(IdleWindows(recorder).empty());
        recorder.Signal(signal);
        ASSERT_TRUE(recorder.WaitForLog("Exit code 0", 10000)) << recorder.Log().toStdString();
        ASSERT_TRUE(recorder.WaitForExit(60000));
        EXPECT_EQ(QProcess::NormalExit, recorder.ExitStatus());
        EXPECT_EQ(0, recorder.ExitCode()) << recorder.Log().toStdString();
        EXPECT_FALSE(recorder.Log().contains("Feedback prompt"));
        EXPECT_TRUE(recorder.InOrder({QString("Signal %1: quitting").arg(signal), "Exit code 0"}));
    }
}

#ifdef ZV_RECORDER_HAS_PANEL
namespace {

class RecorderFullScreen : public RecorderProgram
{
protected:
    RecorderFullScreen() : RecorderProgram(QSize(1920, 1080)) {}
};

class RecorderSmallScreen : public RecorderProgram
{
protected:
    RecorderSmallScreen() : RecorderProgram(QSize(1024, 768)) {}
};

} // namespace

TEST_F(RecorderFullScreen, ReviewWindowShowsTheLengthOfTheCompletedRecording)
{
    Recorder recorder(env);
    ASSERT_TRUE(recorder.WaitForLog("Enter to main application loop", kStartMs)) << recorder.Log().toStdString();
    const std::vector<xcb_window_t> panel = WindowsOf(recorder.Pid(), 20000);
    ASSERT_EQ(panel.size(), 1u);

    // The whole screen, drawn with the area selection.
    const QRect button = WaitForColour(Geometry(panel.front()), qRgb(0xe0, 0x34, 0x2f), 2, 20, "pindrel-fs-panel");
    ASSERT_FALSE(button.isNull()) << "no select-area button on the panel";
    for (int i = 0; i < 5 && !recorder.Log().contains("StartSelectCaptureArea"); ++i) {
        Click(button.center());
        recorder.WaitForLog("StartSelectCaptureArea", 10000);
    }
    ASSERT_FALSE(WindowsOf(recorder.Pid(), 20000, true).empty()) << "no area selection on screen";
    client->MovePointer(QPoint(0, 0));
    client->Button(1, true);
    client->MovePointer(QPoint(960, 540));
    client->MovePointer(QPoint(1919, 1079));
    client->Sync();
    client->Button(1, false);
    client->Sync();
    ASSERT_TRUE(recorder.WaitForLog("mode=1, currentMode=0", 20000)) << recorder.Log().toStdString();

    qint64 recordedMs = 0;
    const QString project = RecordFor(recorder, 3000, recordedMs);
    ASSERT_FALSE(project.isEmpty()) << recorder.Log().toStdString();
    const long long fileMs = RecordingLengthMs(recorder, project + "video_1.zrec");
    ASSERT_GT(fileMs, 2000) << recorder.Log().toStdString();

    // The review window shows the file's length once the file is complete.
    QElapsedTimer shown;
    shown.start();
    while (std::llabs(LastNumberAfter(recorder.Log(), kLength) - fileMs) > 100 && shown.elapsed() < 20000)
        recorder.WaitForLog("\x01never", 100);
    Screenshot("pindrel-fs-review");
    EXPECT_NEAR(LastNumberAfter(recorder.Log(), kLength), fileMs, 100) << recorder.Log().toStdString();

    const std::vector<xcb_window_t> shownWindows = IdleWindows(recorder);
    Quit(recorder);
    AnswerUntilExit(recorder, shownWindows, "pindrel-fs-feedback");
    ASSERT_TRUE(recorder.WaitForExit(1000));
    EXPECT_EQ(0, recorder.ExitCode());
}

// Without a window manager nothing places the program's windows but the
// program: the panel shrinks to its recording face while recording, and the
// review window opens centred on the small screen, wholly on it.
TEST_F(RecorderSmallScreen, RecordingFaceFitsThePanelAndTheReviewWindowOpensCentred)
{
    Recorder recorder(env);
    ASSERT_TRUE(recorder.WaitForLog("Enter to main application loop", kStartMs)) << recorder.Log().toStdString();
    const std::vector<xcb_window_t> panel = WindowsOf(recorder.Pid(), 20000);
    ASSERT_EQ(panel.size(), 1u);
    const QRect idle = Geometry(panel.front());
    client->MovePointer(QPoint(1020, 765));
    qint64 recordedMs = 0;
    QRect recording;
    const QString project = RecordFor(recorder, 1500, recordedMs, [&] { recording = Geometry(panel.front()); });
    ASSERT_FALSE(project.isEmpty()) << recorder.Log().toStdString();
    EXPECT_LT(recording.width(), idle.width());
    EXPECT_LT(recording.height(), idle.height());
    const xcb_window_t review = OneWindowOtherThan(recorder.Pid(), panel.front());
    ASSERT_NE(review, XCB_WINDOW_NONE);
    ASSERT_TRUE(WaitUntilDrawn(review, 20000));
    Screenshot("pindrel-small-review");
    const QRect screen(0, 0, 1024, 768);
    const QRect box = Geometry(review);
    EXPECT_TRUE(screen.contains(box)) << box.x() << "," << box.y() << " " << box.width() << " x " << box.height();
    EXPECT_LE(std::abs(box.center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(box.center().y() - screen.center().y()), 1);

    const std::vector<xcb_window_t> shown = IdleWindows(recorder);
    Quit(recorder);
    AnswerUntilExit(recorder, shown, "pindrel-small-feedback");
    ASSERT_TRUE(recorder.WaitForExit(1000));
    EXPECT_EQ(0, recorder.ExitCode());
}

TEST_F(RecorderProgram, ATrimDragLeavesThePlayerAloneOnceItIsOver)
{
    Recorder recorder(env);
    ASSERT_TRUE(recorder.WaitForLog("Enter to main application loop", kStartMs)) << recorder.Log().toStdString();
    const std::vector<xcb_window_t> panel = WindowsOf(recorder.Pid(), 20000);
    ASSERT_EQ(panel.size(), 1u);
    client->MovePointer(QPoint(1275, 795));
    qint64 recordedMs = 0;
    const QString project = RecordFor(recorder, 3000, recordedMs);
    ASSERT_FALSE(project.isEmpty()) << recorder.Log().toStdString();
    ASSERT_GT(RecordingLengthMs(recorder, project + "video_1.zrec"), 2000);
    const xcb_window_t review = OneWindowOtherThan(recorder.Pid(), panel.front());
    ASSERT_NE(review, XCB_WINDOW_NONE);
    ASSERT_TRUE(recorder.WaitForLog(kLength, 20000));

    // The right trim handle sits at the end of the timeline's groove, in the
    // bar above the convert panel.
    const QRect box = Geometry(review);
    const QRect bar(box.left(), box.bottom() - 118 - 50, box.width(), 50);
    QRect groove;
    QElapsedTimer painted;
    painted.start();
    while ((groove = WidestRun(Screenshot("pindrel-trim-before"), bar, kGroove, 4)).width() < 200) {
        ASSERT_LT(painted.elapsed(), 20000) << "no timeline in the review window";
        QThread::msleep(100);
    }
    // The handle stands right of the groove's end.
    const int handleEnd = RightmostOf(Screenshot("pindrel-trim-before"), bar, groove.center().y(), kHandle);
    ASSERT_GT(handleEnd, groove.right()) << "no trim handle at the end of the timeline";
    const QPoint from((groove.right() + 1 + handleEnd) / 2, groove.center().y());
    client->MovePointer(from);
    client->Button(1, true);
    for (int dx = 10; dx <= 200; dx += 10) {
        client->MovePointer(from - QPoint(dx, 0));
        client->Sync();
        QThread::msleep(20);
    }
    client->Button(1, false);
    client->Sync();
    // The handle has left the end of the timeline.
    QElapsedTimer moved;
    moved.start();
    const auto handleNow = [&] {
        return RightmostOf(Screenshot("pindrel-trim-after"), bar, groove.center().y(), kHandle);
    };
    while (handleNow() >= handleEnd - 20 && moved.elapsed() < 20000)
        QThread::msleep(50);
    ASSERT_LT(handleNow(), handleEnd - 20) << "the trim handle did not move";

    // Once the drag is over the calls to the player die down: one second
    // without a pause comes soon after.
    QElapsedTimer quiet, overall;
    quiet.start();
    overall.start();
    int pauses = recorder.Log().count(kPause);
    while (quiet.elapsed() < 1000 && overall.elapsed() < 30000) {
        recorder.WaitForLog("\x01never", 100);
        const int now = recorder.Log().count(kPause);
        if (now != pauses) {
            pauses = now;
            quiet.restart();
        }
    }
    EXPECT_GE(quiet.elapsed(), 1000) << "the player is still paused " << pauses << " times over";

    const std::vector<xcb_window_t> shown = IdleWindows(recorder);
    Quit(recorder);
    AnswerUntilExit(recorder, shown, "pindrel-trim-feedback");
    ASSERT_TRUE(recorder.WaitForExit(1000));
    EXPECT_EQ(0, recorder.ExitCode());
}
#endif
