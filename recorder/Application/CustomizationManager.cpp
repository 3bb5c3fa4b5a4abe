#include "Application/CustomizationManager.h"

#include <Zolvex/App/Paths.h>

namespace Zolvex {
namespace Pindrel {

CustomizationManager::CustomizationManager(const char*)
    // The resources folder, as GetInitPath gives it (no member may run before the base exists).
    : Zolvex::App::CustomizationManager(Zolvex::App::GetPathToResources())
{
    InitSettings();
}

CustomizationManager::CustomizationManager(const char*, const Zolvex::ioPath& folder)
    : Zolvex::App::CustomizationManager(folder)
{
    InitSettings();
}

Zolvex::ioPath CustomizationManager::GetInitPath(const char*) const
{
    return Zolvex::App::GetPathToResources();
}

QPixmap CustomizationManager::GetApplicationIcon() const
{
    const std::string path = GetValueWithDefault<std::string>("APP_ICON", "");
    if (path.empty())
        return QPixmap();
    return QPixmap(QString::fromLatin1(path.c_str()));
}

Zolvex::ioPath CustomizationManager::GetCustomSettingsFileName() const
{
    return Zolvex::ioPath("PindrelCustom.ini");
}

} // namespace Pindrel
} // namespace Zolvex
