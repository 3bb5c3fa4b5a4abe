// The real Pindrel program ended while it records: by the desktop's signals,
// by the user's Quit command, and by a disk that fills up. What was recorded
// stays and reads back with FFmpeg.
#include "RecorderProgramFixture.h"

#include "../../support/file_size_limit.h"

#include "CaptureProject/Project.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <functional>

#include <unistd.h>

namespace {

const uint32_t kEscape = 0xff1b;

// The packets FFmpeg reads of the file's picture (or of all its streams),
// start to end: their count and the time the last one ends at in ms; -1 when
// the file cannot be read.
struct ReadBack
{
    int packets = -1;
    long long endMs = -1;
};

ReadBack ReadVideoBack(const QString& file, bool allStreams = false)
{
    QStringList arguments{"-v", "error"};
    if (!allStreams)
        arguments << "-select_streams" << "v:0";
    arguments << "-show_entries" << "packet=pts_time,duration_time" << "-of" << "csv=p=0" << file;
    QProcess probe;
    probe.start("ffprobe", arguments);
    ReadBack r;
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
        return r;
    r.packets = 0;
    for (const QString& line : QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(',');
        ++r.packets;
        const double end = parts.value(0).toDouble() + parts.value(1).toDouble();
        r.endMs = std::max(r.endMs, static_cast<long long>(end * 1000));
    }
    return r;
}

// The length the file states (written when it is completed); -1 without one.
long long StatedLengthMs(const QString& file)
{
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file});
    bool ok = false;
    const double seconds =
        probe.waitForFinished(20000) ? QString::fromUtf8(probe.readAllStandardOutput()).trimmed().toDouble(&ok) : 0;
    return ok ? static_cast<long long>(seconds * 1000) : -1;
}

} // namespace

class RecorderQuitRecording : public RecorderProgram
{
protected:
    // Where the recording's file stops growing: seconds into a recording.
    static const rlim_t kLimitBytes = 400 * 1024;

    // Starts a recording with the hotkey; its project folder, empty when it
    // did not start.
    QString StartRecording(Recorder& recorder)
    {
        for (int i = 0; i < 5 && !recorder.Log().contains("show coundown window"); ++i) {
            Hotkey('2');
            recorder.WaitForLog("show coundown window", 10000);
        }
        if (!recorder.WaitForLog("SetStateCapture", 30000))
            return QString();
        return QuotedAfter(recorder.Log(), "project='");
    }

    void RecordFor(Recorder& recorder, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms && recorder.Running())
            recorder.WaitForLog("\x01never", 50);
    }

    // The program's newest window that is not one of `before`; none after 20 s.
    xcb_window_t NewWindow(Recorder& recorder, const std::vector<xcb_window_t>& before)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000 && recorder.Running()) {
            for (auto it = WindowsOf(recorder.Pid(), 0); !it.empty(); it.pop_back())
                if (std::find(before.begin(), before.end(), it.back()) == before.end())
                    return it.back();
            recorder.WaitForLog("\x01never", 50);
        }
        return XCB_WINDOW_NONE;
    }

    // What a user finds after the program ended: the folder Open Captured
    // File takes, and a file FFmpeg reads to its end.
    ReadBack ExpectKept(const QString& project, long long minMs)
    {
        EXPECT_TRUE(QFileInfo(project).isDir()) << project.toStdString();
        EXPECT_TRUE(Zolvex::Pindrel::Project::IsRecordingProject(project.toStdString())) << project.toStdString();
        const ReadBack read = ReadVideoBack(project + "video_1.zrec");
        EXPECT_GT(read.packets, 0);
        EXPECT_GE(read.endMs, minMs);
        return read;
    }

    // Paints noise, which compresses badly, into a window over the middle
    // of the screen (the default area recorded) until `done`.
    void PaintNoiseUntil(Recorder& recorder, const std::function<bool()>& done, int ms)
    {
        const QRect rect(400, 240, 480, 320);
        const xcb_window_t w = client->CreateWindow(rect, true);
        QImage noise(rect.size(), QImage::Format_RGB32);
        quint32 seed = 1;
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms && recorder.Running()) {
            for (int y = 0; y < noise.height(); ++y) {
                QRgb* line = reinterpret_cast<QRgb*>(noise.scanLine(y));
                for (int x = 0; x < noise.width(); ++x) {
                    seed = seed * 1664525u + 1013904223u;
                    line[x] = 0xff000000u | (seed >> 8);
                }
            }
            client->Paint(w, noise);
            client->Sync();
            recorder.WaitForLog("\x01never", 40);
        }
        client->Destroy(w);
        client->Sync();
    }
};

