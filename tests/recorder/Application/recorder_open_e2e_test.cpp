// Capture > Open Captured File on a recording a killed recorder left, with
// zeros written after it, while its reading waits in the system (as on a
// disk that does not answer): the progress window shows and Escape ends the
// opening; the start hotkey records at once and no review window comes over
// the recording; a signal ends the program at once. The recording opened
// stays on disk as it was, and opens whole once it can be read.
#include "RecorderProgramFixture.h"

#include "../../support/held_open.h"

#include "CaptureProject/Project.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <cstdlib>

namespace {

const uint32_t kEscapeKey = 0xff1b;

} // namespace

class RecorderOpen : public RecorderProgram
{
protected:
    void SetUp() override
    {
        RecorderProgram::SetUp();
        projects = home.filePath("Projects") + "/";
        ASSERT_TRUE(QDir().mkpath(projects));
        QSettings settings(home.filePath("config/Zolvex/Pindrelpindrel1.conf"), QSettings::IniFormat);
        settings.setValue("projects_path", projects);
    }

    // 20 s of H.264 in Matroska that states no length, as a killed recorder
    // leaves it, with `zeroMegabytes` of zeros written after it; its file.
    QString LeftRecording(int zeroMegabytes, const QString& name = "PindrelProject1.zpnproj")
    {
        const QString folder = projects + name + "/";
        const QString file = folder + "video_1.zrec";
        {
            const boost::shared_ptr<Zolvex::Pindrel::IProject> project =
                Zolvex::Pindrel::Project::CreateProject(folder.toStdString());
            project->AddVideoSourcePath("video_1.zrec");
        }
        const std::string write = "ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=25:duration=20 -c:v libx264 "
                                  "-preset ultrafast -f matroska pipe:1 > '" + file.toStdString() +
            "' && head -c " + std::to_string(zeroMegabytes) + "M /dev/zero >> '" + file.toStdString() + "'";
        EXPECT_EQ(0, std::system(write.c_str()));
        return file;
    }

    // Capture > Open Captured File from the keyboard, by its shortcut or
    // through the menu bar, and the recording's folder typed into the
    // dialog, again while it has not been taken (a busy machine may lose
    // keys).
    void OpenCapturedFile(Recorder& recorder, xcb_window_t panel, const QString& name = "PindrelProject1.zpnproj")
    {
        const uint32_t kAltL = 0xffe9, kRight = 0xff53, kUp = 0xff52, kLetterO = 0x006f, kLetterA = 0x0061;
        const int before = recorder.Log().count("LoadProject(");
        for (int tries = 0; tries < 8 && recorder.Log().count("LoadProject(") == before; ++tries) {
            std::vector<xcb_window_t> windows = WindowsOf(recorder.Pid(), 0);
            const size_t shown = windows.size();
            if (tries % 2 == 0) {
                PressInto(panel, {kControlL}, kLetterO);
            } else {
                PressInto(panel, {}, kEscapeKey);
                PressInto(panel, {}, kEscapeKey);
                PressInto(panel, {}, kAltL);
                for (uint32_t key : {kRight, kReturn, kUp, kUp, kReturn})
                    PressInto(panel, {}, key);
            }
            QElapsedTimer t;
            for (t.start(); windows.size() <= shown && t.elapsed() < 15000; windows = WindowsOf(recorder.Pid(), 0))
                recorder.WaitForLog("\x01never", 50);
            if (windows.size() <= shown)
                continue;
            const xcb_window_t dialog = windows.back();
            ASSERT_TRUE(WaitUntilDrawn(dialog, 20000));
            for (int i = 0; i < 3 && recorder.Log().count("LoadProject(") == before; ++i) {
                PressInto(dialog, {kControlL}, kLetterA);
                for (const QChar ch : name) {
                    const bool shift = ch.isUpper();
                    PressInto(dialog, shift ? std::vector<uint32_t>{0xffe1} : std::vector<uint32_t>{},
                              ch.toLower().unicode());
                }
                PressInto(dialog, {}, kReturn);
                recorder.WaitForLog("\x01never", 2000);
            }
        }
        ASSERT_GT(recorder.Log().count("LoadProject("), before) << recorder.Log().toStdString();
    }

