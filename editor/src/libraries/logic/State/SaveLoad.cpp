// Saving, autosaving, loading and starting projects, and the names that tie
// a project file to its autosave.

#include "libraries/logic/State/Controller.h"

#include "libraries/logic/State/LoadEngine.h"
#include "libraries/logic/State/ProjectFile.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUndoStack>

#include <glog/logging.h>

namespace State {

namespace {

const QString autoSaveName = QStringLiteral("autosave.zdp2");
const QString extension = QStringLiteral("zdp2");

} // namespace

QString Controller::savePath2autoSavePath(const Types::String& path) const
{
    if (path.isEmpty())
        return projectsFolder + QLatin1Char('/') + autoSaveName;
    if (path.endsWith(extension))
        return QString(path).replace(QRegularExpression(QStringLiteral("zdp2$")), autoSaveName);
    // A project named without the extension: its autosave must still be
    // another file than the project.
    return path + QLatin1Char('.') + autoSaveName;
}

QString Controller::autoSavePath2savePath(const Types::String& path) const
{
    if (QFileInfo(path).fileName() == autoSaveName)
        return QString();
    if (path.endsWith(autoSaveName))
        return QString(path).replace(QRegularExpression(QStringLiteral("autosave\\.zdp2$")), extension);
    return path;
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
    if (!engine(story))
        return false;
    if (path.isEmpty()) {
        error = QStringLiteral("No file name to save the project to");
        LOG(ERROR) << "Writing the project failed: " << error.toStdString();
        return false;
    }
    // A failed save keeps the old file and leaves the story unsaved.
    if (!writeStory(story, path))
        return false;
    changeSaveState(story, path, true, true);
    return true;
}

void Controller::periodic()
{
    const QDateTime now = clock();
    for (auto& entry : engines) {
        Engine* e = entry.second;
        if (e->state.isAutoSaved || e->lastAutoSave.secsTo(now) < 10)
            continue;
        const QString expected = savePath2autoSavePath(e->savePath);
        // Tried again in 10 seconds when it fails; the previous autosave
        // stays as it was.
        e->lastAutoSave = now;
        // A project never saved autosaves into the projects folder, which a
        // new user does not have yet.
        if (e->savePath.isEmpty())
            QDir().mkpath(QFileInfo(expected).absolutePath());
        if (!ProjectFile::writeAtomically(
                expected, expected + QStringLiteral(".tmp"), ProjectFile::projectBytes(entry.first), &error)) {
            LOG(ERROR) << "Autosaving the project failed: " << error.toStdString();
            continue;
        }
        // The autosave under another name goes once the new one is written.
        if (e->autoSavePath != expected) {
            if (!e->autoSavePath.isEmpty() && e->autoSavePath != e->savePath
                && autoSavePath2savePath(e->autoSavePath) != e->autoSavePath)
                QFile::remove(e->autoSavePath);
            e->autoSavePath = expected;
        }
        e->state.isAutoSaved = true;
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
    new LoadEngine(*this, story, e->autoSavePath);
}

void Controller::load(const Story::Object* story, const Types::String& path, Story::Object* loaded)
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
    const QString projectPath = autoSavePath2savePath(loadedPath);
    if (projectPath == loadedPath) {
        changeSaveState(story, loadedPath, true, true);
        return;
    }
    // A recovered autosave: the story belongs to the autosave's project,
    // and the autosave stays on disk until the work is written again.
    const QString previous = e->autoSavePath;
    if (!previous.isEmpty() && previous != loadedPath && previous != e->savePath
        && autoSavePath2savePath(previous) != previous)
        QFile::remove(previous);
    e->autoSavePath = loadedPath;
    e->savePath = projectPath;
    changeSaveState(story, projectPath, false, true);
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
    e->stack->clear();
    delete e->scheduled;
    e->scheduled = nullptr;
    changeSaveState(story, QString(), true, true);
}

} // namespace State