TEST_F(RecorderQuitRecording, ASignalStopsTheRecordingKeepsItAndEndsWithStatusZero)
{
    struct Case
    {
        int signal;
        bool paused;
    };
    for (const Case c : {Case{SIGTERM, false}, Case{SIGINT, false}, Case{SIGHUP, true}}) {
        SCOPED_TRACE(std::to_string(c.signal) + (c.paused ? ", paused" : ""));
        Recorder recorder(env);
        ASSERT_TRUE(recorder.WaitForLog("Enter to main application loop", kStartMs)) << recorder.Log().toStdString();
        ASSERT_FALSE(IdleWindows(recorder).empty());
        client->MovePointer(QPoint(1275, 795));
        const QString project = StartRecording(recorder);
        ASSERT_FALSE(project.isEmpty()) << recorder.Log().toStdString();
        QElapsedTimer recording;
        recording.start();
        RecordFor(recorder, 2000);
        if (c.paused) {
            Hotkey('1');
            ASSERT_TRUE(recorder.WaitForLog("seneder=3", 20000)) << recorder.Log().toStdString();
        }
        const qint64 recordedMs = recording.elapsed();
        recorder.Signal(c.signal);
        ASSERT_TRUE(recorder.WaitForExit(90000)) << recorder.Log().toStdString();
        EXPECT_EQ(QProcess::NormalExit, recorder.ExitStatus());
        EXPECT_EQ(0, recorder.ExitCode()) << recorder.Log().toStdString();
        EXPECT_TRUE(recorder.InOrder({QString("Signal %1: quitting").arg(c.signal), "deleteProject=0",
                                      "the recording stays in '" + project + "'", "Exit code 0"}));
        EXPECT_FALSE(recorder.Log().contains("deleteProject=1"));
        EXPECT_FALSE(recorder.Log().contains("Feedback prompt"));
        const ReadBack read = ExpectKept(project, 1500);
        // Completed as a stop completes it: the file states the length it holds.
        const long long stated = StatedLengthMs(project + "video_1.zrec");
        EXPECT_NEAR(stated, read.endMs, 200) << "recorded for " << recordedMs << " ms";
    }
}

#ifdef ZV_RECORDER_HAS_PANEL
TEST_F(RecorderQuitRecording, TheQuitCommandWhileRecordingAsksGoesOnOrKeepsTheRecording)
{
    Recorder recorder(env);
    ASSERT_TRUE(recorder.WaitForLog("Enter to main application loop", kStartMs)) << recorder.Log().toStdString();
    const std::vector<xcb_window_t> panel = WindowsOf(recorder.Pid(), 20000);
    ASSERT_EQ(1u, panel.size());
    client->MovePointer(QPoint(1275, 795));
    const QString project = StartRecording(recorder);
    ASSERT_FALSE(project.isEmpty()) << recorder.Log().toStdString();
    RecordFor(recorder, 1000);

    // Quit, and go on recording.
    std::vector<xcb_window_t> before = WindowsOf(recorder.Pid(), 0);
    PressInto(panel.front(), {kControlL}, kLetterQ);
    ASSERT_TRUE(recorder.WaitForLog("RequestQuit", 20000)) << recorder.Log().toStdString();
    xcb_window_t question = NewWindow(recorder, before);
    ASSERT_NE(XCB_WINDOW_NONE, question) << "no question on screen";
    ASSERT_TRUE(WaitUntilDrawn(question, 20000));
    Screenshot("pindrel-quit-while-recording");
    // Beside the standard area in the middle of the screen, where the
    // notices go, and not in the film.
    const QRect area(320, 160, 640, 480);
    const QRect asked = Geometry(question);
    EXPECT_FALSE(asked.intersects(area)) << "the question is filmed at " << asked.x() << "," << asked.y() << " "
                                         << asked.width() << "x" << asked.height();
    PressInto(question, {}, kEscape);
    ASSERT_TRUE(recorder.WaitForLog("go on recording", 20000)) << recorder.Log().toStdString();
    RecordFor(recorder, 1500);
    EXPECT_TRUE(recorder.Running());
    EXPECT_FALSE(recorder.Log().contains("deleteProject=")) << "the recording goes on";

    // Quit again, and stop and keep it: the answer Return gives.
    before = WindowsOf(recorder.Pid(), 0);
    PressInto(panel.front(), {kControlL}, kLetterQ);
    question = NewWindow(recorder, before);
    ASSERT_NE(XCB_WINDOW_NONE, question) << "no question on screen";
    ASSERT_TRUE(WaitUntilDrawn(question, 20000));
    PressInto(question, {}, kReturn);
    ASSERT_TRUE(recorder.WaitForLog("stop and keep the recording", 20000)) << recorder.Log().toStdString();
    // The run's feedback prompt is answered on the way out.
    AnswerUntilExit(recorder, before, "pindrel-quit-keep-feedback");
    ASSERT_TRUE(recorder.WaitForExit(1000));
    EXPECT_EQ(0, recorder.ExitCode()) << recorder.Log().toStdString();
    EXPECT_TRUE(recorder.InOrder({"deleteProject=0", "the recording stays in '" + project + "'", "Exit code 0"}));
    EXPECT_FALSE(recorder.Log().contains("deleteProject=1"));
    ExpectKept(project, 2000);
}
#endif