    // The progress window of the opening, once it shows; none after 20 s.
    xcb_window_t ProgressWindow(Recorder& recorder)
    {
        if (!recorder.WaitForLog("RecordingOpening::ShowProgress", 20000))
            return XCB_WINDOW_NONE;
        QElapsedTimer t;
        for (t.start(); t.elapsed() < 20000; recorder.WaitForLog("\x01never", 50))
            for (xcb_window_t w : WindowsOf(recorder.Pid(), 0))
                if (Title(w) == "Open Captured File")
                    return w;
        return XCB_WINDOW_NONE;
    }

    QString Title(xcb_window_t w)
    {
        xcb_connection_t* c = client->Connection();
        xcb_get_property_reply_t* p = xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, client->Atom("_NET_WM_NAME"), XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        const QString title = p ? QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(p)),
                                                    xcb_get_property_value_length(p))
                                : QString();
        free(p);
        return title;
    }

    // Whether a window of the program shows the recording opened (the
    // review window is titled by its folder).
    bool ReviewWindowOfTheLeftRecording(Recorder& recorder)
    {
        for (xcb_window_t w : WindowsOf(recorder.Pid(), 0))
            if (Title(w).contains("PindrelProject1"))
                return true;
        return false;
    }

    QString projects;
};

// A box that comes while a recording opens takes Return, and the opening
// ends as its reading does: the user opened Q and handed it to the editor,
// which waits on its new-project question; a recording started and then
// canceled brought the panel back, and Open Captured File reads P, held.
// The editor goes meanwhile, and the recorder says the recording was not
// taken (or says so as its wait for the editor runs out).
TEST_F(RecorderOpen, ABoxThatComesWhileARecordingOpensTakesReturnAndTheRecordingOpensOnceRead)
{
    const QString file = LeftRecording(256);
    const qint64 size = QFileInfo(file).size();
    LeftRecording(0, "Q.zpnproj");
    HeldOpen held(file.toStdString());
    ASSERT_TRUE(held.Held()) << "leases are not available here";
    // The editor started by the recorder writes its log files here.
    const QString editorLogs = home.filePath("tmp");
    ASSERT_TRUE(QDir().mkpath(editorLogs));
    env.insert("TMPDIR", editorLogs);
    env.insert("GLOG_logbufsecs", "0");

    Recorder recorder(env);
    ASSERT_TRUE(recorder.WaitForLog("Enter to main application loop", kStartMs)) << recorder.Log().toStdString();
    const std::vector<xcb_window_t> panels = IdleWindows(recorder);
    ASSERT_EQ(1u, panels.size());
    const xcb_window_t panel = panels.front();
    client->MovePointer(QPoint(1275, 795));
    ASSERT_NO_FATAL_FAILURE(OpenCapturedFile(recorder, panel, "Q.zpnproj"));
    ASSERT_TRUE(recorder.WaitForLog("review window opens '" + projects + "Q.zpnproj", 60000))
        << recorder.Log().toStdString();
    const xcb_window_t review = OneWindowOtherThan(recorder.Pid(), panel);
    ASSERT_NE(XCB_WINDOW_NONE, review) << "no review window on screen";
    ASSERT_TRUE(WaitUntilDrawn(review, 20000));
    QRect save, edit;
    ASSERT_NO_FATAL_FAILURE(FindSaveAndEdit(review, "pindrel-opening-review", save, edit));
    for (int i = 0; i < 5 && !recorder.Log().contains("try add file"); ++i) {
        Click(edit.center());
        recorder.WaitForLog("try add file", 10000);
    }
    ASSERT_TRUE(recorder.WaitForLog("waiting for the editor to take it", 30000)) << recorder.Log().toStdString();
    qint64 editor = 0;
    QElapsedTimer t;
    for (t.start(); EditorLog(editorLogs, &editor).isEmpty(); recorder.WaitForLog("\x01never", 100))
        ASSERT_LT(t.elapsed(), 30000) << "no editor started\n" << recorder.Log().toStdString();

    // A recording started and canceled: the panel again, the review window
    // hidden, not closed, so the hand-off still waits.
    const int countdowns = recorder.Log().count("show coundown window");
    for (int i = 0; i < 5 && recorder.Log().count("show coundown window") == countdowns; ++i) {
        Hotkey('2');
        for (t.start(); recorder.Log().count("show coundown window") == countdowns && t.elapsed() < 10000;)
            recorder.WaitForLog("\x01never", 50);
    }
    ASSERT_TRUE(recorder.WaitForLog("SetStateCapture", 30000)) << recorder.Log().toStdString();
    const xcb_window_t question = CancelRecording(recorder, panel);
    ASSERT_NE(XCB_WINDOW_NONE, question) << "no question on screen\n" << recorder.Log().toStdString();
    ASSERT_TRUE(WaitUntilDrawn(question, 20000));
    // Delete is the default answer.
    PressInto(question, {}, kReturn);
    ASSERT_TRUE(recorder.WaitForLog("deleteProject=1", 20000)) << recorder.Log().toStdString();
    for (t.start(); WindowsOf(recorder.Pid(), 0) != panels; recorder.WaitForLog("\x01never", 50))
        ASSERT_LT(t.elapsed(), 20000) << "the panel is not the one window";
    if (recorder.Log().contains("the editor did not take"))
        GTEST_SKIP() << "the wait for the editor ran out before the opening began";

    ASSERT_NO_FATAL_FAILURE(OpenCapturedFile(recorder, panel));
    const xcb_window_t progress = ProgressWindow(recorder);
    ASSERT_NE(XCB_WINDOW_NONE, progress) << recorder.Log().toStdString();
    const std::vector<xcb_window_t> opening = WindowsOf(recorder.Pid(), 0);
    ::kill(pid_t(editor), SIGKILL);
    xcb_window_t box = XCB_WINDOW_NONE;
    for (t.start(); box == XCB_WINDOW_NONE && t.elapsed() < 60000; recorder.WaitForLog("\x01never", 50))
        for (xcb_window_t w : WindowsOf(recorder.Pid(), 0))
            if (std::find(opening.begin(), opening.end(), w) == opening.end() && Title(w) == "Error!")
                box = w;
    ASSERT_NE(XCB_WINDOW_NONE, box) << "no box\n" << recorder.Log().toStdString();
    ASSERT_TRUE(WaitUntilDrawn(box, 20000));
    Screenshot("pindrel-opening-box");
    auto shown = [&](xcb_window_t w) {
        const std::vector<xcb_window_t> windows = WindowsOf(recorder.Pid(), 0);
        return std::find(windows.begin(), windows.end(), w) != windows.end();
    };
    // Again while it stays: a busy machine may lose keys.
    for (int i = 0; i < 5 && shown(box); ++i) {
        PressInto(box, {}, kReturn);
        for (t.start(); shown(box) && t.elapsed() < 10000;)
            recorder.WaitForLog("\x01never", 50);
    }
    EXPECT_FALSE(shown(box)) << "the box did not take Return";
    EXPECT_FALSE(recorder.Log().contains("review window opens '" + projects + "PindrelProject1"))
        << "read before the box came: the lease was broken";

    held.Release();
    ASSERT_TRUE(recorder.WaitForLog("review window opens '" + projects + "PindrelProject1", 120000))
        << recorder.Log().toStdString();
    bool mapped = false;
    for (t.start(); !mapped && t.elapsed() < 20000; recorder.WaitForLog("\x01never", 100))
        mapped = ReviewWindowOfTheLeftRecording(recorder);
    EXPECT_TRUE(mapped) << "no review window of the recording opened";
    Screenshot("pindrel-opening-after-box");

    recorder.Signal(SIGTERM);
    ASSERT_TRUE(recorder.WaitForExit(90000));
    EXPECT_EQ(0, recorder.ExitCode()) << recorder.Log().toStdString();
    EXPECT_EQ(size, QFileInfo(file).size()) << "the recording opened stays as it was";
}

