/*
 * Exercises the recorder's project folder type through its static factories and the IProject
 * interface, each test working in a fresh temporary folder owned by the fixture. The fixture's
 * helpers write and read raw bytes, parse the settings file back into a property tree and list
 * folder entries, so a test can compare what a project object reports with what actually lies on
 * disk. Tests cover naming of new folders and source files, the settings file's layout and
 * rewriting, reopening, concurrent creation, error texts, what Delete removes, and whether a
 * folder holds a readable recording. The last test needs ffmpeg on the path and lowers the
 * process's open-file limit for one call.
 */
#include "CaptureProject/Project.h"

#include <Zolvex/Core/DataIO>
#include <Zolvex/Core/PropertySerializer>
#include <Zolvex/Exception>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using Zolvex::Core::Property;
using Zolvex::Pindrel::IProject;
using Zolvex::Pindrel::Project;

namespace {

// Each test gets its own QTemporaryDir, removed with the fixture, and every path helper below
// builds on it, so tests never see each other's folders.
class ProjectTest : public ::testing::Test
{
protected:
    // A temporary folder that could not be made stops the test before any path built from it is
    // used.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Ends with a separator, so file and folder names are appended directly without a join.
    std::string Folder() const { return m_dir.path().toStdString() + "/"; }
    // Start 0 asks for the lowest free PindrelProjectN number; the call only names a folder, as
    // the missing-folder check further down relies on.
    std::string NewPath() const { return Project::GenerateProjectPath(Folder(), 0); }

    // Truncates any existing file and fails on a short write; as an ASSERT inside a void helper, a
    // failure returns only from this helper, and the calling test carries on.
    static void WriteFile(const std::string& path, const QByteArray& bytes)
    {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // Gives an empty array both for an empty file and for one that cannot be opened, so a
    // comparison with empty bytes cannot tell the two apart.
    static QByteArray ReadBytes(const std::string& path)
    {
        QFile f(QString::fromStdString(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Parses with the same property serializer the project uses, so tests compare the tree's
    // structure rather than its bytes.
    static Property ReadTree(const std::string& file)
    {
        Property root;
        Zolvex::Core::PropertySerializer::Deserialize(root, Zolvex::Core::DataInputFile::Create(file), false);
        return root;
    }
    // Child names in iteration order; tests compare them with ordered vectors, so the stored order
    // is checked as well.
    static std::vector<std::string> Names(const Property& p)
    {
        std::vector<std::string> names;
        for (const Property& c : p)
            names.push_back(c.GetName());
        return names;
    }
    // Hidden entries are included, so a leftover dot-file would make a listing differ from the
    // expected one.
    static std::vector<std::string> Entries(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const QString& n : QDir(QString::fromStdString(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            names.push_back(n.toStdString());
        return names;
    }

    QTemporaryDir m_dir;
};

// Trace: with folders 1 and 3 present the gap 2 is chosen; once a plain file takes 2, the next
// free number is 4; with start 5 the search begins at 6 although nothing above 3 exists.
TEST_F(ProjectTest, ProjectPathTakesTheFirstFreeNumber)
{
    EXPECT_EQ(Project::GenerateProjectPath(Folder(), 0), Folder() + "PindrelProject1.zpnproj/");

    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Folder() + "PindrelProject1.zpnproj")));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Folder() + "PindrelProject3.zpnproj")));
    EXPECT_EQ(Project::GenerateProjectPath(Folder(), 0), Folder() + "PindrelProject2.zpnproj/");

