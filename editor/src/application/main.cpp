// The editor's entry point: the application object, the single-instance
// step, the open-files limit, the model's controllers in their fixed order,
// the main window and the hand-off receiver, the event loop; afterwards
// everything goes in reverse order.

#include "application/Application/Application.h"
#include "application/CommandParser/Controller.h"
#include "application/CommandParser/Handover.h"
#include "application/MainWindow/MainWindow.h"
#include "application/SingleInstance/OtherInstancesHandler.h"
#include "application/util/RecentLists.h"
#include "application/util/Workaround.h"
#include "application/Settings/Settings.h"
#include "libraries/logic/Composition/Controller.h"
#include "libraries/logic/Core/ExecutorFactory.h"
#include "libraries/logic/Device/Controller.h"
#include "libraries/logic/Media/Controller.h"
#include "libraries/logic/Playback/Controller.h"
#include "libraries/logic/State/Controller.h"
#include "libraries/logic/State/RunningEditors.h"
#include "libraries/logic/Statistics/Controller.h"
#include "libraries/logic/Story/Controller.h"
#include "libraries/logic/Task/Controller.h"
#include "libraries/logic/TransitionPreview/Controller.h"

#include "Connection/Synchronizer.h"

#include <App/HandoffIdentity.h>
#include <Zolvex/App/SingleInstance.h>

#include <QDir>
#include <QStandardPaths>

#include <glog/logging.h>

namespace {

// Waits for a running editor to go, or lets the user stop it or switch to
// it; false when this start-up gives way.
bool takeOverFromOtherInstance(Zolvex::App::SingleInstance& singleInstance)
{
    OtherInstancesHandler handler(singleInstance.lockFilePath());
    if (singleInstance.waitForOtherInstance(2000))
        return true;
    if (handler.markerTaken()) {
        // Another start asks; this one follows its answer.
        handler.waitForQuestion();
        if (handler.switchChosen())
            return false;
        if (singleInstance.waitForOtherInstance(0))
            return true;
    }
    // Asked again while the id is another editor's: one that started while
    // the question was open may take it before the interrupted one has
    // gone. The starts behind the question wait only for these rounds.
    for (;;) {
        handler.waitWhileHolderStarts(5000);
        handler.processInstances();
        if (handler.switchChosen())
            return false;
        if (!handler.asked())
            break;
        // Killed editors go at once; the long wait is for one that does not.
        if (!handler.waitForInterrupted(100000))
            return false;
        if (singleInstance.waitForOtherInstance(2000))
            return true;
    }
    // Nothing was asked: no start waits behind this one's long wait.
    handler.releaseQuestion();
    return singleInstance.waitForOtherInstance(100000);
}

template <class C>
void connectBusyIdle(C& controller, Application& application)
{
    QObject::connect(&controller, &C::isBusy, &application, &Application::senderIsBusy);
    QObject::connect(&controller, &C::isIdle, &application, &Application::senderIsIdle);
}

} // namespace

int main(int argc, char** argv)
{
    google::InitGoogleLogging(argv[0]);

    Application application(argc, argv);

    // One editor per runtime folder, the one whose hand-off socket is there:
    // an editor of another user or session neither blocks nor counts.
    const QString lockFolder = Zolvex::App::Handoff::RuntimeFolder();
    Zolvex::App::SingleInstance singleInstance(application.singleInstanceId(),
                                               lockFolder.isEmpty() ? QDir::tempPath() : lockFolder);
    if (singleInstance.isRunning() && !takeOverFromOtherInstance(singleInstance)) {
        // The running editor gets the file this one was started with.
        const QString file = CommandParser::Controller::inputFile(CommandParser::Controller::arguments(argc, argv));
        if (!file.isEmpty())
            CommandParser::handToRunningEditor(file);
        return 1;
    }

    Workaround::System::apply();

    Connection::Synchronizer synchronizer;
    Core::ExecutorFactory executorFactory;
    Task::Controller taskController;
    Device::Controller deviceController;
    Media::Controller mediaController(&executorFactory, &executorFactory, &executorFactory);
    Playback::Controller playbackController(&executorFactory, &executorFactory, &executorFactory);
    Composition::Controller compositionController;
    Story::Controller storyController;
    State::Controller stateController;
    stateController.projectsFolder = [] { return Settings::projectPath(); };
    // Editors of one user on other machines or with other runtime folders
    // share the data folder; each knows its own autosaves by this.
    stateController.setIdentity(State::RunningEditors::identity(singleInstance.lockFilePath()));
    stateController.setDataFolder(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    const QStringList recentProjects = Filesystem::recentProjects();
    stateController.recentProjectPath = recentProjects.isEmpty() ? QString() : recentProjects.first();
    Statistics::Controller statisticsController;
    TransitionPreview::Controller transitionPreviewController;

    connectBusyIdle(taskController, application);
    connectBusyIdle(mediaController, application);
    connectBusyIdle(playbackController, application);

    MainWindow* window = new MainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);

    CommandParser::Controller commandParser;
    QObject::connect(&commandParser, &CommandParser::Controller::fileAddRequested, window, &MainWindow::addFile);
    QObject::connect(window, &MainWindow::handedOverFileTaken, &commandParser, &CommandParser::Controller::confirmTaken);
    commandParser.parse(argc, argv);

    window->setVisible(true);
    window->init();

    return application.exec();
}
