// File and folder helpers of the recorder.
#pragma once

#include <QString>
#include <string>

namespace Zolvex {
namespace Core {
class Property;
class ReplacingFile;
}
namespace Pindrel {

// `format` (one "%1") filled with the first number above `start` whose path
// names nothing on disk (no file, folder or link, dangling or not); UTF-8.
// Only a guess when others create files at the same time: creators make the
// name exclusively and ask again when it was taken meanwhile.
std::string GeneratePathWithFormat(const QString& format, int start);

// `path` numbered as the recorder numbers a name that is taken: "_number"
// before the file name's extension, or at its end without one ("%1" makes
// the format GeneratePathWithFormat takes).
QString NumberedPath(const QString& path, const QString& number);
QString NumberedPath(const QString& path, int n);

// Gives the written file its name while nothing has it, else the first free
// name NumberedPath makes of `numberedFrom`: a file that took the name while
// it was written is never written over. The name it got (UTF-8); throws as
// ReplacingFile's commits do.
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
