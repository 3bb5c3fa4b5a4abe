// A review window over a real project folder, with real settings, preset
// store, statistics and action states; message boxes and file-browser
// reveals are caught instead of shown.
#pragma once

#include "settings_fixture.h"

#include "../../NullMainController.h"
#include "conversion_clips.h"

#include "ApplicationController/ActionController.h"
#include "CaptureProject/Project.h"
#include "Converter/ConvertationSettingsController.h"
#include "Settings/IGeneralSettingsController.h"
#include "Settings/UserSettingsController.h"
#include "Tracking/StatisticsHandler.h"
#include "UI/ProjectEditor/ConvertControlWidget.h"
#include "UI/ProjectEditor/ConvertControlWidgetUi.h"
#include "UI/ProjectEditor/EditorWindow.h"
#include "UI/ProjectEditor/ExportManager.h"
#include "UI/ProjectEditor/PresetComboBox.h"
#include "UI/ProjectEditor/PresetTreePopup.h"

#include "App/EditorProcesses.h"
#include "App/Oromel/Linux/DorunCommunication.h"
#include "stand_in_opener.h"

#include <Zolvex/App/AlertBox.h>
#include <Zolvex/MediaExporter/LibraryFolderExportModule.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QUrl>
#include <QtTest/QtTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ReviewTest {

using namespace Zolvex::Pindrel;

// Stands in for the main controller. It owns real user settings, statistics and an action
// controller, and it counts main-window shows, close notices and deletions so tests can check
// them.
class Controller : public ZvTest::NullMainController
{
public:
    // Statistics is given the general settings controller of these same user settings.
    Controller() : user(new UserSettingsController()), actions(nullptr)
    {
        statistics.SetGeneralSettingsController(user->GetGeneralSettingsController());
    }
    boost::shared_ptr<IUserSettingsController> GetUserSettingsController() override { return user; }
    StatisticsHandler& GetStatisticsHandler() override { return statistics; }
    ActionController& GetActionController() override { return actions; }
    // link is never set in this class, so this returns an empty pointer unless a test assigns it.
    boost::shared_ptr<Zolvex::App::DorunCommunication> GetDorunCommun() override { return link; }
    void ShowMainWindow() override { ++mainShown; }
    void NotifyBeforeCloseProject() override { ++notices; }
    // Counts the call and deletes the project through its own DeleteProject when the pointer is
    // non-null.
    void DeleteProject(const boost::shared_ptr<IProject>& which) override
    {
        ++deletes;
        if (which)
            which->DeleteProject();
        // Drops the held project only when it is the one Show handed to the window.
        if (which == project)
            project.reset();
    }

    boost::shared_ptr<UserSettingsController> user;
    StatisticsHandler statistics;
    ActionController actions;
    boost::shared_ptr<Zolvex::App::DorunCommunication> link;
    boost::shared_ptr<IProject> project;
    int mainShown = 0;
    int notices = 0;
    int deletes = 0;
};

// Catches what the panel reveals in the file browser: the desktop's opener
// is a stand-in that notes the folders it is given, once it has run.
class RevealCatcher : public StandInOpener
{
public:
    RevealCatcher() : StandInOpener(0) {}
};

class ReviewFixture : public SettingsTest::SettingsFixture
{
protected:
    // The order matters. The base fixture comes first. Next come the controller, a results folder
    // "r/" under the fixture's directory set as the results path, presets loaded from
    // ZV_PRESETS_DIR, the reveal catcher and the alert answerer. The window is built last, over
    // the finished controller, and only then given the preset store.
    void SetUp() override
    {
        SettingsTest::SettingsFixture::SetUp();
        controller.reset(new Controller());
        settings = controller->user->GetGeneralSettingsController();
        results = dir.filePath("r") + "/";
        QDir().mkpath(results);
        settings->SetResultsFolderPath(results);
        store.reset(new ConvertationSettingsController());
        store->LoadSettings(Zolvex::ioPath(std::string(ZV_PRESETS_DIR)));
        reveals.reset(new RevealCatcher());
        // Records each alert's text and runs whenAsked. It then answers with the `answer` button
        // if the box has one, or else with the box's first button.
        Zolvex::App::AlertBox::SetTestAnswerer([this](QMessageBox& box) -> QAbstractButton* {
            boxes.push_back(box.text());
            if (whenAsked)
                whenAsked();
            return box.button(answer) ? box.button(answer) : box.buttons().value(0);
        });
        window.reset(new EditorWindow(*controller));
        window->SetConvertationSettingsController(store);
    }

