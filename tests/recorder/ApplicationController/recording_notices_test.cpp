// What the recorder tells the user about a running recording, and screenshots
// that cannot be written: never a box over what is filmed, each thing once.
#include "RecordingControlFixture.h"

#include "ApplicationController/RecordingNotices.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>

#include "../../support/file_size_limit.h"
#include "../../support/qt_checks.h"

namespace {

// The notices these tests check are non-modal boxes found by object name; modal boxes go through
// the fixture's alerts instead.
class RecordingNoticesTest : public RecordingControlTest
{
protected:
    // The notices on the screen.
    static QList<QMessageBox*> Notices()
    {
        // A visible top-level widget with that name counts as a notice; qobject_cast gives null if
        // it is not a QMessageBox.
        QList<QMessageBox*> shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "recordingNotice" && w->isVisible())
                shown.append(qobject_cast<QMessageBox*>(w));
        return shown;
    }
    QRect Recorded() const { return controller->GetMainWindow()->GetSelectedArea(); }
    // An area with room for notices around it.
    static QRect RoomyArea()
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // 300 by 200 centred on the primary screen.
        return QRect(screen.center() - QPoint(150, 100), QSize(300, 200));
    }

    // A folder path whose parent is a file.
    QString UnderAFile()
    {
        // Opening the file for writing creates it, so mkpath of the returned path below it fails
        // with "Not a directory".
        QFile blocker(dir.filePath("NotAFolder"));
        EXPECT_TRUE(blocker.open(QIODevice::WriteOnly));
        return blocker.fileName() + "/Shots";
    }
};

} // namespace

TEST_F(RecordingNoticesTest, AQuickScreenshotThatCannotBeWrittenIsToldOnceBesideTheRecordingAndNotCounted)
{
    Make(false, true);
    controller->GetMainWindow()->SetSelectedArea(RoomyArea());
    controller->StartCapture(IMainController::Bar);
    ASSERT_TRUE(controller->IsCapturing());
    ASSERT_FALSE(Recorded().isEmpty());

    general->SetScreenshotsFolderPath(UnderAFile());
    // The second shot fails the same way, and the test expects that failure to give one notice,
    // not two.
    controller->TakeScreenshot(IMainController::Hotkey);
    controller->TakeScreenshot(IMainController::Hotkey);
    EXPECT_EQ(0, controller->GetScreenshotsCount());
    ASSERT_EQ(1, Notices().size()) << "one notice for the same failure";
    QMessageBox* notice = Notices().front();
    EXPECT_TRUE(notice->text().contains("Not a directory")) << notice->text().toStdString();
    // Non-modal, so it does not block input while the recording goes on.
    EXPECT_EQ(Qt::NonModal, notice->windowModality());
    EXPECT_FALSE(notice->frameGeometry().intersects(Recorded()))
        << "the notice is filmed: " << notice->frameGeometry().x() << "," << notice->frameGeometry().y();
    EXPECT_TRUE(alerts.empty()) << "no modal box over the recording";

    notice->close();
    // Closing is checked by polling, since the notice can leave the screen only once events have
    // been processed.
    QTRY_VERIFY_WITH_TIMEOUT(Notices().isEmpty(), 1000);

    // A full disk: the file is cut short. No file is left, empty or not.
    const QString shots = dir.filePath("Shots");
    general->SetScreenshotsFolderPath(shots);
    ASSERT_TRUE(QDir().mkpath(shots));
    {
        // The limit applies only inside this block, which is why the next shot, after it, is
        // expected to be written.
        ZvTest::FileSizeLimit full(0);
        controller->TakeScreenshot(IMainController::Hotkey);
    }
    EXPECT_EQ(0, controller->GetScreenshotsCount());
    // Hidden is included so that a dot-named temporary file left behind would also fail the check.
    EXPECT_EQ(QStringList(), QDir(shots).entryList(QDir::Files | QDir::Hidden));
    ASSERT_EQ(1, Notices().size());
    EXPECT_TRUE(Notices().front()->text().contains("File too large")) << Notices().front()->text().toStdString();
    EXPECT_FALSE(Notices().front()->frameGeometry().intersects(Recorded()));

    // Room again: the next one is written and counted.
    controller->TakeScreenshot(IMainController::Hotkey);
    EXPECT_EQ(1, controller->GetScreenshotsCount());
    EXPECT_EQ(1, QDir(shots).entryList(QDir::Files | QDir::Hidden).size());
    controller->StopCapture(false, IMainController::Bar);
}

TEST_F(RecordingNoticesTest, ASavedScreenshotThatCannotBeWrittenSaysWhy)
{
    Make(false, true);
    // The user picks a file on a device that is full.
    QTimer answer;
    // Taking a screenshot from the menu waits inside the file dialog, so a timer firing every 20
    // ms looks for the dialog, stops itself and fills in the file.
    QObject::connect(&answer, &QTimer::timeout, [&]() {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        answer.stop();
        // /dev/full already exists, so without this option an overwrite question would appear
        // first.
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
        dialog->selectFile("/dev/full");
        QMetaObject::invokeMethod(dialog, "accept");
    });
    answer.start(20);
    controller->TakeScreenshot(IMainController::Menu);
    // Nothing is recording, so the failure comes as a single modal alert and not as a notice.
    ASSERT_EQ(1u, alerts.size());
    EXPECT_TRUE(alerts[0].text.contains("No space left on device")) << alerts[0].text.toStdString();
    EXPECT_TRUE(alerts[0].text.contains("/dev/full")) << alerts[0].text.toStdString();
    EXPECT_EQ(0, controller->GetScreenshotsCount());
}

