// The file and folder choosers, path checks and the missing-file search,
// answered through the choosers' test hook.

#include "DialogsSupport.h"
#include "SettingsFixture.h"

#include "application/Settings/Settings.h"
#include "application/util/Filesystem.h"
#include "libraries/logic/State/Controller.h"

#include <Zolvex/App/AlertBox.h>
#include <Zolvex/Conf/FormatGroups>
#include <Zolvex/Gui/StandardDialogs.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFile>
#include <QLineEdit>
#include <QTimer>

#include <functional>

namespace {

using Zolvex::App::AlertBox;
using Zolvex::Gui::StandardDialogs;
using Zolvex::Conf::IFormatFile;

class FilesystemTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // The video group shares "vob" with the DVD group and "mkv" with the audio group. The
        // tests below rely on both overlaps: a DVD file is refused even though video lists it, and
        // a lost .mkv is offered under both the video and the audio entries.
        Zolvex::Conf::SetFormatGroup(IFormatFile::GROUP_ALL_VIDEO, {"mp4", "avi", "vob", "mkv"}, "");
        Zolvex::Conf::SetFormatGroup(IFormatFile::GROUP_ALL_IMAGES, {"png", "jpg"}, "");
        Zolvex::Conf::SetFormatGroup(IFormatFile::GROUP_ALL_AUDIO, {"mp3", "mkv", "WAV"}, "");
        Zolvex::Conf::SetFormatGroup(IFormatFile::GROUP_DVD, {"vob", "IFO"}, "");
        // Every chooser call is recorded and answered with whatever `answer` holds at that moment,
        // so a test sets `answer` before each call. An empty list plays a cancelled chooser.
        StandardDialogs::SetTestAnswerer([this](const StandardDialogs::Request& r) {
            requests << r;
            return answer;
        });
        // Each alert is stored as "title|text" so that tests can match the title by prefix.
        // Returning nullptr means no button was pressed, which the save chooser treats as No to an
        // overwrite question.
        AlertBox::SetTestAnswerer([this](QMessageBox& box) -> QAbstractButton* {
            warnings << box.windowTitle() + "|" + box.text();
            return nullptr;
        });
    }
    // Both hooks are removed and the built-in groups restored, so that later tests,
    // ChooserStartTest among them, meet the real dialogs and formats.
    void TearDown() override
    {
        StandardDialogs::SetTestAnswerer(nullptr);
        AlertBox::SetTestAnswerer(nullptr);
        Zolvex::Conf::ResetFormatGroups();
        SettingsFixture::TearDown();
    }

    // Creates an empty file under the fixture's folder and returns its full path. The parent
    // folders are made first because opening the file does not create them.
    QString make(const QString& relative)
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        return path;
    }

    // Paths the stubbed chooser returns for every request until a test changes them.
    QStringList answer;
    QList<StandardDialogs::Request> requests;
    QStringList warnings;
};