    void TearDown() override
    {
        window.reset();
        Zolvex::App::AlertBox::SetTestAnswerer(nullptr);
        reveals.reset();
        controller.reset();
        EndStandInEditors();
        SettingsTest::SettingsFixture::TearDown();
    }

    // The stand-in editors a test started run while its "editor-stays" files
    // exist. They are gone before the next test, whose hand-off would
    // otherwise find one of them still quitting.
    void EndStandInEditors()
    {
#ifdef FAKE_EDITOR_BINARY
        for (const QString& stay : QDir(dir.path()).entryList({"editor-stays*"}, QDir::Files))
            QFile::remove(dir.filePath(stay));
        const QByteArray editor = Zolvex::App::Handoff::ResolvedExecutable(FAKE_EDITOR_BINARY);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Zolvex::App::Handoff::ProcessesRunning(editor).isEmpty(); }, 20000))
            << "a stand-in editor outlived its test";
#endif
    }

    // A project folder named `name` holding a copy of the clip as its recording.
    boost::shared_ptr<IProject> MakeProject(const std::string& name, const std::string& clip)
    {
        // The project folder sits under "projects/" and its path ends in "/". The clip is copied
        // into it as video_1.mkv and registered as the project's video source.
        const std::string path = dir.filePath("projects/" + QString::fromStdString(name)).toStdString() + "/";
        QDir().mkpath(dir.filePath("projects"));
        boost::shared_ptr<IProject> project = Project::CreateProject(path);
        QFile::copy(QString::fromStdString(ConversionClips::Clip(clip)), QString::fromStdString(path + "video_1.mkv"));
        project->AddVideoSourcePath("video_1.mkv");
        return project;
    }

    void Show(boost::shared_ptr<IProject> project)
    {
        // The controller keeps the project so that DeleteProject can clear it.
        controller->project = project;
        window->SetMediaProject(project);
        window->show();
    }

    Zolvex::MediaExporter::LibraryFolderExportModule* library()
    {
        // Takes the first entry of the export manager's module map and casts it. The result is
        // null if that module is not a library folder module.
        return dynamic_cast<Zolvex::MediaExporter::LibraryFolderExportModule*>(
            window->GetExportManager()->GetModules().begin()->second.get());
    }

    ConvertControlWidget& Panel() { return *window->GetConvertControlWidget(); }
    Ui_ConvertControlWidget& Form() { return Panel().GetForm(); }

    void ChoosePreset(const std::string& id)
    {
        // Presets are found by their id, stored as the item's UserRole data. A missing id fails
        // the test and leaves the selection as it was.
        const int row = Form().presetComboBox->findData(QString::fromStdString(id), Qt::UserRole);
        ASSERT_GE(row, 0) << id;
        Form().presetComboBox->setCurrentIndex(row);
    }

    std::unique_ptr<Controller> controller;
    boost::shared_ptr<IGeneralSettingsController> settings;
    boost::shared_ptr<ConvertationSettingsController> store;
    std::unique_ptr<RevealCatcher> reveals;
    std::unique_ptr<EditorWindow> window;
    QString results;
    std::vector<QString> boxes;
    // The button every alert is answered with. Ok unless a test sets another.
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    // Runs as each box is answered, before its answer.
    std::function<void()> whenAsked;
};

} // namespace ReviewTest
