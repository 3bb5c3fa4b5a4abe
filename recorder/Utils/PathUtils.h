// File and folder helpers of the recorder.
#pragma once

#include <QString>
#include <functional>
#include <string>

namespace Zolvex {
namespace Core {
class Property;
class ReplacingFile;
}
namespace Pindrel {

// The first of `numbered(n)`, n above `start`, that names nothing on disk
// (no file, folder or link, dangling or not); UTF-8. Only a guess when
// others create files at the same time: creators make the name exclusively
// and ask again when it was taken meanwhile.
std::string FirstFreePath(const std::function<QString(int)>& numbered, int start);

// `path` numbered as the recorder numbers a name that is taken: "_n" before
// the file name's extension, or at its end without one.
QString NumberedPath(const QString& path, int n);
// `path` under the first number from 1 that FirstFreePath finds free.
QString FirstFreeNumberedPath(const QString& path);

// Gives the written file its name while nothing has it, else the first free
// name NumberedPath makes of `numberedFrom`'s file name, in the folder the
// file was written in: a file that took the name while it was written is
// never written over. The path it got (UTF-8); throws as ReplacingFile's
// commits do.
std::string CommitUnderFreeName(Zolvex::Core::ReplacingFile& file, const QString& numberedFrom);

// Deletes a folder tree; true when it is gone or never existed. Links inside
// are removed as links, never followed; a link given as `path` is refused. Stops at the first entry that cannot
// be removed and returns false.
bool RecursiveDeleteDirectory(const QString& path);

// The "localization" folder of the bundle's resources.
QString GetLocalizationPath();

// The serializer's text form of a property tree.
std::string DumpPropertyData(const Zolvex::Core::Property& tree);

} // namespace Pindrel
} // namespace Zolvex
