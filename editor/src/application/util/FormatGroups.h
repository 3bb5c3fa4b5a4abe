#pragma once

// Name patterns and file-dialog filters of the media SDK's file-type groups
// (Zolvex::Conf::IFormatFile::GROUP_*). No pattern ever offers a DVD file.

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// "*.ext" for each extension of the group, DVD extensions left out.
QStringList getGroupExtList(const std::string& group);
// "Name (tip) (*.a *.b)", or "Name (*.a *.b)" when the group has no tip.
QString getGroupExtFilter(const std::string& group);
// Each group's entry followed by ";;", then "All Files (*.*)".
QString getExtFilterForDialog(const std::vector<std::string>& groups);
// Takes the DVD files out of `files` and returns them, both in input order.
QStringList filterFilesFromDVD(QStringList& files);
// The clip files in the folder and all its subfolders, depth first; a
// folder's own files before those of its subfolders. Links are not followed.
// Runs pending events once per folder.
QStringList parseDirectory(const QString& folder);

namespace Filesystem {

// The patterns of files that can become clips: video, images and "*.zrec".
QStringList supportedClipFileExtensions();

} // namespace Filesystem
