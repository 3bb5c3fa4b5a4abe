// The export, progress and result dialogs offscreen, over records the test
// owns.
#include "ExportSupport.h"

#include "Composition/Object.h"
#include "Media/File.h"
#include "application/Settings/Settings.h"
#include "application/dialogs/ModalRun.h"
#include "application/export/DestinationProvider.h"
#include "application/export/ExportDialog.h"
#include "application/export/ExportDialogForm.h"
#include "application/export/ExportResultDialog.h"
#include "application/export/ExportResultDialogForm.h"
#include "application/export/TranscodingDialog.h"
#include "application/export/TranscodingDialogForm.h"
#include "application/export/TranscodingErrors.h"
#include "application/util/Dialog.h"

#include <Zolvex/App/AlertBox.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QSemaphore>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <utility>
#include <vector>

#include "look_check.h"

namespace {

// Clears the dialog answerer after each test, because its lambdas capture the test's locals by
// reference and must not be called once those are gone.
class ExportDialogsTest : public ExportTest::Fixture
{
protected:
    void TearDown() override
    {
        Dialogs::setTestAnswerer(nullptr);
        ExportTest::Fixture::TearDown();
    }
};

// A story with one clip that has sound, and its composition.
struct StoryRecords
{
    // Wires one story to its own composition for both video and audio, over a 10000-long range,
    // with one storyboard part. That part's file has one audio track, so the project has sound
    // unless a test clears the tracks. All members are built before this body runs, so the
    // pointers between them are already valid.
    StoryRecords()
    {
        story.width = 640;
        story.height = 360;
        range.to = 10000;
        composition.range = &range;
        composition.video = &story;
        composition.audio = &story;
        story.storyComposition = story.currentComposition = &composition;
        file.audioTracks.push_back(&track);
        part.file = &file;
        part.type = Story::Part::storyboardPart;
        story.parts.push_back(&part);
    }
    Story::Object story;
    Composition::Object composition;
    Composition::Range range;
    Media::File file;
    Media::File::Track::Audio track;
    Story::Part part;
};

TEST_F(ExportDialogsTest, ProgressIsClampedAndReported)
{
    ExportTest::StateOwner owner;
    TranscodingDialog dialog(&owner.state, nullptr);
    // Out-of-range input is clamped: 150 shows as 100 percent, and a negative time left shows as
    // 0.
    dialog.setProgress(150, -5);
    EXPECT_EQ(100, dialog.percentValue());
    EXPECT_EQ(0, dialog.remainingValue());
    dialog.setProgress(-3, 12);
    EXPECT_EQ(0, dialog.percentValue());
    EXPECT_EQ(12, dialog.remainingValue());

    dialog.setProgress(42, 7);
    // Waits until the state record shows the progress as a fraction of one, 42 percent as 0.42.
    ASSERT_TRUE(ExportTest::waitFor([&] { return owner.state.progress == 0.42; }, 5000));
    EXPECT_EQ(QString("42%"), dialog.form()->progress->text());
    EXPECT_EQ(42, dialog.form()->progressBar->value());
    // Seven seconds left show as minutes and seconds, "00:07".
    EXPECT_EQ(QString("00:07"), dialog.form()->remaining->text());

    // Unchanged progress within the same second sends nothing more.
    dialog.updateView();
    const int before = owner.changes;
    const long long second = owner.state.elapsedTime;
    dialog.updateView();
    // The second refresh may cross into a new second of elapsed time; only then is one change
    // expected.
    EXPECT_EQ(owner.state.elapsedTime == second ? 0 : 1, owner.changes - before);
}

// The time left shows once the transcoder has estimated it: before it has
// written anything it has no estimate, and within its first second it
// reckons none left.
TEST_F(ExportDialogsTest, TheTimeLeftShowsOnlyOnceEstimated)
{
    // A report of -1 means no estimate yet, and 0 before any estimate means none either. 0 shows
    // as "00:00" only after an earlier estimate or at 100 percent; 75 seconds show as "01:15".
    const struct
    {
        const char* what;
        std::vector<std::pair<int, int>> reports; // percent, seconds left
        const char* shown;
    } cases[] = {
        {"nothing reported", {}, ""},
        {"nothing written yet", {{0, -1}}, ""},
        {"within the first second", {{0, 0}, {3, 0}}, ""},
        {"estimated", {{0, -1}, {5, 75}}, "01:15"},
        {"the last second", {{5, 75}, {99, 0}}, "00:00"},
        {"done within a second", {{100, 0}}, "00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExportTest::StateOwner owner;
        TranscodingDialog dialog(&owner.state, nullptr);
        for (const auto& report : c.reports)
            dialog.setProgress(report.first, report.second);
        dialog.updateView();
        EXPECT_EQ(QString(c.shown), dialog.form()->remaining->text());
    }
}

// The progress stands within the export dialog it is over, also one
// narrower than the progress's usual width (a short folder name).
TEST_F(ExportDialogsTest, TheProgressStandsWithinTheDialogItIsOver)
{
    // Several widths of the window underneath, so the progress window must place itself within
    // each one.
    for (const int width : {700, 480, 468, 400}) {
        SCOPED_TRACE(width);
        QDialog over;
        over.setFixedSize(width, 360);
        over.move(100, 100);
        over.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&over));
        ExportTest::StateOwner owner;
        TranscodingDialog progress(&owner.state, &over);
        progress.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&progress));
        // Frame geometry includes the window frames, so the title bars must fit too.
        const QRect inside = over.frameGeometry();
        const QRect box = progress.frameGeometry();
        EXPECT_TRUE(inside.contains(box)) << box.x() << "," << box.y() << " " << box.width() << "x" << box.height()
                                          << " over " << inside.x() << "," << inside.y() << " " << inside.width()
                                          << "x" << inside.height();
        EXPECT_EQ(LookCheck::Problems(&progress).join("\n").toStdString(), "");
    }
}

