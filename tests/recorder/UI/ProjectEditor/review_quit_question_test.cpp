// The question before quitting or closing while a recording is being saved:
// it says how far the save is while it is up, and goes when the save ends
// under it, what was asked for then going on with nothing left to stop.
#include "HeldRun.h"
#include "ReviewWindowFixture.h"

#include <QFileInfo>
#include <QProgressBar>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace ReviewTest {

namespace {

const int kSaveTimeoutMs = 120000;

} // namespace

TEST_F(ReviewFixture, TheQuestionWhileSavingFollowsTheSaveAndGoesWhenItEnds)
{
    struct Case
    {
        const char* name;
        const char* project;
        // Asks, and whether what was asked for goes on.
        std::function<bool(EditorWindow&)> ask;
    };
    const Case cases[] = {
        {"quit", "PindrelProject12", [](EditorWindow& w) { return w.ConfirmQuit(); }},
        {"close", "PindrelProject13",
         [](EditorWindow& w) {
             w.close();
             return !w.isVisible();
         }},
    };
    settings->SetDeleteProjectAfterConversion(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const boost::shared_ptr<IProject> project = MakeProject(std::string(c.project) + ".zpnproj", "av.mkv");
        const QString folder = QString::fromStdString(project->GetProjectPath());
        Show(project);
        ChoosePreset("mp4_h264_source");
        // The save goes on until the question is up.
        HeldRun held(Panel().GetConversionController());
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
            held.Release();
            // Then it finishes underneath: the movie written, the recording
            // deleted, the window told to close.
            saved = QTest::qWaitFor([&]() { return !Panel().HasConvertionStarted(); }, kSaveTimeoutMs);
            upAfterTheSave = box.isVisible();
            // The user, finding it still there, would keep saving.
            return box.isVisible() ? box.button(QMessageBox::Cancel) : nullptr;
        });
        const bool goesOn = c.ask(*window);

        ASSERT_FALSE(askedFirst.isEmpty()) << "no question";
        ASSERT_TRUE(saved) << "the save did not finish";
        EXPECT_TRUE(askedFirst.startsWith(QString("The recording is still being saved (%1 %)").arg(barFirst)))
            << askedFirst.toStdString() << ", the bar at " << barFirst;
        EXPECT_TRUE(askedAtSeven.startsWith("The recording is still being saved (7 %)")) << askedAtSeven.toStdString();
        EXPECT_FALSE(upAfterTheSave) << "the question outlived the save it asks about";
        EXPECT_TRUE(goesOn) << "nothing left to stop: what was asked for goes on";
        EXPECT_TRUE(QFileInfo::exists(results + c.project + ".mp4"));
        EXPECT_FALSE(QFileInfo::exists(folder)) << "deleted after the save, as set";
    }
}

} // namespace ReviewTest
