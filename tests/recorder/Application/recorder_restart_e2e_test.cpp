// The real Pindrel program: the record key pressed again right after it
// stopped a recording, while the review window loads that one. The new
// recording runs to its own stop with its panel in view; the one before
// stays on disk; the recorder stays.
#include "RecorderUserFixture.h"

#include <QDir>
#include <QFileInfo>

#ifdef ZV_RECORDER_HAS_PANEL
// Its own namespace: the program tests are compiled as one unit.
namespace RestartTest {

// The length ffprobe reads of a complete recording; -1 when it cannot.
double Seconds(const QString& probed)
{
    bool ok = false;
    const double seconds = probed.split('\n').last().toDouble(&ok);
    return ok ? seconds : -1;
}

} // namespace RestartTest

TEST_F(RecorderUser, ARecordingStartedAsTheLastOneStopsRunsInViewOfItsPanelToItsOwnStop)
{
    using namespace RestartTest;
    Recorder recorder(env);
    ASSERT_TRUE(recorder.WaitForLog("Enter to main application loop", kStartMs)) << recorder.Log().toStdString();
    const std::vector<xcb_window_t> panels = WindowsOf(recorder.Pid(), 20000);
    ASSERT_EQ(panels.size(), 1u);
    const xcb_window_t panel = panels.front();
    client->MovePointer(QPoint(1915, 1075));
    auto count = [&](const QString& text) { return recorder.Log().count(text); };
    auto waitFor = [&](const QString& text, int n, int ms) {
        QElapsedTimer t;
        for (t.start(); count(text) < n && t.elapsed() < ms && recorder.Running();)
            recorder.WaitForLog("\x01never", 50);
        return count(text) >= n;
    };

    // A few seconds of a first recording.
    for (int i = 0; i < 5 && !recorder.Log().contains("show coundown window"); ++i) {
        Hotkey('2');
        recorder.WaitForLog("show coundown window", 10000);
    }
    ASSERT_TRUE(waitFor("SetStateCapture", 1, 30000)) << recorder.Log().toStdString();
    QElapsedTimer first;
    for (first.start(); first.elapsed() < 3000;)
        recorder.WaitForLog("\x01never", 50);

    // The key stops it, and comes again as the review window loads it.
    Hotkey('2');
    QThread::msleep(50);
    Hotkey('2');
    ASSERT_TRUE(waitFor("deleteProject=0", 1, 20000)) << recorder.Log().toStdString();

    // Before the new recording begins, a box over the review window (the
    // notice that the recording before is kept, when the key came once the
    // review window had loaded) is answered with Return. While it runs, any
    // window of the recorder's covers it: Save in a review window, Return in
    // a box, as a user would.
    std::vector<xcb_window_t> answered;
    int covered = 0;
    auto answerOthers = [&](bool recording) {
        std::vector<xcb_window_t> others = WindowsOf(recorder.Pid(), 0);
        others.erase(std::remove(others.begin(), others.end(), panel), others.end());
        if (!recording && others.size() > 1)
            others.erase(others.begin(), others.end() - 1);
        else if (!recording)
            return;
        for (xcb_window_t w : others) {
            if (std::find(answered.begin(), answered.end(), w) != answered.end() || !WaitUntilDrawn(w, 20000))
                continue;
            answered.push_back(w);
            const QImage shot = Screenshot(recording ? "pindrel-restart-covered" : "pindrel-restart-box");
            covered += recording;
            const QRect save = RightmostText(shot, ConvertStrip(w));
            if (recording && Geometry(w).height() > 300 && !save.isNull())
                Click(save.center());
            else
                PressInto(w, {}, kReturn);
        }
    };
    QElapsedTimer started;
    for (started.start(); count("SetStateCapture") < 2 && started.elapsed() < 60000 && recorder.Running();) {
        if (count("show coundown window") < 2)
            answerOthers(false);
        recorder.WaitForLog("\x01never", 100);
    }
    ASSERT_EQ(2, count("show coundown window")) << "no new recording\n" << recorder.Log().toStdString();
    ASSERT_EQ(2, count("SetStateCapture")) << recorder.Log().toStdString();
    QElapsedTimer second;
    second.start();

    // Twenty seconds of it, its panel mapped all along and no other window
    // of the recorder's over it.
    int panelGone = 0;
    bool shot = false;
    while (second.elapsed() < 20000 && recorder.Running()) {
        const std::vector<xcb_window_t> windows = WindowsOf(recorder.Pid(), 0);
        panelGone += std::find(windows.begin(), windows.end(), panel) == windows.end();
        answerOthers(true);
        if (!shot && second.elapsed() > 10000) {
            Screenshot("pindrel-restart-second-recording");
            shot = true;
        }
        recorder.WaitForLog("\x01never", 200);
    }
    EXPECT_EQ(0, panelGone) << "the panel went while recording";
    EXPECT_EQ(0, covered) << "a window of the recorder came over the recording";
    ASSERT_TRUE(recorder.Running()) << "the recorder ended under its recording\n" << recorder.Log().toStdString();
    EXPECT_EQ(0, count("the program is quitting")) << recorder.Log().toStdString();

    const int opened = count("review window opens '");
    for (int i = 0; i < 5 && count("deleteProject=0") < 2; ++i) {
        Hotkey('2');
        waitFor("deleteProject=0", 2, 4000);
    }
    const qint64 recordedMs = second.elapsed();
    ASSERT_EQ(2, count("deleteProject=0")) << recorder.Log().toStdString();
    ASSERT_TRUE(waitFor("review window opens '", opened + 1, 60000)) << recorder.Log().toStdString();
    const QString project = QuotedAfter(recorder.Log(), "review window opens '");
    ASSERT_TRUE(WaitForCompleteReview(recorder)) << recorder.Log().toStdString();
    EXPECT_NEAR(recordedMs / 1000.0, Seconds(ProbeCompleteRecording(recorder, project + "video_1.zrec")), 1.5);

    // The one before is kept whole, for Open Captured File.
    const QString projects = QFileInfo(QDir::cleanPath(project)).path() + "/";
    const QStringList folders = QDir(projects).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(2, folders.size()) << folders.join(", ").toStdString();
    for (const QString& folder : folders) {
        if (projects + folder + "/" == project)
            continue;
        const double kept = Seconds(ProbeCompleteRecording(recorder, projects + folder + "/video_1.zrec"));
        EXPECT_GT(kept, 2.0) << folder.toStdString();
        EXPECT_LT(kept, 6.0) << folder.toStdString();
    }

    EXPECT_TRUE(recorder.Running());
    QuitAfterReview(recorder);
}
#endif