// The start hotkey while the recording opens: the recording starts at once,
// and no review window of the recording opened shows during it.
TEST_F(RecorderOpen, AStartWhileARecordingOpensRecordsWithNoReviewWindowOverIt)
{
    const QString file = LeftRecording(256);
    const qint64 size = QFileInfo(file).size();
    HeldOpen held(file.toStdString());
    ASSERT_TRUE(held.Held()) << "leases are not available here";

    Recorder recorder(env);
    ASSERT_TRUE(recorder.WaitForLog("Enter to main application loop", kStartMs)) << recorder.Log().toStdString();
    const std::vector<xcb_window_t> panel = IdleWindows(recorder);
    ASSERT_FALSE(panel.empty());
    client->MovePointer(QPoint(1275, 795));
    // Once the opening has begun, its reading waits.
    OpenCapturedFile(recorder, panel.front());
    Screenshot("pindrel-opening-before-start");

    for (int i = 0; i < 5 && !recorder.Log().contains("show coundown window"); ++i) {
        Hotkey('2');
        recorder.WaitForLog("show coundown window", 10000);
    }
    ASSERT_TRUE(recorder.Log().contains("show coundown window")) << recorder.Log().toStdString();
    // From the countdown to the stop: no review window of the opened one.
    bool reviewShown = false;
    QElapsedTimer t;
    for (t.start(); t.elapsed() < 30000 && !recorder.Log().contains("SetStateCapture");
         recorder.WaitForLog("SetStateCapture", 100))
        reviewShown = reviewShown || ReviewWindowOfTheLeftRecording(recorder);
    ASSERT_TRUE(recorder.Log().contains("SetStateCapture")) << recorder.Log().toStdString();
    for (t.start(); t.elapsed() < 2000; recorder.WaitForLog("\x01never", 100))
        reviewShown = reviewShown || ReviewWindowOfTheLeftRecording(recorder);
    for (int i = 0; i < 5 && !recorder.Log().contains("deleteProject=0"); ++i) {
        reviewShown = reviewShown || ReviewWindowOfTheLeftRecording(recorder);
        Hotkey('2');
        recorder.WaitForLog("deleteProject=0", 10000);
    }
    EXPECT_FALSE(reviewShown) << "the review window showed over the recording";
    ASSERT_TRUE(recorder.WaitForLog("deleteProject=0", 20000)) << recorder.Log().toStdString();
    EXPECT_FALSE(recorder.Log().contains("review window opens '" + projects + "PindrelProject1"))
        << recorder.Log().toStdString();
    ASSERT_TRUE(recorder.WaitForLog("review window opens '", 60000)) << recorder.Log().toStdString();
    const QString project = QuotedAfter(recorder.Log(), "review window opens '");
    EXPECT_NE(projects + "PindrelProject1.zpnproj/", project);
    ASSERT_TRUE(WaitForCompleteReview(recorder)) << recorder.Log().toStdString();
    const QString probed = ProbeCompleteRecording(recorder, project + "video_1.zrec");
    bool ok = false;
    EXPECT_GT(probed.split('\n').last().toDouble(&ok), 1.0) << probed.toStdString();
    EXPECT_TRUE(ok) << probed.toStdString();

    held.Release();
    recorder.Signal(SIGTERM);
    ASSERT_TRUE(recorder.WaitForExit(90000));
    EXPECT_EQ(0, recorder.ExitCode()) << recorder.Log().toStdString();
    EXPECT_EQ(size, QFileInfo(file).size()) << "the recording opened stays as it was";
}