TEST_F(ExportDialogsTest, AnErrorMarksTheRecordAndStopsTheRefresh)
{
    ExportTest::StateOwner owner;
    TranscodingDialog dialog(&owner.state, nullptr);
    // An error is written straight into the state record as finished and failed, with its message.
    dialog.handleError("Can not create output file");
    EXPECT_FALSE(dialog.succeeded());
    EXPECT_TRUE(owner.state.isFinished);
    EXPECT_TRUE(owner.state.isFailed);
    EXPECT_EQ("Can not create output file", owner.state.errorMessage);
}

TEST_F(ExportDialogsTest, RefusedStartReturnsAtOnce)
{
    ExportTest::StateOwner owner;
    TranscodingDialog dialog(&owner.state, nullptr);
    // Default transcoder data carries no composition, so the start is refused before the record is
    // marked started or the window is shown.
    dialog.start(Export::Transcoder::Data());
    EXPECT_FALSE(dialog.succeeded());
    EXPECT_EQ(QString("No composition provided"), dialog.errorText());
    EXPECT_FALSE(owner.state.isStarted);
    EXPECT_FALSE(dialog.isVisible());
}

// The file is completed (synced and put in place) once the transcoder has
// stopped: on a thread of its own while the dialog says so, never holding the
// window, and a failure there is the run's failure.
TEST_F(ExportDialogsTest, TheFileIsFinishedOffTheGuiThreadWhileTheDialogSaysSo)
{
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "fails" : "succeeds");
        ExportTest::StateOwner owner;
        TranscodingDialog dialog(&owner.state, nullptr);
        // `started` tells the test the finisher has begun; `release` holds it there so the test
        // can inspect the dialog while the file is still being finished.
        QSemaphore started, release;
        std::atomic<bool> onGuiThread{true};
        QThread* gui = QThread::currentThread();
        dialog.setFinisher([&]() {
            onGuiThread = QThread::currentThread() == gui;
            started.release();
            release.acquire();
            return fails ? QString("Cannot save 'movie.mp4': No space left on device") : QString();
        });
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // What the transcoder's stopped() does after a clean run.
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.isFinishing());
        EXPECT_EQ(QString("Finishing the file\u2026"), dialog.form()->labelProgress->text());
        EXPECT_FALSE(dialog.form()->buttonBox->isEnabled());
        // The window keeps answering meanwhile; Escape does not break off.
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&]() { ++ticks; });
        tick.start(10);
        EXPECT_TRUE(ExportTest::waitFor([&] { return ticks >= 5; }, 5000));
        // Escape is ignored while finishing: the dialog stays open and the record is not yet
        // finished.
        dialog.reject();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(owner.state.isFinished);
        ASSERT_TRUE(started.tryAcquire(1, 10000)) << "the finisher never ran";
        EXPECT_FALSE(onGuiThread);

        // Lets the finisher return, either with no text or with a failure message.
        release.release();
        ASSERT_TRUE(ExportTest::waitFor([&] { return !dialog.isVisible(); }, 10000));
        // The dialog closes as accepted even on failure; the failure shows only in `isFailed`,
        // `succeeded()` and the error text.
        EXPECT_EQ(QDialog::Accepted, dialog.result());
        EXPECT_TRUE(owner.state.isFinished);
        EXPECT_FALSE(owner.state.isAborted);
        EXPECT_EQ(!fails, dialog.succeeded());
        EXPECT_EQ(fails, owner.state.isFailed);
        EXPECT_EQ(fails ? QString("Cannot save 'movie.mp4': No space left on device") : QString(),
                  dialog.errorText());
    }
}

