/*
 * Runs the editor's file, folder and project choosers through the media SDK's standard dialogs,
 * each over the active window, and checks typed paths. The media choosers build their filters from
 * the SDK's format groups. They drop DVD files with one warning, expand recorder projects into
 * their recordings, and remember their folder in the settings. Both project choosers create the
 * projects folder first. Saving loops until a name is accepted or the dialog is cancelled.
 * closestPath and chooserFolder pick where every chooser here starts.
 */
#include "application/util/Filesystem.h"

#include "application/Settings/Settings.h"
#include "application/util/Dialog.h"
#include "libraries/logic/State/Controller.h"

#include <Zolvex/Conf/FormatGroups>
#include <Zolvex/Gui/StandardDialogs.h>
#include <Zolvex/Util/Utils.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// Chosen paths with this suffix are taken as recorder projects and replaced by the recordings
// found in them.
const QString recorderProjectSuffix = QStringLiteral("zpnproj");
const QString recordingPattern = QStringLiteral("*.zrec");

QString standardFolder(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location);
}

// The one entry offered by both project choosers, built from the extension the settings define.
QString projectFilter()
{
    return QObject::tr("Project files (*.%1)").arg(Settings::projectFileExtension);
}

bool isRecorderProject(const QString& path)
{
    return QFileInfo(path).suffix() == recorderProjectSuffix;
}

// Called before each project chooser opens, so that chooser can start inside the projects folder
// even before anything was saved there.
void makeProjectsFolder(const QString& folder)
{
    if (!QDir(folder).exists())
        QDir().mkpath(folder); // a failure shows in the dialog; nothing else to do
}

} // namespace