#ifdef ZV_RECORDER_HAS_PANEL
// The stop hotkey pressed while the quit question is up: the question goes
// with the recording it asked about, and the quit goes on with nothing
// recording. The recording is kept and reads back to its end.
TEST_F(RecorderQuitRecording, StoppingUnderTheQuitQuestionClosesItAndTheQuitKeepsTheRecording)
{
    Recorder recorder(env);
    ASSERT_TRUE(recorder.WaitForLog("Enter to main application loop", kStartMs)) << recorder.Log().toStdString();
    const std::vector<xcb_window_t> panel = WindowsOf(recorder.Pid(), 20000);
    ASSERT_EQ(1u, panel.size());
    client->MovePointer(QPoint(1275, 795));
    const QString project = StartRecording(recorder);
    ASSERT_FALSE(project.isEmpty()) << recorder.Log().toStdString();
    RecordFor(recorder, 1500);

    const std::vector<xcb_window_t> before = WindowsOf(recorder.Pid(), 0);
    PressInto(panel.front(), {kControlL}, kLetterQ);
    const xcb_window_t question = NewWindow(recorder, before);
    ASSERT_NE(XCB_WINDOW_NONE, question) << "no question on screen";
    ASSERT_TRUE(WaitUntilDrawn(question, 20000));
    for (int i = 0; i < 5 && !recorder.Log().contains("deleteProject=0"); ++i) {
        Hotkey('2');
        recorder.WaitForLog("deleteProject=0", 10000);
    }
    ASSERT_TRUE(recorder.Log().contains("deleteProject=0")) << recorder.Log().toStdString();

    // Off the screen, or the program ended with it.
    QElapsedTimer t;
    t.start();
    bool shown = true;
    while (t.elapsed() < 20000 && recorder.Running()) {
        const std::vector<xcb_window_t> now = WindowsOf(recorder.Pid(), 0);
        shown = std::find(now.begin(), now.end(), question) != now.end();
        if (!shown)
            break;
        recorder.WaitForLog("\x01never", 50);
    }
    if (shown && recorder.Running())
        Screenshot("pindrel-quit-question-outlives-the-recording");
    ASSERT_FALSE(shown && recorder.Running()) << "the question stays up after the recording stopped";
    ASSERT_TRUE(recorder.WaitForLog("the quit goes on", 20000)) << recorder.Log().toStdString();
    // The run's feedback prompt is answered on the way out.
    AnswerUntilExit(recorder, before, "pindrel-stop-under-quit-feedback");
    ASSERT_TRUE(recorder.WaitForExit(1000));
    EXPECT_EQ(QProcess::NormalExit, recorder.ExitStatus());
    EXPECT_EQ(0, recorder.ExitCode()) << recorder.Log().toStdString();
    EXPECT_TRUE(recorder.InOrder({"deleteProject=0", "review window opens '" + project + "'", "the quit goes on",
                                  "Exit code 0"}));
    EXPECT_FALSE(recorder.Log().contains("deleteProject=1"));
    ExpectKept(project, 1000);
}
#endif

