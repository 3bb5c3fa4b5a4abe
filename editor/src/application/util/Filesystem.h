#pragma once

// The editor's file and folder choosers and its checks of typed paths. Every
// chooser runs modally over the active window and returns plain paths; the
// folders last used are remembered in the settings.

#include "application/util/CleanPath.h"
#include "application/util/FormatGroups.h"
#include "application/util/RecentLists.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class QWidget;

namespace Filesystem {

// Media files and the recordings of chosen recorder projects; empty when cancelled.
QStringList openFiles();
QStringList openAudioFiles();
// The clip files of the chosen folder tree; empty when cancelled.
QStringList openDirectory();
// The chosen paths of the groups, DVD files refused with one warning, plain
// files first and then the recordings ("*.zrec") of each chosen recorder project.
QStringList openFilesForGroups(const std::vector<std::string>& groups, QString caption, QString folder,
                               QString leading);

// The chosen project file; the folder defaults to the projects folder.
QString openProject(QString folder);
// The chosen target path for saving; `current` is proposed when not empty.
QString saveProject(const QString& current);
// The chosen folder, cleaned, starting at the closest existing folder of `path`.
QString browseDirectory(const QString& path);
// The deepest existing folder on the way down the path, cleaned and absolute.
QString closestPath(const QString& path);
// Where a chooser opening files or a folder starts: `folder` when it is
// there, else the closest path (a chooser takes a folder that is not there
// for the name of the file to choose).
QString chooserFolder(const QString& folder);
// False when a part of the path holds : * ? " < > | (a leading part that
// occurs nowhere else, such as a drive prefix, is allowed); `reason` then
// receives "Unsupported symbols".
bool isPathValid(const QString& path, QString* reason = nullptr);
// Shows the file in the desktop's file browser; a box over `parent` says
// where it is when none can.
void showFile(const QString& path, QWidget* parent = nullptr);

// Asks where a moved file is now; empty when there is nothing to look for
// (DVD or unknown type) or the user cancelled.
QString findMissingFile(QString path);

} // namespace Filesystem
