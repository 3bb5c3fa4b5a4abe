// The review window over real projects: its title, the refused project
// layout, Save converting for real into the results folder under a free
// name, Cancel, failed runs, deletion and the hand-off to a stand-in editor.
#include "ReviewWindowFixture.h"

#include "media_fixtures.h"
#include "thread_reads.h"

#include "HeldCopy.h"
#include "HeldRun.h"

#include "UI/ProjectEditor/ExportManager.h"
#include "UI/ProjectEditor/PlayerControlWidget.h"
#include "UI/ProjectEditor/PlayerWidget.h"
#include "UI/ProjectEditor/PresetComboBox.h"
#include "UI/ProjectEditor/PresetDialog.h"
#include "UI/ProjectEditor/PresetTreePopup.h"
#include "Utils/WidgetStyle.h"

#include "App/HandoffReceipt.h"

#include <Zolvex/MediaExporter/LibraryFolderExportModule.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTimer>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QScreen>
#include <QStandardPaths>
#include <QToolButton>
#include <QTreeWidgetItem>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include "../../../support/qt_checks.h"

using namespace ReviewTest;

namespace {

const int kConversionTimeoutMs = 120000;

double DurationOf(const QString& path)
{
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return -1;
    avformat_find_stream_info(in, nullptr);
    const double seconds = in->duration / double(AV_TIME_BASE);
    avformat_close_input(&in);
    return seconds;
}

} // namespace

TEST_F(ReviewFixture, TitleIsTheProjectFolderOrTheProgramName)
{
    EXPECT_EQ(window->windowTitle(), "Zolvex Pindrel");
    Show(MakeProject("PindrelProject3.zpnproj", "short.mkv"));
    EXPECT_EQ(window->windowTitle(), "PindrelProject3.zpnproj");
    EXPECT_FALSE(window->GetVideoFilePath().empty());
    EXPECT_EQ(window->GetAudioFilePath(), window->GetVideoFilePath());
}

TEST_F(ReviewFixture, SoundInAnotherFileThanThePictureIsRefused)
{
    boost::shared_ptr<IProject> project = MakeProject("PindrelProject1.zpnproj", "short.mkv");
    project->AddAudioSourcePath("audio_1.wav");
    try {
        window->SetMediaProject(project);
        FAIL() << "accepted";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("Not supported audio/video stream"), std::string::npos);
    }
}

TEST_F(ReviewFixture, ProjectWithoutEntriesGivesEmptyPaths)
{
    QDir().mkpath(dir.filePath("projects"));
    boost::shared_ptr<IProject> project =
        Project::CreateProject(dir.filePath("projects/PindrelProject9.zpnproj").toStdString() + "/");
    window->SetMediaProject(project);
    EXPECT_EQ(window->GetVideoFilePath(), "");
    EXPECT_EQ(window->windowTitle(), "PindrelProject9.zpnproj");
}

// Names taken in the results folder before Save, and the name Save picks;
// the results folder and the project's name are the user's text.
struct NameCase
{
    std::vector<QString> taken;
    QString folderTaken;
    QString expected;
    QString resultsFolder = "r";
    QString project = "PindrelProject3";
};

class OutputNameTest : public ReviewFixture, public ::testing::WithParamInterface<NameCase>
{
};

TEST_P(OutputNameTest, SaveTakesTheFirstFreeName)
{
    const NameCase& c = GetParam();
    results = dir.filePath(c.resultsFolder) + "/";
    ASSERT_TRUE(QDir().mkpath(results));
    settings->SetResultsFolderPath(results);
    for (const QString& name : c.taken) {
        QFile f(results + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    if (!c.folderTaken.isEmpty())
        QDir().mkpath(results + c.folderTaken);
    Show(MakeProject((c.project + ".zpnproj").toStdString(), "av.mkv"));
    ChoosePreset("mp4_h264_source");
    QSignalSpy statuses(&Panel().GetConversionController(), SIGNAL(ConversionStatusChanged(int, int)));
    // Held, the run is still going when Cancel comes, however fast it is.
    HeldRun held(Panel().GetConversionController());
    Form().convertButton->click();
    EXPECT_EQ(Panel().GetOutputPath().toStdString(), (results + c.expected).toStdString());
    EXPECT_TRUE(Panel().HasConvertionStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.IsHolding(); }, kConversionTimeoutMs)) << "the save did not run";
    Form().cancelButton->click();
    EXPECT_FALSE(Panel().HasConvertionStarted());
    EXPECT_FALSE(Form().convertationOptions->isHidden());
    held.Release();
    // The stopped run's files go once the converter has stopped; the names
    // that were there stay.
    QTRY_COMPARE_WITH_TIMEOUT(statuses.count(), 1, kConversionTimeoutMs);
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFileInfo::exists(results + c.expected));
    QStringList taken;
    for (const QString& name : c.taken)
        taken << name;
    taken.sort();
    EXPECT_EQ(taken.join(' ').toStdString(),
              QDir(results).entryList(QDir::Files | QDir::Hidden, QDir::Name).join(' ').toStdString());
    if (!c.folderTaken.isEmpty())
        EXPECT_TRUE(QFileInfo(results + c.folderTaken).isDir());
    EXPECT_TRUE(reveals->Opened().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Names, OutputNameTest,
                         ::testing::Values(NameCase{{}, "", "PindrelProject3.mp4"},
                                           NameCase{{"PindrelProject3.mp4"}, "", "PindrelProject3_1.mp4"},
                                           NameCase{{"PindrelProject3.mp4", "PindrelProject3_1.mp4"}, "",
                                                    "PindrelProject3_2.mp4"},
                                           NameCase{{"PindrelProject3.mp4"}, "PindrelProject3_1.mp4",
                                                    "PindrelProject3_2.mp4"},
                                           NameCase{{"Q%1 talk.mp4"}, "", "Q%1 talk_1.mp4", "r %1 %2 %%", "Q%1 talk"},
                                           NameCase{{"PindrelProject3.mp4", "PindrelProject3_1.mp4"}, "",
                                                    "PindrelProject3_2.mp4", "%2%%%1"}));

