// The real editor's export, driven through X input, with a file of the
// user's taking the movie's name while the movie is written.
#include "EditorProgramFixture.h"
#include "../../support/stand_in_opener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <ostream>
#include <string>

namespace {

// The length FFmpeg reads in a file, in seconds; 0 when it reads none.
double probedSeconds(const QString& path)
{
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
    if (!ffprobe.waitForFinished(60000) || ffprobe.exitCode() != 0)
        return 0;
    return QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed().toDouble();
}

enum class Answer
{
    Keep,    // No to replacing the file that came
    Replace, // Yes
    Cancel,  // the export is cancelled before it ends
};

const char* nameOf(Answer answer)
{
    return answer == Answer::Keep ? "No" : answer == Answer::Replace ? "Yes" : "Cancel";
}

void PrintTo(Answer answer, std::ostream* out)
{
    *out << nameOf(answer);
}

class AFileTakingTheExportsName : public EditorProgramTest, public ::testing::WithParamInterface<Answer>
{
};

// Start under a free name; once the hidden movie exists, the user's file is
// copied to the name. The editor asks again before it replaces that file:
// No keeps it byte for byte and the movie under the next free name, Yes
// replaces it; a cancelled export leaves it too.
TEST_P(AFileTakingTheExportsName, IsAskedAboutAndKeptUnlessAgreed)
{
    const Answer answer = GetParam();
    const StandInOpener opener(0);
    // Long enough for a cancel to come while it is written.
    const int seconds = answer == Answer::Cancel ? 60 : 20;
    const QString usersFile = makeClip("users movie.mp4", 2);
    const QByteArray usersBytes = Contents(usersFile);
    ASSERT_FALSE(usersBytes.isEmpty());
    // Where the export proposes to write a new project's movie.
    const QString folder = home.path("Zolvex/Zolvex Library");
    const QString movie = folder + "/New Project.mp4";
    const QString next = folder + "/New Project_1.mp4";
    const auto hiddenMovies = [&]() {
        return QDir(folder).entryList({".New Project.*.mp4"}, QDir::Files | QDir::Hidden);
    };

    QProcess* editor = startWithClip("long clip.mp4", home.path("logs-taken"), {}, seconds);
    const qint64 pid = editor->processId();

    const auto shown = [&](const char* title) { return screen.findWindow(pid, title, 0) != XCB_WINDOW_NONE; };
    // File, Save Movie to Media File; Start.
    ASSERT_TRUE(chooseFromMenu(pid, {{XK_Alt_L, XK_f}, {XK_m}}, [&]() { return shown("Export"); }));
    ASSERT_FALSE(QFileInfo::exists(movie));
    ASSERT_NO_FATAL_FAILURE(
        pressInWindow(pid, "Export", {XK_Return}, [&]() { return !hiddenMovies().isEmpty() || shown("Saving"); }));
    ASSERT_TRUE(WaitUntil([&]() { return !hiddenMovies().isEmpty(); }, 30000));
    // Never over a file: the copy fails if the export had taken the name.
    ASSERT_TRUE(QFile::copy(usersFile, movie));

    if (answer == Answer::Cancel) {
        ASSERT_NO_FATAL_FAILURE(pressInWindow(pid, "Saving", {XK_Escape}, [&]() { return !shown("Saving"); }));
        EXPECT_TRUE(WaitUntil([&]() { return hiddenMovies().isEmpty(); }, 30000));
        ASSERT_NO_FATAL_FAILURE(pressInWindow(pid, "Export", {XK_Escape}, [&]() { return !shown("Export"); }));
    } else {
        // Asked once the movie is complete, never told of a success first.
        ASSERT_TRUE(WaitUntil([&]() { return shown("File exists") || shown("Success"); }, 90000));
        ASSERT_TRUE(shown("File exists")) << QDir(folder).entryList(QDir::Files | QDir::Hidden).join(", ").toStdString();
        // The user's file is still there while the question stands.
        EXPECT_EQ(usersBytes, Contents(movie));
        // Return takes the default, Yes; Escape says No.
        const uint32_t key = answer == Answer::Replace ? XK_Return : XK_Escape;
        ASSERT_NO_FATAL_FAILURE(pressInWindow(pid, "File exists", {key}, [&]() { return shown("Success"); }));
        ASSERT_NO_FATAL_FAILURE(pressInWindow(pid, "Success", {XK_Return}, [&]() { return !shown("Success"); }));
        EXPECT_TRUE(WaitUntil([&]() { return !shown("Export"); }, 30000));
    }

    const QStringList expected = answer == Answer::Keep ? QStringList({"New Project.mp4", "New Project_1.mp4"})
                                                        : QStringList({"New Project.mp4"});
    EXPECT_EQ(expected.join(", ").toStdString(),
              QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name).join(", ").toStdString());
    if (answer == Answer::Replace) {
        EXPECT_NEAR(seconds, probedSeconds(movie), 1.0);
    } else {
        EXPECT_EQ(usersBytes, Contents(movie));
    }
    if (answer == Answer::Keep)
        EXPECT_NEAR(seconds, probedSeconds(next), 1.0);

    ASSERT_NO_FATAL_FAILURE(saveAndQuit(pid));
    ASSERT_TRUE(editor->waitForFinished(30000));
    EXPECT_EQ(0, editor->exitCode());
}

INSTANTIATE_TEST_SUITE_P(NoYesOrCancel, AFileTakingTheExportsName,
                         ::testing::Values(Answer::Keep, Answer::Replace, Answer::Cancel),
                         [](const ::testing::TestParamInfo<Answer>& info) { return std::string(nameOf(info.param)); });

} // namespace
