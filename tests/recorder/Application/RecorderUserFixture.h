// The real recorder driven as a user would on a screen with room for the
// capture panel beside an area in its middle: recording to the review window,
// and what ffprobe reads of the files it saves.
#pragma once

#include "RecorderProgramFixture.h"
#include "poll_until.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSize>

#ifdef ZV_RECORDER_HAS_PANEL
namespace {

// What ffprobe reads of a file's first stream of a kind ("v", "a"): the
// entries asked for, comma-separated; empty when it cannot.
QString ProbeStream(const QString& file, const QString& kind, const QString& entries)
{
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-select_streams", kind + ":0", "-show_entries", "stream=" + entries,
                            "-of", "csv=p=0", file});
    if (!probe.waitForFinished(20000) || probe.exitCode() != 0)
        return QString();
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

QSize VideoSize(const QString& file)
{
    const QStringList size = ProbeStream(file, "v", "width,height").split(',');
    return size.size() == 2 ? QSize(size[0].toInt(), size[1].toInt()) : QSize();
}

} // namespace

// On a screen with room for the panel beside an area in its middle.
class RecorderUser : public RecorderProgram
{
protected:
    RecorderUser() : RecorderProgram(QSize(1920, 1080)) {}

    // Waits until ffprobe reads the whole recording (the file is completed in
    // the background after the stop); its video size.
    QSize WaitForRecording(Recorder& recorder, const QString& file)
    {
        ProbeCompleteRecording(recorder, file);
        return VideoSize(file);
    }

    // Waits for the started recorder's panel, records about `ms` with the
    // hotkey and finds the review window that follows, with its project.
    void RecordToReview(Recorder& recorder, int ms, xcb_window_t& panel, QString& project, xcb_window_t& review,
                        qint64& recordedMs)
    {
        ASSERT_TRUE(recorder.WaitForLog("Enter to main application loop", kStartMs)) << recorder.Log().toStdString();
        const std::vector<xcb_window_t> panels = WindowsOf(recorder.Pid(), 20000);
        ASSERT_EQ(panels.size(), 1u);
        panel = panels.front();
        client->MovePointer(QPoint(1915, 1075));
        project = RecordFor(recorder, ms, recordedMs);
        ASSERT_FALSE(project.isEmpty()) << recorder.Log().toStdString();
        // The review window is the recorder's one window now.
        review = OneWindowOtherThan(recorder.Pid(), panel);
        ASSERT_NE(review, XCB_WINDOW_NONE) << "no review window on screen";
        ASSERT_TRUE(WaitUntilDrawn(review, 20000)) << "the review window is not drawn";
    }

    // Waits until the review window has closed and the capture panel is the
    // program's one window again; false after `ms` or when the program ended.
    bool WaitForPanelOnly(Recorder& recorder, xcb_window_t panel, int ms)
    {
        std::vector<xcb_window_t> windows;
        QElapsedTimer t;
        t.start();
        while ((windows = WindowsOf(recorder.Pid(), 0)).size() != 1 || windows.front() != panel) {
            if (t.elapsed() > ms || !recorder.Running())
                return false;
            recorder.WaitForLog("\x01never", 100);
        }
        return true;
    }

    // What Save writes: the results folder is the projects folder's parent;
    // the file takes the project's name.
    static QString SavedFile(const QString& project, const QString& extension)
    {
        QDir root(project);
        const QString name = root.dirName().remove(".zpnproj");
        return root.cdUp() && root.cdUp() ? root.filePath(name + "." + extension) : QString();
    }

    // Clicks `button` until the log holds `logged` once more than before.
    void ClickUntilLogged(Recorder& recorder, const QRect& button, const QString& logged)
    {
        const int before = recorder.Log().count(logged);
        for (int i = 0; i < 5 && recorder.Log().count(logged) == before; ++i) {
            Click(button.center());
            QElapsedTimer clicked;
            for (clicked.start(); recorder.Log().count(logged) == before && clicked.elapsed() < 10000;)
                recorder.WaitForLog("\x01never", 20);
        }
        ASSERT_GT(recorder.Log().count(logged), before) << recorder.Log().toStdString();
    }

