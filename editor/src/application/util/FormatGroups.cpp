/*
 * Turns the media SDK's format groups into name patterns and file-dialog filters, always leaving
 * DVD extensions out, and splits DVD files from chosen files. The DVD set is compared in lower
 * case against both extensions and file suffixes. parseDirectory walks folder trees for the clip
 * patterns of supportedClipFileExtensions. Those patterns are computed once, on first use, and
 * then kept for the rest of the process.
 */
#include "application/util/FormatGroups.h"

#include <Zolvex/Conf/FormatGroups>
#include <Zolvex/Core/Localization>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QObject>
#include <QSet>

namespace {

// Rebuilt at every call, so a change of the SDK's configuration shows at once.
QSet<QString> dvdExtensions()
{
    QSet<QString> set;
    for (const std::string& ext : Zolvex::Conf::GetSupportedFormatExtensions(Zolvex::Conf::IFormatFile::GROUP_DVD))
        set.insert(QString::fromUtf8(ext.c_str()).toLower());
    return set;
}

} // namespace

QStringList getGroupExtList(const std::string& group)
{
    const QSet<QString> dvd = dvdExtensions();
    QStringList patterns;
    for (const std::string& ext : Zolvex::Conf::GetSupportedFormatExtensions(group)) {
        const QString decoded = QString::fromUtf8(ext.c_str());
        // Only the comparison is made in lower case; the pattern keeps the SDK's spelling.
        if (dvd.contains(decoded.toLower()))
            continue;
        patterns << QString("*.%1").arg(decoded);
    }
    return patterns;
}

QString getGroupExtFilter(const std::string& group)
{
    // The tip is read as Latin-1; the display name is the group id translated by the default
    // localisation manager.
    const QString tip = QString::fromLatin1(Zolvex::Conf::GetFormatExtentionTip(group).c_str());
    const QString name = QString::fromUtf8(Zolvex::Core::GetLocalizationManager()->Translate(group).c_str());
    QString entry = name + " (";
    if (!tip.isEmpty())
        entry += tip + ") (";
    entry += getGroupExtList(group).join(" ") + ")";
    return entry;
}

QString getExtFilterForDialog(const std::vector<std::string>& groups)
{
    QString text;
    for (const std::string& group : groups)
        text += getGroupExtFilter(group) + ";;";
    // All Files is always the last entry, so even an empty group list gives a usable filter.
    text += QObject::tr("All Files") + " (*.*)";
    return text;
}

QStringList filterFilesFromDVD(QStringList& files)
{
    const QSet<QString> dvd = dvdExtensions();
    QStringList taken;
    QStringList kept;
    for (const QString& path : files) {
        // Only the text after the last dot counts, in any case, so x.EXT and x.ext are treated
        // alike.
        if (dvd.contains(QFileInfo(path).suffix().toLower()))
            taken << path;
        else
            kept << path;
    }
    // `files` is replaced even when nothing was taken.
    files = kept;
    return taken;
}

QStringList parseDirectory(const QString& folder)
{
    // Runs on each call, so once per folder visited, keeping the window responsive during a long
    // walk.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Fixed at the first call, so later changes to the SDK's groups are not seen here.
    static const QStringList patterns = Filesystem::supportedClipFileExtensions();

    QStringList found;
    QDirIterator files(folder, patterns, QDir::Files | QDir::NoSymLinks);
    while (files.hasNext()) {
        files.next();
        // Paths are built from `folder` as passed, so they are as absolute as the chosen folder.
        found << folder + QDir::separator() + files.fileName();
    }
    QDirIterator folders(folder, QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    while (folders.hasNext())
        found << parseDirectory(folders.next());
    return found;
}

namespace Filesystem {

QStringList supportedClipFileExtensions()
{
    static const QStringList patterns = [] {
        QStringList list = getGroupExtList(Zolvex::Conf::IFormatFile::GROUP_ALL_VIDEO);
        list << getGroupExtList(Zolvex::Conf::IFormatFile::GROUP_ALL_IMAGES);
        list << "*.zrec";
        return list;
    }();
    return patterns;
}

} // namespace Filesystem
