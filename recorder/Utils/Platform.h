// Platform tests and default folders of the recorder.
#pragma once

#include <QString>

namespace Zolvex {
namespace Pindrel {

// Settings of the other desktop platforms stay hidden and off here.
bool IsMac();
bool IsWin();
bool IsWinVistaOrNewer();
bool IsWin8OrNewer();

// The library folder of the given name, ending in the directory separator.
QString GetDefaultPathForProjects(const QString& folderName);

} // namespace Pindrel
} // namespace Zolvex