    // A plain file takes the name as well; counting starts above `start`.
    WriteFile(Folder() + "PindrelProject2.zpnproj", "x");
    EXPECT_EQ(Project::GenerateProjectPath(Folder(), 0), Folder() + "PindrelProject4.zpnproj/");
    EXPECT_EQ(Project::GenerateProjectPath(Folder(), 5), Folder() + "PindrelProject6.zpnproj/");
}

// A folder of the user's is taken as it is, whatever its name holds.
TEST_F(ProjectTest, ProjectsGoIntoAFolderWhoseNameHoldsPercentSigns)
{
    // Names holding %1, %2 or %% would change under Qt-style argument substitution; the expected
    // paths show the folder is joined exactly as given, both when naming and when creating.
    for (const char* name : {"a %1 folder", "%2%1", "100%% %3"}) {
        SCOPED_TRACE(name);
        const std::string folder = Folder() + name + "/";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder + "PindrelProject1.zpnproj")));
        EXPECT_EQ(folder + "PindrelProject2.zpnproj/", Project::GenerateProjectPath(folder, 0));
        EXPECT_EQ(folder + "PindrelProject2.zpnproj/", Project::CreateNextProject(folder)->GetProjectPath());
        // Only the two project folders appear, so the created one went to the expected name and
        // nowhere else.
        EXPECT_EQ((std::vector<std::string>{"PindrelProject1.zpnproj", "PindrelProject2.zpnproj"}), Entries(folder));
    }
}

// A fresh project holds only project.zpnproj; metadata.json is reported as a path but not written.
TEST_F(ProjectTest, NewProjectHoldsOnlyItsSettingsFile)
{
    const std::string path = NewPath();
    boost::shared_ptr<IProject> project = Project::CreateProject(path);
    ASSERT_TRUE(project);
    EXPECT_EQ(project->GetProjectPath(), path);
    EXPECT_EQ(project->GetMetaDataFilePath(), path + "metadata.json");
    EXPECT_EQ(Entries(path), std::vector<std::string>{"project.zpnproj"});

    const Property root = ReadTree(path + "project.zpnproj");
    EXPECT_EQ(root.GetName(), "pn_project");
    // The root node pn_project has exactly these three children, in this order.
    EXPECT_EQ(Names(root), (std::vector<std::string>{"project_info", "video_files", "audio_files"}));
    const Property& info = root["project_info"];
    ASSERT_EQ(info.Count(), 1u);
    const QString time = QString::fromStdString(info["creation_time"].GetString());
    // creation_time is a 24-hour HH:MM:SS clock time with no date; the pattern bounds hours to
    // 00–23 and minutes and seconds to 00–59.
    EXPECT_TRUE(QRegularExpression("^([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]$").match(time).hasMatch())
        << time.toStdString();
    EXPECT_EQ(root["video_files"].Count(), 0u);
    // An empty video list is still stored as a node rather than as an empty value.
    EXPECT_TRUE(root["video_files"].IsNode());
    EXPECT_EQ(root["audio_files"].Count(), 0u);
    EXPECT_EQ(project->GetProjectInfo(), info);
}

TEST_F(ProjectTest, SourcesAreNamedAddedAndWrittenThrough)
{
    const std::string path = NewPath();
    boost::shared_ptr<IProject> project = Project::CreateProject(path);

    EXPECT_EQ(project->GenerateVideoSourcePath("zrec"), "video_1.zrec");
    EXPECT_EQ(project->GenerateVideoSourcePath("zrec"), "video_1.zrec"); // nothing reserved
    project->AddVideoSourcePath("video_1.zrec");
    // Adding the same name twice keeps one entry, because sources are keyed by their name.
    project->AddVideoSourcePath("video_1.zrec");
    EXPECT_EQ(project->GetVideoSources().Count(), 1u);
    EXPECT_EQ(project->GenerateVideoSourcePath("zrec"), "video_2.zrec");
    // A file already on disk is never offered.
    WriteFile(path + "video_2.zrec", "data");
    // Numbering skips listed names and files on disk alike: video_1 is listed and video_2.zrec
    // exists, which gives video_3.
    EXPECT_EQ(project->GenerateVideoSourcePath("zrec"), "video_3.zrec");
    // The extension is part of the check, so video_2.mkv is still free.
    EXPECT_EQ(project->GenerateVideoSourcePath("mkv"), "video_2.mkv");

    EXPECT_EQ(project->GenerateAudioSourcePath(), "audio_1.aac");
    project->AddAudioSourcePath("video_1.zrec");
    // Adding any audio entry, even one not named audio_N.aac, moves the offered number from 1 to
    // 2.
    EXPECT_EQ(project->GenerateAudioSourcePath(), "audio_2.aac");

    // The file on disk matches the tree after every add.
    const Property root = ReadTree(path + "project.zpnproj");
    EXPECT_EQ(root["video_files"], project->GetVideoSources());
    EXPECT_EQ(root["audio_files"], project->GetAudioSources());
    EXPECT_EQ(root["video_files"]["video_1.zrec"].GetString(), "video_1.zrec");
    // No project.zpnproj.part may remain in the folder once the writes are done.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path + "project.zpnproj.part")));

    // Opening again reads the same tree and keeps the folder as it is.
    boost::shared_ptr<IProject> reopened = Project::OpenProject(path);
    EXPECT_EQ(reopened->GetVideoSources(), project->GetVideoSources());
    EXPECT_EQ(reopened->GetAudioSources(), project->GetAudioSources());
    EXPECT_EQ(reopened->GetProjectInfo(), project->GetProjectInfo());
    // A fresh open after a further add through the first object lists both names, so each add is
    // written to the file at once.
    project->AddVideoSourcePath("video_3.zrec");
    reopened = Project::OpenProject(path);
    EXPECT_EQ(Names(reopened->GetVideoSources()), (std::vector<std::string>{"video_1.zrec", "video_3.zrec"}));
}

