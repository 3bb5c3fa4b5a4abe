// Saving, autosaving, loading and starting projects, and the names that tie
// a project file to its autosave.

#include "libraries/logic/State/Controller.h"

#include "libraries/logic/State/LoadEngine.h"
#include "libraries/logic/State/ProjectFile.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QUndoStack>

#include <glog/logging.h>

namespace State {

namespace {

const QString autoSaveName = QStringLiteral("autosave.zdp2");
const QString extension = QStringLiteral(".zdp2");
// What a project's autosave adds to its name, before the extension.
const QString autoSaveMark = QStringLiteral(".autosave");

} // namespace

QString Controller::projectsFolderNow() const
{
    return projectsFolder ? projectsFolder() : QString();
}

QString Controller::savePath2autoSavePath(const Types::String& path) const
{
    if (path.isEmpty())
        return projectsFolderNow() + QLatin1Char('/') + autoSaveName;
    return autoSaveBeside(path);
}

QString Controller::placeOf(const QString& path)
{
    const QFileInfo file(path);
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? QDir::cleanPath(file.absolutePath()) : folder) + QLatin1Char('/') + file.fileName();
}

QString Controller::autoSaveBeside(const QString& path)
{
    // The extension keeps its letter case, so the autosave leads back to
    // this very path.
    if (path.endsWith(extension, Qt::CaseInsensitive))
        return path.left(path.size() - extension.size()) + autoSaveMark + path.right(extension.size());
    // A project named without the extension: its autosave must be another
    // file than the project, and than the autosave of NAME.zdp2.
    return path + autoSaveMark;
}

QString Controller::autoSavePath2savePath(const Types::String& path) const
{
    return projectOfAutoSave(path, projectsFolderNow());
}

QString Controller::projectOfAutoSave(const QString& path, const QString& projectsFolder)
{
    if (path.isEmpty())
        return path;
    // Only the file the editor itself names, in that very folder: a file of
    // that name anywhere else is the user's.
    // The folder compared as one place, whatever links lead there.
    if (QFileInfo(path).fileName() == autoSaveName && !projectsFolder.isEmpty()
        && placeOf(path) == placeOf(projectsFolder + QLatin1Char('/') + autoSaveName))
        return QString();
    // NAME.autosave.zdp2 beside NAME.zdp2, or NAME.autosave beside NAME;
    // any other name is a project's.
    const int marked = extension.size() + autoSaveMark.size();
    QString project;
    if (path.endsWith(extension, Qt::CaseInsensitive) && path.size() > marked)
        project = path.left(path.size() - marked) + path.right(extension.size());
    else if (path.endsWith(autoSaveMark))
        project = path.left(path.size() - autoSaveMark.size());
    if (QFileInfo(project).fileName().isEmpty() || autoSaveBeside(project) != path)
        return path;
    return project;
}

bool Controller::isAutoSaveName(const Types::String& path) const
{
    return isAutoSaveName(path, projectsFolderNow());
}

void Controller::retireAutoSave(Engine* e, const QString& kept)
{
    const QString place = e->autoSavePath.isEmpty() ? QString() : placeOf(e->autoSavePath);
    if (!place.isEmpty() && (kept.isEmpty() || place != placeOf(kept))) {
        // Only the file as the editor wrote it: one changed since, or saved
        // there as a project, is the user's.
        if (mayReplace(place))
            QFile::remove(e->autoSavePath);
        autoSaves().forget(place);
        autoSaveLocks.release(place);
    }
    e->autoSavePath.clear();
    e->autoSaveProject.clear();
    e->autoSaveOlder = false;
}

void Controller::setDataFolder(const QString& folder)
{
    dataPath = folder;
    autoSaveLocks.setFolder(AutoSaveLocks::folderIn(folder));
    autoSaveRecord.heldElsewhere = [this](const QString& autosave) { return autoSaveLocks.heldElsewhere(autosave); };
    autoSaveRecord.open(AutoSaveRecord::fileIn(folder));
}

void Controller::setIdentity(const QString& identity)
{
    autoSaveRecord.writer = identity;
}

