// The real Pindrel program with a question of its review window left open
// while the record hotkey starts the next recording: the question goes
// unanswered before anything is filmed, the hotkey then stops the new
// recording, and both recordings are where they should be.
#include "RecorderProgramFixture.h"

#include <QFileInfo>

#include <algorithm>

#ifdef ZV_RECORDER_HAS_PANEL
namespace {

// The program's windows other than `known`.
std::vector<xcb_window_t> Except(std::vector<xcb_window_t> windows, const std::vector<xcb_window_t>& known)
{
    windows.erase(std::remove_if(windows.begin(), windows.end(),
                                 [&](xcb_window_t w) { return std::find(known.begin(), known.end(), w) != known.end(); }),
                  windows.end());
    return windows;
}

bool Shown(const std::vector<xcb_window_t>& windows, xcb_window_t w)
{
    return std::find(windows.begin(), windows.end(), w) != windows.end();
}

} // namespace

TEST_F(RecorderProgram, TheRecordHotkeyWithTheDeleteQuestionOpenLeavesItUnansweredAndStopsTheNextRecording)
{
    Recorder recorder(env);
    ASSERT_TRUE(recorder.WaitForLog("Enter to main application loop", kStartMs)) << recorder.Log().toStdString();
    const std::vector<xcb_window_t> panels = WindowsOf(recorder.Pid(), 20000);
    ASSERT_EQ(panels.size(), 1u);
    const xcb_window_t panel = panels.front();
    client->MovePointer(QPoint(1275, 795));
    qint64 recordedMs = 0;
    const QString first = RecordFor(recorder, 1500, recordedMs);
    ASSERT_FALSE(first.isEmpty()) << recorder.Log().toStdString();
    const xcb_window_t review = OneWindowOtherThan(recorder.Pid(), panel);
    ASSERT_NE(review, XCB_WINDOW_NONE) << "no review window on screen";
    ASSERT_TRUE(WaitUntilDrawn(review, 20000)) << "the review window is not drawn";

    // Delete, the left-most word of the convert panel, asks its question.
    const QRect strip = ConvertStrip(review);
    const QRect remove = LeftmostText(Screenshot("pindrel-question-review"), strip);
    ASSERT_FALSE(remove.isNull()) << "no Delete in the review window";
    for (int i = 0; i < 5 && !recorder.Log().contains("OnDeleteButtonClicked"); ++i) {
        Click(remove.center());
        recorder.WaitForLog("OnDeleteButtonClicked", 10000);
    }
    ASSERT_TRUE(recorder.Log().contains("OnDeleteButtonClicked")) << recorder.Log().toStdString();
    std::vector<xcb_window_t> question;
    QElapsedTimer asked;
    asked.start();
    while ((question = Except(WindowsOf(recorder.Pid(), 0), {panel, review})).empty() && asked.elapsed() < 20000)
        QThread::msleep(50);
    ASSERT_EQ(question.size(), 1u) << "no question after Delete";
    ASSERT_TRUE(WaitUntilDrawn(question.front(), 20000));
    Screenshot("pindrel-question-open");

    // The record hotkey with the question up. What the recorder tells before
    // the countdown (where the first recording stays) is answered; the
    // question itself is not.
    const int countdowns = recorder.Log().count("show coundown window");
    const int starts = recorder.Log().count("SetStateCapture");
    std::vector<xcb_window_t> answered;
    Hotkey('2');
    QElapsedTimer starting, sinceKey;
    starting.start();
    sinceKey.start();
    while (recorder.Log().count("show coundown window") == countdowns && starting.elapsed() < 60000 &&
           recorder.Running()) {
        const std::vector<xcb_window_t> fresh =
            Except(WindowsOf(recorder.Pid(), 0), {panel, review, question.front()});
        if (!Except(fresh, answered).empty() && WaitUntilDrawn(Except(fresh, answered).back(), 5000)) {
            const xcb_window_t told = Except(fresh, answered).back();
            Screenshot("pindrel-question-told");
            PressInto(told, {}, kReturn);
            answered.push_back(told);
        }
        // A key the desktop lost is pressed again, not one being answered.
        if (answered.empty() && recorder.Log().count("start capture") < 2 && sinceKey.elapsed() > 4000) {
            Hotkey('2');
            sinceKey.restart();
        }
        recorder.WaitForLog("\x01never", 100);
    }
    ASSERT_GT(recorder.Log().count("show coundown window"), countdowns) << recorder.Log().toStdString();
    QElapsedTimer counting;
    counting.start();
    while (recorder.Log().count("SetStateCapture") == starts && counting.elapsed() < 30000 && recorder.Running())
        recorder.WaitForLog("\x01never", 50);
    ASSERT_GT(recorder.Log().count("SetStateCapture"), starts) << recorder.Log().toStdString();
    // The moment the second recording starts: the question is not on screen.
    Screenshot("pindrel-question-second-start");
    const bool questionFilmed = Shown(WindowsOf(recorder.Pid(), 0), question.front());
    EXPECT_FALSE(questionFilmed) << "the question is on screen while recording";
    if (questionFilmed) {
        // The user answers Delete, its default button.
        PressInto(question.front(), {}, kReturn);
    }

    // Some recording, then the hotkey stops it and the review shows it.
    recorder.WaitForLog("\x01never", 1500);
    const int stops = recorder.Log().count("deleteProject=0");
    for (int i = 0; i < 5 && recorder.Log().count("deleteProject=0") == stops; ++i) {
        Hotkey('2');
        QElapsedTimer t;
        t.start();
        while (recorder.Log().count("deleteProject=0") == stops && t.elapsed() < 10000)
            recorder.WaitForLog("\x01never", 50);
    }
    ASSERT_GT(recorder.Log().count("deleteProject=0"), stops) << "the hotkey did not stop the recording\n"
                                                              << recorder.Log().toStdString();
    QElapsedTimer reviewing;
    reviewing.start();
    while (recorder.Log().count("review window opens '") < 2 && reviewing.elapsed() < 60000)
        recorder.WaitForLog("\x01never", 100);
    const QString second = QuotedAfter(recorder.Log(), "review window opens '");
    ASSERT_FALSE(second.isEmpty());
    ASSERT_NE(second, first);
    ASSERT_TRUE(WaitForCompleteReview(recorder)) << recorder.Log().toStdString();

    // The question went unanswered: the first recording stays, and the
    // second reads back whole.
    EXPECT_TRUE(QFileInfo(first + "video_1.zrec").isFile()) << recorder.Log().toStdString();
    const QStringList probed = ProbeCompleteRecording(recorder, second + "video_1.zrec").split('\n');
    ASSERT_GE(probed.size(), 2) << probed.join('|').toStdString();
    bool ok = false;
    const double seconds = probed.last().toDouble(&ok);
    EXPECT_TRUE(ok && seconds > 1.0) << probed.join('|').toStdString();
    EXPECT_FALSE(recorder.Log().contains("refused to delete")) << recorder.Log().toStdString();

    const std::vector<xcb_window_t> shown = IdleWindows(recorder);
    Quit(recorder);
    AnswerUntilExit(recorder, shown, "pindrel-question-feedback");
    ASSERT_TRUE(recorder.WaitForExit(1000));
    EXPECT_EQ(0, recorder.ExitCode()) << recorder.Log().toStdString();
}
#endif
