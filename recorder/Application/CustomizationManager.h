// Where the recorder's customization values live ("PindrelCustom.ini" in the
// resources folder) and which application icon it uses ("APP_ICON").
#pragma once

#include <Zolvex/App/CustomizationManager.h>

namespace Zolvex {
namespace Pindrel {

class CustomizationManager : public Zolvex::App::CustomizationManager
{
public:
    // The executable path is not used; the file is read at once.
    explicit CustomizationManager(const char* executablePath);
    // Reads the file from `folder` instead of the resources folder.
    CustomizationManager(const char* executablePath, const Zolvex::ioPath& folder);

    Zolvex::ioPath GetInitPath(const char* executablePath) const;

    // Null when "APP_ICON" is missing or names no readable picture.
    QPixmap GetApplicationIcon() const override;
    Zolvex::ioPath GetCustomSettingsFileName() const override;
};

} // namespace Pindrel
} // namespace Zolvex
