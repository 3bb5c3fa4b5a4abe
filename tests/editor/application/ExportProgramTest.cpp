// The real editor's export, driven through X input, with a file of the
// user's taking the movie's name while the movie is written.
#include "EditorProgramFixture.h"
#include "../../support/stand_in_opener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <X11/keysym.h>

#include <memory>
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
    ASSERT_TRUE(whileWorking(pid, [&]() { return !hiddenMovies().isEmpty(); }, "hidden movie"));
    // Never over a file: the copy fails if the export had taken the name.
    ASSERT_TRUE(QFile::copy(usersFile, movie));

    if (answer == Answer::Cancel) {
        ASSERT_NO_FATAL_FAILURE(pressInWindow(pid, "Saving", {XK_Escape}, [&]() { return !shown("Saving"); }));
        EXPECT_TRUE(whileWorking(pid, [&]() { return hiddenMovies().isEmpty(); }, "removal of the hidden movie"));
        ASSERT_NO_FATAL_FAILURE(pressInWindow(pid, "Export", {XK_Escape}, [&]() { return !shown("Export"); }));
    } else {
        // Asked once the movie is complete, never told of a success first.
        ASSERT_TRUE(whileWorking(pid, [&]() { return shown("File exists") || shown("Success"); }, "end of the export"));
        ASSERT_TRUE(shown("File exists")) << QDir(folder).entryList(QDir::Files | QDir::Hidden).join(", ").toStdString();
        // The user's file is still there while the question stands.
        EXPECT_EQ(usersBytes, Contents(movie));
        // Return takes the default, Yes; Escape says No.
        const uint32_t key = answer == Answer::Replace ? XK_Return : XK_Escape;
        ASSERT_NO_FATAL_FAILURE(pressInWindow(pid, "File exists", {key}, [&]() { return shown("Success"); }));
        ASSERT_NO_FATAL_FAILURE(pressInWindow(pid, "Success", {XK_Return}, [&]() { return !shown("Success"); }));
        EXPECT_TRUE(whileWorking(pid, [&]() { return !shown("Export"); }, "close of the export dialog"));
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
    ASSERT_TRUE(exits(editor));
    EXPECT_EQ(0, editor->exitCode());
}

INSTANTIATE_TEST_SUITE_P(NoYesOrCancel, AFileTakingTheExportsName,
                         ::testing::Values(Answer::Keep, Answer::Replace, Answer::Cancel),
                         [](const ::testing::TestParamInfo<Answer>& info) { return std::string(nameOf(info.param)); });

// What the user's export name holds, or what lies at it.
enum class AtTheName
{
    PercentSigns,     // the project, and so the export, is named "Q%1 talk"
    AFolder,          // a folder has the name
    ALinkAcrossDisks, // a link to a file on another file system has it
};

const char* nameOf(AtTheName at)
{
    return at == AtTheName::PercentSigns ? "PercentSigns" : at == AtTheName::AFolder ? "AFolder" : "ALinkAcrossDisks";
}

void PrintTo(AtTheName at, std::ostream* out)
{
    *out << nameOf(at);
}

class AnExportsOwnName : public EditorProgramTest, public ::testing::WithParamInterface<AtTheName>
{
};