TEST_F(RecordingNoticesTest, EngineWarningsAreToldOnceAndNeverOverTheRecording)
{
    // One controller serves both cases; each case starts and stops its own recording.
    Make(false, true);
    struct Case
    {
        const char* name;
        QRect area;
        bool besideTheRecording;
    };
    const Case cases[] = {
        {"an area with room around it", RoomyArea(), true},
        {"the whole screen", QGuiApplication::primaryScreen()->geometry(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller->GetMainWindow()->SetSelectedArea(c.area);
        controller->StartCapture(IMainController::Bar);
        ASSERT_TRUE(controller->IsCapturing());
        ASSERT_TRUE(engine->warn);
        const QString text = "\"Test Microphone\" was disconnected. The recording goes on with silence in its place.";
        // The same warning twice, to check it is told only once.
        engine->warn(text);
        engine->warn(text);
        // Gives queued events time to show the notice before it is looked for.
        QTest::qWait(50);
        if (c.besideTheRecording) {
            ASSERT_EQ(1, Notices().size());
            EXPECT_EQ(text, Notices().front()->text());
            EXPECT_FALSE(Notices().front()->frameGeometry().intersects(Recorded()));
            EXPECT_FALSE(Notices().front()->frameGeometry().intersects(controller->GetMainWindow()->frameGeometry()))
                << "the panel's buttons stay free";
        } else {
            // When the area covers the screen there is nowhere to put the notice beside it, so the
            // notice is held back until the recording stops.
            EXPECT_TRUE(Notices().isEmpty()) << "no room beside the recording: the notice waits";
        }
        controller->StopCapture(false, IMainController::Bar);
        if (c.besideTheRecording) {
            // Over the review window it would tell of a recording that is over.
            QTRY_VERIFY_WITH_TIMEOUT(Notices().isEmpty(), 1000);
            continue;
        }
        // The notice that was held back is shown once the recording stops.
        ASSERT_EQ(1, Notices().size()) << "told by the end of the recording";
        Notices().front()->close();
        QTRY_VERIFY_WITH_TIMEOUT(Notices().isEmpty(), 1000);
    }
}

TEST_F(RecordingNoticesTest, NoticesCloseWhenTheRecordingEndsHoweverItEnds)
{
    struct Case
    {
        const char* name;
        std::function<void(MainController&)> end;
    };
    const Case cases[] = {
        {"stopped", [](MainController& c) { c.StopCapture(false, IMainController::Hotkey); }},
        {"discarded", [](MainController& c) { c.StopCapture(true, IMainController::Bar); }},
        {"an engine error", [](MainController& c) { c.ForceStopCaptureWithError("The device failed."); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(false, true);
        controller->GetMainWindow()->SetSelectedArea(RoomyArea());
        controller->StartCapture(IMainController::Bar);
        ASSERT_TRUE(controller->IsCapturing());
        engine->warn("\"Test Microphone\" was disconnected. The recording goes on with silence in its place.");
        QTRY_COMPARE_WITH_TIMEOUT(Notices().size(), 1, 2000);
        c.end(*controller);
        QTRY_VERIFY_WITH_TIMEOUT(!controller->IsCapturing(), 5000);
        // Whatever way the recording ended, its notices must be gone.
        QTRY_VERIFY_WITH_TIMEOUT(Notices().isEmpty(), 2000);

        // The next recording tells of its own unplug again.
        controller->StartCapture(IMainController::Bar);
        ASSERT_TRUE(controller->IsCapturing());
        engine->warn("\"Test Microphone\" was disconnected. The recording goes on with silence in its place.");
        // The same warning text is shown again, so only one recording's warnings count as told
        // before.
        QTRY_COMPARE_WITH_TIMEOUT(Notices().size(), 1, 2000);
        controller->StopCapture(false, IMainController::Bar);
        QTRY_VERIFY_WITH_TIMEOUT(Notices().isEmpty(), 2000);
        controller.reset();
        editor = nullptr;
    }
}

TEST(RecordingNoticePlace, BesideWhatItKeepsClearOfOrNowhere)
{
    // A 1280 by 800 screen and a 300 by 120 notice, so each case below can be checked by hand.
    const QRect screen(0, 0, 1280, 800);
    const QSize notice(300, 120);
    struct Case
    {
        QVector<QRect> avoid;
        bool fits;
    };
    // Panel x 400 to 800 and area x 300 to 900 leave a 300-wide strip on the left, which fits
    // exactly; the second case leaves 200 rows below for 120; the third leaves only 100 columns on
    // the left.
    const Case cases[] = {
        {{QRect(400, 650, 400, 60), QRect(300, 100, 600, 500)}, true}, // the panel below the area
        {{QRect(0, 0, 1280, 600)}, true},                               // a strip left below
        {{QRect(100, 0, 1180, 800)}, false},                            // too narrow on the left
        {{screen}, false},
        {{}, true},
    };
    for (const Case& c : cases) {
        QPoint at;
        // Place reports whether there is room and writes the top-left corner to at.
        ASSERT_EQ(c.fits, RecordingNotices::Place(screen, c.avoid, notice, &at)) << c.avoid.size();
        if (!c.fits)
            continue;
        // A position that fits lies fully on the screen and touches none of the rectangles it must
        // avoid.
        EXPECT_TRUE(screen.contains(QRect(at, notice)));
        for (const QRect& r : c.avoid)
            EXPECT_FALSE(QRect(at, notice).intersects(r));
    }
}
