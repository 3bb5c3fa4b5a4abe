#include "application/export/DestinationProvider.h"

#include "application/Settings/Settings.h"
#include "application/util/CleanPath.h"
#include "application/util/Filesystem.h"
#include "application/util/RecentLists.h"

#include <Zolvex/Util/Utils.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace Export {

namespace {

// The folders of the chain that do not exist yet, outermost first.
QStringList missingFolders(const QString& path)
{
    QStringList missing;
    QString current = QDir::cleanPath(path);
    while (!current.isEmpty() && !QFileInfo::exists(current)) {
        missing.prepend(current);
        const QString parent = QFileInfo(current).path();
        if (parent == current)
            break;
        current = parent;
    }
    return missing;
}

// Removes what mkpath made, innermost first, and only while empty: a
// folder the user had before is never touched.
void removeMade(const QStringList& made)
{
    for (int i = made.size() - 1; i >= 0; --i)
        if (!QDir().rmdir(made[i]))
            break;
}

// Why the first missing folder of the chain can't be made, in the system's
// words ("Not a directory" under a file, "Permission denied").
QString whyNotMade(const QString& folder)
{
    const QString first = missingFolders(folder).value(0, folder);
    if (::mkdir(QFile::encodeName(first).constData(), 0777) == 0) {
        ::rmdir(QFile::encodeName(first).constData());
        return QString();
    }
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Why no file can be made in the folder, in the system's words.
QString whyNoFile(const QString& folder)
{
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".zv_write_probe_XXXXXX")));
    return probe.open() ? QString() : probe.errorString();
}

// "text: reason", or the text alone without a reason.
QString withReason(const QString& text, const QString& reason)
{
    return reason.isEmpty() ? text : QStringLiteral("%1: %2").arg(text, reason);
}

} // namespace

DestinationProvider::DestinationProvider(QObject* parent)
    : QObject(parent)
{
}

void DestinationProvider::setComboBox(QComboBox* box)
{
    if (!box)
        return;
    comboBox = box;
    load();
}

void DestinationProvider::load()
{
    if (!comboBox)
        return;
    folders = Filesystem::lastUsedOutputDirectories();
    folders.prepend(Settings::exportPath());
    const int index = std::max(0, folders.indexOf(Settings::lastTarget()));
    comboBox->clear();
    comboBox->addItems(folders);
    comboBox->setCurrentIndex(index);
}

QString DestinationProvider::path() const
{
    return comboBox ? Filesystem::cleanPath(comboBox->currentText()) : QString();
}

QString DestinationProvider::createPath()
{
    const QString folder = path();
    QString reason;
    if (!Zolvex::Util::IsThisPathValid(folder, &reason))
        return reason;
    const QStringList made = missingFolders(folder);
    if (!QDir().mkpath(folder)) {
        removeMade(made);
        return withReason(tr("Can not create directory %1").arg(folder), whyNotMade(folder));
    }
    if (!Zolvex::Util::CanCreateFileIn(folder)) {
        const QString reason = whyNoFile(folder);
        removeMade(made);
        return withReason(tr("Can not create file in directory %1").arg(folder), reason);
    }
    return QString();
}

void DestinationProvider::commit()
{
    const QString chosen = path();
    QStringList history = folders;
    history.prepend(chosen);
    history.removeAll(Settings::exportPath());
    history.removeDuplicates();
    history = history.mid(0, Settings::targetHistoryLength);
    Filesystem::saveLastUsedOutputDirectories(history);
    Settings::setLastTarget(chosen);
    load();
}

void DestinationProvider::browse()
{
    if (!comboBox)
        return;
    const QString chosen = Filesystem::browseDirectory(path());
    if (!chosen.isEmpty())
        comboBox->setEditText(chosen);
}

} // namespace Export
