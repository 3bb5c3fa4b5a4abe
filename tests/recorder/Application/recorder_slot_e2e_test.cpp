// The real Pindrel program opens a recording from disk that it cannot show,
// and the record hotkey comes with that box up: the box goes unanswered, and
// the recording started then is the one that its end deletes. The recording
// made before stays and reads back with FFmpeg.
#include "HeldProgram.h"
#include "RecorderProgramFixture.h"

#include "CaptureProject/Project.h"

#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <memory>

#ifdef ZV_RECORDER_HAS_PANEL
// Its own namespace: the program tests are compiled as one unit.
namespace SlotTest {

const uint32_t kEscape = 0xff1b;
const uint32_t kTab = 0xff09;
const uint32_t kSpace = 0x0020;

// Three seconds of sound and no picture, as Matroska.
bool WriteSoundOnly(const QString& file)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine", "-t", "3", "-c:a", "aac", "-f",
                            "matroska", file});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

class RecorderSlot : public RecorderProgram
{
};

TEST_F(RecorderSlot, ARecordingStartedOverTheOpeningsBoxIsTheOneItsEndDeletes)
{
    enum class End { Signal, Discard, CancelDelete };
    struct Case
    {
        const char* name;
        bool earlier; // a recording P made before, in this run
        End end;
    } const cases[] = {
        {"SIGTERM", true, End::Signal},
        {"Quit command, Discard", true, End::Discard},
        {"Cancel, Delete", true, End::CancelDelete},
        {"SIGTERM, no earlier recording", false, End::Signal},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString projects = home.filePath(QString("Projects%1").arg(++n)) + "/";
        {
            QSettings settings(home.filePath("config/Zolvex/Pindrelpindrel1.conf"), QSettings::IniFormat);
            settings.setValue("projects_path", projects);
        }
        Recorder recorder(env);
        ASSERT_TRUE(recorder.WaitForLog("Enter to main application loop", kStartMs)) << recorder.Log().toStdString();
        const std::vector<xcb_window_t> panels = WindowsOf(recorder.Pid(), 20000);
        ASSERT_EQ(panels.size(), 1u);
        const xcb_window_t panel = panels.front();
        client->MovePointer(QPoint(1275, 795));

        // P: recorded, reviewed, the review window closed.
        QString earlier;
        if (c.earlier) {
            qint64 recordedMs = 0;
            earlier = RecordFor(recorder, 3000, recordedMs);
            ASSERT_FALSE(earlier.isEmpty()) << recorder.Log().toStdString();
            const xcb_window_t review = OneWindowOtherThan(recorder.Pid(), panel);
            ASSERT_NE(review, XCB_WINDOW_NONE) << "no review window on screen";
            ASSERT_TRUE(WaitUntilDrawn(review, 20000));
            CloseWindow(review);
            QElapsedTimer closing;
            for (closing.start(); WindowsOf(recorder.Pid(), 0) != panels;) {
                ASSERT_LT(closing.elapsed(), 20000) << "the review window stays";
                recorder.WaitForLog("\x01never", 50);
            }
        }

        // Q beside it: P's project file and a recording of sound only.
        const QString q = projects + "Q.zpnproj/";
        if (c.earlier) {
            ASSERT_TRUE(QDir().mkpath(q));
            ASSERT_TRUE(QFile::copy(earlier + "project.zpnproj", q + "project.zpnproj"));
        } else {
            ASSERT_TRUE(QDir().mkpath(projects));
            Zolvex::Pindrel::Project::CreateProject(q.toStdString())->AddVideoSourcePath("video_1.zrec");
        }
        ASSERT_TRUE(WriteSoundOnly(q + "video_1.zrec"));

        ASSERT_NO_FATAL_FAILURE(OpenCapturedFile(recorder, panel, "Q.zpnproj"));
        ASSERT_TRUE(recorder.WaitForLog("could not be shown", 60000)) << recorder.Log().toStdString();
        const xcb_window_t box = NewWindow(recorder, panels);
        ASSERT_NE(box, XCB_WINDOW_NONE) << "no box about Q";
        ASSERT_TRUE(WaitUntilDrawn(box, 20000));
        Screenshot("pindrel-slot-box");

        // The record hotkey with the box up: the countdown of N begins.
        const int countdowns = recorder.Log().count("show coundown window");
        const int starts = recorder.Log().count("SetStateCapture");
        for (int i = 0; i < 5 && recorder.Log().count("show coundown window") == countdowns; ++i) {
            Hotkey('2');
            QElapsedTimer t;
            for (t.start(); recorder.Log().count("show coundown window") == countdowns && t.elapsed() < 10000;)
                recorder.WaitForLog("\x01never", 50);
        }
        ASSERT_GT(recorder.Log().count("show coundown window"), countdowns) << recorder.Log().toStdString();
        // The signal must land in the countdown, which runs by the clock: the
        // program is held from here until the signal is on its way. Held with
        // two ticks still to come, the one tick it may catch up on waking
        // cannot end the countdown before the signal is read.
        std::unique_ptr<Held> held;
        if (c.end == End::Signal) {
            held.reset(new Held(pid_t(recorder.Pid())));
            const qint64 into = MsSinceLogged(recorder.Log(), "show coundown window");
            ASSERT_TRUE(into >= 0 && into < 3000) << "held " << into << " ms into the countdown\n"
                                                  << recorder.Log().toStdString();
        }
        const QString started = QuotedAfter(recorder.Log(), "project='");
        ASSERT_FALSE(started.isEmpty());
        ASSERT_NE(started, earlier);
        ASSERT_TRUE(QFileInfo(started).isDir());
        Screenshot("pindrel-slot-countdown");
        const std::vector<xcb_window_t> shown = WindowsOf(recorder.Pid(), 0);
        EXPECT_TRUE(std::find(shown.begin(), shown.end(), box) == shown.end()) << "the box is still up";

        if (c.end == End::Signal) {
            recorder.Signal(SIGTERM);
            held.reset();
        } else {
            QElapsedTimer counting;
            for (counting.start(); recorder.Log().count("SetStateCapture") == starts && recorder.Running();) {
                ASSERT_LT(counting.elapsed(), 30000) << recorder.Log().toStdString();
                recorder.WaitForLog("\x01never", 50);
            }
            const std::vector<xcb_window_t> before = WindowsOf(recorder.Pid(), 0);
            xcb_window_t question = XCB_WINDOW_NONE;
            if (c.end == End::Discard) {
                for (int i = 0; i < 5 && question == XCB_WINDOW_NONE; ++i) {
                    PressInto(panel, {kControlL}, kLetterQ);
                    question = NewWindow(recorder, before);
                }
            } else {
                question = CancelRecording(recorder, panel);
            }
            ASSERT_NE(question, XCB_WINDOW_NONE) << "no question on screen\n" << recorder.Log().toStdString();
            ASSERT_TRUE(WaitUntilDrawn(question, 20000));
            Screenshot(c.end == End::Discard ? "pindrel-slot-quit-question" : "pindrel-slot-cancel-question");
            if (c.end == End::Discard) {
                // Discard follows Stop and Keep, which has the focus.
                PressInto(question, {}, kTab);
                PressInto(question, {}, kSpace);
                ASSERT_TRUE(recorder.WaitForLog("discard the recording", 20000)) << recorder.Log().toStdString();
            } else {
                // Delete is the default answer.
                PressInto(question, {}, kReturn);
                ASSERT_TRUE(recorder.WaitForLog("deleteProject=1", 20000)) << recorder.Log().toStdString();
                ASSERT_TRUE(recorder.WaitForLog("delete project '" + started, 20000)) << recorder.Log().toStdString();
                Quit(recorder);
            }
            AnswerUntilExit(recorder, before, "pindrel-slot-feedback");
        }
        ASSERT_TRUE(recorder.WaitForExit(90000)) << recorder.Log().toStdString();
        EXPECT_EQ(QProcess::NormalExit, recorder.ExitStatus());
        EXPECT_EQ(0, recorder.ExitCode()) << recorder.Log().toStdString();

        // N is gone; P and Q stay, and P reads back whole.
        EXPECT_TRUE(recorder.InOrder({"delete project '" + started, "Exit code 0"}));
        EXPECT_FALSE(QFileInfo::exists(started)) << started.toStdString();
        EXPECT_TRUE(QFileInfo::exists(q + "video_1.zrec"));
        if (c.earlier) {
            EXPECT_FALSE(recorder.Log().contains("delete project '" + earlier)) << recorder.Log().toStdString();
            const QStringList probed = Probe(earlier + "video_1.zrec").split('\n');
            ASSERT_GE(probed.size(), 2) << probed.join('|').toStdString();
            bool ok = false;
            const double seconds = probed.last().toDouble(&ok);
            EXPECT_TRUE(ok && seconds > 2.0) << probed.join('|').toStdString();
        }
        EXPECT_EQ(QDir(projects).entryList({"PindrelProject*"}, QDir::AllEntries).size(), c.earlier ? 1 : 0)
            << QDir(projects).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();
    }
}
} // namespace SlotTest
#endif
