/*
 * Runs the whole recorder process inside RunRecorder. It builds the application object, then the
 * customization, settings stores, core and look and feel in a fixed order, then takes the
 * single-instance lock over two names. A refused lock shows an alert and returns 1 before any
 * controller exists. Otherwise the factory's controller receives the lock and the editor link, the
 * event filter and signal handler are installed, and the event loop runs. Any exception is logged
 * and, when the controller was already made, reported through its statistics handler.
 */
#include "Application/RecorderMain.h"

#include "Application/Application.h"
#include "Application/ApplicationEventFilter.h"
#include "Application/CustomizationManager.h"
#include "Application/QuitOnSignal.h"
#include "Application/Startup.h"
#include "ApplicationController/AppMutexLocker.h"
#include "ApplicationController/MainController.h"
#include "Tracking/StatisticsHandler.h"
#include "Settings/IGeneralSettingsController.h"
#include "Settings/IUserSettingsController.h"

#include <App/Oromel/Linux/DorunCommunication.h>
#include <Zolvex/App/AlertBox.h>
#include <Zolvex/App/LookAndFeelManager.h>
#include <Zolvex/Util/Utils.h>

#include <boost/exception/diagnostic_information.hpp>
#include <glog/logging.h>
#include <new>

namespace Zolvex {
namespace Pindrel {

// Both names are locked together; another recorder holding either one refuses this start.
const std::string OLD_PN_MUTEX_NAME = "{66DC5916-BA93-474D-AA42-04F8653B27FE}";
const std::string NEW_PN_MUTEX_NAME = "{E2E23DED-C928-4bb7-B495-F0827AABA3A7}";

namespace {

// The controller is shared by main, the application object and the filter;
// the controller's own count is not used for its lifetime.
void DeleteController(IMainController* controller)
{
    // Runs once, when the last shared_ptr copy made by CreateMainController is released.
    delete controller;
}

// A second recorder of this user says so and ends.
int RefuseSecondInstance(CustomizationManager& customization)
{
    LOG(INFO) << "Pindrel is being executed already. Quit from application.";
    const QString text = Zolvex::Util::Utf8ToQString(customization.GetProductName(true)) + " " +
        QApplication::tr("is being executed already");
    Zolvex::App::AlertBox box(1, Zolvex::Util::Utf8ToQString(customization.GetApplicationTitle()), text,
                              QMessageBox::Ok, nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
    box.Exec();
    QCoreApplication::quit();
    // The exit code of a refused start, which RunRecorder returns as it is; the locker it leaves
    // behind holds nothing.
    return 1;
}

// Usage statistics of a failure that ended main, when the controller exists.
void TrackMainException(const boost::shared_ptr<IMainController>& controller, const std::string& name,
                        const std::string& details)
{
    // Failures in customization, settings, core, look and feel or locking happen before the
    // controller exists, so they are only logged.
    if (!controller)
        return;
    // A throw from the report would leave the catch handler and escape RunRecorder, so it is
    // logged here instead.
    try {
        controller->GetStatisticsHandler().TrackMainException(name, details);
    } catch (const std::exception& e) {
        LOG(ERROR) << "The failure could not be reported: " << e.what();
    }
}

} // namespace

boost::shared_ptr<IMainController> CreateMainController()
{
    // The deleter travels with the pointer, so every copy ends in DeleteController.
    return boost::shared_ptr<IMainController>(new MainController(), &DeleteController);
}

int RunRecorder(int argc, char** argv, const MainControllerFactory& createController)
{
    Application application(argc, argv);
    // Declared outside the try so the catch handlers can still report through it.
    boost::shared_ptr<IMainController> controller;
    // Lets an exception raised after exec returned keep the loop's exit code: if exec gives 0 and
    // a later step throws, 0 is still returned.
    bool loopReturned = false;
    int result = 1;
    try {
        boost::shared_ptr<CustomizationManager> customization(new CustomizationManager(argv[0]));
        application.SetCustomizationManager(customization);
        LOG(INFO) << "Application started: module=" << customization->GetModuleName()
                  << ", product=" << customization->GetProductIdentifier() << "/"
                  << customization->GetProductName(true) << ", version=" << customization->GetProductVersionMajor()
                  << "." << customization->GetProductVersionMinor();
        // Must come before the core step, which reads the user store that this step sets on the
        // application object.
        InititalizeSettingsManagers(customization);
        InitializeCoreManager(customization, application.GetSettingsManager());
        boost::shared_ptr<Zolvex::App::LookAndFeelManager> lookAndFeel = InitializeLookAndFeelManager(customization);

        // Locked before the controller is made, so a second recorder never builds a controller or
        // a window.
        std::vector<std::string> names{OLD_PN_MUTEX_NAME, NEW_PN_MUTEX_NAME};
        boost::shared_ptr<Zolvex::Util::ILocker> locker(new Zolvex::Util::AppMutexLocker(names));
        if (!locker->TryLockAppMutex())
            return RefuseSecondInstance(*customization);

        controller = createController();
        // The controller keeps the locker, so the names stay held as long as the controller lives.
        controller->SetAppLocker(locker);
        application.SetMainController(controller);
        LOG(INFO) << "Application controoler created";

        // The statistics permission is read once here, and the tracker is set up with that value.
        controller->GetStatisticsHandler().SetTrackerInitializer(CreateTrackerInitializer(
            controller->GetUserSettingsController()->GetGeneralSettingsController()->IsAllowSendStatistics()));

        // The editor is expected beside the executable, in the folder that applicationDirPath
        // returns.
        const std::string editorPath =
            Zolvex::Util::QStringToUtf8(QCoreApplication::applicationDirPath() + "/Zolvex Dorun");
        boost::shared_ptr<DorunCommunication> editor(new DorunCommunication(editorPath));
        controller->SetDorunCommun(editor);

        // The filter and the signal handler are locals of this scope, so they stay installed
        // through exec and are removed before RunRecorder returns.
        ApplicationEventFilter filter(controller, nullptr);
        application.installEventFilter(&filter);
        // The desktop's way to end a program (logout, a terminal's Ctrl+C,
        // kill) quits like the Quit command, so a recording is closed properly.
        QuitOnSignal quitOnSignal(controller);

        // The window appears only after the controller is fully wired.
        controller->ShowMainWindow();

        LOG(INFO) << "Enter to main application loop";
        result = QApplication::exec();
        loopReturned = true;
        LOG(INFO) << "Leave main application loop";
        // The core keeps nothing that needs to be shut down before the process ends.
        LOG(INFO) << "Exit code " << result;
        return result;
    } catch (const std::bad_alloc& e) {
        // Caught before std::exception, of which bad_alloc is a subclass, so memory failures get
        // their own log line.
        TrackMainException(controller, e.what(), boost::diagnostic_information(e));
        LOG(ERROR) << "Pindrel error: out of memory";
    } catch (const std::exception& e) {
        TrackMainException(controller, e.what(), boost::diagnostic_information(e));
        LOG(ERROR) << "Pindrel error: uncaught exception, reason - " << boost::current_exception_diagnostic_information();
    } catch (...) {
        // No type is known here, so the details come from Boost's diagnostic of the current
        // exception.
        const std::string details = boost::current_exception_diagnostic_information();
        TrackMainException(controller, "Unknown exception", details);
        LOG(ERROR) << "Pindrel error: an unknown exception has been caught" << details;
    }
    // A failed set-up gives 1, while a throw after the loop keeps the loop's code.
    return loopReturned ? result : 1;
}

} // namespace Pindrel
} // namespace Zolvex
