/*
 * Asks the user where a missing media file is now. The file's lower-case suffix is looked up in
 * the extension sets of the SDK's video, image, audio and DVD groups. These sets pick the
 * chooser's filter and, when the old folder is gone, a standard user folder to start in. DVD files
 * and unknown types return an empty string without any dialog, and so does a cancelled chooser.
 */
#include "application/util/Filesystem.h"

#include <Zolvex/Conf/FormatGroups>
#include <Zolvex/Gui/StandardDialogs.h>

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QSet>
#include <QStandardPaths>

namespace {

// The group's extensions as the SDK spells them; an entry may hold several
// separated by ";".
QSet<QString> extensionSet(const std::string& group)
{
    QSet<QString> set;
    for (const std::string& entry : Zolvex::Conf::GetSupportedFormatExtensions(group))
        for (const QString& part : QString::fromLatin1(entry.data(), int(entry.size())).split(';'))
            set.insert(part);
    return set;
}

} // namespace

namespace Filesystem {

QString findMissingFile(QString path)
{
    using Zolvex::Conf::IFormatFile;
    const QSet<QString> video = extensionSet(IFormatFile::GROUP_ALL_VIDEO);
    const QSet<QString> images = extensionSet(IFormatFile::GROUP_ALL_IMAGES);
    const QSet<QString> audio = extensionSet(IFormatFile::GROUP_ALL_AUDIO);
    const QSet<QString> dvd = extensionSet(IFormatFile::GROUP_DVD);

    const QFileInfo info(path);
    const QString key = info.suffix().toLower();
    // A relative path is resolved against the current folder here.
    QString folder = info.dir().absolutePath();
    if (folder.isEmpty() || !QDir(folder).exists()) {
        // A later group wins, as the music folder suits a file that is also a video.
        if (video.contains(key))
            folder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
        if (images.contains(key))
            folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        if (audio.contains(key))
            folder = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    }

    std::vector<std::string> groups;
    // A DVD suffix leaves groups empty, even when the suffix is also in another set.
    if (!dvd.contains(key)) {
        if (video.contains(key))
            groups.push_back(IFormatFile::GROUP_ALL_VIDEO);
        if (images.contains(key))
            groups.push_back(IFormatFile::GROUP_ALL_IMAGES);
        if (audio.contains(key))
            groups.push_back(IFormatFile::GROUP_ALL_AUDIO);
    }
    // Example: a suffix found in no set, or in the DVD set, returns here without a dialog.
    if (groups.empty())
        return QString("");

    QString filter = getExtFilterForDialog(groups);
    // The chooser gets no parent widget, so it is tied to no window.
    const QString chosen = Zolvex::Gui::StandardDialogs::getOpenFileName(
        nullptr, QObject::tr("Find missing file: ") + info.fileName(), chooserFolder(folder), filter, &filter,
        QFileDialog::HideNameFilterDetails);
    // A cancelled chooser gives a null string, which is returned as an empty one.
    return chosen.isNull() ? QString("") : chosen;
}

} // namespace Filesystem