// The name is the user's text and never a format; the movie the user
// answered for is kept: numbered beside where it was written when a file
// took the name (answered No), and a folder at the name is told at Start,
// before anything is written.
TEST_P(AnExportsOwnName, KeepsTheMovieAndTheNameAsTheUserGaveThem)
{
    const AtTheName at = GetParam();
    const StandInOpener opener(0);
    const int seconds = 20;
    const QString folder = home.path("Zolvex/Zolvex Library");
    const QString name = at == AtTheName::PercentSigns ? "Q%1 talk" : "New Project";
    const QString movie = folder + "/" + name + ".mp4";
    // Where the movie is written: beside the file a link names.
    QString written = folder;
    std::unique_ptr<QTemporaryDir> away;
    if (at == AtTheName::ALinkAcrossDisks) {
        away.reset(new QTemporaryDir("/dev/shm/export-away-XXXXXX"));
        struct stat here, there;
        ASSERT_EQ(0, ::stat(QFile::encodeName(home.path("")).constData(), &here));
        if (!away->isValid() || ::stat(QFile::encodeName(away->path()).constData(), &there) != 0
            || there.st_dev == here.st_dev)
            GTEST_SKIP() << "no file system other than the test home's at /dev/shm";
        written = away->path();
    }
    const QString target = at == AtTheName::ALinkAcrossDisks ? written + "/real.mp4" : movie;
    const QString usersFile = makeClip("users movie.mp4", 2);
    const QByteArray usersBytes = Contents(usersFile);
    ASSERT_FALSE(usersBytes.isEmpty());
    const auto hiddenMovies = [&]() { return QDir(written).entryList({".*.mp4"}, QDir::Files | QDir::Hidden); };

    QProcess* editor = startWithClip("long clip.mp4", home.path("logs-own-name"), {}, seconds);
    const qint64 pid = editor->processId();
    const auto shown = [&](const char* title) { return screen.findWindow(pid, title, 0) != XCB_WINDOW_NONE; };
    ASSERT_TRUE(QDir().mkpath(folder));
    if (at == AtTheName::AFolder)
        ASSERT_TRUE(QDir().mkpath(movie + "/inside"));
    if (at == AtTheName::ALinkAcrossDisks)
        ASSERT_TRUE(QFile::link(target, movie));

    // The export proposes the project's name.
    if (at == AtTheName::PercentSigns) {
        ASSERT_NO_FATAL_FAILURE(pressInWindow(pid, "Zolvex Dorun", {XK_Control_L, XK_s},
                                              [&]() { return shown("Save Project"); }));
        typeInWindow(pid, "Save Project", name, [&]() { return !filesNamed(name + ".zdp2").isEmpty(); });
        ASSERT_TRUE(whileWorking(pid, [&]() { return !shown("Save Project"); }, "close of the save dialog"));
    }
    ASSERT_TRUE(chooseFromMenu(pid, {{XK_Alt_L, XK_f}, {XK_m}}, [&]() { return shown("Export"); }));
    if (at == AtTheName::AFolder) {
        // Start: nothing asked, nothing written; the dialog stays to be
        // given another name, and Escape closes it.
        ASSERT_NO_FATAL_FAILURE(pressInWindow(pid, "Export", {XK_Return}, [&]() { return true; }));
        EXPECT_FALSE(shown("File exists"));
        EXPECT_FALSE(shown("Saving"));
        ASSERT_NO_FATAL_FAILURE(pressInWindow(pid, "Export", {XK_Escape}, [&]() { return !shown("Export"); }));
        EXPECT_EQ(name.toStdString() + ".mp4",
                  QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(", ").toStdString());
        EXPECT_EQ("inside", QDir(movie).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                                .join(", ")
                                .toStdString());
    } else {
        ASSERT_NO_FATAL_FAILURE(
            pressInWindow(pid, "Export", {XK_Return}, [&]() { return !hiddenMovies().isEmpty() || shown("Saving"); }));
        ASSERT_TRUE(whileWorking(pid, [&]() { return !hiddenMovies().isEmpty(); }, "hidden movie"));
        ASSERT_TRUE(QFile::copy(usersFile, target));
        ASSERT_TRUE(whileWorking(pid, [&]() { return shown("File exists") || shown("Success") || shown("Failure"); },
                                 "end of the export"));
        ASSERT_TRUE(shown("File exists"));
        // Escape says No.
        ASSERT_NO_FATAL_FAILURE(pressInWindow(pid, "File exists", {XK_Escape},
                                              [&]() { return shown("Success") || shown("Failure"); }));
        EXPECT_TRUE(shown("Success"));
        const QString result = shown("Success") ? "Success" : "Failure";
        ASSERT_NO_FATAL_FAILURE(pressInWindow(pid, result, {XK_Return}, [&]() { return !shown(result.toUtf8().constData()); }));
        EXPECT_TRUE(whileWorking(pid, [&]() { return !shown("Export"); }, "close of the export dialog"));

        const QString next = written + "/" + name + "_1.mp4";
        const QStringList expected = at == AtTheName::PercentSigns ? QStringList({name + ".mp4", name + "_1.mp4"})
                                                                   : QStringList({name + "_1.mp4", "real.mp4"});
        EXPECT_EQ(expected.join(", ").toStdString(),
                  QDir(written).entryList(QDir::Files | QDir::Hidden, QDir::Name).join(", ").toStdString());
        EXPECT_EQ(usersBytes, Contents(target));
        EXPECT_NEAR(seconds, probedSeconds(next), 1.0);
        if (at == AtTheName::ALinkAcrossDisks)
            EXPECT_EQ(target, QFile::symLinkTarget(movie));
    }

    if (at == AtTheName::PercentSigns)
        ASSERT_NO_FATAL_FAILURE(quitThroughTheKeyboard(pid));
    else
        ASSERT_NO_FATAL_FAILURE(saveAndQuit(pid));
    ASSERT_TRUE(exits(editor));
    EXPECT_EQ(0, editor->exitCode());
}

INSTANTIATE_TEST_SUITE_P(PercentFolderOrLink, AnExportsOwnName,
                         ::testing::Values(AtTheName::PercentSigns, AtTheName::AFolder, AtTheName::ALinkAcrossDisks),
                         [](const ::testing::TestParamInfo<AtTheName>& info) { return std::string(nameOf(info.param)); });

} // namespace