// A hand-off to the movie editor is kept in the project file: every copy of
// the project knows it, also one opened before it was written, and writing
// it keeps what another copy wrote. A project file from before knows none.
TEST_F(ProjectTest, AHandOffIsKeptInTheProjectFileForEveryCopy)
{
    const std::string path = NewPath();
    boost::shared_ptr<IProject> recording = Project::CreateProject(path);
    recording->AddVideoSourcePath("video_1.zrec");
    // Saved to restore later as a project file written without the hand-off entry.
    const QByteArray before = ReadBytes(path + "project.zpnproj");
    // Opened before the flag is set, so the next checks show IsHandedOver reads the file's current
    // state rather than the tree loaded at open.
    boost::shared_ptr<IProject> earlier = Project::OpenProject(path);
    EXPECT_FALSE(recording->IsHandedOver()) << "a project file without the hand-off";

    ASSERT_TRUE(recording->SetHandedOver(true));
    EXPECT_TRUE(earlier->IsHandedOver());
    EXPECT_TRUE(Project::OpenProject(path)->IsHandedOver());
    // Setting the flag leaves the video list in the file intact.
    EXPECT_EQ(Names(Project::OpenProject(path)->GetVideoSources()), std::vector<std::string>{"video_1.zrec"});

    // A source added by a copy opened before keeps the hand-off.
    earlier->AddVideoSourcePath("video_2.zrec");
    // earlier loaded its tree before the flag was set, yet its write keeps both the flag and
    // video_1 written through the other copy.
    EXPECT_TRUE(Project::OpenProject(path)->IsHandedOver());
    EXPECT_EQ(Names(Project::OpenProject(path)->GetVideoSources()),
              (std::vector<std::string>{"video_1.zrec", "video_2.zrec"}));

    // The user's Delete still takes the whole folder.
    recording->DeleteProject();
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path)));
    EXPECT_FALSE(earlier->SetHandedOver(false)) << "a deleted folder is not made again";
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path)));

    // An old project file reads as never handed over.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path)));
    // Puts back the bytes saved before the hand-off, giving a file in the older layout without the
    // entry.
    WriteFile(path + "project.zpnproj", before);
    EXPECT_FALSE(Project::OpenProject(path)->IsHandedOver());
}

// A second CreateProject on the same path throws logic_error with the exact message, and leaves
// both the existing recording file and the listing as they were.
TEST_F(ProjectTest, CreateNeverReplacesAnExistingFolder)
{
    const std::string path = NewPath();
    Project::CreateProject(path)->AddVideoSourcePath("video_1.zrec");
    WriteFile(path + "video_1.zrec", "old");

    try {
        Project::CreateProject(path);
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_EQ("Project file with path " + path + " exists already!", std::string(e.what()));
    }
    EXPECT_EQ(ReadBytes(path + "video_1.zrec"), QByteArray("old"));
    EXPECT_EQ(Project::OpenProject(path)->GetVideoSources().Count(), 1u);
}

