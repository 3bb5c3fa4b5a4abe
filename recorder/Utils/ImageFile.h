// Writing a picture to a file the way the movies are written: under a
// temporary name beside it, put in place only once it is complete.
#pragma once

#include <QString>

class QImage;

namespace Zolvex {
namespace Pindrel {

// Writes `image` to `file` in the format its suffix names. An empty result
// when it was written; otherwise the system's reason ("No space left on
// device"), and the file is as it was before (none, never an empty one).
QString SaveImageFile(const QImage& image, const QString& file);

} // namespace Pindrel
} // namespace Zolvex