// Folders with the .zpnproj suffix are replaced by their .zrec recordings, in plain string order,
// so video_10 comes before video_2. Other files inside a project, such as audio_1.aac, are
// dropped.
TEST_F(FilesystemTest, ChosenProjectsExpandToTheirRecordings)
{
    const QString project = dir.filePath("PindrelProject1.zpnproj");
    make("PindrelProject1.zpnproj/video_2.zrec");
    make("PindrelProject1.zpnproj/video_10.zrec");
    make("PindrelProject1.zpnproj/audio_1.aac");
    const QString v1 = make("a.mp4");
    const QString v2 = make("b.avi");
    const QString upper = make("c.ZPNPROJ");

    answer = QStringList{project, v1, v2};
    // Answer {project, v1, v2} yields {v2, v1, video_10, video_2}. The plain files come first and
    // the recordings last.
    EXPECT_EQ(Filesystem::openFiles(), (QStringList{v2, v1, project + "/video_10.zrec", project + "/video_2.zrec"}));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].kind, StandardDialogs::OpenFiles);
    EXPECT_EQ(requests[0].caption, "Open Media Files");
    EXPECT_EQ(requests[0].options, QFileDialog::HideNameFilterDetails);
    // The combined entry starts from video {mp4, avi, vob, mkv}, drops the DVD extension vob, adds
    // images {png, jpg} and ends with the project suffix. It keeps "mkv" once and leaves out the
    // audio-only extensions.
    EXPECT_TRUE(requests[0].filter.startsWith("Media Files (*.mp4;*.avi;*.jpeg;...) (*.mp4 *.avi *.mkv *.png "
                                              "*.jpg *.zpnproj);;"))
        << requests[0].filter.toStdString();
    EXPECT_TRUE(requests[0].filter.endsWith(";;All Files (*.*)"));
    // The remembered add-media folder becomes the folder the chosen files came from.
    EXPECT_EQ(Settings::lastAddMediaPath(), dir.path());

    answer = QStringList{v1, project, v2};
    EXPECT_EQ(Filesystem::openFiles(), (QStringList{v1, v2, project + "/video_10.zrec", project + "/video_2.zrec"}));
    // The suffix counts in its own letter case only.
    answer = QStringList{upper};
    EXPECT_EQ(Filesystem::openFiles(), QStringList{upper});
    // A project file rather than a folder, or a project without recordings, adds nothing.
    const QString fileProject = make("lonely.zpnproj");
    // An existing project folder that holds no recordings.
    QDir().mkpath(dir.filePath("Empty.zpnproj"));
    answer = QStringList{fileProject, dir.filePath("Empty.zpnproj"), v1};
    EXPECT_EQ(Filesystem::openFiles(), QStringList{v1});
    // Neither the ignored project file nor the empty project raises an alert.
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(FilesystemTest, DvdFilesAreRefusedWithOneWarning)
{
    const QString before = dir.filePath("before");
    QDir().mkpath(before);
    Settings::setLastAddMediaPath(before);
    // Neither name matches the DVD group's case ("ifo" against "IFO", "VOB" against "vob"), yet
    // both are refused. All of them are named in a single alert, joined with ", ".
    answer = QStringList{"/d/VIDEO_TS.ifo", "/d/vts_01.VOB"};
    EXPECT_TRUE(Filesystem::openFiles().isEmpty());
    EXPECT_EQ(warnings, QStringList{"Failed to open files|Cannot open files: /d/VIDEO_TS.ifo, /d/vts_01.VOB"});
    // The chooser opens in the remembered folder, and a choice refused in full leaves that folder
    // unchanged.
    EXPECT_EQ(requests[0].folder, before);
    EXPECT_EQ(Settings::lastAddMediaPath(), before);

    answer = QStringList{"/music/x.mp3", "/d/a.vob"};
    // The DVD file is dropped from an audio choice as well. The remembered audio folder is taken
    // from the file that was kept.
    EXPECT_EQ(Filesystem::openAudioFiles(), QStringList{"/music/x.mp3"});
    EXPECT_EQ(requests[1].caption, "Open Audio Files");
    EXPECT_TRUE(requests[1].filter.endsWith(";;All Files (*.*)"));
    EXPECT_EQ(Settings::lastAddAudioPath(), "/music");

    // A cancelled chooser keeps the remembered audio folder.
    answer.clear();
    EXPECT_TRUE(Filesystem::openAudioFiles().isEmpty());
    EXPECT_EQ(Settings::lastAddAudioPath(), "/music");
}

TEST_F(FilesystemTest, OpenDirectoryRemembersTheParent)
{
    // The upper-case suffix in a nested subfolder is still found, while notes.txt is not.
    const QString clip = make("shots/day1/clip.MP4");
    make("shots/notes.txt");
    answer = QStringList{dir.filePath("shots")};
    const QStringList found = Filesystem::openDirectory();
    ASSERT_EQ(found.size(), 1);
    // Paths are compared in canonical form because the returned spelling may differ from the one
    // make() built.
    EXPECT_EQ(QFileInfo(found[0]).canonicalFilePath(), QFileInfo(clip).canonicalFilePath());
    EXPECT_EQ(requests[0].caption, "Open Folder");
    EXPECT_EQ(requests[0].options, QFileDialog::ShowDirsOnly);
    // The folder remembered is the parent of the folder that was chosen.
    EXPECT_EQ(Settings::lastAddDirectoryPath(), dir.path());
}