TEST_F(ReviewFixture, SaveConvertsRevealsClosesAndExportsToTheLibraryFolder)
{
    Show(MakeProject("PindrelProject3.zpnproj", "short.mkv"));
    ExportManager* exports = window->GetExportManager();
    Zolvex::MediaExporter::LibraryFolderExportModule* library = this->library();
    ASSERT_NE(library, nullptr);
    EXPECT_FALSE(Form().mediaExportFrame->isHidden());
    library->SetEnabled(true);
    QSignalSpy exported(exports, SIGNAL(Exported(const std::string&, bool,
                                                  const boost::container::flat_map<std::string, std::string>&)));
    ChoosePreset("mp4_h264_source");
    Form().convertButton->click();
    EXPECT_FALSE(Form().convertationProgress->isHidden());
    EXPECT_TRUE(Form().convertationOptions->isHidden());
    EXPECT_FALSE(window->GetPlayerControlWidget()->isEnabled());
    EXPECT_FALSE(window->HideIfAllowed());

    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), kConversionTimeoutMs);
    const QString out = results + "PindrelProject3.mp4";
    ASSERT_TRUE(QFileInfo::exists(out));
    EXPECT_NEAR(DurationOf(out), 2.0, 0.2);
    QTRY_COMPARE(reveals->Opened().size(), 1);
    EXPECT_EQ(reveals->Opened()[0], results.chopped(1));
    EXPECT_TRUE(Form().convertationProgress->isHidden());
    EXPECT_TRUE(window->GetPlayerControlWidget()->isEnabled());
    EXPECT_GE(controller->mainShown, 1);
    // The recording stays: deleting after conversion is off.
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(controller->project->GetProjectPath())));
    QTRY_COMPARE(exported.count(), 1);
    EXPECT_TRUE(exported[0][1].toBool());
    EXPECT_TRUE(QFileInfo::exists(QDir(library->GetFolder()).filePath("PindrelProject3.mp4")));
}

// A saved file that no file browser can show is named in a box, with its
// folder: whether there is no xdg-open or one that finds nothing to show it with.
class SavedButNotShownTest : public ReviewFixture, public ::testing::WithParamInterface<int>
{
};

TEST_P(SavedButNotShownTest, TheBoxSaysWhereTheFileWent)
{
    const StandInOpener failing(GetParam());
    Show(MakeProject("PindrelProject3.zpnproj", "short.mkv"));
    ChoosePreset("mp4_h264_source");
    Form().convertButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), kConversionTimeoutMs);
    const QString out = results + "PindrelProject3.mp4";
    ASSERT_TRUE(QFileInfo::exists(out));
    QTRY_COMPARE(boxes.size(), size_t(1));
    EXPECT_TRUE(boxes[0].contains('"' + out + '"')) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains('"' + results.chopped(1) + '"')) << boxes[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(NoXdgOpenOrOneThatFails, SavedButNotShownTest,
                         ::testing::Values(StandInOpener::kMissing, 3));

TEST_F(ReviewFixture, QuitWhileSavingAsksAndKeepSavingLetsTheRunFinish)
{
    Show(MakeProject("PindrelProject6.zpnproj", "short.mkv"));
    EXPECT_TRUE(window->ConfirmQuit()) << "nothing is being saved";
    EXPECT_TRUE(boxes.empty());
    ChoosePreset("mp4_h264_source");
    // The save goes on until the question has been answered.
    HeldRun held(Panel().GetConversionController());
    whenAsked = [&held] { held.Release(); };
    Form().convertButton->click();
    ASSERT_TRUE(Panel().HasConvertionStarted());

    answer = QMessageBox::Cancel;
    EXPECT_FALSE(window->ConfirmQuit());
    ASSERT_EQ(1u, boxes.size());
    EXPECT_TRUE(boxes[0].startsWith("The recording is still being saved (")) << boxes[0].toStdString();
    // Kept going, the run ends as usual.
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), kConversionTimeoutMs);
    EXPECT_TRUE(QFileInfo::exists(results + "PindrelProject6.mp4"));
}

// Closing the window stops the save: the user is asked first. Keep Saving
// lets the run finish the file (the window closes when it has); Stop ends the
// run, whose unfinished file goes. A run that finishes while the question is
// open (and reveals its file) keeps the file either way. The run is held
// until the row's moment: answered while it still goes on, or after its end.
struct CloseWhileSavingCase
{
    const char* name;
    bool stop;
    bool endsWhileAsked;
};