// A PATH whose only program is an xdg-open that does nothing, or none at all:
// whether this desktop has a file browser to show the saved file in.
class FileBrowserOnPath
{
public:
    // Replaces `PATH` with a fresh temporary folder, which holds an executable `xdg-open` that
    // exits 0 only when `present` is true. The old `PATH` is restored on destruction.
    explicit FileBrowserOnPath(bool present) : oldPath(qgetenv("PATH"))
    {
        if (present) {
            QFile script(bin.filePath("xdg-open"));
            script.open(QIODevice::WriteOnly);
            script.write("#!/bin/sh\nexit 0\n");
            script.close();
            // Owner-executable, so a lookup through `PATH` finds the script.
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(bin.path()));
    }
    ~FileBrowserOnPath() { qputenv("PATH", oldPath); }

private:
    QTemporaryDir bin;
    QByteArray oldPath;
};

TEST_F(ExportDialogsTest, WithoutAFileBrowserTheResultSaysWhereTheFileIs)
{
    FileBrowserOnPath none(false);
    ExportResultDialog dialog(nullptr);
    dialog.setResult(ExportResultDialog::Success);
    dialog.setOutputFileName("movie.mp4");
    dialog.setOutputFolder("/home/user/Videos");
    // Without a browser to open the folder, the folder is written into the message and the open
    // choice is hidden.
    EXPECT_EQ(QString("Your file 'movie.mp4' has been saved successfully in the folder '/home/user/Videos'."),
              dialog.form()->description->text());
    EXPECT_TRUE(dialog.form()->openOutputCheckBox->isHidden());
    EXPECT_FALSE(dialog.openDirectorySelected());
}

TEST_F(ExportDialogsTest, ResultPagesAndTheOpenFolderChoice)
{
    FileBrowserOnPath browser(true);
    {
        ExportResultDialog dialog(nullptr);
        EXPECT_EQ(dialog.form()->successPage, dialog.form()->stack->currentWidget());
        EXPECT_EQ(QString("Success"), dialog.windowTitle());
        EXPECT_TRUE(dialog.form()->openOutputCheckBox->isChecked());
        dialog.setResult(ExportResultDialog::Failure);
        EXPECT_EQ(dialog.form()->failurePage, dialog.form()->stack->currentWidget());
        EXPECT_EQ(QString("Failure"), dialog.windowTitle());
        EXPECT_EQ(QString("Error has occurred while exporting project."), dialog.form()->errorMessage->text());
        EXPECT_FALSE(dialog.openDirectorySelected());
        dialog.setResult(ExportResultDialog::Success);
        // The `%2` in the name shows literally, and with a browser present the folder is left out
        // of the message.
        dialog.setOutputFileName("movie %2.mp4");
        dialog.setOutputFolder("/home/user/Videos");
        EXPECT_EQ(QString("Your file 'movie %2.mp4' has been saved successfully."), dialog.form()->description->text());
        EXPECT_TRUE(dialog.openDirectorySelected());
        // Escape stores nothing.
        Dialogs::setTestAnswerer([](QDialog& d) {
            static_cast<ExportResultDialog&>(d).form()->openOutputCheckBox->setChecked(false);
            d.reject();
        });
        EXPECT_EQ(QDialog::Rejected, dialog.exec());
        EXPECT_TRUE(Settings::openOutputAfterExport());
        // Unchecks and accepts: the setting is stored off, and the next dialog starts unchecked
        // from it.
        Dialogs::setTestAnswerer([](QDialog& d) {
            static_cast<ExportResultDialog&>(d).form()->openOutputCheckBox->setChecked(false);
            d.accept();
        });
        EXPECT_EQ(QDialog::Accepted, dialog.exec());
        EXPECT_FALSE(Settings::openOutputAfterExport());
    }
    ExportResultDialog next(nullptr);
    EXPECT_FALSE(next.form()->openOutputCheckBox->isChecked());
}

