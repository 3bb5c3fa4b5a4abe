#pragma once

#include <QString>

namespace Zolvex {
namespace App {

// The bundle's resources folder: the executable's folder/../Resources, absolute and clean.
QString GetPathToResources();

} // namespace App
} // namespace Zolvex
