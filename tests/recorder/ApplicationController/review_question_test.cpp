// A question of the real review window still open when a recording starts,
// on the fake engine: it goes unanswered before anything is filmed, its
// answer touches no recording, and the controls stay with the recording.
#include "RecordingControlFixture.h"

#include "CaptureProject/Project.h"
#include "UI/ProjectEditor/ConvertControlWidget.h"
#include "UI/ProjectEditor/EditorWindow.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

class ReviewQuestionTest : public RecordingControlTest, public ::testing::WithParamInterface<bool>
{
protected:
    void MakeWithReview(bool countdown)
    {
        Make(countdown, true, [this](IMainController& c) -> IEditorWindow* { return review = new EditorWindow(c); });
    }

    // Runs the countdown, if any, to its end.
    void ToRecording()
    {
        while (controller->GetCountdownWindow())
            Tick();
    }

    EditorWindow* review = nullptr;
};

TEST_P(ReviewQuestionTest, AStartWithTheDeleteQuestionOpenLeavesItUnansweredAndStopStillStops)
{
    const bool countdown = GetParam();
    MakeWithReview(countdown);
    controller->StartCapture(IMainController::Bar);
    ToRecording();
    // A file still being completed is not read: the fake one holds no picture.
    engine->stopComplete = false;
    controller->StopCapture(false, IMainController::Bar);
    ASSERT_NE(nullptr, review);
    const boost::shared_ptr<IProject> first = review->GetProject();
    ASSERT_NE(nullptr, first);
    const QString firstFolder = QString::fromStdString(first->GetProjectPath());

    // The user clicks Delete; with the question up, the record hotkey comes.
    bool questionAtStart = true;
    QString recording;
    Zolvex::App::AlertBox::SetTestAnswerer([&](QMessageBox& box) -> QAbstractButton* {
        if (box.text() != "The recording will be permanently deleted.")
            return box.button(QMessageBox::Ok);
        controller->StartCapture(IMainController::Hotkey);
        questionAtStart = box.isVisible();
        ToRecording();
        recording = QString::fromStdString(engine->project->GetProjectPath());
        // Then answers Delete, were the question still there.
        return box.isVisible() ? box.button(QMessageBox::Ok) : nullptr;
    });
    review->GetConvertControlWidget()->OnDeleteButtonClicked();

    EXPECT_FALSE(questionAtStart) << "the question was on screen when the recording started";
    ASSERT_TRUE(controller->IsCapturing());
    ASSERT_NE(recording, firstFolder);
    EXPECT_TRUE(QFileInfo::exists(recording + "video_1.zrec")) << "the running recording was deleted";
    EXPECT_TRUE(QFileInfo::exists(firstFolder)) << "an unanswered question deleted the reviewed recording";
    EXPECT_EQ(ActionController::Capture, State());

    // The review window closing meanwhile leaves the controls to the recording.
    review->close();
    EXPECT_EQ(ActionController::Capture, State());
    EXPECT_EQ(MainWindowMode::Recording, Panel());

    // Stop stops it, and the review shows it.
    controller->StopCapture(false, IMainController::Hotkey);
    EXPECT_FALSE(controller->IsCapturing());
    EXPECT_EQ(review->GetProject(), engine->project);
    EXPECT_TRUE(QFileInfo::exists(recording + "video_1.zrec"));
}

INSTANTIATE_TEST_SUITE_P(Countdown, ReviewQuestionTest, ::testing::Bool());

class ProjectDeletionTest : public RecordingControlTest
{
};

// The controller deletes the recording it is given, and never the one
// being recorded, whichever is current.
TEST_F(ProjectDeletionTest, DeletingAGivenRecordingSparesTheOneUnderWay)
{
    Make(false, true);
    controller->StartCapture(IMainController::Bar);
    controller->StopCapture(false, IMainController::Bar);
    const boost::shared_ptr<IProject> first = engine->project;
    controller->StartCapture(IMainController::Bar);
    const boost::shared_ptr<IProject> second = engine->project;
    ASSERT_NE(first, second);
    const QString firstFolder = QString::fromStdString(first->GetProjectPath());
    const QString secondFolder = QString::fromStdString(second->GetProjectPath());

    controller->DeleteProject(second);
    EXPECT_TRUE(QFileInfo::exists(secondFolder)) << "the recording under way was deleted";
    EXPECT_EQ(controller->GetCurrentProject(), second);
    controller->DeleteProject(first);
    EXPECT_FALSE(QFileInfo::exists(firstFolder));
    EXPECT_EQ(controller->GetCurrentProject(), second);
    EXPECT_TRUE(controller->IsCapturing());
}

} // namespace
