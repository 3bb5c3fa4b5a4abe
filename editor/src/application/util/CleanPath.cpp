/*
 * Normalises paths with QDir::cleanPath and then native separators, one path at a time or a whole
 * list in order.
 */
#include "application/util/CleanPath.h"

#include <QDir>

namespace Filesystem {

QString cleanPath(const QString& path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

QStringList cleanPath(const QStringList& paths)
{
    QStringList cleaned;
    cleaned.reserve(paths.size());
    for (const QString& path : paths)
        cleaned << cleanPath(path);
    return cleaned;
}

} // namespace Filesystem
