// The main controller hands projects to one review window: loading by path
// shows the window on that project in place of the capture panel, and a
// second load reuses the window.
#include "settings_fixture.h"

#include "media_fixtures.h"

#include "ApplicationController/ActionController.h"
#include "ApplicationController/MainController.h"
#include "CaptureProject/Project.h"
#include "UI/MainWindow/MainWindow.h"
#include "UI/ProjectEditor/EditorWindow.h"

#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

using namespace Zolvex::Pindrel;

class HandOverTest : public SettingsTest::SettingsFixture
{
protected:
    // A project folder with a 1 s recording; returns its path without the slash.
    std::string MakeProject(const QString& name)
    {
        const std::string path = dir.filePath(name).toStdString();
        boost::shared_ptr<IProject> project = Project::CreateProject(path + "/");
        MediaFixtures::Video video;
        video.frames = 25;
        MediaFixtures::Write(path + "/video_1.mkv", &video, nullptr);
        project->AddVideoSourcePath("video_1.mkv");
        return path;
    }
};

TEST_F(HandOverTest, LoadingByPathShowsTheReviewWindowAndReusesIt)
{
    MainController controller;
    controller.ShowMainWindow();
    controller.LoadProject(MakeProject("PindrelProject1.zpnproj"));
    auto* window = qobject_cast<EditorWindow*>(controller.GetActiveWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "PindrelProject1.zpnproj");
    EXPECT_FALSE(controller.GetMainWindow()->isVisible());
    EXPECT_TRUE(controller.GetActionController().IsOpenProjectEnabled());
    EXPECT_FALSE(controller.GetActionController().IsTakeScreenshotEnabled());
    EXPECT_FALSE(controller.IsLastCapturedProject());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    controller.LoadProject(MakeProject("PindrelProject2.zpnproj"));
    EXPECT_EQ(controller.GetActiveWindow(), window);
    EXPECT_EQ(window->windowTitle(), "PindrelProject2.zpnproj");

    // Closing brings the capture panel back.
    window->close();
    EXPECT_TRUE(controller.GetMainWindow()->isVisible());
}
