// Autosaves told by what they say of themselves: found where the record of
// autosaves does not list them, and taken over once offered.

#include "libraries/logic/State/Controller.h"

#include "libraries/logic/State/RunningEditors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <glog/logging.h>

#include <algorithm>

namespace State {

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

bool sameProject(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() && b.isEmpty();
    return Controller::placeOf(a) == Controller::placeOf(b);
}

} // namespace

ProjectFile::AutoSaveMark Controller::markFor(const QString& project) const
{
    ProjectFile::AutoSaveMark mark;
    mark.project = project;
    mark.editor = autoSaveRecord.writer;
    mark.listed = !autoSaveRecord.file().isEmpty() && autoSaveRecord.error().isEmpty();
    return mark;
}

std::vector<Controller::MarkedAutoSave> Controller::markedAutoSaves(const QString& project)
{
    // The places the editor gives autosaves: beside the project (or in the
    // projects folder), and its own folder in the data folder.
    QStringList places;
    if (!project.isEmpty() || !projectsFolderNow().isEmpty())
        places << savePath2autoSavePath(project);
    if (!dataPath.isEmpty()) {
        const QDir own(dataPath + QStringLiteral("/autosaves"));
        for (const QString& name : own.entryList({QStringLiteral("*.zdp2")}, QDir::Files | QDir::Hidden))
            places << own.filePath(name);
    }
    // Where the record can be written, a file it could list when it was
    // written and lists no more changed since: the user's.
    const bool recordWorks = !autoSaves().file().isEmpty() && autoSaves().error().isEmpty();
    const QString recent = recentProjectPath.isEmpty() ? QString() : placeOf(recentProjectPath);
    std::vector<MarkedAutoSave> found;
    std::set<QString> seen;
    for (const QString& path : places) {
        const QString place = placeOf(path);
        const QFileInfo info(path);
        if (!seen.insert(place).second || !info.isFile() || info.isSymLink() || place == recent
            || userFiles.count(place) || autoSaves().lists(place))
            continue;
        const std::optional<ProjectFile::AutoSaveMark> mark = ProjectFile::markIn(bytesOf(path));
        if (!mark || (recordWorks && mark->listed) || !sameProject(mark->project, project))
            continue;
        found.push_back({path, mark->editor, info.lastModified()});
    }
    std::stable_sort(found.begin(), found.end(),
        [](const MarkedAutoSave& a, const MarkedAutoSave& b) { return a.written > b.written; });
    return found;
}

bool Controller::takeOver(const QString& place, const QString& project, const QString& accepted, bool locksWork)
{
    // Read once: the bytes checked are the bytes recorded and rewritten. A
    // file that took the name since it was looked at, or another editor's
    // take-over meanwhile, is not this editor's to offer.
    const QByteArray bytes = bytesOf(place);
    const std::optional<ProjectFile::AutoSaveMark> mark = ProjectFile::markIn(bytes);
    const QString& self = autoSaveRecord.writer;
    if (!mark || !sameProject(mark->project, project))
        return false;
    // The record names the editor that last meant to write here: one killed
    // before its rewrite left bytes still marked as their earlier editor's,
    // and the record vouches for them as they are.
    const auto vouched = [&] { return mark->editor == accepted || autoSaves().lists(place, bytes); };
    if (mark->editor != self && (!vouched() || !mayTakeFrom(mark->editor, locksWork)))
        return false;
    // The mark names this editor, so that no other one offers or writes it
    // while this one runs, locks or none. The time it was written stays, as
    // it tells how it stands to its project.
    ProjectFile::AutoSaveMark mine = markFor(project);
    const auto remark = [&] {
        const bool same = mark->editor == mine.editor && mark->listed == mine.listed && mark->project == mine.project;
        return same ? bytes : ProjectFile::remarked(bytes, mine);
    };
    QByteArray taken = remark();
    if (taken == bytes) {
        autoSaves().note(place, project, bytes);
        return true;
    }
    // The record knows the new bytes before the file says it is listed, and
    // where the record cannot take them the file says it is not: a crash
    // anywhere between leaves a file the next start offers.
    const bool listedBefore = autoSaves().lists(place);
    autoSaves().expect(place, project, taken);
    if (mine.listed && !autoSaves().error().isEmpty()) {
        mine.listed = false;
        taken = remark();
        if (taken != bytes)
            autoSaves().expect(place, project, taken);
    }
    if (taken != bytes) {
        const QDateTime written = QFileInfo(place).lastModified();
        QString reason;
        if (ProjectFile::writeAtomically(place, place + QStringLiteral(".tmp"), taken, &reason,
                [&] { return bytesOf(place) == bytes; })) {
            QFile file(place);
            if (file.open(QIODevice::ReadWrite))
                file.setFileTime(written, QFileDevice::FileModificationTime);
        } else if (reason.isEmpty()) {
            // Changed meanwhile: whatever lies there now is not this one's.
            if (!listedBefore)
                autoSaves().forget(place);
            return false;
        } else {
            LOG(WARNING) << "The autosave offered keeps its earlier editor's name: " << reason.toStdString();
            // The record names whom the file names: the next start knows it
            // as that editor's, not as this one's.
            autoSaves().note(place, project, bytes, mark->editor);
            return true;
        }
    }
    autoSaves().note(place, project, taken);
    return true;
}

bool Controller::mayReplace(const QString& place)
{
    if (place.isEmpty() || userFiles.count(placeOf(place)) || !autoSaves().vouches(place))
        return false;
    // Vouched for as this editor wrote or took it, and still saying it is an
    // autosave: a file without the mark is the user's, whatever the record
    // says. A mark naming another editor that runs (one that took it over
    // meanwhile) wins.
    const std::optional<ProjectFile::AutoSaveMark> mark = ProjectFile::markIn(bytesOf(place));
    return mark
        && (mark->editor == autoSaveRecord.writer
            || RunningEditors::of(mark->editor) != RunningEditors::Presence::running);
}

} // namespace State
