#include "libraries/logic/State/Controller.h"

#include "libraries/logic/State/LoadEngine.h"
#include "libraries/logic/State/MessageHelper.h"
#include "libraries/logic/State/RunningEditors.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUndoStack>

namespace State {

namespace {

const Types::String* refer(const Types::String& text)
{
    return text.isEmpty() ? nullptr : &text;
}

} // namespace

Controller::Engine::Engine(const Story::Object* story)
    : story(story)
    , stack(new QUndoStack)
    , lastAutoSave(QDateTime::fromSecsSinceEpoch(0, Qt::UTC))
{
}

Controller::Engine::~Engine()
{
    delete scheduled;
    delete stack;
}

Controller::Controller()
    : Message::Details::Agent("State::Controller")
    , Story::View(followParts | followAudioParts)
    , clock([] { return QDateTime::currentDateTimeUtc(); })
    , scheduler(this, &Controller::commitScheduledCommands, 0)
    , timer(new QTimer(this))
{
    messageHelper.reset(new MessageHelper(*this));
    Message::View<Story::Object>::subscribeObserverAdder();
    Message::View<StateRecord>::subscribeOwnerAdder();
    connect(timer, &QTimer::timeout, this, &Controller::periodic);
    timer->start(100);
}

Controller::~Controller()
{
    closing = true;
    timer->stop();
    // Loading engines still waiting for an answer go first and hand nothing
    // over; then the engines, retired ones too, whose undo steps release
    // their part ids into the bookkeeping below.
    const QObjectList children = this->children();
    for (QObject* child : children)
        if (LoadEngine* loading = dynamic_cast<LoadEngine*>(child))
            delete loading;
    engines.clear();
    const QObjectList left = this->children();
    for (QObject* child : left)
        if (Engine* e = dynamic_cast<Engine*>(child))
            delete e;
    messageHelper.reset();
    partsByPointer.clear();
    filesByPointer.clear();
    partInfos.clear();
    fileInfos.clear();
    pool.destroyAll();
}

Controller::Engine* Controller::engine(const Story::Object* story) const
{
    const auto it = engines.find(story);
    return it == engines.end() ? nullptr : it->second;
}

QUndoStack* Controller::undoStack(const Story::Object* story) const
{
    Engine* e = engine(story);
    return e ? e->stack : nullptr;
}

const Controller::StateRecord* Controller::publishedState(const Story::Object* story) const
{
    Engine* e = engine(story);
    return e ? &e->state : nullptr;
}

void Controller::keep(Message::Details::Serializer::Allocations&& objects)
{
    pool.append(std::move(objects));
}

void Controller::storyAdded(const Story::Object* story)
{
    if (engine(story))
        return;
    Engine* e = new Engine(story);
    // A child, so an engine retired with deleteLater still goes with the
    // controller.
    e->setParent(this);
    engines[story] = e;
    e->state.target = story;
    e->state.isSaved = true;
    e->state.isAutoSaved = true;
    videoObserve(story);
    audioObserve(story);

    // An autosave an earlier run wrote for the most recent project or for a
    // never-saved one, as its record says, or, where the record does not
    // list it, as the file's own mark says: the views decide whether to
    // restore it. A file without the mark is the user's, whatever its name.
    // Another running editor's autosave is its own: never offered here. The
    // one offered is this editor's from now on, so that an editor started
    // meanwhile does not offer it as well. This editor's own from a run that
    // was killed comes first; another killed editor's only when there is
    // none, so that no work waits for an editor that never starts again.
    // One older than its project file comes after the others, and is
    // offered as such: the project was saved after it, perhaps by another
    // editor, yet it may hold work the project lacks.
    const QString self = autoSaveRecord.writer;
    const bool locksWork = autoSaveLocks.usable();
    // Each place is read once, whatever the order of the offers.
    std::map<QString, std::vector<MarkedAutoSave>> marked;
    for (const bool ownOnly : {true, false}) {
        for (const bool olderToo : {false, true}) {
            for (const QString& project : {recentProjectPath, QString()}) {
                bool older = false;
                const auto take = [&](const QString& place, const QString& writer) {
                    const bool others = !writer.isEmpty() && writer != self;
                    if ((ownOnly && others) || (others && !mayTakeFrom(writer, locksWork)))
                        return false;
                    const QFileInfo autosave(place);
                    const QFileInfo file(project);
                    const bool stale =
                        !project.isEmpty() && file.isFile() && autosave.lastModified() < file.lastModified();
                    if (stale && !olderToo)
                        return false;
                    // The recent project itself is never its own or another's autosave.
                    if (!recentProjectPath.isEmpty() && placeOf(place) == placeOf(recentProjectPath))
                        return false;
                    // Held before it is read for the take-over: an editor
                    // started meanwhile skips it.
                    if (!autoSaveLocks.claim(place))
                        return false;
                    if (!takeOver(place, project, writer, locksWork)) {
                        autoSaveLocks.release(place);
                        return false;
                    }
                    older = stale;
                    return true;
                };
                QString candidate = autoSaves().autoSaveOf(project, take);
                if (candidate.isEmpty()) {
                    auto found = marked.find(project);
                    if (found == marked.end())
                        found = marked.emplace(project, markedAutoSaves(project)).first;
                    for (const MarkedAutoSave& m : found->second)
                        if (take(m.place, m.writer)) {
                            candidate = m.place;
                            break;
                        }
                }
                if (!candidate.isEmpty()) {
                    e->autoSavePath = candidate;
                    e->autoSaveProject = project;
                    e->autoSaveOlder = older;
                    updateState(story);
                    return;
                }
            }
        }
    }
}

bool Controller::mayTakeFrom(const QString& writer, bool locksWork) const
{
    const RunningEditors::Presence presence = RunningEditors::of(writer);
    if (presence == RunningEditors::Presence::running)
        return false;
    return locksWork || presence == RunningEditors::Presence::gone;
}

void Controller::storyRemoved(const Story::Object* story)
{
    Engine* e = engine(story);
    if (!e)
        return;
    if (videoIsObserved(story))
        videoForget(story);
    if (audioIsObserved(story))
        audioForget(story);
    engines.erase(story);
    const std::set<const StateRecord*> slaves = e->slaves;
    for (const StateRecord* record : slaves) {
        auto chain = Message::View<StateRecord>::change(record);
        chain->target = nullptr;
    }
    // The autosave goes with the story; a project file never does.
    retireAutoSave(e, e->savePath);
    e->deleteLater();
}

void Controller::videoChanged(const Media::Video* video, const Media::Video*)
{
    for (const auto& entry : engines)
        if (static_cast<const Media::Video*>(entry.first) == video)
            markAsDirty(entry.first);
}

void Controller::audioChanged(const Media::Audio* audio, const Media::Audio*)
{
    for (const auto& entry : engines)
        if (static_cast<const Media::Audio*>(entry.first) == audio)
            markAsDirty(entry.first);
}

void Controller::addRequested(StateRecord* record)
{
    Engine* e = engine(record->target);
    if (!e) {
        // Nothing to publish for an unknown story: the record is kept as
        // it came.
        Message::View<StateRecord>::addRequested(record);
        return;
    }
    const Story::Object* target = record->target;
    *record = e->state;
    record->target = target;
    e->slaves.insert(record);
    Message::View<StateRecord>::addRequested(record);
}

void Controller::removeRequested(StateRecord* record)
{
    for (auto& entry : engines)
        entry.second->slaves.erase(record);
    Message::View<StateRecord>::removeRequested(record);
}

void Controller::changeRequested(StateRecord*, StateRecord*)
{
    // The records are the controller's to write.
}

void Controller::updateState(const Story::Object* story)
{
    Engine* e = engine(story);
    if (!e)
        return;
    e->state.canUndo = e->stack->canUndo();
    e->state.canRedo = e->stack->canRedo();
    e->state.canPaste = !e->clipboard.isEmpty();
    e->state.savePath = refer(e->savePath);
    e->state.autoSavePath = refer(e->autoSavePath);
    e->state.saveError = refer(e->saveError);
    e->state.autoSaveError = refer(e->autoSaveError);
    e->state.autoSaveOlder = e->autoSaveOlder && !e->autoSavePath.isEmpty();
    syncSlaveStates(story);
}

void Controller::syncSlaveStates(const Story::Object* story)
{
    Engine* e = engine(story);
    if (!e)
        return;
    const StateRecord& s = e->state;
    // The records point at the engine's own texts: a path or an error that
    // changes from one text to another leaves every pointer as it was.
    const QStringList texts{e->savePath, e->autoSavePath, e->saveError, e->autoSaveError};
    const bool textsChanged = texts != e->toldTexts;
    e->toldTexts = texts;
    const std::set<const StateRecord*> slaves = e->slaves;
    for (const StateRecord* r : slaves) {
        if (!textsChanged && r->target == s.target && r->savePath == s.savePath && r->autoSavePath == s.autoSavePath
            && r->canUndo == s.canUndo && r->canRedo == s.canRedo && r->canPaste == s.canPaste
            && r->isSaved == s.isSaved && r->isAutoSaved == s.isAutoSaved && r->saveError == s.saveError
            && r->autoSaveError == s.autoSaveError && r->autoSaveOlder == s.autoSaveOlder)
            continue;
        auto chain = Message::View<StateRecord>::change(r);
        chain->target = s.target;
        chain->savePath = s.savePath;
        chain->autoSavePath = s.autoSavePath;
        chain->canUndo = s.canUndo;
        chain->canRedo = s.canRedo;
        chain->canPaste = s.canPaste;
        chain->isSaved = s.isSaved;
        chain->isAutoSaved = s.isAutoSaved;
        chain->saveError = s.saveError;
        chain->autoSaveError = s.autoSaveError;
        chain->autoSaveOlder = s.autoSaveOlder;
    }
}

void Controller::markAsDirty(const Story::Object* story, bool beyondParts)
{
    Engine* e = engine(story);
    if (!e)
        return;
    if (beyondParts)
        e->changedBeyondParts = true;
    if (e->inTransaction) {
        e->dirtyInTransaction = true;
        return;
    }
    changeSaveState(story, e->savePath, false, false);
}

void Controller::changeSaveState(const Story::Object* story, const Types::String& path, bool isSaved,
    bool isAutoSaved)
{
    Engine* e = engine(story);
    if (!e)
        return;
    if (path != e->savePath) {
        const QString newPath = path; // path may be the engine's own string
        e->savePath = newPath;
        // The previous project's autosave goes; the next one is known once
        // it is written.
        retireAutoSave(e, newPath);
    }
    e->state.isAutoSaved = isAutoSaved;
    e->state.isSaved = isSaved;
    updateState(story);
}

void Controller::rememberSaved(const Story::Object* story, bool known)
{
    Engine* e = engine(story);
    if (!e)
        return;
    e->savedParts = visibleParts(story);
    e->savedKnown = known && !e->savedParts.contains(0);
    e->changedBeyondParts = false;
}

QList<long long> Controller::visibleParts(const Story::Object* story) const
{
    QList<long long> ids;
    for (const auto* list : {&story->parts, &story->audioParts}) {
        for (const Story::Part* p : *list)
            if (p && p->isVisible)
                ids << partId(p);
        ids << -1;
    }
    return ids;
}

void Controller::settleHidden(const Story::Object* story)
{
    Engine* e = engine(story);
    if (!e || e->state.isSaved || !e->savedKnown || e->changedBeyondParts || e->inTransaction
        || visibleParts(story) != e->savedParts)
        return;
    // The parts taken out (a failed import) were all that changed: the
    // project is what was saved, and the autosave written since is not
    // worth offering after a crash.
    retireAutoSave(e, e->savePath);
    changeSaveState(story, e->savePath, true, true);
}

// Document messages.

Controller::MessageHelper::MessageHelper(Controller& controller)
    : Message::Details::Agent("State::Controller")
    , controller(controller)
{
    Message::Details::Subscriber<Story::Object>::subscribe(nullptr);
}

Controller::MessageHelper::~MessageHelper()
{
    Message::Details::Subscriber<Story::Object>::unsubscribe(nullptr);
}

void Controller::MessageHelper::notify(const SaveLoad<Story::Object>& message)
{
    const Story::Object* story = message.object;
    // A message about no story, or one the controller does not know, does
    // nothing.
    if (!controller.engine(story))
        return;
    const Types::String path = message.path ? *message.path : Types::String();
    switch (message.kind) {
    case SaveLoad<Story::Object>::save:
        controller.save(story, path);
        break;
    case SaveLoad<Story::Object>::load:
        controller.load(story, path);
        break;
    case SaveLoad<Story::Object>::create:
        controller.prepare(story);
        break;
    case SaveLoad<Story::Object>::ready:
        controller.ready(story);
        break;
    case SaveLoad<Story::Object>::restore:
        controller.restore(story);
        break;
    default:
        break;
    }
}

void Controller::MessageHelper::notify(const UndoRedo<Story::Object>& message)
{
    const Story::Object* story = message.object;
    if (!controller.engine(story))
        return;
    switch (message.kind) {
    case UndoRedo<Story::Object>::undo:
        controller.undo(story);
        break;
    case UndoRedo<Story::Object>::redo:
        controller.redo(story);
        break;
    case UndoRedo<Story::Object>::nodo:
        controller.nodo(story);
        break;
    default:
        break;
    }
}

void Controller::MessageHelper::notify(const CopyPaste<Story::Object>& message)
{
    const Story::Object* story = message.object;
    if (!controller.engine(story))
        return;
    switch (message.kind) {
    case CopyPaste<Story::Object>::copy:
        controller.copy(story);
        break;
    case CopyPaste<Story::Object>::cut:
        controller.cut(story);
        break;
    case CopyPaste<Story::Object>::paste:
        controller.paste(story);
        break;
    default:
        break;
    }
}

void Controller::MessageHelper::notify(const Transaction<Story::Object>& message)
{
    const Story::Object* story = message.object;
    if (!controller.engine(story))
        return;
    switch (message.kind) {
    case Transaction<Story::Object>::start:
        controller.transactionStart(story);
        break;
    case Transaction<Story::Object>::commit:
        controller.transactionCommit(story);
        break;
    case Transaction<Story::Object>::rollback:
        controller.transactionRollback(story);
        break;
    default:
        break;
    }
}

} // namespace State