#ifdef ZV_RECORDER_HAS_PANEL
// A recording of the whole screen leaves no room beside it: the question is
// not filmed all the same, since the recording waits while it is up.
TEST_F(RecorderQuitRecording, TheQuitQuestionOverAWholeScreenRecordingIsNotFilmed)
{
    {
        QSettings settings(home.filePath("config/Zolvex/Pindrelpindrel1.conf"), QSettings::IniFormat);
        settings.setValue("user_capture_selected_area", "0;0;1280;800");
        settings.setValue("last_desktop_screens", "0,0,1280,800;");
    }
    Recorder recorder(env);
    ASSERT_TRUE(recorder.WaitForLog("Enter to main application loop", kStartMs)) << recorder.Log().toStdString();
    const std::vector<xcb_window_t> panel = WindowsOf(recorder.Pid(), 20000);
    ASSERT_EQ(1u, panel.size());
    client->MovePointer(QPoint(1275, 795));
    const QString project = StartRecording(recorder);
    ASSERT_FALSE(project.isEmpty()) << recorder.Log().toStdString();
    QElapsedTimer recording;
    recording.start();
    RecordFor(recorder, 1500);

    const std::vector<xcb_window_t> before = WindowsOf(recorder.Pid(), 0);
    PressInto(panel.front(), {kControlL}, kLetterQ);
    const xcb_window_t question = NewWindow(recorder, before);
    ASSERT_NE(XCB_WINDOW_NONE, question) << "no question on screen";
    QElapsedTimer asked;
    asked.start();
    ASSERT_TRUE(WaitUntilDrawn(question, 20000));
    Screenshot("pindrel-quit-over-the-whole-screen");
    RecordFor(recorder, 3000 - int(asked.elapsed()));
    PressInto(question, {}, kEscape);
    ASSERT_TRUE(recorder.WaitForLog("go on recording", 20000)) << recorder.Log().toStdString();
    const qint64 askedMs = asked.elapsed();
    EXPECT_TRUE(recorder.InOrder({"paused while asking", "go on recording"}));
    RecordFor(recorder, 1500);
    for (int i = 0; i < 5 && !recorder.Log().contains("deleteProject=0"); ++i) {
        Hotkey('2');
        recorder.WaitForLog("deleteProject=0", 10000);
    }
    const qint64 recordedMs = recording.elapsed();
    ASSERT_TRUE(recorder.WaitForLog("review window opens '", 60000)) << recorder.Log().toStdString();
    ASSERT_TRUE(WaitForCompleteReview(recorder)) << recorder.Log().toStdString();

    // The film holds the time before and after the question, not the
    // question's own.
    const ReadBack read = ExpectKept(project, 2000);
    EXPECT_NEAR(double(read.endMs), double(recordedMs - askedMs), 1200.0)
        << "recorded for " << recordedMs << " ms, of which the question was up " << askedMs << " ms";
}
#endif

TEST_F(RecorderQuitRecording, ADiskThatFillsUpKeepsWhatWasRecordedBeforeIt)
{
    // Every file the program writes ends at this size, as on a full disk.
    std::unique_ptr<Recorder> started;
    {
        ZvTest::FileSizeLimit limit(kLimitBytes);
        started.reset(new Recorder(env));
    }
    Recorder& recorder = *started;
    ASSERT_TRUE(recorder.WaitForLog("Enter to main application loop", kStartMs)) << recorder.Log().toStdString();
    const std::vector<xcb_window_t> shown = IdleWindows(recorder);
    ASSERT_FALSE(shown.empty());
    client->MovePointer(QPoint(1275, 795));
    const QString project = StartRecording(recorder);
    ASSERT_FALSE(project.isEmpty()) << recorder.Log().toStdString();
    // A still picture first, then one that fills the disk within seconds.
    RecordFor(recorder, 1500);
    PaintNoiseUntil(recorder, [&] { return recorder.Log().contains("ForceStopCaptureWithError"); }, 120000);
    ASSERT_TRUE(recorder.WaitForLog("ForceStopCaptureWithError", 1000)) << recorder.Log().toStdString();
    ASSERT_TRUE(recorder.WaitForLog("the recording up to the error stays", 30000)) << recorder.Log().toStdString();
    EXPECT_FALSE(recorder.Log().contains("deleteProject=1"));

    // The "Capture error" box says so; a user reads it and answers it.
    const xcb_window_t box = NewWindow(recorder, shown);
    ASSERT_NE(XCB_WINDOW_NONE, box);
    ASSERT_TRUE(WaitUntilDrawn(box, 20000));
    Screenshot("pindrel-disk-full-error");
    ExpectKept(project, 500);

    recorder.Signal(SIGTERM);
    ASSERT_TRUE(recorder.WaitForExit(90000));
    EXPECT_EQ(0, recorder.ExitCode()) << recorder.Log().toStdString();
    ExpectKept(project, 500);
}