class CloseWhileSavingTest : public ReviewFixture, public ::testing::WithParamInterface<CloseWhileSavingCase>
{
};

TEST_P(CloseWhileSavingTest, ClosingWhileSavingAsksAndStopsOnlyOnTheUsersWord)
{
    const CloseWhileSavingCase c = GetParam();
    Show(MakeProject("PindrelProject9.zpnproj", "short.mkv"));
    ChoosePreset("mp4_h264_source");
    QSignalSpy statuses(&Panel().GetConversionController(), SIGNAL(ConversionStatusChanged(int, int)));
    HeldRun held(Panel().GetConversionController());
    whenAsked = [&] {
        // Kept saving, the run goes on behind the question; stopped, it is
        // still held when the stop comes.
        if (c.endsWhileAsked || !c.stop)
            held.Release();
        if (c.endsWhileAsked && statuses.isEmpty())
            statuses.wait(kConversionTimeoutMs);
    };
    Form().convertButton->click();
    ASSERT_TRUE(Panel().HasConvertionStarted());
    const QString out = results + "PindrelProject9.mp4";

    answer = c.stop ? QMessageBox::Ok : QMessageBox::Cancel;
    window->close();
    held.Release();
    ASSERT_EQ(1u, boxes.size()) << "closed without asking";
    EXPECT_TRUE(boxes[0].startsWith("The recording is still being saved (")) << boxes[0].toStdString();
    if (c.endsWhileAsked)
        ASSERT_EQ(1, statuses.count()) << "the run did not end while the question was open";
    if (c.stop) {
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(Panel().HasConvertionStarted());
        EXPECT_GE(controller->mainShown, 1);
        // Once the panel has heard how the run ended: a run that had finished
        // keeps its file, revealed; a stopped run's has gone.
        QTRY_COMPARE_WITH_TIMEOUT(statuses.count(), 1, kConversionTimeoutMs);
        QCoreApplication::processEvents();
        if (c.endsWhileAsked) {
            ASSERT_TRUE(QFileInfo::exists(out));
            EXPECT_NEAR(DurationOf(out), 2.0, 0.2);
            QTRY_COMPARE(reveals->Opened().size(), 1);
        } else {
            EXPECT_FALSE(QFileInfo::exists(out));
            EXPECT_TRUE(reveals->Opened().isEmpty());
            EXPECT_TRUE(QDir(results).entryList(QDir::Files | QDir::Hidden).isEmpty())
                << QDir(results).entryList(QDir::Files | QDir::Hidden).join(", ").toStdString();
        }
        return;
    }
    // Kept while the run goes on; the finished run closes it without asking again.
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), kConversionTimeoutMs);
    EXPECT_EQ(1u, boxes.size());
    ASSERT_TRUE(QFileInfo::exists(out));
    EXPECT_NEAR(DurationOf(out), 2.0, 0.2);
    QTRY_COMPARE(reveals->Opened().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Answers, CloseWhileSavingTest,
                         ::testing::Values(CloseWhileSavingCase{"KeepSaving", false, false},
                                           CloseWhileSavingCase{"Stop", true, false},
                                           CloseWhileSavingCase{"KeepSavingAfterItsEnd", false, true},
                                           CloseWhileSavingCase{"StopAfterItsEnd", true, true}),
                         [](const ::testing::TestParamInfo<CloseWhileSavingCase>& info) {
                             return std::string(info.param.name);
                         });

class LibraryCopyTest : public ReviewFixture
{
protected:
    // Outlives the window, whose module reports to it.
    HeldCopy hold;
};

TEST_F(LibraryCopyTest, SavingWhileTheLibraryCopyIsHeldUpKeepsTheWindowAnswering)
{
    Show(MakeProject("PindrelProject7.zpnproj", "short.mkv"));
    ExportManager* exports = window->GetExportManager();
    library()->SetEnabled(true);
    library()->RegisterEventListener(&hold);
    QSignalSpy exported(exports, SIGNAL(Exported(const std::string&, bool,
                                                  const boost::container::flat_map<std::string, std::string>&)));
    // Counts the GUI thread's turns while the copy is held up.
    int turns = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { turns += hold.IsHolding() ? 1 : 0; });
    timer.start(10);
    ChoosePreset("mp4_h264_source");
    Form().convertButton->click();

    QTRY_VERIFY_WITH_TIMEOUT(turns >= 20, kConversionTimeoutMs);
    EXPECT_TRUE(hold.IsHolding());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(exported.count(), 0);
    QTRY_VERIFY(exports->GetProgressDialog() && exports->GetProgressDialog()->isVisible());
    hold.Release();
    QTRY_COMPARE(exported.count(), 1);
    EXPECT_TRUE(exported[0][1].toBool());
    EXPECT_EQ(exports->GetProgressDialog(), nullptr);
    EXPECT_TRUE(QFileInfo::exists(QDir(library()->GetFolder()).filePath("PindrelProject7.mp4")));
}