TEST_F(ProjectTest, NextProjectTakesAFreeNumberEvenWhenOthersRace)
{
    // Folders made meanwhile by someone else are skipped, never reused.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Folder() + "PindrelProject1.zpnproj")));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Folder() + "PindrelProject3.zpnproj")));
    EXPECT_EQ(Folder() + "PindrelProject2.zpnproj/", Project::CreateNextProject(Folder())->GetProjectPath());

    // Four threads each create ten projects at the same time, all in the same folder.
    const int perThread = 10;
    std::vector<std::string> paths[4];
    std::vector<std::thread> threads;
    for (auto& list : paths)
        threads.emplace_back([&list, this] {
            for (int i = 0; i < perThread; ++i)
                list.push_back(Project::CreateNextProject(Folder())->GetProjectPath());
        });
    for (auto& t : threads)
        t.join();
    std::set<std::string> all;
    for (const auto& list : paths)
        all.insert(list.begin(), list.end());
    EXPECT_EQ(all.size(), size_t(4 * perThread)) << "every creator got a folder of its own";
    // 43 entries: folders 1, 2 and 3 from above plus the 40 new ones; a folder handed to two
    // creators would show up as fewer distinct paths.
    EXPECT_EQ(Entries(Folder()).size(), size_t(4 * perThread + 3));
}

TEST_F(ProjectTest, JsonSettingsAreReadAndReplacedAtTheFirstAdd)
{
    const std::string path = Folder() + "Saved.zpnproj/";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path)));
    // The same tree in an older form: JSON in project.json instead of the property-tree file.
    WriteFile(path + "project.json", R"({"pn_project": {"project_info": {"creation_time": "09:08:07"},
        "video_files": {"video_1.zrec": "video_1.zrec"}, "audio_files": {}}})");

    boost::shared_ptr<IProject> project = Project::OpenProject(path);
    EXPECT_EQ(project->GetProjectInfo()["creation_time"].GetString(), "09:08:07");
    EXPECT_EQ(Names(project->GetVideoSources()), std::vector<std::string>{"video_1.zrec"});
    // Opening reads the JSON without writing the property-tree file.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path + "project.zpnproj")));

    // The first add writes project.zpnproj, keeping the JSON's creation time and its listed source
    // next to the new one.
    project->AddVideoSourcePath(project->GenerateVideoSourcePath("zrec"));
    const Property root = ReadTree(path + "project.zpnproj");
    EXPECT_EQ(Names(root["video_files"]), (std::vector<std::string>{"video_1.zrec", "video_2.zrec"}));
    EXPECT_EQ(root["project_info"]["creation_time"].GetString(), "09:08:07");
}

// OpenProject on a path without a trailing slash appends one; opening an empty folder writes its
// settings file inside the folder, not beside it under a name glued onto the folder's.
TEST_F(ProjectTest, FolderWithoutTrailingSeparatorStillJoinsNames)
{
    const std::string path = Folder() + "Chosen.zpnproj";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path)));
    boost::shared_ptr<IProject> project = Project::OpenProject(path);
    EXPECT_EQ(project->GetProjectPath(), path + "/");
    EXPECT_TRUE(QFile::exists(QString::fromStdString(path + "/project.zpnproj")));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path + "project.zpnproj")));
}

TEST_F(ProjectTest, OpeningAMissingFolderThrows)
{
    const std::string path = Folder() + "Missing.zpnproj/";
    try {
        Project::OpenProject(path);
        FAIL() << "no exception";
    } catch (const std::logic_error& e) {
        // Exactly the text a user may see; the call stack travels beside it.
        EXPECT_EQ("Project file " + path + " doesn't exists!", std::string(e.what()));
        EXPECT_NE(nullptr, boost::get_error_info<Zolvex::TagCallStack>(e));
    }
    // A failed open must not create the folder.
    EXPECT_FALSE(QDir(QString::fromStdString(path)).exists());
}

