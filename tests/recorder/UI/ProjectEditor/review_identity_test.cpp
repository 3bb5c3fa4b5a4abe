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

// With "delete after saving" on, a save deletes the recording unless the
// movie editor has taken it into a project: then it stays, and the notice
// of the saved file says why, once.
TEST_F(ReviewFixture, ASaveKeepsTheRecordingTheEditorTookAndSaysWhy)
{
    struct
    {
        const char* name;
        bool edited; // Edit was pressed and the editor took the recording
    } const cases[] = {{"Edited", true}, {"NotEdited", false}};
    int n = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        controller->deletes = 0;
        settings->SetDeleteProjectAfterConversion(true);
        const QString stayFile = dir.filePath("editor-stays");
        const std::string name = "PindrelProject" + std::to_string(++n) + ".zpnproj";
        boost::shared_ptr<IProject> project = MakeProject(name, "short.mkv");
        const QString folder = QString::fromStdString(project->GetProjectPath());
        Show(project);
        project.reset();
        if (c.edited) {
            // The editor stays while this file exists, and takes the file at once.
            ASSERT_TRUE(QFile(stayFile).open(QIODevice::WriteOnly));
            qputenv("FAKE_DORUN_STAY", QFile::encodeName(stayFile));
            qputenv("FAKE_DORUN_TAKE", "1");
            controller->link.reset(new Zolvex::App::DorunCommunication(FAKE_EDITOR_BINARY));
            Form().editButton->click();
            QTRY_VERIFY_WITH_TIMEOUT(Panel().IsHandedToEditor(), 20000);
        }
        ChoosePreset("mkv_h264_source");
        Form().convertButton->click();
        const QString saved = results + QString::fromStdString(name).remove(".zpnproj") + ".mkv";
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(saved) && !window->isVisible(), 120000);
        EXPECT_EQ(QFileInfo::exists(folder + "video_1.mkv"), c.edited);
        EXPECT_EQ(controller->deletes, c.edited ? 0 : 1);
        if (c.edited) {
            ASSERT_EQ(boxes.size(), 1u) << "told once";
            EXPECT_TRUE(boxes[0].contains("Zolvex Dorun is editing it")) << boxes[0].toStdString();
            EXPECT_TRUE(boxes[0].contains(QDir::toNativeSeparators(saved))) << boxes[0].toStdString();
            EXPECT_TRUE(boxes[0].contains(QDir::toNativeSeparators(folder))) << boxes[0].toStdString();
        } else {
            EXPECT_TRUE(boxes.empty()) << boxes[0].toStdString();
        }
        controller->link.reset();
        QFile::remove(stayFile);
        qunsetenv("FAKE_DORUN_TAKE");
        qunsetenv("FAKE_DORUN_STAY");
    }
}

} // namespace