TEST_F(ReviewFixture, DeleteAfterConversionRemovesTheProject)
{
    settings->SetDeleteProjectAfterConversion(true);
    boost::shared_ptr<IProject> project = MakeProject("PindrelProject4.zpnproj", "short.mkv");
    const QString folder = QString::fromStdString(project->GetProjectPath());
    Show(project);
    ChoosePreset("mkv_h264_source");
    Form().convertButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(results + "PindrelProject4.mkv") && !window->isVisible(),
                             kConversionTimeoutMs);
    EXPECT_EQ(controller->deletes, 1);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(ReviewFixture, AFailedRunShowsTheFailureAndTakesNoSuccessPath)
{
    settings->SetDeleteProjectAfterConversion(true);
    library()->SetEnabled(true);
    // The results folder lies below a plain file: nothing can be written.
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    settings->SetResultsFolderPath(dir.filePath("blocker") + "/");
    boost::shared_ptr<IProject> project = MakeProject("PindrelProject5.zpnproj", "short.mkv");
    const QString recording = QString::fromStdString(project->GetProjectPath()) + "video_1.mkv";
    Show(project);
    ChoosePreset("mp4_h264_720p");
    Form().convertButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(!Form().convertationOptions->isHidden() && !boxes.empty(), kConversionTimeoutMs);
    EXPECT_TRUE(boxes.back().startsWith("Conversion failed.\n")) << boxes.back().toStdString();
    EXPECT_TRUE(boxes.back().contains("Not a directory")) << boxes.back().toStdString();
    EXPECT_TRUE(QDir(library()->GetFolder()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(reveals->Opened().isEmpty());
    EXPECT_EQ(controller->deletes, 0);
    EXPECT_TRUE(QFileInfo::exists(recording));
    EXPECT_TRUE(window->isVisible());
}

TEST_F(ReviewFixture, AudioPresetForARecordingWithoutSoundExplainsWhy)
{
    Show(MakeProject("PindrelProject6.zpnproj", "video.mkv"));
    ChoosePreset("audio_mp3");
    Form().convertButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(!Form().convertationOptions->isHidden() && !boxes.empty(), kConversionTimeoutMs);
    EXPECT_EQ(boxes.back(), "This recording cannot be saved as an audio file, as it was captured without sound");
    EXPECT_TRUE(reveals->Opened().isEmpty());
    EXPECT_FALSE(Panel().HasConvertionStarted());
    // The next run starts without the explanation.
    boxes.clear();
    ChoosePreset("mp4_h264_source");
    Form().convertButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), kConversionTimeoutMs);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ReviewFixture, MissingRecordingAtSaveSaysSoAndConvertsNothing)
{
    boost::shared_ptr<IProject> project = MakeProject("PindrelProject7.zpnproj", "short.mkv");
    window->SetMediaProject(project);
    window->show();
    QFile::remove(QString::fromStdString(project->GetProjectPath()) + "video_1.mkv");
    // The hard link keeps the recording reachable.
    EXPECT_FALSE(window->GetVideoFilePath().empty());
    window->SetMediaProject(MakeProject("PindrelProject8.zpnproj", "short.mkv"));
    QFile::remove(QString::fromStdString(window->GetProject()->GetProjectPath()) + "video_1.mkv");
    const std::string link = window->GetVideoFilePath();
    if (!link.empty())
        QFile::remove(QString::fromStdString(link));
    Form().convertButton->click();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "Can't open input file!");
    EXPECT_FALSE(Form().convertationOptions->isHidden());
    EXPECT_EQ(QDir(results).entryList(QDir::Files).size(), 0);
}

class DeleteTest : public ReviewFixture, public ::testing::WithParamInterface<bool>
{
};

TEST_P(DeleteTest, DeleteAsksAndRemovesTheFolderOnlyWhenConfirmed)
{
    const bool confirm = GetParam();
    answer = confirm ? QMessageBox::Ok : QMessageBox::Cancel;
    boost::shared_ptr<IProject> project = MakeProject("PindrelProject2.zpnproj", "short.mkv");
    const QString folder = QString::fromStdString(project->GetProjectPath());
    Show(project);
    project.reset();
    Form().deleteProjectButton->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The recording will be permanently deleted.");
    EXPECT_EQ(QFileInfo::exists(folder), !confirm);
    EXPECT_EQ(window->isVisible(), !confirm);
    EXPECT_EQ(window->GetProject() == nullptr, confirm);
}

INSTANTIATE_TEST_SUITE_P(Answers, DeleteTest, ::testing::Bool());

