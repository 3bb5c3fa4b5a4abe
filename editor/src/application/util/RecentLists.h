#pragma once

// The recent projects and the output-folder history, each kept in one
// settings value as a serialised array of strings.

#include <QString>
#include <QStringList>

#include <string>

// The entries as a serialised array named `name`.
std::string serialize(const QStringList& entries, const std::string& name);
// The string entries of a serialised array, in order; what cannot be read
// yields an empty (or shortened) list, never an error.
QStringList deserialize(const std::string& text);

namespace Filesystem {

QStringList recentProjects();
void saveRecentProjects(QStringList entries);
QStringList lastUsedOutputDirectories();
void saveLastUsedOutputDirectories(QStringList entries);

} // namespace Filesystem

namespace Project {

// The most recent projects kept.
extern const int recentProjectsLength;

// Puts the project first in the recent list, without duplicates, at most
// recentProjectsLength entries.
void addToRecent(QString path);

} // namespace Project
