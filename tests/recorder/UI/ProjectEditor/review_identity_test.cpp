// What the review window does with a recording, it does with the one it
// shows, whichever recording the controller holds as current meanwhile.
#include "ReviewWindowFixture.h"

#include <QFileInfo>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

using namespace ReviewTest;

namespace {

enum class Action
{
    Delete,
    Save
};

struct IdentityCase
{
    const char* name;
    Action action;
    // Whether the shown recording is gone afterwards.
    bool shownGone;
};

class IdentityTest : public ReviewFixture, public ::testing::WithParamInterface<IdentityCase>
{
};

TEST_P(IdentityTest, TheActionTakesTheShownRecordingNeverTheCurrentOne)
{
    const IdentityCase c = GetParam();
    settings->SetDeleteProjectAfterConversion(true);
    boost::shared_ptr<IProject> shown = MakeProject("PindrelProject1.zpnproj", "short.mkv");
    boost::shared_ptr<IProject> current = MakeProject("PindrelProject2.zpnproj", "short.mkv");
    const QString shownFolder = QString::fromStdString(shown->GetProjectPath());
    const QString currentFolder = QString::fromStdString(current->GetProjectPath());
    Show(shown);
    // Another recording became current while the window showed this one.
    controller->project = current;
    shown.reset();
    current.reset();

    if (c.action == Action::Delete) {
        answer = QMessageBox::Ok;
        Form().deleteProjectButton->click();
        ASSERT_EQ(boxes.size(), 1u);
    } else {
        ChoosePreset("mkv_h264_source");
        Form().convertButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(results + "PindrelProject1.mkv") && !window->isVisible(), 120000);
    }
    EXPECT_EQ(QFileInfo::exists(shownFolder), !c.shownGone);
    EXPECT_TRUE(QFileInfo::exists(currentFolder + "video_1.mkv")) << "the current recording was deleted";
    EXPECT_NE(controller->project, nullptr);
    EXPECT_FALSE(window->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Actions, IdentityTest,
                         ::testing::Values(IdentityCase{"Delete", Action::Delete, true},
                                           IdentityCase{"SaveThenDelete", Action::Save, true}),
                         [](const ::testing::TestParamInfo<IdentityCase>& info) { return info.param.name; });

// A question closed by a recording's start goes unanswered: nothing is deleted.
TEST_F(ReviewFixture, ADeleteQuestionClosedUnansweredDeletesNothing)
{
    boost::shared_ptr<IProject> project = MakeProject("PindrelProject3.zpnproj", "short.mkv");
    const QString folder = QString::fromStdString(project->GetProjectPath());
    Show(project);
    project.reset();
    bool closed = false;
    Zolvex::App::AlertBox::SetTestAnswerer([&](QMessageBox& box) -> QAbstractButton* {
        boxes.push_back(box.text());
        closed = window->HideIfAllowed() && !box.isVisible();
        // The user would answer Delete, were the question still there.
        return box.isVisible() ? box.button(QMessageBox::Ok) : nullptr;
    });
    Form().deleteProjectButton->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(closed) << "the question outlived the window's hiding";
    EXPECT_TRUE(QFileInfo::exists(folder));
    EXPECT_EQ(controller->deletes, 0);
}

} // namespace
