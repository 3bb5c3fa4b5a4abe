// Paths of the application layer. They are the core's Zolvex::ioPath; until
// the core offers it, QString stands in (ResourcePath names whichever it is).
#pragma once

#include <QString>

#if __has_include(<Zolvex/ioPath>)
#include <Zolvex/ioPath>
#define ZOLVEX_APP_PATHS_ARE_IOPATH 1
#endif

namespace Zolvex {
namespace App {

#ifdef ZOLVEX_APP_PATHS_ARE_IOPATH
typedef Zolvex::ioPath ResourcePath;
inline QString PathToQString(const ResourcePath& p) { return QString::fromStdString(p.utf8string()); }
inline ResourcePath QStringToPath(const QString& s) { return ResourcePath(s.toStdString()); }
#else
typedef QString ResourcePath;
inline QString PathToQString(const ResourcePath& p) { return p; }
inline ResourcePath QStringToPath(const QString& s) { return s; }
#endif

// The bundle's resources folder: the executable's folder/../Resources, absolute and clean.
ResourcePath GetPathToResources();

} // namespace App
} // namespace Zolvex
