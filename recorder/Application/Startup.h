// The recorder's set-up steps before any window exists.
#pragma once

#include <boost/shared_ptr.hpp>
#include <string>
#include <vector>

namespace Zolvex {
namespace App {
class ISettingsManager;
class LookAndFeelManager;
}
namespace Pindrel {

class CustomizationManager;

// Names of the look and feel.
extern const std::string kThemeSettingsKey;   // "PindrelThemeName"
extern const std::string kDefaultTheme;       // "DarkPN"
std::vector<std::string> TranslationModules();

// The user, product (when the customization names one) and e-mail stores,
// handed to the application object.
void InititalizeSettingsManagers(boost::shared_ptr<CustomizationManager> customization);
// Starts the media core and installs the codec policies stored in `settings`.
void InitializeCoreManager(boost::shared_ptr<CustomizationManager> customization,
                           boost::shared_ptr<Zolvex::App::ISettingsManager> settings);
// Translations, theme, style sheet (with the palette it sets) and locale.
boost::shared_ptr<Zolvex::App::LookAndFeelManager>
InitializeLookAndFeelManager(boost::shared_ptr<CustomizationManager> customization);

} // namespace Pindrel
} // namespace Zolvex
