// The question before quitting while a recording is being saved: it says
// how far the save is while it is up, and goes when the save ends under it,
// the quit then going on with nothing left to stop.
#include "ReviewWindowFixture.h"

#include <QFileInfo>
#include <QProgressBar>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

namespace ReviewTest {

namespace {

const int kSaveTimeoutMs = 120000;

} // namespace

TEST_F(ReviewFixture, TheQuitQuestionWhileSavingFollowsTheSaveAndGoesWhenItEnds)
{
    settings->SetDeleteProjectAfterConversion(true);
    const boost::shared_ptr<IProject> project = MakeProject("PindrelProject12.zpnproj", "av.mkv");
    const QString folder = QString::fromStdString(project->GetProjectPath());
    Show(project);
    ChoosePreset("mp4_h264_source");
    Form().convertButton->click();
    ASSERT_TRUE(Panel().HasConvertionStarted());

    QString askedFirst, askedAtSeven;
    int barFirst = -1;
    bool upAfterTheSave = true;
    bool saved = false;
    Zolvex::App::AlertBox::SetTestAnswerer([&](QMessageBox& box) -> QAbstractButton* {
        askedFirst = box.text();
        barFirst = Form().convertationProgressBar->value();
        // The save reports 7 % while the question is up.
        Panel().OnConversionProgressChanged(7, 0, -1);
        askedAtSeven = box.text();
        // Then it finishes underneath: the movie written, the window
        // closed, the recording deleted.
        saved = QTest::qWaitFor([&]() { return !window->isVisible(); }, kSaveTimeoutMs);
        upAfterTheSave = box.isVisible();
        // The user, finding it still there, would keep saving.
        return box.isVisible() ? box.button(QMessageBox::Cancel) : nullptr;
    });
    const bool quits = window->ConfirmQuit();

    ASSERT_FALSE(askedFirst.isEmpty()) << "no question";
    ASSERT_TRUE(saved) << "the save did not finish";
    EXPECT_TRUE(askedFirst.startsWith(QString("The recording is still being saved (%1 %)").arg(barFirst)))
        << askedFirst.toStdString() << ", the bar at " << barFirst;
    EXPECT_TRUE(askedAtSeven.startsWith("The recording is still being saved (7 %)")) << askedAtSeven.toStdString();
    EXPECT_FALSE(upAfterTheSave) << "the question outlived the save it asks about";
    EXPECT_TRUE(quits) << "nothing left to stop: the quit goes on";
    EXPECT_TRUE(QFileInfo::exists(results + "PindrelProject12.mp4"));
    EXPECT_FALSE(QFileInfo::exists(folder)) << "deleted after the save, as set";
}

} // namespace ReviewTest