TEST_F(ProjectTest, UnreadableSettingsFileGivesAClearErrorAndStaysAsItWas)
{
    const std::string good = NewPath();
    Project::CreateProject(good)->AddVideoSourcePath("video_1.zrec");
    const QByteArray valid = ReadBytes(good + "project.zpnproj");
    // More than 8 bytes, so the copy cut by 5 bytes still holds some content.
    ASSERT_GT(valid.size(), 8);

    struct Case
    {
        const char* label;
        const char* file;
        QByteArray bytes;
    };
    // Each case must fail with a message naming the exact file, leave that file byte for byte as
    // written, and add no other entry to the folder.
    const std::vector<Case> cases = {
        {"empty", "project.zpnproj", QByteArray()},
        {"garbage", "project.zpnproj", QByteArray("\x01\x02\x03 not a project")},
        {"truncated", "project.zpnproj", valid.left(valid.size() - 5)},
        {"trailing bytes", "project.zpnproj", valid + "xx"},
        {"broken json", "project.json", R"({"pn_project": {"video_files": )"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Bad1 to Bad5: a fresh folder for each case, so nothing left by one case reaches the
        // next.
        const std::string path = Folder() + "Bad" + std::to_string(++n) + ".zpnproj/";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path)));
        WriteFile(path + c.file, c.bytes);
        try {
            Project::OpenProject(path);
            ADD_FAILURE() << "no exception";
        } catch (const std::logic_error& e) {
            EXPECT_NE(std::string(e.what()).find("Could not read project file " + path + c.file), std::string::npos)
                << e.what();
        }
        EXPECT_EQ(ReadBytes(path + c.file), c.bytes);
        EXPECT_EQ(Entries(path), std::vector<std::string>{c.file});
    }
}

TEST_F(ProjectTest, SourceNamesMustStayInsideTheFolder)
{
    const std::string path = NewPath();
    boost::shared_ptr<IProject> project = Project::CreateProject(path);
    const QByteArray before = ReadBytes(path + "project.zpnproj");
    // Empty names, a parent reference, a name climbing out, a subfolder and an absolute path are
    // each refused by both add methods.
    for (const std::string& name : {std::string(), std::string(".."), std::string("../video_1.zrec"),
                                    std::string("sub/video_1.zrec"), std::string("/tmp/x")}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(project->AddVideoSourcePath(name), std::logic_error);
        EXPECT_THROW(project->AddAudioSourcePath(name), std::logic_error);
    }
    // The extension is checked too, since it is joined into the generated name.
    EXPECT_THROW(project->GenerateVideoSourcePath("zrec/../../x"), std::logic_error);
    EXPECT_EQ(project->GetVideoSources().Count(), 0u);
    // None of the refused calls changed the list or the settings file.
    EXPECT_EQ(ReadBytes(path + "project.zpnproj"), before);
}

TEST_F(ProjectTest, DeleteRemovesTheFolderButNothingBehindLinks)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    WriteFile(outside.path().toStdString() + "/kept.txt", "keep");

    const std::string path = NewPath();
    boost::shared_ptr<IProject> project = Project::CreateProject(path);
    project->AddVideoSourcePath("video_1.zrec");
    WriteFile(path + "video_1.zrec", "data");

    project->DeleteProject();
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path)));
    // Delete removes files on disk only; the object still holds its in-memory source list.
    EXPECT_EQ(project->GetVideoSources().Count(), 1u);
    // A new project may take the freed name.
    EXPECT_EQ(NewPath(), path);

    // A link inside is the user's: it stays, and so does its folder, while
    // the recording goes; nothing behind the link is touched.
    project = Project::CreateProject(path);
    project->AddVideoSourcePath("video_1.zrec");
    WriteFile(path + "video_1.zrec", "data");
    // A symlink inside the project pointing at another temporary folder that holds kept.txt.
    ASSERT_TRUE(QFile::link(outside.path(), QString::fromStdString(path + "link")));
    project->DeleteProject();
    EXPECT_TRUE(QFileInfo(QString::fromStdString(path + "link")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path + "video_1.zrec")));
    EXPECT_TRUE(QFile::exists(outside.path() + "/kept.txt"));
    // The link and the emptied folder are cleared by hand to free the path; rmdir succeeding shows
    // nothing else was left in it.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(path + "link")));
    ASSERT_TRUE(QDir().rmdir(QString::fromStdString(path)));

    // A project path that is itself a link is neither emptied nor replaced.
    ASSERT_TRUE(QFile::link(outside.path(), QString::fromStdString(path).chopped(1)));
    // A temporary Project built straight on the path, without any factory.
    Project(path).DeleteProject();
    // Creation sees the link as an existing entry and throws; kept.txt behind it is untouched.
    EXPECT_THROW(Project::CreateProject(path), std::logic_error);
    EXPECT_TRUE(QFile::exists(outside.path() + "/kept.txt"));
}

