#pragma once

// Paths as the editor stores and shows them: cleaned, with native separators.

#include <QString>
#include <QStringList>

namespace Filesystem {

// QDir::cleanPath (repeated separators collapsed, "." and ".." resolved, no
// trailing separator), then native separators.
QString cleanPath(const QString& path);
// Each path cleaned, same order, duplicates kept.
QStringList cleanPath(const QStringList& paths);

} // namespace Filesystem