TEST_F(ExportDialogsTest, EmptyNameIsRefusedBeforeAnyFolderIsMade)
{
    StoryRecords records;
    const QString folder = dir.filePath("never/made");
    Settings::setExportPath(folder);
    ExportDialog dialog(nullptr);
    dialog.setStory(&records.story);
    dialog.setProjectName(QString());
    // The answerer runs while `exec()` is under way and acts only for this dialog, leaving any
    // other dialog it is called for alone.
    Dialogs::setTestAnswerer([&](QDialog& d) {
        if (&d != &dialog)
            return;
        dialog.form()->name->clear();
        // An empty name keeps the dialog open and shows the error before the export folder is
        // created.
        dialog.form()->exportButtonBox->button(QDialogButtonBox::Ok)->click();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(QString("<p style=\"color: #E86E59\">Output name can not be empty</p>"),
                  dialog.form()->error->text());
        EXPECT_FALSE(QFileInfo::exists(folder));
        // A name of spaces passes; the folder is then made.
        dialog.form()->name->setText(" ");
        dialog.form()->preset->setCurrentIndex(-1);
        dialog.presets()->selectedPresetId.clear();
        dialog.form()->exportButtonBox->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(QString("<p style=\"color: #E86E59\">No preset selected</p>"), dialog.form()->error->text());
        EXPECT_TRUE(QFileInfo(folder).isDir());
    });
    dialog.exec();
    // The state record points at the story given to `setStory`.
    EXPECT_TRUE(dialog.state()->story == &records.story);
}

TEST_F(ExportDialogsTest, SoundlessProjectCannotGoToAnAudioFormat)
{
    StoryRecords records;
    records.file.audioTracks.clear();
    ExportDialog dialog(nullptr);
    dialog.setStory(&records.story);
    QTabWidget* tabs = dialog.form()->tabWidget;
    ASSERT_EQ(4, tabs->count());
    EXPECT_EQ(QString("Video"), tabs->tabText(0));
    // The second tab lists audio formats; switching to it selects `audio_mp3`.
    tabs->setCurrentIndex(1); // audio formats
    EXPECT_EQ("audio_mp3", dialog.presets()->selectedPresetId);
    Dialogs::setTestAnswerer([&](QDialog& d) {
        if (&d != &dialog)
            return;
        dialog.form()->name->clear();
        dialog.form()->exportButtonBox->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(QString("<p style=\"color: #E86E59\">Cannot export project without audio to the audio only "
                          "format</p>"),
                  dialog.form()->error->text());
        // What the dialog tells of the chosen preset.
        EXPECT_EQ("audio_mp3", dialog.state()->presetId);
        EXPECT_EQ("mp3", dialog.state()->formatId);
        EXPECT_EQ("mp3", dialog.state()->audioCodecId);
        EXPECT_EQ("", dialog.state()->videoCodecId);
        // The expected estimate is 192000 × 10 / 8 = 240000 bytes.
        EXPECT_EQ(192000LL * 10 / 8, dialog.state()->estimatedSize);
    });
    dialog.exec();
}