// What Delete leaves of a folder: the recorder's own files go, and the folder
// with them only when nothing else is in it.
struct DeleteCase
{
    // Also used as the generated test name by the suite's name function.
    const char* name;
    std::string folder;                // inside the temporary folder
    std::vector<std::string> listed;   // recordings in the settings file
    std::vector<std::string> files;    // written into the folder
    std::vector<std::string> kept;     // left afterwards ("" is the folder itself)
};

// Lets gtest print a case by its name in failure messages instead of dumping its bytes.
void PrintTo(const DeleteCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProjectDeleteTest : public ProjectTest, public ::testing::WithParamInterface<DeleteCase>
{
};

TEST_P(ProjectDeleteTest, DeleteTakesOnlyWhatTheRecorderMade)
{
    const DeleteCase& c = GetParam();
    const std::string path = Folder() + c.folder + "/";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path)));
    for (const std::string& file : c.files) {
        // Makes any subfolder a file name needs, such as more/ for more/clip.mp4.
        QDir().mkpath(QFileInfo(QString::fromStdString(path + file)).path());
        WriteFile(path + file, "bytes");
    }
    Project project(path);
    for (const std::string& name : c.listed)
        project.AddVideoSourcePath(name);

    project.DeleteProject();
    std::set<std::string> left;
    // Collects everything left, recursively and hidden files included, as paths relative to the
    // folder.
    QDirIterator it(QString::fromStdString(path), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        left.insert(QDir(QString::fromStdString(path)).relativeFilePath(it.next()).toStdString());
    // The folder itself is recorded as "", so a case states whether it survives.
    if (QFileInfo::exists(QString::fromStdString(path)))
        left.insert("");
    EXPECT_EQ(left, std::set<std::string>(c.kept.begin(), c.kept.end()));
}

// Recording: a listed recording, an unlisted numbered one, metadata.json and a .part file all go,
// and the folder with them. ProjectsFolder: a folder of projects keeps every entry, plus the
// settings file written into it. UsersFiles: the user's file and subfolder stay, and so does the
// folder holding them.
INSTANTIATE_TEST_SUITE_P(
    Folders, ProjectDeleteTest,
    ::testing::Values(
        DeleteCase{"Recording", "PindrelProject1.zpnproj", {"video_1.zrec"},
                   {"video_1.zrec", "video_2.zrec", "metadata.json", "project.zpnproj.part"}, {}},
        DeleteCase{"ListedUnderAnotherName", "PindrelProject1.zpnproj", {"clip.mkv"}, {"clip.mkv"}, {}},
        // The projects folder opened as if it were one: every recording stays.
        DeleteCase{"ProjectsFolder",
                   "Projects",
                   {},
                   {"PindrelProject1.zpnproj/project.zpnproj", "PindrelProject1.zpnproj/video_1.zrec",
                    "PindrelProject2.zpnproj/project.zpnproj", "PindrelProject2.zpnproj/video_1.zrec"},
                   {"", "project.zpnproj", "PindrelProject1.zpnproj", "PindrelProject1.zpnproj/project.zpnproj",
                    "PindrelProject1.zpnproj/video_1.zrec", "PindrelProject2.zpnproj",
                    "PindrelProject2.zpnproj/project.zpnproj", "PindrelProject2.zpnproj/video_1.zrec"}},
        DeleteCase{"ProjectsFolderNamedLikeAProject",
                   "Captures.zpnproj",
                   {},
                   {"PindrelProject1.zpnproj/video_1.zrec"},
                   {"", "PindrelProject1.zpnproj", "PindrelProject1.zpnproj/video_1.zrec"}},
        DeleteCase{"UsersFiles", "PindrelProject1.zpnproj", {"video_1.zrec"},
                   {"video_1.zrec", "notes.txt", "more/clip.mp4"}, {"", "notes.txt", "more", "more/clip.mp4"}}),
    [](const ::testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.name); });