QString Controller::autoSavePlace(Engine* e)
{
    const QString project = e->savePath;
    const auto sameProject = [&project](const QString& other) {
        return project.isEmpty() || other.isEmpty() ? project.isEmpty() && other.isEmpty()
                                                    : placeOf(project) == placeOf(other);
    };
    // Another running editor's autosave, even of the same project, is never
    // written over: each editor has a place of its own. Nor is a killed
    // one's, nor this editor's own from an earlier run that was not offered
    // now: a later start offers it.
    const auto claim = [this](const QString& path) { return autoSaveLocks.claim(path); };
    if (!e->autoSavePath.isEmpty() && sameProject(e->autoSaveProject) && mayReplace(e->autoSavePath)
        && claim(e->autoSavePath))
        return e->autoSavePath;
    const auto free = [&claim](const QString& path) {
        const QFileInfo info(path);
        return !info.exists() && !info.isSymLink() && claim(path);
    };
    const QString usual = savePath2autoSavePath(project);
    if (free(usual))
        return usual;
    if (dataPath.isEmpty())
        return QString();
    // The user's file keeps its place; the autosave goes to the editor's
    // own folder, under a name telling the project and where it lies.
    const QString key = project.isEmpty() ? placeOf(projectsFolderNow()) : placeOf(project);
    const QString tag = QString::fromLatin1(AutoSaveRecord::digest(key.toUtf8()).left(8));
    const QString name = project.isEmpty() ? QStringLiteral("New Project") : QFileInfo(project).completeBaseName();
    const QString folder = dataPath + QStringLiteral("/autosaves/");
    for (int n = 1;; ++n) {
        const QString candidate = folder + name + QLatin1Char('-') + tag
            + (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) + autoSaveMark + extension;
        if (free(candidate))
            return candidate;
    }
}

bool Controller::isAutoSaveName(const Types::String& path, const QString& projectsFolder)
{
    return !path.isEmpty() && projectOfAutoSave(path, projectsFolder) != path;
}

bool Controller::writeStory(const Story::Object* story, const QString& path)
{
    const QByteArray bytes = ProjectFile::projectBytes(story);
    QString reason;
    if (!ProjectFile::writeAtomically(path, path + QStringLiteral(".tmp"), bytes, &reason)) {
        error = reason;
        LOG(ERROR) << "Writing the project failed: " << reason.toStdString();
        return false;
    }
    error.clear();
    return true;
}

bool Controller::save(const Story::Object* story, const Types::String& path)
{
    Engine* e = engine(story);
    if (!e)
        return false;
    if (path.isEmpty()) {
        error = QStringLiteral("No file name to save the project to");
        LOG(ERROR) << "Writing the project failed: " << error.toStdString();
    } else if (writeStory(story, path)) {
        // The project file now holds all the autosave did: an autosave left
        // behind would be offered after a crash and bring back older work.
        // Saved over an autosave, the file is the user's project now.
        autoSaves().forget(path);
        autoSaveLocks.release(path);
        userFiles.insert(placeOf(path));
        retireAutoSave(e, path);
        e->saveError.clear();
        changeSaveState(story, path, true, true);
        rememberSaved(story, true);
        return true;
    }
    // A failed save keeps the old file; the story is not saved, even when
    // the same project was saved before, and the views learn why.
    e->saveError = error;
    changeSaveState(story, e->savePath, false, e->state.isAutoSaved);
    return false;
}

void Controller::periodic()
{
    const QDateTime now = clock();
    for (auto& entry : engines) {
        Engine* e = entry.second;
        if (e->state.isAutoSaved || e->lastAutoSave.secsTo(now) < 10)
            continue;
        // Tried again in 10 seconds when it fails; the previous autosave
        // stays as it was.
        e->lastAutoSave = now;
        const QString expected = autoSavePlace(e);
        if (expected.isEmpty()) {
            error = QStringLiteral("\"%1\" is a file of the user's").arg(savePath2autoSavePath(e->savePath));
            LOG(ERROR) << "Autosaving the project failed: " << error.toStdString();
            if (e->autoSaveError != error) {
                e->autoSaveError = error;
                updateState(entry.first);
            }
            continue;
        }
        // A project never saved autosaves into the projects folder, which a
        // new user does not have yet; the data folder may be new as well.
        QDir().mkpath(QFileInfo(expected).absolutePath());
        // The file says it is an autosave, whose and of which project.
        ProjectFile::AutoSaveMark mark = markFor(e->savePath);
        QByteArray bytes = ProjectFile::autoSaveBytes(entry.first, mark);
        autoSaves().expect(expected, e->savePath, bytes);
        // Looked at again right before the rename: a file that came to a
        // free place meanwhile, or one that is no longer the editor's, stays.
        const QFileInfo chosen(expected);
        const bool wasFree = !chosen.exists() && !chosen.isSymLink();
        const auto stillOurs = [&] {
            const QFileInfo now(expected);
            return wasFree ? !now.exists() && !now.isSymLink() : mayReplace(expected);
        };
        if (!ProjectFile::writeAtomically(expected, expected + QStringLiteral(".tmp"), bytes, &error, stillOurs)) {
            if (error.isEmpty())
                error = QStringLiteral("\"%1\" became a file of the user's").arg(expected);
            LOG(ERROR) << "Autosaving the project failed: " << error.toStdString();
            if (e->autoSavePath.isEmpty() || placeOf(e->autoSavePath) != placeOf(expected))
                autoSaveLocks.release(expected);
            if (e->autoSaveError != error) {
                e->autoSaveError = error;
                updateState(entry.first);
            }
            continue;
        }
        // The autosave under another name goes once the new one is written.
        if (e->autoSavePath != expected)
            retireAutoSave(e, expected);
        autoSaves().note(expected, e->savePath, bytes);
        // The record could not take it after all: the file says so, so that
        // a later start finds it by its mark.
        if (mark.listed && !autoSaves().error().isEmpty()) {
            mark.listed = false;
            const QByteArray unlisted = ProjectFile::remarked(bytes, mark);
            autoSaves().expect(expected, e->savePath, unlisted);
            QString reason;
            if (ProjectFile::writeAtomically(expected, expected + QStringLiteral(".tmp"), unlisted, &reason,
                    [&] { return mayReplace(expected); }))
                autoSaves().note(expected, e->savePath, unlisted);
        }
        e->autoSavePath = expected;
        e->autoSaveProject = e->savePath;
        e->autoSaveOlder = false;
        e->state.isAutoSaved = true;
        // Written, but a later run would not know it as the editor's.
        e->autoSaveError = autoSaves().error();
        updateState(entry.first);
    }
}