// Escape in the progress window: the recording stays unopened and on disk,
// and the panel takes keys and clicks again. Once it can be read it opens
// whole, its zeros passed over.
TEST_F(RecorderOpen, EscapeInTheProgressWindowLeavesTheRecordingUnopened)
{
    const QString file = LeftRecording(1024);
    const qint64 size = QFileInfo(file).size();
    HeldOpen held(file.toStdString());
    ASSERT_TRUE(held.Held()) << "leases are not available here";

    Recorder recorder(env);
    ASSERT_TRUE(recorder.WaitForLog("Enter to main application loop", kStartMs)) << recorder.Log().toStdString();
    const std::vector<xcb_window_t> panel = IdleWindows(recorder);
    ASSERT_FALSE(panel.empty());
    OpenCapturedFile(recorder, panel.front());
    const xcb_window_t progress = ProgressWindow(recorder);
    ASSERT_NE(XCB_WINDOW_NONE, progress) << recorder.Log().toStdString();
    ASSERT_TRUE(WaitUntilDrawn(progress, 20000));
    Screenshot("pindrel-opening-progress");
    for (int i = 0; i < 5 && !recorder.Log().contains("ended (canceled)"); ++i) {
        PressInto(progress, {}, kEscapeKey);
        recorder.WaitForLog("ended (canceled)", 3000);
    }
    ASSERT_TRUE(recorder.Log().contains("ended (canceled)")) << recorder.Log().toStdString();
    QElapsedTimer t;
    std::vector<xcb_window_t> shown;
    for (t.start(); t.elapsed() < 20000; recorder.WaitForLog("\x01never", 100)) {
        shown = WindowsOf(recorder.Pid(), 0);
        if (shown == panel)
            break;
    }
    EXPECT_EQ(panel, shown) << "only the panel is on the screen";
    EXPECT_FALSE(recorder.Log().contains("review window opens")) << recorder.Log().toStdString();
    EXPECT_FALSE(recorder.Log().contains("delete project")) << recorder.Log().toStdString();
    EXPECT_EQ(size, QFileInfo(file).size());

    // The panel's keys work again; the recording now opens whole.
    held.Release();
    OpenCapturedFile(recorder, panel.front());
    ASSERT_TRUE(recorder.WaitForLog("review window opens '" + projects + "PindrelProject1", 120000))
        << recorder.Log().toStdString();
    ASSERT_TRUE(recorder.WaitForLog("length=", 20000));
    EXPECT_TRUE(recorder.Log().contains("a tail of zeros passed over")) << recorder.Log().toStdString();
    const QRegularExpressionMatch length = QRegularExpression("length=(\\d+) ms").match(recorder.Log());
    ASSERT_TRUE(length.hasMatch());
    EXPECT_NEAR(20000, length.captured(1).toLongLong(), 100);

    recorder.Signal(SIGTERM);
    ASSERT_TRUE(recorder.WaitForExit(90000));
    EXPECT_EQ(0, recorder.ExitCode()) << recorder.Log().toStdString();
    EXPECT_EQ(size, QFileInfo(file).size());
}

