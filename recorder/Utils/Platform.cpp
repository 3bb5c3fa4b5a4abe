#include "Utils/Platform.h"

#include <Zolvex/Util/Utils.h>

#include <QDir>

namespace Zolvex {
namespace Pindrel {

// The recorder's code paths are those of its home platform; the Windows-only
// preferences never apply.
bool IsMac() { return true; }
bool IsWin() { return false; }
bool IsWinVistaOrNewer() { return false; }
bool IsWin8OrNewer() { return false; }

QString GetDefaultPathForProjects(const QString& folderName)
{
    return Zolvex::Util::GetZolvexLibraryPath(folderName) + QDir::separator();
}

} // namespace Pindrel
} // namespace Zolvex