TEST_F(FilesystemTest, ProjectDialogsCreateTheFolderAndPropose)
{
    Settings::setProjectPath(dir.filePath("projects"));
    answer.clear();
    // With no current project, the chooser proposes "New Project.zdp2" in the project folder. That
    // folder is created even when the chooser is cancelled.
    EXPECT_TRUE(Filesystem::saveProject(QString()).isEmpty());
    EXPECT_TRUE(QDir(dir.filePath("projects")).exists());
    EXPECT_EQ(requests[0].kind, StandardDialogs::SaveFile);
    EXPECT_EQ(requests[0].caption, "Save Project");
    EXPECT_EQ(requests[0].folder, dir.filePath("projects/New Project.zdp2"));
    EXPECT_EQ(requests[0].filter, "Project files (*.zdp2)");
    EXPECT_EQ(requests[0].selectedFilter, "Project files (*.zdp2)");

    answer = QStringList{"/x/y.zdp2"};
    // The doubled slash in the current path is cleaned before the name is proposed.
    EXPECT_EQ(Filesystem::saveProject("/x//y.zdp2"), "/x/y.zdp2");
    EXPECT_EQ(requests[1].folder, "/x/y.zdp2");
    // openProject starts in the folder it is given and creates it if it does not exist.
    EXPECT_EQ(Filesystem::openProject(dir.filePath("somewhere")), "/x/y.zdp2");
    EXPECT_EQ(requests[2].caption, "Open Project");
    EXPECT_EQ(requests[2].folder, dir.filePath("somewhere"));
    EXPECT_TRUE(QDir(dir.filePath("somewhere")).exists());
}

TEST_F(FilesystemTest, SavedProjectNamesAndTheirAutosavesLeadBackToEachOther)
{
    const QString projects = dir.filePath("projects") + "/";
    Settings::setProjectPath(projects);
    make("projects/Existing.zdp2");
    // The controller is used only for its autosave naming, which depends on the projects folder
    // set here.
    State::Controller names;
    names.projectsFolder = [this] { return dir.filePath("projects"); };
    struct Name
    {
        const char* typed;
        // What the dialog gives; empty: the name is refused and the
        // dialog asked again, where "Other" is typed.
        const char* saved;
        const char* warning;
    };
    const Name cases[] = {
        {"Movie", "Movie.zdp2", ""},
        {"Movie.zdp2", "Movie.zdp2", ""},
        {"Movie.ZDP2", "Movie.ZDP2", ""},
        {"Movie.Zdp2", "Movie.Zdp2", ""},
        {"my.film", "my.film.zdp2", ""},
        {"Movie.zdp", "Movie.zdp.zdp2", ""},
        {"Moviezdp2", "Moviezdp2.zdp2", ""},
        {"zdp2", "zdp2.zdp2", ""},
        {".zdp2", ".zdp2", ""},
        // The names the editor gives autosaves, where it puts them.
        {"autosave", "", "Invalid project name"},
        {"autosave.zdp2", "", "Invalid project name"},
        {"Movie.autosave", "", "Invalid project name"},
        {"Movie.autosave.zdp2", "", "Invalid project name"},
        {"Movie.autosave.ZDP2", "", "Invalid project name"},
        // Names that only look like them are the user's.
        {"Movieautosave.zdp2", "Movieautosave.zdp2", ""},
        {"Lecture-autosave.zdp2", "Lecture-autosave.zdp2", ""},
        {"Lecture-autosave", "Lecture-autosave.zdp2", ""},
        {"AutoSave.ZDP2", "AutoSave.ZDP2", ""},
        {"Movie.AutoSave.zdp2", "Movie.AutoSave.zdp2", ""},
        {"sub/autosave.zdp2", "sub/autosave.zdp2", ""},
        // The extension made the name of a file there: asked, and No.
        {"Existing", "", "File exists"},
    };
    // For each case, the chooser first returns the typed name, then "Other" if it is asked again,
    // then nothing. A refused name therefore ends as Other.zdp2.
    for (const Name& c : cases) {
        SCOPED_TRACE(c.typed);
        QStringList typed{projects + c.typed, projects + "Other"};
        StandardDialogs::SetTestAnswerer([&typed](const StandardDialogs::Request&) {
            return typed.isEmpty() ? QStringList() : QStringList(typed.takeFirst());
        });
        warnings.clear();
        // The extension is added unless the name already ends in ".zdp2" in any letter case. So
        // "zdp2" becomes "zdp2.zdp2", while ".zdp2" is kept as it is.
        const QString saved = Filesystem::saveProject(QString());
        const bool refused = QString(c.saved).isEmpty();
        EXPECT_EQ(saved, projects + (refused ? "Other.zdp2" : c.saved));
        // Each refusal raises exactly one alert. "Existing" becomes Existing.zdp2, which already
        // exists, and the overwrite question is answered No by the fixture's hook.
        ASSERT_EQ(warnings.size(), refused ? 1 : 0);
        if (refused)
            EXPECT_TRUE(warnings[0].startsWith(QString(c.warning) + "|")) << warnings[0].toStdString();

        // Every accepted name must make a round trip: its autosave path differs from it, is
        // recognised as an autosave and maps back to the same saved path.
        const QString autosave = names.savePath2autoSavePath(saved);
        EXPECT_NE(autosave, saved);
        EXPECT_TRUE(names.isAutoSaveName(autosave));
        EXPECT_EQ(names.autoSavePath2savePath(autosave), saved);
        // The project itself is never taken for an autosave.
        EXPECT_FALSE(names.isAutoSaveName(saved));
        EXPECT_EQ(names.autoSavePath2savePath(saved), saved);
    }
}

