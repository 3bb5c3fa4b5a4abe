/*
 * Fills the "%1" pattern with start + 1, start + 2, and so on, and returns the first result that
 * names nothing on disk, as UTF-8.
 */
#include "Utils/PathUtils.h"

#include <QDir>
#include <QFileInfo>

namespace Zolvex {
namespace Pindrel {

namespace {
bool Taken(QString path)
{
    // At least one character is kept, so a root "/" stays the root.
    while (path.size() > 1 && (path.endsWith('/') || path.endsWith(QDir::separator())))
        path.chop(1);
    const QFileInfo info(path);
    // exists() follows links, so a dangling link needs isSymLink() to count as taken.
    return info.exists() || info.isSymLink();
}
} // namespace

std::string GeneratePathWithFormat(const QString& format, int start)
{
    for (int n = start + 1;; ++n) {
        const QString path = format.arg(n);
        if (!Taken(path))
            return path.toUtf8().toStdString();
    }
}

} // namespace Pindrel
} // namespace Zolvex
