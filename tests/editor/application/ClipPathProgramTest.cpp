// The real editor program opening a project whose clip's path another
// recording has taken since.
#include "EditorProgramFixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <X11/keysym.h>

namespace {

// The recorder gives a new recording the lowest free name, which may be the
// path of a clip of a saved project whose recording has gone. Opened, the
// project asks about the clip as about a missing one, instead of dropping
// it as a damaged file: Browse finds the clip where it is now, Skip leaves
// it out; the other recording stays as it is.
TEST_F(EditorProgramTest, AClipWhosePathAnotherRecordingTookIsAskedAbout)
{
    QProcess* maker = startWithClip("taken.mp4", home.path("logs-made"));
    const QString project = saveUnderTheProposedName(maker->processId());
    ASSERT_FALSE(project.isEmpty());
    ASSERT_NO_FATAL_FAILURE(quitThroughTheKeyboard(maker->processId()));
    ASSERT_TRUE(exits(maker));
    const QString copy = QFileInfo(project).absolutePath() + "/Copy.zdp2";
    ASSERT_TRUE(QFile::copy(project, copy));

    // The clip moves away; a longer recording lands at its path.
    const QString clip = home.path("taken.mp4");
    ASSERT_TRUE(QDir().mkpath(home.path("kept")));
    ASSERT_TRUE(QFile::rename(clip, home.path("kept/taken.mp4")));
    makeClip("taken.mp4", 3);
    const QByteArray other = Contents(clip);
    ASSERT_FALSE(other.isEmpty());

    const QString logs = home.path("logs-open");
    QProcess* editor = startEditor(logs);
    const qint64 pid = editor->processId();
    ASSERT_NO_FATAL_FAILURE(closeNewProjectDialog(pid));
    const auto shown = [&](const QString& title) {
        return [&, title]() { return screen.findWindow(pid, title, 0) != XCB_WINDOW_NONE; };
    };
    const auto open = [&](const QString& name) {
        ASSERT_TRUE(chooseFromMenu(pid, {{XK_Alt_L, XK_f}, {XK_o}}, shown("Open Project")));
        typeInWindow(pid, "Open Project", name, [&]() { return !shown("Open Project")(); });
    };

    // Browse, the default answer: the clip is taken from where it is now.
    ASSERT_NO_FATAL_FAILURE(open(QFileInfo(project).fileName()));
    ASSERT_TRUE(shows(pid, "Can't open the file"))
        << "not asked about the clip";
    EXPECT_FALSE(shown("Can't open files")());
    pressInWindow(pid, "Can't open the file", {XK_Return}, shown("Find missing file"));
    typeInWindow(pid, "Find missing file", "kept/taken.mp4", [&]() { return !shown("Find missing file")(); });
    // Opened again by the media side, which would fail a file of another
    // length.
    const QString opened = "path: :" + home.path("kept/taken.mp4") + " size: ";
    ASSERT_TRUE(whileWorking(pid,
        [&]() {
            for (const QString& line : ReadEditorLog(logs).split('\n'))
                if (line.contains("Media::Controller: changed") && line.contains(opened)
                    && line.contains("isOpened:Y isFailed:N"))
                    return true;
            return false;
        },
        "file opened by the media side"))
        << ReadEditorLog(logs).toStdString();
    EXPECT_FALSE(shown("Can't open files")());
    const QDateTime written = QFileInfo(project).lastModified();
    pressInWindow(pid, "Zolvex Dorun", {XK_Control_L, XK_s},
                  [&]() { return QFileInfo(project).lastModified() != written; });

    // Skip: the clip is left out, as a missing one is.
    ASSERT_NO_FATAL_FAILURE(open("Copy.zdp2"));
    ASSERT_TRUE(shows(pid, "Can't open the file"));
    pressInWindow(pid, "Can't open the file", {XK_Tab, XK_space}, shown("Zolvex Dorun - Copy"));
    EXPECT_FALSE(shown("Can't open files")());
    const QDateTime copied = QFileInfo(copy).lastModified();
    pressInWindow(pid, "Zolvex Dorun", {XK_Control_L, XK_s},
                  [&]() { return QFileInfo(copy).lastModified() != copied; });
    ASSERT_NO_FATAL_FAILURE(quitThroughTheKeyboard(pid));
    ASSERT_TRUE(exits(editor));

    const QByteArray found = Contents(project);
    EXPECT_TRUE(found.contains(Stored(home.path("kept/taken.mp4"))));
    EXPECT_FALSE(found.contains(Stored(clip)));
    EXPECT_FALSE(Contents(copy).contains(Stored("taken.mp4")));
    EXPECT_EQ(other, Contents(clip));
}

} // namespace