TEST_F(ReviewFixture, EditHandsTheRecordingToTheEditorAndRetryKeepsIt)
{
    const QString argvFile = dir.filePath("argv.txt");
    qputenv("FAKE_DORUN_ARGV", QFile::encodeName(argvFile));
    // The editor is started detached: it stays while this file exists.
    const QString stayFile = dir.filePath("editor-stays");
    ASSERT_TRUE(QFile(stayFile).open(QIODevice::WriteOnly));
    qputenv("FAKE_DORUN_STAY", QFile::encodeName(stayFile));
    // It takes the file into a project at once, and says so.
    qputenv("FAKE_DORUN_TAKE", "1");
    controller->link.reset(new Zolvex::App::DorunCommunication(FAKE_EDITOR_BINARY));
    boost::shared_ptr<IProject> project = MakeProject("PindrelProject2.zpnproj", "short.mkv");
    const QString folder = QString::fromStdString(project->GetProjectPath());
    Show(project);

    Form().editButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(Panel().IsHandedToEditor() && QFile::exists(argvFile), 20000);
    QFile f(argvFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), "input_file\n" + window->GetVideoFilePath() + "\n");
    EXPECT_TRUE(Panel().IsHandedToEditor());
    EXPECT_EQ(Form().deleteProjectButton->text(), "Retry");
    EXPECT_EQ(Zolvex::Util::GetWidgetStyle(Form().deleteProjectButton, "SubStyle"), "RetryButton");
    EXPECT_FALSE(Form().editButton->isEnabled());

    // Retry closes without asking and keeps everything.
    Form().deleteProjectButton->click();
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(QFileInfo::exists(folder));
    EXPECT_EQ(Form().deleteProjectButton->text(), "Delete");
    EXPECT_TRUE(Form().editButton->isEnabled());
    controller->link.reset();
    QFile::remove(stayFile);
    qunsetenv("FAKE_DORUN_TAKE");
    qunsetenv("FAKE_DORUN_STAY");
    qunsetenv("FAKE_DORUN_ARGV");
}

// An editor that has the file may still drop it (its user opens another
// project first): Retry only once the editor says the file is in a project.
TEST_F(ReviewFixture, TheHandOffShowsAsDoneOnlyOnceTheEditorHasTakenTheFile)
{
    const QString argvFile = dir.filePath("argv.txt");
    qputenv("FAKE_DORUN_ARGV", QFile::encodeName(argvFile));
    const QString stayFile = dir.filePath("editor-stays");
    ASSERT_TRUE(QFile(stayFile).open(QIODevice::WriteOnly));
    qputenv("FAKE_DORUN_STAY", QFile::encodeName(stayFile));
    controller->link.reset(new Zolvex::App::DorunCommunication(FAKE_EDITOR_BINARY));
    Show(MakeProject("PindrelProject2.zpnproj", "short.mkv"));
    const QString recording = QString::fromStdString(window->GetVideoFilePath());
    // A confirmation left from an earlier hand-off of the same file counts for nothing.
    ASSERT_TRUE(Zolvex::App::Handoff::WriteReceipt(recording));

    Form().editButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(argvFile) && Panel().IsWaitingForEditor(), 20000);
    EXPECT_FALSE(Panel().IsHandedToEditor());
    EXPECT_EQ(Form().deleteProjectButton->text(), "Delete");
    EXPECT_FALSE(Form().editButton->isEnabled()) << "one hand-off at a time";

    // The editor puts the file into its project.
    ASSERT_TRUE(Zolvex::App::Handoff::WriteReceipt(recording));
    QTRY_VERIFY_WITH_TIMEOUT(Panel().IsHandedToEditor(), 10000);
    EXPECT_FALSE(Panel().IsWaitingForEditor());
    EXPECT_EQ(Form().deleteProjectButton->text(), "Retry");
    EXPECT_FALSE(Form().editButton->isEnabled());
    EXPECT_FALSE(QFile::exists(Zolvex::App::Handoff::ReceiptPath(recording))) << "a confirmation counts once";

    // The editor goes: the panel is back to normal.
    QFile::remove(stayFile);
    QTRY_VERIFY_WITH_TIMEOUT(Form().editButton->isEnabled(), 60000);
    EXPECT_EQ(Form().deleteProjectButton->text(), "Delete");
    controller->link.reset();
    qunsetenv("FAKE_DORUN_STAY");
    qunsetenv("FAKE_DORUN_ARGV");
}

// An editor that refuses the file (it is closing, or does not take such a
// path) never confirms: after the link's bound Edit comes back and the user
// is told. An editor that takes the file late still shows as done.
TEST_F(ReviewFixture, AnEditorThatDoesNotTakeTheFileGivesEditBackAndSaysSo)
{
    const QString argvFile = dir.filePath("argv.txt");
    qputenv("FAKE_DORUN_ARGV", QFile::encodeName(argvFile));
    const QString stayFile = dir.filePath("editor-stays");
    ASSERT_TRUE(QFile(stayFile).open(QIODevice::WriteOnly));
    qputenv("FAKE_DORUN_STAY", QFile::encodeName(stayFile));
    controller->link.reset(new Zolvex::App::DorunCommunication(FAKE_EDITOR_BINARY));
    Zolvex::App::DorunCommunication::Timing timing;
    timing.receiptWait = std::chrono::milliseconds(3000);
    controller->link->SetTiming(timing);
    Show(MakeProject("PindrelProject2.zpnproj", "short.mkv"));
    const QString recording = QString::fromStdString(window->GetVideoFilePath());

    Form().editButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(argvFile) && Panel().IsWaitingForEditor(), 20000);
    EXPECT_FALSE(Form().editButton->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(boxes.size() == 1u, 20000);
    EXPECT_EQ(boxes[0], "Zolvex Dorun did not take the recording, so it is in no project. The recording is still "
                        "here: save it, or try Edit again.");
    EXPECT_TRUE(Form().editButton->isEnabled());
    EXPECT_FALSE(Panel().IsHandedToEditor());
    EXPECT_EQ(Form().deleteProjectButton->text(), "Delete");

    // Its user was answering a question: the editor takes the file after all.
    ASSERT_TRUE(Zolvex::App::Handoff::WriteReceipt(recording));
    QTRY_VERIFY_WITH_TIMEOUT(Panel().IsHandedToEditor(), 10000);
    EXPECT_EQ(Form().deleteProjectButton->text(), "Retry");
    EXPECT_FALSE(Form().editButton->isEnabled());
    EXPECT_EQ(boxes.size(), 1u);
    QFile::remove(stayFile);
    QTRY_VERIFY_WITH_TIMEOUT(Form().editButton->isEnabled(), 60000);
    EXPECT_EQ(boxes.size(), 1u) << "an editor that took the file quits without a word";
    controller->link.reset();
    qunsetenv("FAKE_DORUN_STAY");
    qunsetenv("FAKE_DORUN_ARGV");
}

