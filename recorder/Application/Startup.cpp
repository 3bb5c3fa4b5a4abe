/*
 * Performs the set-up steps RunRecorder calls before any window exists. It builds the settings
 * stores, starts the core with its localization domains and codec policies, and starts the look
 * and feel with the saved locale. Each step reaches the application object through App(), which
 * throws logic_error when no instance exists, so the caller's handlers see a missing object as a
 * failed start. The look-and-feel step runs after the stores are set so it can read and save the
 * locale through the preferred store.
 */
#include "Application/Startup.h"

#include "Application/CustomizationManager.h"
#include "Application/StyledPalette.h"

#include <Zolvex/App/Application.h>
#include <Zolvex/App/CodecPolicyController.h>
#include <Zolvex/App/LookAndFeelManager.h>
#include <Zolvex/App/Paths.h>
#include <Zolvex/App/SettingsManager.h>
#include <Zolvex/Core/CoreManager>
#include <Zolvex/Core/Localization>
#include <Zolvex/Proc/CodecPolicies>
#include <Zolvex/Util/Utils.h>

#include <QApplication>
#include <glog/logging.h>

namespace Zolvex {
namespace Pindrel {

// The settings key under which the look and feel keeps the chosen theme; kDefaultTheme is the
// theme passed to Start.
const std::string kThemeSettingsKey = "PindrelThemeName";
const std::string kDefaultTheme = "DarkPN";

namespace {

// Message domains of the core's localization manager.
const char* const kCoreDomain = "core";
const char* const kPresetsDomain = "presets";
const char* const kLanguagesDomain = "languages";

// Every caller here needs the instance, so its absence becomes an exception instead of a null
// dereference.
Zolvex::App::Application& App()
{
    Zolvex::App::Application* app = Zolvex::App::Application::Instance();
    if (!app)
        throw std::logic_error("The recorder's application object does not exist");
    return *app;
}

} // namespace

// The translation modules the look-and-feel manager loads, passed unchanged to its constructor.
std::vector<std::string> TranslationModules()
{
    return {"qt", "Pindrel", "zvapp", "zvhotkeys", "zvqtwidgets", "zvqtutils", "zvpresetwidgets", "zvupdater",
            "zvexport"};
}

void InititalizeSettingsManagers(boost::shared_ptr<CustomizationManager> customization)
{
    // Builds the user store's name by concatenation. For example, settings name "Rec", identifier
    // "PN" and major "5" give "RecPN5", so each major version keeps its own store.
    const std::string name = customization->GetAppSettingsName() + customization->GetProductIdentifier() +
        customization->GetProductVersionMajor();
    App().SetSettingsManager(boost::shared_ptr<Zolvex::App::ISettingsManager>(
        new Zolvex::App::SettingsManager(Zolvex::Util::Utf8ToQString(name), "Zolvex")));
    const std::string productPath = customization->GetProductSettingsPath();
    // The product store exists only when the customization names a path; otherwise none is set.
    if (!productPath.empty())
        App().SetProductSettingsManager(boost::shared_ptr<Zolvex::App::ISettingsManager>(
            new Zolvex::App::SettingsManager(Zolvex::Util::Utf8ToQString(productPath), "Zolvex")));
    App().SetEmailSettingsManager(boost::shared_ptr<Zolvex::App::ISettingsManager>(new Zolvex::App::SettingsManager(
        QString::fromStdString(Zolvex::App::ISettingsManager::NAME_EMAIL_SETTINGS), "Zolvex")));
}

// The customization is not used here; only the settings store matters.
void InitializeCoreManager(boost::shared_ptr<CustomizationManager>,
                           boost::shared_ptr<Zolvex::App::ISettingsManager> settings)
{
    LOG(INFO) << "Initializing the core...";
    // The factories are made when the core is first asked for; it is ready then.
    Zolvex::Core::CoreManager::Instance();
    // Domains are added only after the core has been started on the line above.
    Zolvex::Core::ILocalizationManagerAll* localization = Zolvex::Core::GetLocalizationManager();
    localization->AddDomain(kCoreDomain);
    localization->AddDomain(kPresetsDomain);
    localization->AddDomain(kLanguagesDomain);

    // Starts from the default policies; with no settings store they are installed unchanged.
    boost::intrusive_ptr<Zolvex::Proc::IPolicyEx> decoder = Zolvex::Proc::PolicyDefault::CreateDecoderPolicy();
    boost::intrusive_ptr<Zolvex::Proc::IPolicyEx> encoder = Zolvex::Proc::PolicyDefault::CreateEncoderPolicy();
    if (settings) {
        Zolvex::App::CodecPolicyController::LoadFromSettings(decoder, Zolvex::App::CodecPolicyController::PREFIX_DECODER,
                                                             *settings);
        Zolvex::App::CodecPolicyController::LoadFromSettings(encoder, Zolvex::App::CodecPolicyController::PREFIX_ENCODER,
                                                             *settings);
    }
    // Installs both policies into the process-wide CodecPolicies instance.
    Zolvex::Proc::CodecPolicies::Instance().SetDecoderPolicy(decoder);
    Zolvex::Proc::CodecPolicies::Instance().SetEncoderPolicy(encoder);
    LOG(INFO) << "Core initialized";
}

boost::shared_ptr<Zolvex::App::LookAndFeelManager>
InitializeLookAndFeelManager(boost::shared_ptr<CustomizationManager> customization)
{
    // Lives while the style sheet is applied, so the sheet can set the palette.
    StyledPalette palette;
    boost::shared_ptr<Zolvex::App::LookAndFeelManager> manager(new Zolvex::App::LookAndFeelManager(
        Zolvex::App::GetPathToResources(), kThemeSettingsKey, TranslationModules()));
    App().SetLookAndFeelManager(manager);
    // May be empty: the default locale is then used and nothing is written back.
    boost::shared_ptr<Zolvex::App::ISettingsManager> store = App().GetPreferredSettingsManager();
    const std::string locale = store ? store->GetString(Zolvex::App::ILookAndFeelManager::locale,
                                                        manager->GetDefaultLocale())
                                     : manager->GetDefaultLocale();
    manager->Start(locale, kDefaultTheme);
    // Applied while the palette widget exists, so the sheet's qproperty values can reach it.
    qApp->setStyleSheet(manager->GetStyleSheet());
    // Polishing applies the sheet to the widget now, which calls its property setters and so
    // changes the application palette.
    palette.ensurePolished();
    // Delivers whatever the style and palette changes posted before any window is built.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // The locale Start settled on, which may differ from the one asked for, is passed to the
    // customization and saved.
    customization->SetCurrentLocale(manager->GetCurrentLocale());
    if (store)
        store->SetString(Zolvex::App::ILookAndFeelManager::locale, manager->GetCurrentLocale());
    LOG(INFO) << "Current theme=" << manager->GetCurrentTheme() << ", current locale=" << manager->GetCurrentLocale();
    return manager;
}

} // namespace Pindrel
} // namespace Zolvex