// The projects folder reached through a link is the same folder: the name of
// the never-saved project's autosave is refused there too.
TEST_F(FilesystemTest, TheAutosaveNameIsRefusedThroughALinkedProjectsFolder)
{
    ASSERT_TRUE(QDir().mkpath(dir.filePath("real")));
    ASSERT_TRUE(QFile::link(dir.filePath("real"), dir.filePath("linked")));
    Settings::setProjectPath(dir.filePath("linked"));
    // The project path is set to the link, and one name is typed inside the link's target while
    // the other goes through "..". Each is refused with one alert and followed by "Other".
    for (const QString& typed : {dir.filePath("real/autosave"), dir.filePath("linked/../real/autosave.zdp2")}) {
        SCOPED_TRACE(typed.toStdString());
        QStringList answers{typed, dir.filePath("real/Other")};
        StandardDialogs::SetTestAnswerer([&answers](const StandardDialogs::Request&) {
            return answers.isEmpty() ? QStringList() : QStringList(answers.takeFirst());
        });
        warnings.clear();
        EXPECT_EQ(Filesystem::saveProject(QString()), dir.filePath("real/Other.zdp2"));
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings[0].startsWith("Invalid project name|")) << warnings[0].toStdString();
    }
}

// The chooser asked again after a refused name still offers project files:
// the real dialog gives its chosen filter back without the pattern.
TEST_F(FilesystemTest, TheSaveDialogAskedAgainKeepsItsFileType)
{
    const QString projects = dir.filePath("projects");
    Settings::setProjectPath(projects);
    make("projects/Existing.zdp2");
    // The stub is removed so the real chooser runs. This case checks what the real dialog returns
    // as its selected filter.
    StandardDialogs::SetTestAnswerer(nullptr);
    // Per showing: the filters offered and the one shown.
    QStringList shown;
    // Polls every 10 ms until a visible file dialog that has not been answered yet is the active
    // modal widget. The "answered" property keeps a dialog that is still closing from being
    // handled twice. This local `answer` hides the fixture's member.
    std::function<void()> answer = [&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!chooser || !chooser->isVisible() || chooser->property("answered").toBool()) {
            QTimer::singleShot(10, answer);
            return;
        }
        chooser->setProperty("answered", true);
        auto* type = chooser->findChild<QComboBox*>("fileTypeCombo");
        // Records the offered filters and the file-type box's current text, or "?" if the box is
        // not found.
        shown << chooser->nameFilters().join(";") + "|" + (type ? type->currentText() : QString("?"));
        if (shown.size() == 1) {
            // A name whose file exists once the extension is added: asked, and No.
            chooser->selectFile(projects + "/Existing");
            // The accept is queued so that it runs from the dialog's own event loop after this
            // callback returns. The overwrite alert then comes up, is answered No, and the chooser
            // is shown a second time.
            QMetaObject::invokeMethod(chooser, "accept", Qt::QueuedConnection);
            QTimer::singleShot(10, answer);
        } else {
            // The second showing is cancelled, so saveProject returns an empty string.
            chooser->reject();
        }
    };
    QTimer::singleShot(0, answer);
    EXPECT_EQ(Filesystem::saveProject(QString()), QString());
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith("File exists|")) << warnings[0].toStdString();
    EXPECT_EQ(QStringList({"Project files (*.zdp2)|Project files", "Project files (*.zdp2)|Project files"}), shown);
}