TEST_F(ReviewFixture, WhenTheEditorQuitsDeleteComesBack)
{
    const QString argvFile = dir.filePath("argv.txt");
    qputenv("FAKE_DORUN_ARGV", QFile::encodeName(argvFile));
    controller->link.reset(new Zolvex::App::DorunCommunication(FAKE_EDITOR_BINARY));
    Show(MakeProject("PindrelProject2.zpnproj", "short.mkv"));
    Form().editButton->click();
    // The stand-in quits at once without taking the file; the watcher then
    // restores the panel, which never showed the hand-off as done.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(argvFile) && Form().editButton->isEnabled(), 60000);
    EXPECT_FALSE(Panel().IsWaitingForEditor());
    EXPECT_EQ(Form().deleteProjectButton->text(), "Delete");
    ASSERT_EQ(boxes.size(), 1u) << "the user is told the file was not taken";
    EXPECT_TRUE(boxes[0].startsWith("Zolvex Dorun did not take the recording")) << boxes[0].toStdString();
    EXPECT_TRUE(Zolvex::Util::GetWidgetStyle(Form().deleteProjectButton, "SubStyle").isEmpty());
    controller->link.reset();
    qunsetenv("FAKE_DORUN_ARGV");
}

TEST_F(ReviewFixture, FailedHandOffLeavesThePanelAsItWas)
{
    controller->link.reset(new Zolvex::App::DorunCommunication(dir.filePath("no-such-editor").toStdString()));
    Show(MakeProject("PindrelProject2.zpnproj", "short.mkv"));
    Form().editButton->click();
    QTRY_VERIFY(boxes.size() == 1u);
    EXPECT_EQ(boxes[0], "Zolvex Dorun could not be started.");
    EXPECT_FALSE(Panel().IsHandedToEditor());
    EXPECT_EQ(Form().deleteProjectButton->text(), "Delete");
    EXPECT_TRUE(Form().editButton->isEnabled());
    controller->link.reset();
}

TEST_F(ReviewFixture, WaitingForAnEditorThatNeverAnswersKeepsTheWindowGoingAndSaysSo)
{
    // An editor of this user that runs but never opens its socket.
    QProcess editor;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FAKE_DORUN_STAY", "1");
    editor.setProcessEnvironment(env);
    editor.start(FAKE_EDITOR_BINARY, QStringList());
    ASSERT_TRUE(editor.waitForStarted(5000));
    controller->link.reset(new Zolvex::App::DorunCommunication(FAKE_EDITOR_BINARY));
    QTRY_VERIFY(controller->link->IsDorunExist());
    Show(MakeProject("PindrelProject2.zpnproj", "short.mkv"));

    QElapsedTimer clock;
    clock.start();
    Form().editButton->click();
    EXPECT_LT(clock.elapsed(), 2500) << "the click waited for the editor";
    EXPECT_FALSE(Form().editButton->isEnabled()) << "one hand-off at a time";
    // The link gives a starting editor a few seconds to answer.
    QTRY_VERIFY_WITH_TIMEOUT(boxes.size() == 1u, 20000);
    EXPECT_EQ(boxes[0], "Zolvex Dorun did not answer, so the recording was not handed to it. If Zolvex Dorun is open, close it and try again.");
    EXPECT_FALSE(Panel().IsHandedToEditor());
    EXPECT_EQ(Form().deleteProjectButton->text(), "Delete");
    EXPECT_TRUE(Form().editButton->isEnabled());

    editor.closeWriteChannel();
    EXPECT_TRUE(editor.waitForFinished(5000));
    controller->link.reset();
}

TEST_F(ReviewFixture, PresetRowsFollowThePopupAndTheLastRowStartsChosen)
{
    const auto& sorted = Panel().GetPresetPopup()->GetPresetsSortedList();
    ASSERT_GT(sorted.size(), 5u);
    ASSERT_EQ(Form().presetComboBox->count(), int(sorted.size()));
    EXPECT_EQ(Form().presetComboBox->currentIndex(), Form().presetComboBox->count() - 1);
    const auto& fifth = sorted[4];
    Panel().GetPresetPopup()->ActivatePreset(4);
    EXPECT_EQ(Form().presetComboBox->currentIndex(), 4);
    EXPECT_EQ(Form().presetComboBox->currentText(),
              QString("%1 (*.%2)")
                  .arg(QString::fromStdString(store->GetPresetStorage()->LocalizedName(fifth->GetId())),
                       QString::fromStdString(fifth->GetDefaultFileExtension())));
    EXPECT_EQ(Panel().GetCurrentPreset()->GetId(), fifth->GetId());
}

