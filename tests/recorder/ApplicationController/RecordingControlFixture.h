// A main controller on the fake engine with temporary settings, the panel
// shown, and every modal alert answered with Ok and kept.
#pragma once

#include "settings_fixture.h"

#include "RecordingFakes.h"

#include "ApplicationController/ActionController.h"
#include "ApplicationController/MainController.h"
#include "CaptureProject/Project.h"
#include "Settings/IGeneralSettingsController.h"
#include "Settings/IUserSettingsController.h"
#include "UI/CountdownWindow/CountdownWindow.h"
#include "UI/MainWindow/MainWindow.h"
#include "UI/TrayMenu/CaptureTrayMenu.h"

#include <Zolvex/App/AlertBox.h>

#include <QAbstractButton>
#include <QDir>
#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace Zolvex::Pindrel;
using ZvTest::FakeEditorWindow;
using ZvTest::FakeEngine;

struct Alert
{
    QString title;
    QString text;
};

class RecordingControlTest : public SettingsTest::SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        AnswerAsUsual();
    }
    // Every box is answered, so that none waits for a user: a test that
    // answers its own puts this back when it is done with them.
    void AnswerAsUsual()
    {
        Zolvex::App::AlertBox::SetTestAnswerer([this](QMessageBox& box) {
            if (QAbstractButton* go = ContinuePastHeldKeys(box))
                return go;
            alerts.push_back({box.windowTitle(), box.text()});
            return box.button(QMessageBox::Ok);
        });
    }
    // Other programs on the test display may hold the recording keys: the
    // question that brings is answered with Continue, and is not the one a
    // test looks at. Null for any other box.
    static QAbstractButton* ContinuePastHeldKeys(QMessageBox& box)
    {
        if (box.text().startsWith("You have set a custom keyboard shortcut"))
            for (QAbstractButton* b : box.buttons())
                if (b->text() == "Continue")
                    return b;
        return nullptr;
    }
    void TearDown() override
    {
        controller.reset();
        ForgetQuit();
        Zolvex::App::AlertBox::SetTestAnswerer(nullptr);
        SettingsFixture::TearDown();
    }

    // A quit tells every event loop started later in the process to end at
    // once, the modal ones of later boxes too; a pass of the application's
    // own loop takes that back. Only with no controller left, whose panel
    // would quit again on the way.
    static void ForgetQuit()
    {
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }

    // A controller on the fake engine; with a review window when asked, the
    // one `review` makes when given.
    void Make(bool countdown, bool withEditor, MainController::EditorWindowFactory review = {})
    {
        // Without: a factory that yields none, as when the window cannot be made.
        MainController::EditorWindowFactory editorFactory = [](IMainController&) -> IEditorWindow* { return nullptr; };
        if (review)
            editorFactory = review;
        else if (withEditor)
            editorFactory = [this](IMainController&) { return editor = new FakeEditorWindow(); };
        controller.reset(new MainController([this](IMainController*) { return engine = new FakeEngine(); },
                                            editorFactory));
        general = controller->GetUserSettingsController()->GetGeneralSettingsController();
        general->SetShowCountdownWindow(countdown);
        projects = dir.filePath("Projects") + "/";
        general->SetProjectsFolderPath(projects);
        controller->GetMainWindow()->show();
    }

    // Two seconds of picture and sound as a killed recorder leaves them:
    // Matroska that states no length.
    static void WriteRecording(const QString& file)
    {
        ASSERT_EQ(0, std::system(("ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=2 -f lavfi "
                                  "-i sine=duration=2 -c:v mpeg4 -c:a pcm_s16le -f matroska pipe:1 > '" +
                                  file.toStdString() + "'")
                                     .c_str()));
    }

    // The fake engine's recording in `folder` made one that can be read.
    static void MakeReadable(const QString& folder)
    {
        const boost::shared_ptr<IProject> project = Project::OpenProject((folder + "/").toStdString());
        for (const Zolvex::Core::Property& file : project->GetVideoSources())
            WriteRecording(folder + "/" + QString::fromStdString(file.GetString()));
    }

    ActionController::State State() const { return controller->GetActionController().GetState(); }
    MainWindowMode Panel() const { return controller->GetMainWindow()->GetMainWindowMode(); }
    CaptureTrayMenu& Tray() const { return static_cast<CaptureTrayMenu&>(controller->GetCaptureTrayMenu()); }
    QStringList ProjectFolders() const { return QDir(projects).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }

    // One second of the countdown, as its timer delivers it.
    void Tick()
    {
        CountdownWindow* window = controller->GetCountdownWindow();
        ASSERT_NE(nullptr, window);
        QMetaObject::invokeMethod(window, "onCountdownTimeout");
    }

    std::unique_ptr<MainController> controller;
    FakeEngine* engine = nullptr;
    FakeEditorWindow* editor = nullptr;
    boost::shared_ptr<IGeneralSettingsController> general;
    QString projects;
    std::vector<Alert> alerts;
};

} // namespace