TEST_F(FilesystemTest, ClosestPathAndBrowse)
{
    QDir().mkpath(dir.filePath("a/b"));
    // closestPath walks up to the nearest folder that exists and cleans the result. "a//b/../b/x"
    // gives a/b, and an empty path gives "/".
    EXPECT_EQ(Filesystem::closestPath(dir.filePath("a/b/c/d")), dir.filePath("a/b"));
    EXPECT_EQ(Filesystem::closestPath(dir.filePath("a/b")), dir.filePath("a/b"));
    EXPECT_EQ(Filesystem::closestPath(dir.filePath("a//b/../b/x")), dir.filePath("a/b"));
    EXPECT_EQ(Filesystem::closestPath(""), "/");
    EXPECT_EQ(Filesystem::closestPath("no-such-relative/x"), QDir::current().absoluteFilePath("no-such-relative"));

    answer = QStringList{dir.filePath("a//b/")};
    // The chooser starts in a/b, the closest existing folder of a/b/new. The answer "a//b/" comes
    // back cleaned to a/b.
    EXPECT_EQ(Filesystem::browseDirectory(dir.filePath("a/b/new")), dir.filePath("a/b"));
    EXPECT_EQ(requests[0].folder, dir.filePath("a/b"));
    EXPECT_EQ(requests[0].caption, "Select Folder");
    answer.clear();
    // A cancelled folder chooser gives an empty path.
    EXPECT_TRUE(Filesystem::browseDirectory("/").isEmpty());
}

TEST_F(FilesystemTest, PathValidity)
{
    const struct
    {
        const char* path;
        bool valid;
    } cases[] = {
        {"/home/user/projects", true},
        {"", true},
        {"/home/a:b", false},
        {"/home/what?", false},
        {"/x/*", false},
        {"/x/\"q\"", false},
        {"/x/<a>", false},
        {"/x/a|b", false},
        {"C:/Users/me", true},
        {"C:/Users/C:", false},
        {"/x/back\\slash", true},
    };
    // The refused characters are : ? * " < > |. A colon is accepted only as a drive letter at the
    // start, so "C:/Users/me" passes and "C:/Users/C:" fails. A backslash and the empty path pass.
    for (const auto& c : cases) {
        // The "untouched" marker shows that the reason is written only when the check fails.
        QString reason = "untouched";
        EXPECT_EQ(Filesystem::isPathValid(c.path, &reason), c.valid) << c.path;
        EXPECT_EQ(reason, c.valid ? "untouched" : "Unsupported symbols") << c.path;
    }
    // The reason pointer may be null.
    EXPECT_FALSE(Filesystem::isPathValid("/a?", nullptr));
}

TEST_F(FilesystemTest, MissingFileSearch)
{
    QDir().mkpath(dir.filePath("old"));
    // The home has a Music folder but no Videos folder: a video is looked
    // for from the home itself.
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    QDir().mkpath(music);
    ASSERT_FALSE(QFileInfo::exists(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation)));
    const QString videoEntry = getGroupExtFilter(IFormatFile::GROUP_ALL_VIDEO);
    const QString audioEntry = getGroupExtFilter(IFormatFile::GROUP_ALL_AUDIO);
    const QString all = "All Files (*.*)";
    // A file whose old folder still exists is looked for there. Otherwise the search starts from
    // the media folder for its group, or from the home when that folder is missing. A .mkv belongs
    // to both groups, starts in Music and gets both entries.
    const struct
    {
        QString path;
        bool asked;
        QString folder;
        QString filter;
    } cases[] = {
        {dir.filePath("old/clip.mp4"), true, dir.filePath("old"), videoEntry + ";;" + all},
        {dir.filePath("gone/clip.MP4"), true, dir.path(), videoEntry + ";;" + all},
        {dir.filePath("gone/both.mkv"), true, music, videoEntry + ";;" + audioEntry + ";;" + all},
        {dir.filePath("old/disc.vob"), false, QString(), QString()},
        {dir.filePath("old/noext"), false, QString(), QString()},
        {dir.filePath("old/sound.wav"), false, QString(), QString()},
        {dir.filePath("old/notes.txt"), false, QString(), QString()},
    };
    answer = QStringList{"/elsewhere/other.avi"};
    for (const auto& c : cases) {
        requests.clear();
        const QString result = Filesystem::findMissingFile(c.path);
        ASSERT_EQ(requests.size(), c.asked ? 1 : 0) << c.path.toStdString();
        if (!c.asked) {
            EXPECT_TRUE(result.isEmpty());
            EXPECT_FALSE(result.isNull());
            continue;
        }
        EXPECT_EQ(result, "/elsewhere/other.avi");
        EXPECT_EQ(requests[0].caption, "Find missing file: " + QFileInfo(c.path).fileName());
        EXPECT_EQ(requests[0].folder, c.folder) << c.path.toStdString();
        EXPECT_EQ(requests[0].filter, c.filter) << c.path.toStdString();
        // The search chooser is opened without a parent widget.
        EXPECT_EQ(requests[0].parent, nullptr);
    }
    answer.clear();
    // Cancelling the search gives an empty path.
    EXPECT_TRUE(Filesystem::findMissingFile(dir.filePath("old/clip.mp4")).isEmpty());
}

