/*
 * Keeps the last language, update-check and new-project-dialog values together with the statistics
 * consent, and sends a settings event only when one of them really changes. Change callbacks just
 * post an event to the scheduler. maybeTrackSettings then rereads all three values and compares
 * them with the stored ones. So a burst of changes gives one event, and later runs find nothing
 * new.
 */
#include "libraries/logic/Statistics/Controller.h"

#include "application/Settings/Settings.h"

#include <Zolvex/App/Application.h>
#include <Zolvex/App/ILookAndFeelManager.h>
#include <Zolvex/App/LookAndFeelManager.h>

#include <QCoreApplication>
#include <QEvent>

namespace Statistics {

namespace {

const std::string checkForUpdatesKey = "checkForUpdates";
const std::string dontShowNewProjectDialogKey = "dontShowNewProjectDialog";

std::string currentLocale()
{
    const Zolvex::App::Application* app = Zolvex::App::Application::Instance();
    const auto lookAndFeel = app ? app->GetLookAndFeelManager() : nullptr;
    return lookAndFeel ? lookAndFeel->GetCurrentLocale() : std::string();
}

} // namespace

Controller::SettingsHelper::SettingsHelper(Controller* controller)
    : controller(controller)
    , scheduler(this, &SettingsHelper::maybeTrackSettings, 0)
{
    storedLanguage = currentLocale();
    if (Zolvex::App::Application* app = Zolvex::App::Application::Instance()) {
        appSettings = app->GetSettingsManager();
        productSettings = app->GetProductSettingsManager();
    }
    if (appSettings) {
        // The settings' own defaults: update checks are on unless turned off.
        storedUpdateCheck = Settings::checkForUpdates();
        storedShowNewProject = !Settings::dontShowNewProjectDialog();
        // Consent is read only here: SettingChangedBool never sets it back to true.
        consentGiven = Settings::sendStatistics();
        appSettings->AddObserver(this);
    }
    // When the product manager is the same object as the application one, it is observed once, and
    // the destructor removes it once to match.
    if (productSettings && productSettings != appSettings)
        productSettings->AddObserver(this);
}

Controller::SettingsHelper::~SettingsHelper()
{
    if (appSettings)
        appSettings->RemoveObserver(this);
    if (productSettings && productSettings != appSettings)
        productSettings->RemoveObserver(this);
}

void Controller::SettingsHelper::request()
{
    QCoreApplication::postEvent(&scheduler, new QEvent(QEvent::User));
}

void Controller::SettingsHelper::SettingChangedBool(const std::string& key, bool value,
                                                    const boost::optional<bool>&)
{
    // For the consent key, only a change to false matters. exchange posts the stop event just
    // once, for the first false value after consent.
    if (key == Zolvex::App::ISettingsManager::KEY_STATISTICS) {
        // A withdrawal holds from this moment; the tracker is let go at the
        // next pass of the event loop. A consent given now waits for the
        // next start.
        if (!value && consentGiven.exchange(false))
            QCoreApplication::postEvent(&scheduler, new QEvent(QEvent::User));
        return;
    }
    // Only these two bool keys feed the settings event; any other bool key is dropped.
    if (key == checkForUpdatesKey || key == dontShowNewProjectDialogKey)
        request();
}

void Controller::SettingsHelper::SettingChangedString(const std::string& key, const std::string&,
                                                      const boost::optional<std::string>&)
{
    // A locale change is compared later through currentLocale, not through the value passed in
    // here.
    if (key == Zolvex::App::ILookAndFeelManager::locale)
        request();
}

void Controller::SettingsHelper::maybeTrackSettings()
{
    // With consent false, the tracker is stopped and nothing is compared or stored.
    if (!consentGiven) {
        controller->trackingHelper()->stop();
        return;
    }
    if (!appSettings)
        return;
    const std::string language = currentLocale();
    const bool updateCheck = Settings::checkForUpdates();
    const bool showNewProject = !Settings::dontShowNewProjectDialog();
    // Equal values send nothing. For example, switching the locale and back before this runs gives
    // no event.
    if (language == storedLanguage && updateCheck == storedUpdateCheck && showNewProject == storedShowNewProject)
        return;
    // Stored before sending, so the next run compares against what was just reported.
    storedLanguage = language;
    storedUpdateCheck = updateCheck;
    storedShowNewProject = showNewProject;
    controller->trackingHelper()->settings();
}

} // namespace Statistics