    // What a save in `results` has written so far: its hidden files, with
    // their sizes and times of change.
    static QStringList SaveWritten(const QString& results)
    {
        QStringList written;
        for (const QFileInfo& file : QDir(results).entryInfoList(QDir::Files | QDir::Hidden))
            if (file.fileName().startsWith('.'))
                written << file.fileName() + " " + QString::number(file.size()) + " " +
                               QString::number(file.lastModified().toMSecsSinceEpoch());
        return written;
    }

    // Answers what the recorder says over the review window `shown` (the
    // notice of a saved file, a feedback prompt) with Return until only the
    // capture panel is left; the windows answered are added to `answered`.
    // A loaded machine may take long over the save: it fails only when the
    // save into `results` has stood still for `ms` (nothing written, nothing
    // to answer).
    void AnswerUntilPanelOnly(Recorder& recorder, xcb_window_t panel, xcb_window_t shown, const QString& shot,
                              std::vector<xcb_window_t>& answered, const QString& results, int ms)
    {
        QElapsedTimer still;
        QStringList written = SaveWritten(results);
        for (still.start(); WindowsOf(recorder.Pid(), 0) != std::vector<xcb_window_t>{panel};) {
            const QStringList now = SaveWritten(results);
            if (now != written) {
                written = now;
                still.restart();
            }
            ASSERT_LT(still.elapsed(), ms) << "the review window stays, the save stands still\n"
                                           << written.join('\n').toStdString() << "\n"
                                           << recorder.Log().toStdString();
            for (xcb_window_t w : WindowsOf(recorder.Pid(), 0)) {
                if (w == panel || w == shown || std::find(answered.begin(), answered.end(), w) != answered.end())
                    continue;
                ASSERT_TRUE(WaitUntilDrawn(w, 20000));
                Screenshot(shot);
                PressInto(w, {}, kReturn);
                answered.push_back(w);
                still.restart();
            }
            recorder.WaitForLog("\x01never", 100);
        }
    }

    // The editor a click on Edit started, found by the log it writes into
    // `logs`: its pid, and its window with the new-project dialog over it.
    void EditorWithItsDialog(Recorder& recorder, const QString& logs, qint64& editor,
                             std::vector<xcb_window_t>& windows)
    {
        ASSERT_TRUE(ZvTest::PollUntil([&] { return !EditorLog(logs, &editor).isEmpty(); },
                                      std::chrono::seconds(120), std::chrono::milliseconds(100)))
            << "no editor started; " << QDir(logs).entryList().join(", ").toStdString() << "\n"
            << recorder.Log().toStdString();
        ASSERT_TRUE(ZvTest::PollUntil([&] { return (windows = WindowsOf(editor, 0)).size() >= 2; },
                                      std::chrono::seconds(120), std::chrono::milliseconds(100)))
            << "the window and its new-project dialog; " << windows.size() << " shown\n"
            << EditorLog(logs, &editor).toStdString();
        ASSERT_EQ(2u, windows.size()) << "the window and its new-project dialog";
    }

    // Escape on the editor's dialog until only its main window is left; a
    // key the dialog was not yet taking is given again.
    void CloseEditorDialog(qint64 editor, xcb_window_t dialog)
    {
        auto closed = [&] { return WindowsOf(editor, 0).size() <= 1; };
        for (int i = 0; i < 5 && !closed(); ++i) {
            PressInto(dialog, {}, 0xff1b);
            ZvTest::PollUntil(closed, std::chrono::seconds(10), std::chrono::milliseconds(50));
        }
        ASSERT_EQ(1u, WindowsOf(editor, 0).size()) << "the new-project dialog stays";
    }

    void QuitAfterReview(Recorder& recorder)
    {
        const std::vector<xcb_window_t> shown = IdleWindows(recorder);
        Quit(recorder);
        AnswerUntilExit(recorder, shown, "pindrel-review-feedback");
        ASSERT_TRUE(recorder.WaitForExit(1000));
        EXPECT_EQ(0, recorder.ExitCode()) << recorder.Log().toStdString();
    }
};
#endif