// The choosers as a user first sees them: the real dialogs, offscreen. Each
// starts in a folder that exists, with an empty name or the proposed file's,
// never with a missing folder's name as the file to open.
class ChooserStartTest : public SettingsFixture
{
protected:
    // What the first file dialog showed: whether it appeared, its folder, and the text of its name
    // field.
    struct Start
    {
        bool shown = false;
        QString folder;
        QString name;
    };

    // What the first file dialog shows when it comes up; it is then cancelled.
    Start startOf(const std::function<void()>& run)
    {
        Start start;
        QTimer watch;
        // run() blocks in the dialog's modal loop, and this local timer fires inside that loop. It
        // records the first file dialog and rejects it; `shown` stops any later dialog from being
        // recorded.
        QObject::connect(&watch, &QTimer::timeout, [&]() {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || start.shown)
                return;
            start.shown = true;
            start.folder = dialog->directory().absolutePath();
            if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit"))
                start.name = edit->text();
            dialog->reject();
        });
        watch.start(10);
        run();
        return start;
    }
};

TEST_F(ChooserStartTest, EveryChooserStartsInAFolderWithTheRightName)
{
    Zolvex::Conf::SetFormatGroup(IFormatFile::GROUP_ALL_VIDEO, {"mp4", "mkv"}, "");
    Zolvex::Conf::SetFormatGroup(IFormatFile::GROUP_ALL_IMAGES, {"png"}, "");
    Zolvex::Conf::SetFormatGroup(IFormatFile::GROUP_ALL_AUDIO, {"mp3"}, "");
    // A fresh home: no Videos or Music folder yet.
    const QString home = dir.path();
    ASSERT_FALSE(QFileInfo::exists(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation)));
    Settings::setProjectPath(dir.filePath("Projects"));
    QDir().mkpath(dir.filePath("shots"));
    const QString existing = dir.filePath("shots/Holiday.zdp2");
    QFile(existing).open(QIODevice::WriteOnly);
    const struct
    {
        const char* what;
        std::function<void()> run;
        QString folder;
        QString name;
    } cases[] = {
        {"add files", [] { Filesystem::openFiles(); }, home, ""},
        {"add music", [] { Filesystem::openAudioFiles(); }, home, ""},
        {"add folder", [] { Filesystem::openDirectory(); }, home, ""},
        {"open project", [] { Filesystem::openProject(QString()); }, dir.filePath("Projects"), ""},
        {"save as, new project", [] { Filesystem::saveProject(QString()); }, dir.filePath("Projects"),
         "New Project.zdp2"},
        {"save as, saved project", [&] { Filesystem::saveProject(existing); }, dir.filePath("shots"),
         "Holiday.zdp2"},
        {"find a moved clip", [&] { Filesystem::findMissingFile(dir.filePath("gone/clip.mp4")); }, home, ""},
        {"export folder", [&] { Filesystem::browseDirectory(dir.filePath("Movies/new")); }, home, ""},
    };
    for (const auto& c : cases) {
        const Start start = startOf(c.run);
        ASSERT_TRUE(start.shown) << c.what;
        EXPECT_EQ(start.folder.toStdString(), c.folder.toStdString()) << c.what;
        EXPECT_EQ(start.name.toStdString(), c.name.toStdString()) << c.what;
    }
    // This fixture's TearDown does not reset the groups, so they are reset here.
    Zolvex::Conf::ResetFormatGroups();
}

} // namespace
