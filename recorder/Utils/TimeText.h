// The recorder's duration text: "mm:ss", "hh:mm:ss" past an hour or when
// asked, ".zzz" when asked.
#pragma once

#include <QString>

namespace Zolvex {
namespace Pindrel {

QString msecsToString(int msecs, bool showHours = false, bool showMsecs = false);

} // namespace Pindrel
} // namespace Zolvex