TEST_F(ReviewFixture, PresetPopupDropsFromTheListAndStaysOnTheScreen)
{
    window->show();
    window->resize(window->minimumSizeHint().width(), window->minimumSizeHint().height());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget* popup = Panel().GetPresetPopup();
    QWidget* list = Form().presetComboBox;
    const struct
    {
        const char* where;
        int windowTop;
        bool below;
    } cases[] = {{"at the top", screen.top(), true},
                 {"at the bottom", screen.bottom() + 1 - window->frameGeometry().height(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        window->move(screen.left() + 100, c.windowTop);
        QTRY_COMPARE(window->pos().y(), c.windowTop);
        Form().presetComboBox->showPopup();
        ASSERT_TRUE(popup->isVisible());
        const QRect from(list->mapToGlobal(QPoint(0, 0)), list->size());
        EXPECT_TRUE(screen.contains(popup->geometry()));
        // It hangs from the list's left edge and covers nothing beside it.
        EXPECT_EQ(popup->x(), from.left());
        if (c.below)
            EXPECT_EQ(popup->y(), from.bottom() + 1);
        else
            EXPECT_EQ(popup->geometry().bottom() + 1, from.top());
        popup->hide();
    }
}

TEST_F(ReviewFixture, PresetNamesAreWhollyShownWhenThePopupHasRoom)
{
    // Marking the presets for a recording elides the names while the pop-up
    // is still hidden.
    Show(MakeProject("PindrelProject1.zpnproj", "short.mkv"));
    Form().presetComboBox->showPopup();
    Zolvex::Pindrel::PresetTreePopup* popup = Panel().GetPresetPopup();
    ASSERT_TRUE(popup->isVisible());
    const QFontMetrics metrics(popup->GetTree()->font());
    const int room = popup->GetTree()->viewport()->width() - 90;
    int checked = 0;
    for (QTreeWidgetItem* item : popup->PresetItems()) {
        if (metrics.horizontalAdvance(item->toolTip(0)) > room)
            continue;
        EXPECT_EQ(item->toolTip(0).toStdString(), item->text(0).toStdString());
        ++checked;
    }
    EXPECT_GT(checked, 10);
    popup->hide();
}

TEST_F(ReviewFixture, PopupMarksSuperSpeedPresetsForTheRecording)
{
    settings->SetSuperSpeedEnabled(true);
    Show(MakeProject("PindrelProject3.zpnproj", "short.mkv"));
    int superSpeed = 0;
    int marked = 0;
    for (QTreeWidgetItem* item : Panel().GetPresetPopup()->PresetItems()) {
        marked += item->data(0, Qt::UserRole + 14).toBool() ? 1 : 0;
        const int mark = item->data(0, Qt::UserRole + 13).toInt();
        EXPECT_TRUE(mark == 39 || mark == 40 || mark == 41 || mark == 42 || mark == 43) << mark;
        if (item->data(0, Qt::UserRole + 1).toString() == "mkv_h264_source")
            EXPECT_EQ(mark, 40);
        superSpeed += mark == 40 ? 1 : 0;
    }
    EXPECT_GT(marked, 0);
    EXPECT_GT(superSpeed, 0);
}

TEST_F(ReviewFixture, ScreenshotsLinkShowsTheCountAndRevealsTheFolder)
{
    window->SetTakenScreenshotsCount(0);
    EXPECT_TRUE(Form().screenshotsFrame->isHidden());
    window->SetTakenScreenshotsCount(3);
    EXPECT_FALSE(Form().screenshotsFrame->isHidden());
    EXPECT_EQ(Form().screenshotsCount->text(), "3");
    Form().screenshotsCount->click();
    QTRY_COMPARE(reveals->Opened().size(), 1);
}

TEST_F(ReviewFixture, ClosingShowsTheCapturePanelAndHideNotifiesOnlyWhenVisible)
{
    Show(MakeProject("PindrelProject3.zpnproj", "short.mkv"));
    EXPECT_TRUE(window->HideIfAllowed());
    EXPECT_EQ(controller->notices, 1);
    EXPECT_TRUE(window->HideIfAllowed());
    EXPECT_EQ(controller->notices, 1);
    window->show();
    window->close();
    EXPECT_GE(controller->mainShown, 1);
}

TEST_F(ReviewFixture, EditedPresetBecomesAStoredUserPresetAndTheChoice)
{
    ChoosePreset("mp4_h264_720p");
    const int standardCount = Form().presetComboBox->count();
    // Answer the modal dialog once it is up.
    QTimer answerer;
    answerer.setInterval(20);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<Zolvex::Gui::PresetDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        answerer.stop();
        dialog->GetNameEdit()->setText("My preset");
        dialog->accept();
    });
    answerer.start();
    Form().editPresetButton->click();
    ASSERT_EQ(store->GetUserPresets().size(), 1u);
    const auto user = store->GetUserPresets()[0];
    EXPECT_EQ(user->GetName(), "My preset");
    EXPECT_NE(user->GetId(), "mp4_h264_720p");
    EXPECT_EQ(Panel().GetCurrentPreset()->GetId(), user->GetId());
    EXPECT_EQ(Form().presetComboBox->currentText(), "My preset (*.mp4)");
    EXPECT_EQ(Form().presetComboBox->count(), standardCount + 1);
    // The standard preset is as shipped.
    EXPECT_NE(store->GetConvertationPreset("mp4_h264_720p")->GetName(), "My preset");
}