// A recording left by a killed recorder, its file then grown by a tail of
// zeros (as a power cut or a file system that allocates ahead leaves it):
// started again, Capture > Open Captured File shows it in the review window
// with the length FFmpeg reads, and no box calls it unreadable.
TEST_F(RecorderQuitRecording, ARecordingLeftWithAZeroFilledTailOpensInTheReviewWindow)
{
    QString project;
    {
        Recorder recorder(env);
        ASSERT_TRUE(recorder.WaitForLog("Enter to main application loop", kStartMs)) << recorder.Log().toStdString();
        ASSERT_FALSE(IdleWindows(recorder).empty());
        client->MovePointer(QPoint(1275, 795));
        project = StartRecording(recorder);
        ASSERT_FALSE(project.isEmpty()) << recorder.Log().toStdString();
        RecordFor(recorder, 2500);
        recorder.Signal(SIGKILL);
        ASSERT_TRUE(recorder.WaitForExit(30000));
    }
    const QString file = project + "video_1.zrec";
    const ReadBack read = ReadVideoBack(file);
    ASSERT_GT(read.packets, 0);
    ASSERT_GT(read.endMs, 1000);
    // The sound, written ahead of the picture, may end later by however far
    // the picture lagged when the recorder was killed: the file lasts as long
    // as its longest stream, and so does what the review window shows.
    const ReadBack whole = ReadVideoBack(file, true);
    ASSERT_GE(whole.endMs, read.endMs);
    const qint64 size = QFileInfo(file).size();
    ASSERT_EQ(0, ::truncate(file.toUtf8().constData(), size + (1LL << 30)));

    Recorder recorder(env);
    ASSERT_TRUE(recorder.WaitForLog("Enter to main application loop", kStartMs)) << recorder.Log().toStdString();
    const std::vector<xcb_window_t> panel = IdleWindows(recorder);
    ASSERT_FALSE(panel.empty());
    // Capture > Open Captured File from the keyboard, by its shortcut or
    // through the menu bar (Alt, over to Capture, up from its top to the
    // last item and the one above); again while no dialog has come, as a
    // busy machine may lose keys.
    const uint32_t kAltL = 0xffe9, kRight = 0xff53, kUp = 0xff52, kLetterO = 0x006f;
    std::vector<xcb_window_t> windows = WindowsOf(recorder.Pid(), 0);
    QElapsedTimer t;
    for (int tries = 0; tries < 8 && windows.size() <= panel.size(); ++tries) {
        if (tries % 2 == 0) {
            PressInto(panel.front(), {kControlL}, kLetterO);
        } else {
            PressInto(panel.front(), {}, kEscape);
            PressInto(panel.front(), {}, kEscape);
            PressInto(panel.front(), {}, kAltL);
            for (uint32_t key : {kRight, kReturn, kUp, kUp, kReturn})
                PressInto(panel.front(), {}, key);
        }
        for (t.start(); windows.size() <= panel.size() && t.elapsed() < 15000; windows = WindowsOf(recorder.Pid(), 0))
            recorder.WaitForLog("\x01never", 50);
        if (windows.size() > panel.size())
            break;
    }
    ASSERT_GT(windows.size(), panel.size()) << "no dialog to choose the recording";
    const xcb_window_t dialog = windows.back();
    ASSERT_TRUE(WaitUntilDrawn(dialog, 20000));
    Screenshot("pindrel-open-captured-file");
    // The dialog opens in the projects folder: the recording's name, typed
    // over what the field holds, again while it has not been taken.
    const uint32_t kLetterA = 0x0061;
    for (int i = 0; i < 5 && !recorder.Log().contains("LoadProject("); ++i) {
        PressInto(dialog, {kControlL}, kLetterA);
        for (const QChar ch : QDir(project).dirName()) {
            const bool shift = ch.isUpper();
            PressInto(dialog, shift ? std::vector<uint32_t>{0xffe1} : std::vector<uint32_t>{}, ch.toLower().unicode());
        }
        PressInto(dialog, {}, kReturn);
        recorder.WaitForLog("LoadProject(", 10000);
    }
    ASSERT_TRUE(recorder.WaitForLog("review window opens '" + project + "'", 120000)) << recorder.Log().toStdString();
    ASSERT_TRUE(recorder.WaitForLog("length=", 20000));
    EXPECT_FALSE(recorder.Log().contains("cannot be read")) << recorder.Log().toStdString();
    EXPECT_FALSE(recorder.Log().contains("could not be shown")) << recorder.Log().toStdString();
    const QRegularExpressionMatch shownLength = QRegularExpression("length=(\\d+) ms").match(recorder.Log());
    ASSERT_TRUE(shownLength.hasMatch());
    EXPECT_NEAR(whole.endMs, shownLength.captured(1).toLongLong(), 100);

    // The review window is on the screen, and no box beside it.
    const std::vector<xcb_window_t> shown = IdleWindows(recorder);
    Screenshot("pindrel-left-recording-review");
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(1u, shown.size()) << "a box beside the review window";
    Quit(recorder);
    AnswerUntilExit(recorder, shown, "pindrel-left-recording-feedback");
    ASSERT_TRUE(recorder.WaitForExit(1000));
    EXPECT_EQ(0, recorder.ExitCode()) << recorder.Log().toStdString();
}