// Shows the dialog under the editor's style sheet, checks that its visible
// controls lie inside it without overlapping and pass the look check (on
// every tab), and keeps its picture (in
// ZV_SCREENSHOT_DIR when set; with ZV_SCREENSHOT_ROOT also the whole screen).
void look(QDialog& dialog, const QString& name, const QString& folder)
{
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QCoreApplication::processEvents();
    const QRect inside = dialog.rect();
    const QList<QWidget*> children = dialog.findChildren<QWidget*>();
    for (QWidget* child : children) {
        // Only named, visible child controls are checked; top-level windows and Qt's own `qt_`
        // widgets are skipped.
        if (!child->isVisibleTo(&dialog) || child->isWindow() || child->objectName().isEmpty()
            || child->objectName().startsWith("qt_"))
            continue;
        // The child's rectangle mapped into the dialog's coordinates, so nested controls are
        // checked against the dialog's edges.
        const QRect box(child->mapTo(&dialog, QPoint(0, 0)), child->size());
        EXPECT_TRUE(inside.contains(box)) << name.toStdString() << ": " << child->objectName().toStdString();
        // Overlap is checked only between siblings of one parent, since `geometry()` is relative
        // to the parent widget.
        for (QWidget* sibling : children)
            if (sibling != child && sibling->parentWidget() == child->parentWidget() && sibling->isVisibleTo(&dialog)
                && !sibling->objectName().isEmpty() && !sibling->objectName().startsWith("qt_")
                && !sibling->isWindow())
                EXPECT_FALSE(child->geometry().intersects(sibling->geometry()))
                    << name.toStdString() << ": " << child->objectName().toStdString() << " over "
                    << sibling->objectName().toStdString();
    }
    EXPECT_EQ(LookCheck::Problems(&dialog).join("\n").toStdString(), "") << name.toStdString();
    EXPECT_TRUE(dialog.grab().save(QDir(folder).filePath(name + ".png")));
    if (qEnvironmentVariableIsSet("ZV_SCREENSHOT_ROOT"))
        QProcess::execute("import", {"-window", "root", QDir(folder).filePath(name + "-screen.png")});
}

TEST_F(ExportDialogsTest, DialogsLook)
{
    // Pictures go to the fixture's temporary folder unless `ZV_SCREENSHOT_DIR` names another.
    const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR", dir.path());
    QFile theme(QString(ZV_SOURCE_DIR) + "/editor/resources/themes/Default.qss");
    // The editor's theme is applied only when its file can be read; otherwise the dialogs are
    // checked under the default style.
    if (theme.open(QIODevice::ReadOnly))
        app->setStyleSheet(QString::fromUtf8(theme.readAll()));
    StoryRecords records;
    Settings::setExportPath(dir.filePath("Movies"));
    {
        ExportDialog dialog(nullptr);
        dialog.setStory(&records.story);
        dialog.setProjectName("Holiday");
        // `look` runs from inside `exec()`, while the export dialog is shown modally.
        Dialogs::setTestAnswerer([&](QDialog&) { look(dialog, "export", folder); });
        dialog.exec();
        EXPECT_FALSE(dialog.form()->projectSettings->text().isEmpty());
        EXPECT_FALSE(dialog.form()->exportSettings->text().isEmpty());
        EXPECT_FALSE(dialog.form()->fileSize->text().isEmpty());
    }
    Dialogs::setTestAnswerer(nullptr);
    {
        ExportTest::StateOwner owner;
        TranscodingDialog dialog(&owner.state, nullptr);
        // 42 percent with 75 seconds left, which shows as "01:15".
        dialog.setProgress(42, 75);
        dialog.updateView();
        look(dialog, "export-progress", folder);
    }
    {
        ExportResultDialog dialog(nullptr);
        dialog.setResult(ExportResultDialog::Success);
        dialog.setOutputFileName("Holiday.mp4");
        look(dialog, "export-success", folder);
    }
    {
        ExportResultDialog dialog(nullptr);
        dialog.setResult(ExportResultDialog::Failure);
        // A failure with the system's reason; links in it show as links.
        dialog.setErrorDescription(Export::describeTranscodingError(Zolvex::Proc::ProcessingError(
            13, "", "Can't write to the media file: No space left on device")));
        look(dialog, "export-failure", folder);
        EXPECT_TRUE(dialog.form()->errorDescription->text().contains("No space left on device"));
        // There is no support address: nothing points to one.
        EXPECT_TRUE(dialog.form()->supportInfo->isHidden());
        EXPECT_FALSE(dialog.form()->errorDescription->text().contains("support"));
    }
    // The question before an existing file is written over.
    Zolvex::App::AlertBox::SetTestAnswerer([&](QMessageBox& box) -> QAbstractButton* {
        EXPECT_EQ(LookCheck::Problems(&box).join("\n").toStdString(), "");
        box.grab().save(QDir(folder).filePath("export-overwrite.png"));
        return box.button(QMessageBox::No);
    });
    EXPECT_FALSE(Dialog::alertOverwrite("Holiday.mp4"));
    Zolvex::App::AlertBox::SetTestAnswerer(nullptr);
}

} // namespace