TEST_F(ProjectTest, ARecordingProjectHoldsItsSettingsAndARecording)
{
    const std::string path = NewPath();
    // True needs a readable settings file listing a video whose file exists; each check before the
    // last true removes one of these, and the unreadable file at the end breaks the first.
    EXPECT_FALSE(Project::IsRecordingProject(path)) << "missing";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path)));
    EXPECT_FALSE(Project::IsRecordingProject(path)) << "empty";
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path + "project.zpnproj"))) << "the check writes";
    boost::shared_ptr<IProject> project = Project::OpenProject(path);
    EXPECT_FALSE(Project::IsRecordingProject(path)) << "no recording listed";
    project->AddVideoSourcePath("video_1.zrec");
    EXPECT_FALSE(Project::IsRecordingProject(path)) << "the listed recording is missing";
    WriteFile(path + "video_1.zrec", "data");
    EXPECT_TRUE(Project::IsRecordingProject(path));
    EXPECT_TRUE(Project::IsRecordingProject(path.substr(0, path.size() - 1))) << "without the separator";
    EXPECT_FALSE(Project::IsRecordingProject(Folder())) << "the folder of the projects";
    WriteFile(path + "project.zpnproj", "not a property tree");
    EXPECT_FALSE(Project::IsRecordingProject(path)) << "unreadable";
}

