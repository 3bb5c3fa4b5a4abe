/*
 * Builds free file names by inserting "_n" before the extension and probing the disk, and commits
 * a written file under such a name. It also deletes folder trees without following links, and
 * gives the localization folder and the text form of a property tree. Probing and deletion both
 * strip trailing separators first, so a path ending in "/" is judged as the entry itself.
 */
#include "Utils/PathUtils.h"

#include <Zolvex/Core/DataIO>
#include <Zolvex/Core/PropertySerializer>
#include <Zolvex/Core/ReplacingFile>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Zolvex {
namespace Pindrel {

namespace {

// A trailing separator would make the file system follow a link at the end.
QString WithoutTrailingSeparator(QString path)
{
    // Only '/' is stripped; size > 1 keeps a root "/" intact.
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

bool Taken(const QString& path)
{
    const QFileInfo info(WithoutTrailingSeparator(path));
    // A dangling link makes exists() false, yet its name is still in use.
    return info.exists() || info.isSymLink();
}

} // namespace

std::string FirstFreePath(const std::function<QString(int)>& numbered, int start)
{
    // Loops without bound until a free name turns up; with start 0 the first try is n = 1.
    for (int n = start + 1;; ++n) {
        const QString path = numbered(n);
        if (!Taken(path))
            return path.toUtf8().toStdString();
    }
}

QString NumberedPath(const QString& path, int n)
{
    const int dot = path.lastIndexOf('.');
    // A dot counts only after the last '/': "x/c.mov" becomes "x/c_2.mov", while "a.b/c" becomes
    // "a.b/c_2".
    const int at = dot > path.lastIndexOf('/') ? dot : path.size();
    return QString(path).insert(at, "_" + QString::number(n));
}

QString FirstFreeNumberedPath(const QString& path)
{
    return QString::fromUtf8(FirstFreePath([&path](int n) { return NumberedPath(path, n); }, 0).c_str());
}

std::string CommitUnderFreeName(Zolvex::Core::ReplacingFile& file, const QString& numberedFrom)
{
    // Only the part after the last '/' is numbered, or the whole string when it holds no '/'.
    const QString name = numberedFrom.mid(numberedFrom.lastIndexOf('/') + 1);
    const auto numbered = [&name](int n) { return NumberedPath(name, n).toUtf8().toStdString(); };
    return file.CommitUnderFreeName(numbered).utf8string();
}

bool RecursiveDeleteDirectory(const QString& folder)
{
    const QString path = WithoutTrailingSeparator(folder);
    const QFileInfo info(path);
    // A link is not a folder of ours: neither followed nor removed.
    if (info.isSymLink())
        return false;
    if (!info.exists())
        return true;
    // A plain file under this name is refused rather than deleted.
    if (!info.isDir())
        return false;
    // Hidden and system entries are listed too; left behind, they would make the final rmdir fail.
    const QFileInfoList entries = QDir(path).entryInfoList(
        QDir::Files | QDir::AllDirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name | QDir::DirsFirst);
    for (const QFileInfo& e : entries) {
        // Links to folders go through QFile::remove, which removes the link and leaves its target
        // alone.
        const bool removed = e.isDir() && !e.isSymLink() ? RecursiveDeleteDirectory(e.absoluteFilePath())
                                                         : QFile::remove(e.absoluteFilePath());
        if (!removed)
            return false;
    }
    // rmdir removes only an empty folder, so it succeeds only once every entry is gone.
    return QDir().rmdir(path);
}

QString GetLocalizationPath()
{
    const QString sep = QDir::separator();
    // section(sep, 0, -2) drops the last part of the executable's folder, so ".../Contents/MacOS"
    // yields ".../Contents/Resources/localization".
    return QCoreApplication::applicationDirPath().section(sep, 0, -2) + sep + "Resources" + sep + "localization";
}

std::string DumpPropertyData(const Zolvex::Core::Property& tree)
{
    std::string text;
    Zolvex::Core::PropertySerializer::Serialize(tree, Zolvex::Core::DataOutputString::Create(&text), true);
    return text;
}

} // namespace Pindrel
} // namespace Zolvex
