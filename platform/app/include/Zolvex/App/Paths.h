// Paths of the application layer, as the core's Zolvex::ioPath.
#pragma once

#include <QString>
#include <Zolvex/ioPath>

namespace Zolvex {
namespace App {

typedef Zolvex::ioPath ResourcePath;
inline QString PathToQString(const ResourcePath& p) { return QString::fromStdString(p.utf8string()); }
inline ResourcePath QStringToPath(const QString& s) { return ResourcePath(s.toStdString()); }

// The bundle's resources folder: the executable's folder/../Resources, absolute and clean.
ResourcePath GetPathToResources();

} // namespace App
} // namespace Zolvex