void Controller::load(const Story::Object* story, const Types::String& path)
{
    if (!engine(story))
        return;
    new LoadEngine(*this, story, path);
}

void Controller::restore(const Story::Object* story)
{
    Engine* e = engine(story);
    if (!e)
        return;
    new LoadEngine(*this, story, e->autoSavePath, true);
}

void Controller::load(
    const Story::Object* story, const Types::String& path, Story::Object* loaded, bool relinked, bool recovered)
{
    Engine* e = engine(story);
    if (!e || closing)
        return;
    const QString loadedPath = path; // path may be the loading engine's, which outlives this call
    e->inTransaction = true;
    {
        auto chain = Message::View<Story::Object>::change(story);
        static_cast<Media::Video&>(*chain) = static_cast<const Media::Video&>(*loaded);
        static_cast<Media::Audio&>(*chain) = static_cast<const Media::Audio&>(*loaded);
        chain->parts = loaded->parts;
        chain->currentPart = loaded->currentPart;
        chain->positionInCurrentPart = loaded->positionInCurrentPart;
        chain->audioParts = loaded->audioParts;
        chain->storyComposition = loaded->storyComposition;
        chain->currentComposition = loaded->currentComposition;
        chain->transitionsDescription = loaded->transitionsDescription;
        chain->flags = loaded->flags;
        chain->loopAudio = loaded->loopAudio;
    }
    e = engine(story);
    if (!e)
        return;
    e->inTransaction = false;
    e->dirtyInTransaction = false;
    e->autoSaveOlder = false;
    // The loaded project starts a history of its own: an undo must never
    // bring back the story it replaced under the loaded project's name.
    // The parts keep the ids the change gave them.
    clearHistory(e);
    // Only what the controller itself wrote or found is an autosave: any
    // other file is opened as a project, whatever its name, and becomes the
    // user's file that nothing here deletes or replaces.
    if (!recovered || loadedPath != e->autoSavePath) {
        const QString place = placeOf(loadedPath);
        if (!e->autoSavePath.isEmpty() && placeOf(e->autoSavePath) == place) {
            e->autoSavePath.clear();
            e->autoSaveProject.clear();
        }
        autoSaves().forget(place);
        autoSaveLocks.release(place);
        userFiles.insert(place);
        changeSaveState(story, loadedPath, !relinked, !relinked);
        rememberSaved(story, !relinked);
        return;
    }
    // A recovered autosave: the story belongs to the autosave's project,
    // and the autosave stays on disk until the work is written again.
    e->savePath = e->autoSaveProject;
    changeSaveState(story, e->autoSaveProject, false, !relinked);
    rememberSaved(story, false);
}

void Controller::clearHistory(Engine* e)
{
    e->stack->clear();
    delete e->scheduled;
    e->scheduled = nullptr;
}

void Controller::prepare(const Story::Object* story)
{
    Engine* e = engine(story);
    if (!e)
        return;
    e->inTransaction = true;
    const Story::Object blank;
    auto chain = Message::View<Story::Object>::change(story);
    static_cast<Media::Video&>(*chain) = static_cast<const Media::Video&>(blank);
    static_cast<Media::Audio&>(*chain) = static_cast<const Media::Audio&>(blank);
    chain->parts = blank.parts;
    chain->currentPart = blank.currentPart;
    chain->positionInCurrentPart = blank.positionInCurrentPart;
    chain->audioParts = blank.audioParts;
    chain->storyComposition = blank.storyComposition;
    chain->currentComposition = blank.currentComposition;
    chain->transitionsDescription = blank.transitionsDescription;
    chain->flags = blank.flags;
    chain->loopAudio = blank.loopAudio;
}

void Controller::ready(const Story::Object* story)
{
    Engine* e = engine(story);
    if (!e)
        return;
    e->inTransaction = false;
    e->dirtyInTransaction = false;
    clearHistory(e);
    changeSaveState(story, QString(), true, true);
    rememberSaved(story, true);
}

} // namespace State
