// The real editor program and the recorder's hand-off link: a recording
// handed over while the editor is closing stays the recorder's.
#include "EditorProcess.h"

#include <App/HandoffReceipt.h>
#include <App/Oromel/Linux/DorunCommunication.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <functional>
#include <memory>

// Named, so that a unity build keeps these apart from the other program tests'.
namespace HandOffProgram {
namespace {

const QString editorBinary = QStringLiteral(DORUN_BINARY);

class HandOffProgramTest : public ::testing::Test
{
protected:
    HandOffProgramTest()
        : home(editorBinary)
    {
    }

    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs the X server of the test run";
        ASSERT_TRUE(home.ok());
        ASSERT_TRUE(screen.ok());
    }

    void TearDown() override
    {
        if (editor && editor->state() != QProcess::NotRunning) {
            editor->kill();
            editor->waitForFinished(5000);
        }
        home.restore();
    }

    // A 2 s clip made with ffmpeg.
    QString makeClip(const QString& name)
    {
        const QString path = home.path(name);
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2",
                                "-c:v", "libx264", "-pix_fmt", "yuv420p", path});
        EXPECT_TRUE(ffmpeg.waitForFinished(60000));
        EXPECT_EQ(0, ffmpeg.exitCode());
        return path;
    }

    // Focuses the editor's window titled `title` and presses each group of
    // keys in turn, again until `done` holds (another test's window may take
    // the focus).
    void pressInWindow(const QString& title, const QList<QList<uint32_t>>& groups, const std::function<bool()>& done)
    {
        const qint64 pid = editor->processId();
        ASSERT_TRUE(working(
            [&]() {
                const xcb_window_t window = screen.findWindow(pid, title, 2000);
                if (window != XCB_WINDOW_NONE) {
                    XInputLock lock;
                    if (screen.focus(window, 2000))
                        for (const QList<uint32_t>& keys : groups)
                            screen.keys(keys);
                }
                return WaitUntil(done, 3000);
            },
            "effect of the keys in \"" + title + "\""));
    }

    bool shown(const QString& title) { return screen.findWindow(editor->processId(), title, 0) != XCB_WINDOW_NONE; }

    // Waits for `done` while the editor, which logs into `logs`, is at work
    // on it (WaitWhileWorking).
    ::testing::AssertionResult working(const std::function<bool()>& done, const QString& what)
    {
        return WaitWhileWorking(screen, editor->processId(), home.path("logs"), done, what);
    }

    EditorHome home;
    Screen screen;
    std::unique_ptr<QProcess> editor;
};

// The editor asks whether to save before quitting; a recording handed over
// meanwhile, and the user answers Don't save: the recorder gets no receipt,
// and the recording is as it was.
TEST_F(HandOffProgramTest, ARecordingHandedOverDuringTheQuitQuestionStaysTheRecorders)
{
    const QString logs = home.path("logs");
    QDir().mkpath(logs);
    home.apply(logs);
    const QString clip = makeClip("first clip.mp4");
    const QString recording = makeClip("handed recording.mp4");
    const QByteArray recorded = Contents(recording);
    ASSERT_FALSE(recorded.isEmpty());
    Zolvex::App::Handoff::DropReceipt(clip);
    Zolvex::App::Handoff::DropReceipt(recording);

    editor.reset(new QProcess);
    editor->setProcessEnvironment(home.environment(logs));
    editor->setProcessChannelMode(QProcess::ForwardedChannels);
    editor->start(home.editor(), {"input_file", clip});
    ASSERT_TRUE(editor->waitForStarted(10000));
    ASSERT_TRUE(working([&]() { return shown("New project"); }, "window \"New project\""));
    pressInWindow("New project", {{XK_Escape}}, [&]() { return !shown("New project"); });
    // The clip in the new project makes it one to save.
    ASSERT_TRUE(working([&]() { return Zolvex::App::Handoff::TakeReceipt(clip); }, "receipt of the clip"));

    pressInWindow("Zolvex Dorun", {{XK_Control_L, XK_q}}, [&]() { return shown("Save project"); });
    Zolvex::App::DorunCommunication link(home.editor().toStdString());
    std::string error;
    ASSERT_TRUE(link.AddFile(recording.toStdString(), &error)) << error;
    ASSERT_TRUE(working([&]() { return ReadEditorLog(logs).contains(recording); }, "log of the recording"))
        << ReadEditorLog(logs).toStdString();

    // "Don't save", the button after the default one.
    pressInWindow("Save project", {{XK_Tab}, {XK_space}}, [&]() { return !shown("Zolvex Dorun"); });
    ASSERT_TRUE(working([&]() { return editor->state() == QProcess::NotRunning || editor->waitForFinished(0); },
                        "exit"));
    EXPECT_EQ(0, editor->exitCode());
    EXPECT_FALSE(Zolvex::App::Handoff::TakeReceipt(recording)) << ReadEditorLog(logs).toStdString();
    EXPECT_EQ(recorded, Contents(recording));
}

} // namespace
} // namespace HandOffProgram