// SIGTERM while the recording opens ends the program at once, although the
// reading still waits; the recording stays.
TEST_F(RecorderOpen, ASignalWhileARecordingOpensEndsTheProgramAtOnce)
{
    const QString file = LeftRecording(256);
    const qint64 size = QFileInfo(file).size();
    HeldOpen held(file.toStdString());
    ASSERT_TRUE(held.Held()) << "leases are not available here";

    Recorder recorder(env);
    ASSERT_TRUE(recorder.WaitForLog("Enter to main application loop", kStartMs)) << recorder.Log().toStdString();
    const std::vector<xcb_window_t> panel = IdleWindows(recorder);
    ASSERT_FALSE(panel.empty());
    OpenCapturedFile(recorder, panel.front());

    // The reading is held for longer than this wait (45 s): the program's
    // end does not wait for it.
    recorder.Signal(SIGTERM);
    const bool ended = recorder.WaitForExit(30000);
    held.Release();
    ASSERT_TRUE(ended || recorder.WaitForExit(90000));
    EXPECT_TRUE(ended) << "the program waited for the reading";
    EXPECT_EQ(QProcess::NormalExit, recorder.ExitStatus());
    EXPECT_EQ(0, recorder.ExitCode()) << recorder.Log().toStdString();
    EXPECT_FALSE(recorder.Log().contains("review window opens")) << recorder.Log().toStdString();
    EXPECT_TRUE(QFileInfo(file).exists());
    EXPECT_EQ(size, QFileInfo(file).size());
}