namespace Filesystem {

QStringList openFilesForGroups(const std::vector<std::string>& groups, QString caption, QString folder,
                               QString leading)
{
    // Every group's entry joined by ";", handed to the dialog as the selected filter.
    QString selected;
    for (const std::string& group : groups)
        selected += getGroupExtFilter(group) + ";";
    // `leading` comes first, so openFiles's combined entry heads the list; it has to end in ";;"
    // to stay an entry of its own.
    const QString filter = leading + getExtFilterForDialog(groups);
    QStringList chosen = Zolvex::Gui::StandardDialogs::getOpenFileNames(
        QApplication::activeWindow(), caption, chooserFolder(folder), filter, &selected,
        QFileDialog::HideNameFilterDetails);

    // DVD files are taken out of `chosen` here, before any project is expanded, and all of them
    // are named in a single warning.
    const QStringList dvd = filterFilesFromDVD(chosen);
    if (!dvd.isEmpty())
        Dialog::showWarning(QObject::tr("Failed to open files"), QObject::tr("Cannot open files: ") + dvd.join(", "));

    // Plain files to the front, recorder projects to the back, swapping
    // from both ends.
    int front = 0;
    // Example with [p1, a, p2, b], where p1 and p2 are projects: p1 at front 0 makes back step to
    // 3 (b), they swap to [b, a, p2, p1] and front becomes 1. a moves front to 2. At p2, back
    // steps down to 2, meets front, and the loop ends with front 2. The order within each half is
    // not kept.
    int back = chosen.size();
    while (front < back) {
        if (!isRecorderProject(chosen[front])) {
            ++front;
            continue;
        }
        // Skips projects already at the back; it stops at front, which holds a project itself.
        do
            --back;
        while (back > front && isRecorderProject(chosen[back]));
        if (back <= front)
            break;
        chosen.swapItemsAt(front, back);
        ++front;
    }
    // Once the loop ends, every entry from front on is a project.
    const QStringList projects = chosen.mid(front);
    chosen.erase(chosen.begin() + front, chosen.end());
    // Each project path is listed as a folder, and its "*.zrec" files are appended in the order
    // QDir gives them; a project path that is no folder adds nothing.
    for (const QString& project : projects)
        for (const QFileInfo& recording : QDir(project).entryInfoList(QStringList(recordingPattern)))
            chosen << recording.filePath();
    return chosen;
}

QStringList openFiles()
{
    const std::vector<std::string> groups{Zolvex::Conf::IFormatFile::GROUP_ALL_VIDEO,
                                          Zolvex::Conf::IFormatFile::GROUP_ALL_IMAGES};
    // An empty setting, before anything was opened, falls back to the user's movies folder.
    QString folder = Settings::lastAddMediaPath();
    if (folder.isEmpty())
        folder = standardFolder(QStandardPaths::MoviesLocation);
    // A first entry that covers both groups and recorder projects at once, ending in ";;" so the
    // group entries follow it.
    const QString leading = QObject::tr("Media Files (*.mp4;*.avi;*.jpeg;...)") + " ("
        + getGroupExtList(groups[0]).join(" ") + " " + getGroupExtList(groups[1]).join(" ") + " *."
        + recorderProjectSuffix + ");;";
    const QStringList result = openFilesForGroups(groups, QObject::tr("Open Media Files"), folder, leading);
    // The folder of the first result is remembered; when that result is a project's recording,
    // this is the project folder itself.
    if (!result.isEmpty())
        Settings::setLastAddMediaPath(QFileInfo(result.first()).absolutePath());
    return result;
}

QStringList openAudioFiles()
{
    const std::vector<std::string> groups{Zolvex::Conf::IFormatFile::GROUP_ALL_AUDIO};
    QString folder = Settings::lastAddAudioPath();
    if (folder.isEmpty())
        folder = standardFolder(QStandardPaths::MusicLocation);
    // A single group needs no combined leading entry.
    const QStringList result = openFilesForGroups(groups, QObject::tr("Open Audio Files"), folder, QString());
    if (!result.isEmpty())
        Settings::setLastAddAudioPath(QFileInfo(result.first()).absolutePath());
    return result;
}

QStringList openDirectory()
{
    QString start = Settings::lastAddDirectoryPath();
    if (start.isEmpty())
        start = standardFolder(QStandardPaths::MoviesLocation);
    const QString folder = Zolvex::Gui::StandardDialogs::getExistingDirectory(
        QApplication::activeWindow(), QObject::tr("Open Folder"), chooserFolder(start), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return QStringList();
    // absolutePath of a folder is its parent, so choosing /home/u/Clips stores /home/u.
    Settings::setLastAddDirectoryPath(QFileInfo(folder).absolutePath());
    return parseDirectory(folder);
}

QString openProject(QString folder)
{
    if (folder.isEmpty())
        folder = Settings::projectPath();
    makeProjectsFolder(folder);
    QString filter = projectFilter();
    // `filter` serves both as the list and as the selected entry, since it is the only entry.
    return Zolvex::Gui::StandardDialogs::getOpenFileName(QApplication::activeWindow(), QObject::tr("Open Project"),
                                                         chooserFolder(folder), filter, &filter,
                                                         QFileDialog::HideNameFilterDetails);
}

QString saveProject(const QString& current)
{
    // The dialog gives back the chosen filter without its pattern: the list
    // offered again after a refused name stays the whole filter.
    const QString filter = projectFilter();
    QString selected = filter;
    const QString projects = Settings::projectPath();
    makeProjectsFolder(projects);
    QString proposal = current;
    if (proposal.isEmpty())
        proposal = QString("%1%2%3.%4")
                       .arg(projects, QString(QDir::separator()), Settings::projectNameDefault(),
                            Settings::projectFileExtension);
    proposal = cleanPath(proposal);
    // Each refusal below reopens the dialog at `proposal`, which by then carries any appended
    // extension.
    for (;;) {
        const QString chosen = Zolvex::Gui::StandardDialogs::getSaveFileName(
            QApplication::activeWindow(), QObject::tr("Save Project"), proposal, filter, &selected,
            QFileDialog::HideNameFilterDetails);
        if (chosen.isEmpty())
            return QString();
        // Every project file carries the extension: its autosave is named
        // after it and must lead back to it.
        QString path = chosen;
        // The suffix test ignores case, so "Demo.EXT" is kept as typed, while "demo" becomes
        // "demo." plus the extension.
        if (QFileInfo(path).suffix().compare(Settings::projectFileExtension, Qt::CaseInsensitive) != 0)
            path += QLatin1Char('.') + Settings::projectFileExtension;
        proposal = path;
        const QString name = QFileInfo(path).fileName();
        // A project under an autosave's name would be in the way of that
        // autosave; the projects folder is read where the editor reads it.
        if (State::Controller::isAutoSaveName(path, projects)) {
            Dialog::showWarning(QObject::tr("Invalid project name"),
                                QObject::tr("The name '%1' is kept for autosaved projects. Please choose another "
                                            "name.")
                                    .arg(name.toHtmlEscaped()));
            continue;
        }
        // The dialog asked about the name as typed, not with the extension.
        if (path != chosen && QFileInfo::exists(path) && !Dialog::alertOverwrite(name))
            continue;
        return path;
    }
}

QString browseDirectory(const QString& path)
{
    const QString folder = Zolvex::Gui::StandardDialogs::getExistingDirectory(
        QApplication::activeWindow(), QObject::tr("Select Folder"), closestPath(path), QFileDialog::ShowDirsOnly);
    return folder.isEmpty() ? QString() : cleanPath(folder);
}

QString closestPath(const QString& path)
{
    // Example: /home/u/gone/x.mp4 splits into "", home, u, gone and x.mp4. The empty first part
    // starts the walk at the root; home and u are folders, gone is not, so /home/u is returned.
    const QStringList parts = cleanPath(path).split(QDir::separator());
    const QString first = parts.first();
    // A first part that is not empty is resolved against the current folder.
    QDir current(first.isEmpty() ? QDir::rootPath() : QDir::current().absoluteFilePath(first));
    for (int i = 1; i < parts.size() && current.exists(); ++i) {
        // An empty part, from a doubled or trailing separator, ends the walk as well.
        if (parts[i].isEmpty() || !QFileInfo(current.filePath(parts[i])).isDir())
            break;
        current.setPath(current.filePath(parts[i]));
    }
    return cleanPath(current.absolutePath());
}

QString chooserFolder(const QString& folder)
{
    // An empty folder is passed on unchanged.
    return folder.isEmpty() || QFileInfo(folder).isDir() ? folder : closestPath(folder);
}

bool isPathValid(const QString& path, QString* reason)
{
    static const QRegularExpression forbidden(QStringLiteral("[:*?\"<>|]"));
    bool valid = true;
    for (const QString& part : cleanPath(path).split(QDir::separator())) {
        if (!part.contains(forbidden))
            continue;
        // A drive prefix: where the path begins, and nowhere else.
        if (path.startsWith(part) && path.indexOf(part, 1) < 0)
            continue;
        valid = false;
        // Every offending part writes the same `reason`; a valid path leaves `reason` untouched.
        if (reason)
            *reason = QObject::tr("Unsupported symbols");
    }
    return valid;
}

void showFile(const QString& path, QWidget* parent)
{
    Zolvex::Util::ExploreSingleFile(path, parent);
}

} // namespace Filesystem