// With no window manager to place it, the window opens centred on the screen
// and wholly on it, also when its own size is larger than the screen; a later
// show keeps where the user put it, brought back whole when it reaches past
// the screen's edge.
TEST_F(ReviewFixture, OpensCentredAndWhollyOnTheScreen)
{
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    for (const QSize size : {QSize(), free.size() + QSize(300, 200)}) {
        window.reset(new EditorWindow(*controller));
        window->SetConvertationSettingsController(store);
        if (size.isValid())
            window->resize(size);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        const QRect shown = window->frameGeometry();
        EXPECT_TRUE(free.contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width() << " x "
                                          << shown.height();
        EXPECT_LE(std::abs(shown.center().x() - free.center().x()), 1);
        EXPECT_LE(std::abs(shown.center().y() - free.center().y()), 1);
    }
    window->hide();
    window->resize(window->minimumSizeHint());
    window->move(free.topLeft() + QPoint(3, 5));
    window->show();
    QTRY_COMPARE(window->pos(), free.topLeft() + QPoint(3, 5));
    window->hide();
    window->move(free.bottomRight() - QPoint(40, 30));
    window->show();
    QTRY_VERIFY(free.contains(window->frameGeometry()));
}


// Right after a stop the recording states no length yet; finding it would
// mean reading the whole file on the GUI thread. The window waits for the
// completed file, which states it.
TEST_F(ReviewFixture, AnUnfinishedRecordingIsNotReadUntilItIsComplete)
{
    boost::shared_ptr<IProject> project = MakeProject("PindrelProject4.zpnproj", "short.mkv");
    const QString file = QString::fromStdString(project->GetProjectPath()) + "video_1.mkv";
    const QString unfinished = dir.filePath("unfinished.mkv");
    // Written to a pipe, as far as the muxer knows the file is still growing.
    ASSERT_EQ(0, std::system(("ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=25:duration=4 -c:v rawvideo "
                              "-pix_fmt yuv420p -f matroska pipe:1 > '" + unfinished.toStdString() + "'")
                                 .c_str()));
    ASSERT_LT(DurationOf(unfinished), 0.0);
    QFile::remove(file);
    ASSERT_TRUE(QFile::copy(unfinished, file));
    const long long size = QFileInfo(file).size();
    ASSERT_GT(size, 8000000);

    window->SetRecordingComplete(false);
    const long long before = BytesReadByThisThread();
    ASSERT_GE(before, 0);
    Show(project);
    EXPECT_LT(BytesReadByThisThread() - before, size / 4) << "the GUI thread read the unfinished recording";
    EXPECT_FALSE(Panel().isEnabled());

    // Completed: the same sound and picture, now with its length.
    QFile::remove(file);
    ASSERT_EQ(0, std::system(("ffmpeg -v error -i '" + unfinished.toStdString() + "' -c copy '" +
                              file.toStdString() + "'")
                                 .c_str()));
    window->SetRecordingComplete(true);
    window->SetMediaProject(project);
    EXPECT_TRUE(Panel().isEnabled());
    EXPECT_NEAR(4000000, window->GetPlayerWidget()->GetTotalTime(), 100000);
}

// A recording a killed recorder left behind states no length. Opened as
// complete (Capture > Open Captured File), it shows its whole length, found
// without the GUI thread reading it all. One whose length could be read only
// in part is refused with a reason: its handles, and Save's cut, would end
// where the reading stopped.
TEST_F(ReviewFixture, ALeftRecordingShowsItsWholeLengthAndOneReadInPartIsRefused)
{
    boost::shared_ptr<IProject> project = MakeProject("PindrelProject4.zpnproj", "short.mkv");
    const QString folder = QString::fromStdString(project->GetProjectPath());
    const QString file = folder + "video_1.mkv";
    QFile::remove(file);
    ASSERT_EQ(0, std::system(("ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=25:duration=20 -c:v rawvideo "
                              "-pix_fmt yuv420p -f matroska pipe:1 > '" + file.toStdString() + "'")
                                 .c_str()));
    ASSERT_LT(DurationOf(file), 0.0);
    const long long size = QFileInfo(file).size();
    ASSERT_GT(size, 50000000);

    window->SetRecordingComplete(true);
    const long long before = BytesReadByThisThread();
    ASSERT_GE(before, 0);
    Show(project);
    EXPECT_LT(BytesReadByThisThread() - before, size / 4) << "the GUI thread read the whole recording";
    EXPECT_NEAR(20000000, window->GetPlayerWidget()->GetTotalTime(), 100000);

    // In place of the recording, an input that never ends: a live playlist.
    MediaFixtures::Video v;
    MediaFixtures::Write((folder + "segment.ts").toStdString(), &v, nullptr, false, "mpegts");
    {
        std::ofstream live(file.toStdString(), std::ios::trunc);
        live << "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:2.0,\n"
             << "segment.ts\n";
    }
    try {
        window->SetMediaProject(project);
        ADD_FAILURE() << "opened with " << window->GetPlayerWidget()->GetTotalTime() << " us";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("length")) << e.what();
    }
}