// Runs `read` with no file descriptor left to the process, as when a
// program has too many files open; the descriptors it held are kept.
template <class Read>
auto WithNoDescriptorLeft(Read read) -> decltype(read())
{
    // A descriptor to duplicate, opened before the limit is lowered.
    const int spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    EXPECT_GE(spare, 0);
    int highest = spare;
    // The highest descriptor already open, so the lowered limit still covers every existing one.
    for (const QString& fd : QDir("/proc/self/fd").entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        highest = std::max(highest, fd.toInt());
    struct rlimit before;
    EXPECT_EQ(0, ::getrlimit(RLIMIT_NOFILE, &before));
    struct rlimit lowered = before;
    // Trace: open descriptors up to 12 give a limit of 13, so no number above 12 can be handed out
    // and all existing ones stay valid.
    lowered.rlim_cur = rlim_t(highest) + 1;
    EXPECT_EQ(0, ::setrlimit(RLIMIT_NOFILE, &lowered));
    std::vector<int> taken;
    // Each duplicate takes the lowest free number below the limit, so the loop fills every gap
    // until it fails.
    for (int fd; (fd = ::fcntl(spare, F_DUPFD_CLOEXEC, 0)) >= 0;)
        taken.push_back(fd);
    // Saved at once so the failing duplicate's reason is the one checked after read() and the
    // closes have run.
    const int error = errno;
    auto result = read();
    for (int fd : taken)
        ::close(fd);
    ::close(spare);
    // Restores the original limit only after every taken descriptor is closed.
    EXPECT_EQ(0, ::setrlimit(RLIMIT_NOFILE, &before));
    EXPECT_EQ(EMFILE, error);
    return result;
}

// Whether a recording's files hold anything playable decides whether a
// failed recording's folder goes and whether deleting it is offered. Only
// files that were read (or are not there) and held nothing count as nothing;
// one the system would not let be read is no verdict: it says why, naming
// the file. Root reads every file, so the system's refusals are ones no
// permission lifts.
TEST_F(ProjectTest, ARecordingPlaysHoldsNothingOrIsNotReadForTheSystemsReason)
{
    using Zolvex::Pindrel::Readability;
    const std::string mediaFile = Folder() + "media.mkv";
    ASSERT_EQ(0, std::system(("ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=25:duration=1 -c:v mpeg4 "
                              "-f matroska '" + mediaFile + "'").c_str()));
    const QByteArray media = ReadBytes(mediaFile);
    // HeaderOnly writes only the bytes before the first occurrence of this marker, which must lie
    // past the start.
    const int firstCluster = media.indexOf(QByteArray::fromHex("1f43b675"));
    ASSERT_GT(firstCluster, 0);
    enum Kind
    {
        Media,
        HeaderOnly, // cut before its first packet
        Garbage,
        Empty,
        Missing,
        Directory, // in place of the file
        LinkLoop,  // a link to itself
        Socket,
    };
    struct Case
    {
        const char* name;
        std::vector<Kind> files; // the picture's, then the sound's
        bool noDescriptorLeft;
        Readability::Verdict verdict;
        const char* reason;
    } cases[] = {
        {"Media", {Media}, false, Readability::Playable, ""},
        {"HeaderOnly", {HeaderOnly}, false, Readability::NothingPlayable, ""},
        {"Garbage", {Garbage}, false, Readability::NothingPlayable, ""},
        {"Empty", {Empty}, false, Readability::NothingPlayable, ""},
        {"Missing", {Missing}, false, Readability::NothingPlayable, ""},
        {"NothingInEither", {Garbage, Missing}, false, Readability::NothingPlayable, ""},
        {"Directory", {Directory}, false, Readability::NotRead, "Is a directory (video_1.zrec)"},
        {"LinkLoop", {LinkLoop}, false, Readability::NotRead, "Too many levels of symbolic links (video_1.zrec)"},
        {"Socket", {Socket}, false, Readability::NotRead, "No such device or address (video_1.zrec)"},
        {"NoDescriptorLeft", {Media}, true, Readability::NotRead, "Too many open files (video_1.zrec)"},
        {"NothingBesideASoundNotRead", {Garbage, Directory}, false, Readability::NotRead,
         "Is a directory (audio_1.aac)"},
        {"MediaBesideASoundNotRead", {Media, Directory}, false, Readability::Playable, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = NewPath();
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
        const boost::shared_ptr<IProject> project = Project::OpenProject(folder);
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            // The first file is always the video source, a second one the audio source; each is
            // listed before its file is made.
            const std::string name = i == 0 ? "video_1.zrec" : "audio_1.aac";
            if (i == 0)
                project->AddVideoSourcePath(name);
            else
                project->AddAudioSourcePath(name);
            const std::string path = folder + name;
            switch (c.files[i]) {
            case Media: WriteFile(path, media); break;
            case HeaderOnly: WriteFile(path, media.left(firstCluster)); break;
            case Garbage: WriteFile(path, "garbage"); break;
            case Empty: WriteFile(path, ""); break;
            case Missing: break;
            case Directory: ASSERT_EQ(0, ::mkdir(path.c_str(), 0755)); break;
            // The link's target is its own name, relative to the folder, so following it loops.
            case LinkLoop: ASSERT_EQ(0, ::symlink(name.c_str(), path.c_str())); break;
            case Socket: {
                // Binding a Unix socket leaves a socket file at the path; closing the socket keeps
                // that file.
                const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                struct sockaddr_un address = {};
                address.sun_family = AF_UNIX;
                // The path plus its terminator must fit sun_path's fixed size for the strcpy
                // below.
                ASSERT_LT(path.size(), sizeof address.sun_path);
                std::strcpy(address.sun_path, path.c_str());
                ASSERT_EQ(0, ::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address));
                ::close(s);
                break;
            }
            }
        }
        const auto read = [&project]() { return Zolvex::Pindrel::HoldsReadableRecording(*project); };
        // Only the NoDescriptorLeft case runs the check with every descriptor taken.
        const Readability r = c.noDescriptorLeft ? WithNoDescriptorLeft(read) : read();
        EXPECT_EQ(c.verdict, r.verdict);
        // The reason is empty unless the verdict is NotRead; then it names the file not read, the
        // audio file when the video held nothing, while playable video wins over an unread sound.
        EXPECT_EQ(c.reason, r.reason);
    }
}

} // namespace
