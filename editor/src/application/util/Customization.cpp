/*
 * Reads the application title and the support address from the running application's customization
 * manager. With no application instance, the title is empty and the address falls back to
 * defaultSupportMailLink.
 */
#include "application/util/Customization.h"

#include <Zolvex/App/Application.h>
#include <Zolvex/App/CustomizationManager.h>
#include <Zolvex/Util/Utils.h>

namespace {

// There is no support address unless the customization names one.
const std::string defaultSupportMailLink;

// Null when there is no application instance, so each caller checks it before use.
boost::shared_ptr<Zolvex::App::CustomizationManager> manager()
{
    const Zolvex::App::Application* app = Zolvex::App::Application::Instance();
    return app ? app->GetCustomizationManager() : nullptr;
}

} // namespace

namespace Customization {

QString applicationName()
{
    const auto customization = manager();
    return customization ? Zolvex::Util::Utf8ToQString(customization->GetApplicationTitle()) : QString();
}

QString supportMailLink()
{
    const auto customization = manager();
    const std::string link = customization
        ? customization->GetValueWithDefault<std::string>(Zolvex::App::CustomizationManager::SUPPORT_MAIL,
                                                          defaultSupportMailLink)
        : defaultSupportMailLink;
    return Zolvex::Util::Utf8ToQString(link);
}

QString supportMail()
{
    // Removes every case-sensitive "mailto:" from the link, leaving the bare address.
    return supportMailLink().remove(QStringLiteral("mailto:"), Qt::CaseSensitive);
}

} // namespace Customization
