// Free file names: a pattern with "%1" filled with the first unused number.
#pragma once

#include <QString>

#include <string>

namespace Zolvex {
namespace Pindrel {

// `format` with "%1" replaced by the first n of start + 1, start + 2, ...
// whose path names nothing on disk (a dangling link counts as taken; a
// trailing separator is ignored); UTF-8.
std::string GeneratePathWithFormat(const QString& format, int start);

} // namespace Pindrel
} // namespace Zolvex
