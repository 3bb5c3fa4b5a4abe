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

// With "delete after saving" on, a save deletes the recording unless it was
// handed to the movie editor, whose projects may name it: then it stays,
// whichever review window saves it and whatever the editor did since, and
// the notice of the saved file says why, once.
TEST_F(ReviewFixture, ASaveKeepsTheRecordingTheEditorTookAndSaysWhy)
{
    enum class Then
    {
        Nothing,
        Save,      // a first save from the window that handed it over
        Retry,     // Retry closes that window
        EditorGone // the editor quits
    };
    const char* const editing = "has not been deleted: Zolvex Dorun is editing it";
    const char* const handed = "has not been deleted: it was handed to Zolvex Dorun";
    struct
    {
        const char* name;
        bool edited; // Edit was pressed
        bool taken;  // the editor takes the recording at once
        Then then;
        // The save checked is from a new review window on the folder, as
        // Capture > Open Captured File gives.
        bool reopened;
        const char* told; // what the notice says; null: the recording goes
    } const cases[] = {
        {"Edited", true, true, Then::Nothing, false, editing},
        {"NotEdited", false, false, Then::Nothing, false, nullptr},
        {"SavedAgainFromANewWindow", true, true, Then::Save, true, handed},
        {"RetryThenSavedFromANewWindow", true, true, Then::Retry, true, handed},
        {"SavedBeforeTheEditorTookIt", true, false, Then::Nothing, false, editing},
        {"EditorGoneAfterTakingIt", true, true, Then::EditorGone, false, handed},
    };
    int n = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        controller->deletes = 0;
        settings->SetDeleteProjectAfterConversion(true);
        const std::string name = "PindrelProject" + std::to_string(++n) + ".zpnproj";
        // Each row's editor stays while its own file exists.
        const QString stayFile = dir.filePath("editor-stays-" + QString::number(n));
        if (c.edited) {
            // It takes the file at once, or its user has not yet answered
            // its questions.
            ASSERT_TRUE(QFile(stayFile).open(QIODevice::WriteOnly));
            qputenv("FAKE_DORUN_STAY", QFile::encodeName(stayFile));
            if (c.taken)
                qputenv("FAKE_DORUN_TAKE", "1");
            controller->link.reset(new Zolvex::App::DorunCommunication(FAKE_EDITOR_BINARY));
            Zolvex::App::DorunCommunication::Timing timing;
            timing.receiptWait = std::chrono::minutes(10);
            controller->link->SetTiming(timing);
        }
        boost::shared_ptr<IProject> project = MakeProject(name, "short.mkv");
        const QString folder = QString::fromStdString(project->GetProjectPath());
        Show(project);
        project.reset();
        const QString base = results + QString::fromStdString(name).remove(".zpnproj");
        auto save = [&](const QString& saved) {
            ChoosePreset("mkv_h264_source");
            Form().convertButton->click();
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(saved) && !window->isVisible(), 120000);
        };
        if (c.edited) {
            Form().editButton->click();
            QTRY_VERIFY_WITH_TIMEOUT(c.taken ? Panel().IsHandedToEditor() : Panel().IsWaitingForEditor(), 20000);
        }
        QString saved = base + ".mkv";
        if (c.then == Then::Save) {
            save(saved);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_TRUE(boxes[0].contains(editing)) << boxes[0].toStdString();
            boxes.clear();
            saved = base + "_1.mkv";
        } else if (c.then == Then::Retry) {
            Form().deleteProjectButton->click();
            ASSERT_FALSE(window->isVisible());
        } else if (c.then == Then::EditorGone) {
            QFile::remove(stayFile);
            QTRY_VERIFY_WITH_TIMEOUT(Form().editButton->isEnabled(), 60000);
            ASSERT_FALSE(Panel().IsHandedToEditor());
        }
        if (c.reopened)
            Show(Project::OpenProject(folder.toStdString()));
        save(saved);
        EXPECT_EQ(QFileInfo::exists(folder + "video_1.mkv"), c.told != nullptr);
        EXPECT_EQ(controller->deletes, c.told ? 0 : 1);
        if (c.told) {
            EXPECT_EQ(boxes.size(), 1u) << "told once";
            const QString notice = boxes.empty() ? QString() : boxes[0];
            EXPECT_TRUE(notice.contains(c.told)) << notice.toStdString();
            EXPECT_TRUE(notice.contains(QDir::toNativeSeparators(saved))) << notice.toStdString();
            EXPECT_TRUE(notice.contains(QDir::toNativeSeparators(folder))) << notice.toStdString();
        } else {
            EXPECT_TRUE(boxes.empty()) << boxes[0].toStdString();
        }
        controller->link.reset();
        // The next row's Edit finds no editor of this row still quitting.
        EndStandInEditors();
        qunsetenv("FAKE_DORUN_TAKE");
        qunsetenv("FAKE_DORUN_STAY");
    }
}

} // namespace