// Quitting in the countdown, before anything is recorded, leaves nothing
// behind: no folder that the next Open Captured File finds empty.
TEST_F(RecorderQuitRecording, QuittingInTheCountdownLeavesNoFolderBehind)
{
    struct Case
    {
        const char* name;
        int signal; // 0: the user's Quit command
    };
    std::vector<Case> cases = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}};
#ifdef ZV_RECORDER_HAS_PANEL
    cases.push_back({"Quit command", 0});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder(env);
        ASSERT_TRUE(recorder.WaitForLog("Enter to main application loop", kStartMs)) << recorder.Log().toStdString();
        const std::vector<xcb_window_t> shown = IdleWindows(recorder);
        ASSERT_FALSE(shown.empty());
        client->MovePointer(QPoint(1275, 795));
        for (int i = 0; i < 5 && !recorder.Log().contains("show coundown window"); ++i) {
            Hotkey('2');
            recorder.WaitForLog("show coundown window", 10000);
        }
        ASSERT_TRUE(recorder.Log().contains("show coundown window")) << recorder.Log().toStdString();
        // The start has made the recording's folder, and its file, by now.
        const QString project = QuotedAfter(recorder.Log(), "project='");
        ASSERT_FALSE(project.isEmpty()) << recorder.Log().toStdString();
        ASSERT_TRUE(QFileInfo(project).isDir()) << project.toStdString();
        const QDir projects = QFileInfo(QDir::cleanPath(project)).dir();

        if (c.signal) {
            recorder.Signal(c.signal);
        } else {
            PressInto(shown.front(), {kControlL}, kLetterQ);
            AnswerUntilExit(recorder, shown, "pindrel-quit-in-countdown-feedback");
        }
        ASSERT_TRUE(recorder.WaitForExit(90000)) << recorder.Log().toStdString();
        EXPECT_EQ(QProcess::NormalExit, recorder.ExitStatus());
        EXPECT_EQ(0, recorder.ExitCode()) << recorder.Log().toStdString();
        EXPECT_TRUE(recorder.InOrder({"quitting in the countdown", "delete project '" + project, "Exit code 0"}));
        EXPECT_FALSE(recorder.Log().contains("SetStateCapture")) << "the recording never began";
        EXPECT_FALSE(QFileInfo::exists(project)) << project.toStdString();
        EXPECT_TRUE(projects.entryList({"*.zpnproj"}, QDir::AllEntries | QDir::Hidden).isEmpty())
            << projects.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();
    }
}
