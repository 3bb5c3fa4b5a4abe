/*
 * Keeps the main window's story and turns its messages into window updates. StoryProvider makes
 * the story and its state record, observes their video and audio, and reacts to changes by setting
 * the player composition, the save marks and autosave errors. Refreshes of the story info are
 * batched through the window's storyInfoTimer. Save, load and restore go out as command-level
 * messages, and their outcome is read right after from the state record or from LoadStateObserver.
 * CompositionObserver follows the current composition and can save and restore its marker
 * position. LoadStateObserver asks the window about missing paths during a load and marks each
 * load finished. TransitionPreviewProvider publishes the preview image paths and switches the
 * window between the story and transition compositions.
 */
#include "application/MainWindow/StoryProvider.h"

#include "application/MainWindow/MainWindowForm.h"
#include "application/MainWindow/MainWindowPanels.h"
#include "application/Actions/ControlAvailabilityController.h"
#include "application/Settings/Settings.h"
#include "application/dialogs/ImportErrorHandler.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>

#include <set>
#include <vector>

using StateRecord = State::Object<Story::Object>;

// The story comes first because the state record, the media observation, the player and the
// availability controller all point at it. The import error handler gets the story last.
MainWindow::StoryProvider::StoryProvider(MainWindow* owner)
    : Message::Details::Agent("StoryProvider")
    , QObject(owner)
    , Story::View(Story::View::followParts | Story::View::followAudioParts)
{
    compositionObserver = new CompositionObserver(this);
    loadStateObserver = new LoadStateObserver(this);
    importErrorHandler = new ImportErrorHandler(owner);
    window = owner;

    {
        // The chain's record becomes the story. The braces close the chain before the story is
        // used below.
        Message::View<Story::Object>::SetterChain chain(this, nullptr, false);
        story = chain.record();
    }
    state = new StateRecord;
    state->target = story;
    Message::View<StateRecord>::doAdd(state, false);

    videoObserve(story);
    audioObserve(story);

    // Same pair of calls that storyChanged makes whenever the current composition changes later.
    Panels::setPlayerComposition(window->ui, story->currentComposition);
    window->availabilityController->setComposition(story->currentComposition);
    refresh();
    importErrorHandler->setStory(story);
}

// Undoes the constructor. The observations end before the records leave their views, and the state
// record is deleted only after it is removed.
MainWindow::StoryProvider::~StoryProvider()
{
    videoForget(story);
    audioForget(story);
    Message::View<StateRecord>::doRemove(state);
    Message::View<Story::Object>::doRemove(story);
    delete state;
}

// Coalesces updates: while the timer runs, further calls add nothing, so a burst of changes yields
// one info update when it fires.
void MainWindow::StoryProvider::refresh()
{
    if (window && !window->storyInfoTimer->isActive())
        window->storyInfoTimer->start();
}

// The kind selects save, load or restore. The path is null for a restore.
void MainWindow::StoryProvider::send(int kind, const QString* path)
{
    State::View<Story::Object>::publish(State::SaveLoad<Story::Object>(story, path, kind), Message::commandLevel);
}

void MainWindow::StoryProvider::undoRedo(int kind)
{
    State::View<Story::Object>::publish(State::UndoRedo<Story::Object>(story, kind), Message::commandLevel);
}

// Returns early when the flag already matches, so no change message is sent. For example, a story
// already flagged playing given true makes no chain.
void MainWindow::StoryProvider::setPlaying(bool playing)
{
    const bool now = (story->flags & Story::Object::playingFlag) != 0;
    if (now == playing)
        return;
    auto chain = Message::View<Story::Object>::change(story);
    if (playing)
        chain->flags |= Story::Object::playingFlag;
    else
        chain->flags &= ~static_cast<unsigned int>(Story::Object::playingFlag);
}

bool MainWindow::StoryProvider::save(QString path)
{
    if (state->isSaved && window) {
        // Saving a saved project changes no flag, so no notification will
        // show the save.
        window->ui->stackedSaveState->setCurrentWidget(window->ui->pageSaveStateSaving);
        window->saveStateTimer->start();
        window->setWindowModified(!state->isSaved);
    }
    // The path is this call's own copy, and its address stays valid while the message is handled.
    send(State::SaveLoad<Story::Object>::save, &path);
    refresh();
    // The document controller has handled the message: its state says
    // whether the file was written, and if not, why.
    if (!state->saveError)
        return true;
    if (window)
        window->showSaveError(path, *state->saveError);
    return false;
}

// False only when LoadStateObserver still holds a failed, unfinished load of this story for
// exactly this path.
bool MainWindow::StoryProvider::load(QString path)
{
    send(State::SaveLoad<Story::Object>::load, &path);
    refresh();
    return !loadStateObserver->hasFailed(path);
}

bool MainWindow::StoryProvider::loadAutoSave()
{
    // Restored as the autosave the controller found: a load would open it
    // as a project of its own.
    send(State::SaveLoad<Story::Object>::restore, nullptr);
    refresh();
    // Always true: a failed restore reaches the window through the load-state observer instead.
    return true;
}

QString MainWindow::StoryProvider::projectName() const
{
    // Empty when the project has never been saved.
    if (!state->savePath || state->savePath->isEmpty())
        return QString();
    // Only the project extension goes: "my.film.zdp2" is "my.film".
    const QFileInfo info(*state->savePath);
    const QString suffix = QLatin1Char('.') + Settings::projectFileExtension;
    QString name = info.fileName();
    // The size test keeps a file named only the suffix from becoming empty. The match ignores
    // case.
    if (name.endsWith(suffix, Qt::CaseInsensitive) && name.size() > suffix.size())
        name.chop(suffix.size());
    return name;
}

// An empty answer means the path stays unresolved; LoadStateObserver::resolve skips it.
QString MainWindow::StoryProvider::pathResolve(const QString& path)
{
    return window ? window->askStoryPathResolve(path) : QString();
}

void MainWindow::StoryProvider::loadFailed(const QString& path)
{
    if (window)
        window->showStoryLoadError(path);
}

void MainWindow::StoryProvider::videoChanged(const Media::Video*)
{
    refresh();
}

void MainWindow::StoryProvider::audioChanged(const Media::Audio*)
{
    refresh();
}

// The argument-less overload does the view's own handling, and the import error handler then
// follows the part's errors.
void MainWindow::StoryProvider::partAdded(const Story::Part* part)
{
    partAdded();
    importErrorHandler->partObserve(part);
}

// Only a flip of visibility triggers a refresh. Other changes stop at the base handling.
void MainWindow::StoryProvider::partChanged(const Story::Part* part, const Story::Part* old)
{
    partChanged(part);
    if (part->isVisible != old->isVisible)
        refresh();
}

// Each file the view starts observing is handed to the import error handler too.
void MainWindow::StoryProvider::fileObserve(const Media::File* file)
{
    Media::View<Media::File>::fileObserve(file);
    importErrorHandler->fileObserve(file);
}

void MainWindow::StoryProvider::storyChanged(const Story::Object* changedStory, const Story::Object* old,
                                             const Story::Object* current)
{
    // Copied first: current may be the story itself, old a record about to go.
    const Composition::Object* oldComposition = old->currentComposition;
    const Composition::Object* newComposition = current->currentComposition;
    // Files of both video and audio parts are gathered, and only those not yet observed are added.
    std::vector<const Media::File*> files;
    for (const auto* list : {&current->parts, &current->audioParts})
        for (const Story::Part* part : *list)
            if (part && part->file)
                files.push_back(part->file);
    for (const Media::File* file : files)
        if (!fileIsObserved(file))
            fileObserve(file);

    // On a new composition the old one is dropped and the new one followed, so observed() keeps
    // naming the story's current composition.
    if (window && oldComposition != newComposition) {
        Panels::setPlayerComposition(window->ui, newComposition);
        window->availabilityController->setComposition(newComposition);
        const Composition::Object* followed = compositionObserver->observed();
        if (followed && followed != newComposition)
            compositionObserver->compositionForget(followed);
        if (newComposition && !compositionObserver->compositionIsObserved(newComposition))
            compositionObserver->compositionObserve(newComposition);
        refresh();
    }
    // The base handler runs after the provider's own work, and the window confirms the handover
    // last.
    Story::View::storyChanged(changedStory, old, current);
    if (window)
        window->confirmHandedOver();
}

void MainWindow::StoryProvider::stateChanged(const StateRecord* changed, const StateRecord* old)
{
    // Runs even without a window, where refresh itself does nothing.
    refresh();
    // Only transitions count: old unsaved and changed saved makes justSaved true, while saved to
    // saved makes it false.
    const bool justSaved = changed->isSaved && !old->isSaved;
    const bool justAutoSaved = changed->isAutoSaved && !old->isAutoSaved;
    if (!window)
        return;
    if (justSaved || justAutoSaved)
        window->updateSaveState(justSaved, justAutoSaved);
    // A recovered autosave, or a save that failed, leaves the story unsaved
    // yet autosaved: no autosave follows that would show the mark.
    if (changed->isSaved != old->isSaved && changed->isAutoSaved)
        window->setWindowModified(!changed->isSaved);
    // Autosaves failing are told once, until one succeeds again.
    if (!changed->autoSaveError != !old->autoSaveError)
        window->showAutoSaveError(changed->autoSaveError ? *changed->autoSaveError : QString());
}

// The composition observer.

MainWindow::StoryProvider::CompositionObserver::CompositionObserver(StoryProvider* owner)
    : Message::Details::Agent("StoryProvider::CompositionObserver")
    , QObject(owner)
    , provider(owner)
{
}

MainWindow::StoryProvider::CompositionObserver::~CompositionObserver() = default;

const Composition::Object* MainWindow::StoryProvider::CompositionObserver::observed() const
{
    // The first known record, or null when none is followed. storyChanged keeps at most one
    // followed at a time.
    const auto& known = Message::View<Composition::Object>::knownRecords();
    return known.empty() ? nullptr : known.begin()->first;
}

void MainWindow::StoryProvider::CompositionObserver::savePosition()
{
    const Composition::Object* composition = observed();
    // Skipped without a composition or marker, leaving savedPosition as it was.
    if (composition && composition->marker)
        savedPosition = composition->marker->position;
}

void MainWindow::StoryProvider::CompositionObserver::restorePosition()
{
    const Composition::Object* composition = observed();
    if (!composition || !composition->marker)
        return;
    // The position goes back through a change chain, so the marker's observers see it.
    auto chain = Message::View<Composition::Marker>::change(composition->marker);
    chain->position = savedPosition;
}

void MainWindow::StoryProvider::CompositionObserver::rangeChanged(const Composition::Object*)
{
    provider->refresh();
}

void MainWindow::StoryProvider::CompositionObserver::compositionChanged()
{
    provider->refresh();
}

// The load-state observer.

MainWindow::StoryProvider::LoadStateObserver::LoadStateObserver(StoryProvider* owner)
    : Message::Details::Agent(static_cast<const Message::Details::Agent&>(*owner))
    , QObject(owner)
    , provider(owner)
    , scheduler(this, &LoadStateObserver::resolve, 0, true)
{
    subscribeObserverAdder();
}

MainWindow::StoryProvider::LoadStateObserver::~LoadStateObserver() = default;

void MainWindow::StoryProvider::LoadStateObserver::changed(const Story::LoadState*, const Story::LoadState* old,
                                                           const Story::LoadState* current)
{
    // Acts only on the step from not started to started. Posting the event makes resolve run from
    // the event loop rather than inside this change handler.
    if (!old->isStarted && current->isStarted)
        QCoreApplication::postEvent(&scheduler, new QEvent(QEvent::User));
}

void MainWindow::StoryProvider::LoadStateObserver::resolve()
{
    // A snapshot, since the dialogs below may add or remove records while they run.
    std::vector<const Story::LoadState*> states;
    for (const auto& known : knownRecords())
        states.push_back(known.first);
    // The questions below run event loops: the observer may go meanwhile.
    QPointer<QObject> alive(this);
    for (const Story::LoadState* state : states) {
        if (!alive)
            return;
        if (!knows(state))
            continue;
        if (state->isFailed) {
            provider->loadFailed(state->path ? *state->path : QString());
        } else {
            // A set, so each missing path is asked once, in sorted order. Two entries with the
            // same invalid path get one question and both receive the answer.
            std::set<QString> missing;
            for (const auto& entry : state->invalidPath2updatedPath)
                if (entry.first)
                    missing.insert(*entry.first);
            for (const QString& path : missing) {
                const QString answer = provider->pathResolve(path);
                if (!alive || !knows(state))
                    break;
                // A load that failed or was aborted while the question was open gets no more
                // questions.
                if (state->isFailed || state->isAborted)
                    break;
                if (answer.isEmpty())
                    continue;
                // The engine copies the text while it handles the request.
                auto chain = change(state);
                for (auto& entry : chain->invalidPath2updatedPath)
                    if (entry.first && *entry.first == path)
                        entry.second = &answer;
            }
        }
        if (!alive)
            return;
        if (!knows(state))
            continue;
        // Set even for a failed load after reporting it, which ends hasFailed counting that state.
        auto chain = change(state);
        chain->isFinished = true;
    }
}

bool MainWindow::StoryProvider::LoadStateObserver::hasFailed(const QString& path) const
{
    for (const auto& known : knownRecords()) {
        const Story::LoadState* state = known.first;
        // The state must belong to this story and not yet be finished by resolve.
        if (state->story == provider->story && state->isFailed && !state->isFinished && state->path
            && *state->path == path)
            return true;
    }
    return false;
}

bool MainWindow::StoryProvider::LoadStateObserver::isLoading() const
{
    // True while any load state of this story is still known.
    for (const auto& known : knownRecords())
        if (known.first->story == provider->story)
            return true;
    return false;
}

void MainWindow::StoryProvider::LoadStateObserver::loadStateRemoved(const Story::LoadState*)
{
    // The load is over once its state has gone, after the story took the
    // project: files handed over meanwhile go there.
    if (MainWindow* window = provider->window)
        QTimer::singleShot(0, window, [window]() { window->takeHandedOver(); });
}

void MainWindow::StoryProvider::LoadStateObserver::abort()
{
    // Snapshot first, because each change may alter the known records. resolve checks isAborted
    // between questions.
    std::vector<const Story::LoadState*> states;
    for (const auto& known : knownRecords())
        states.push_back(known.first);
    for (const Story::LoadState* state : states) {
        if (!knows(state))
            continue;
        auto chain = change(state);
        chain->isAborted = true;
    }
}

// The transition preview provider.

MainWindow::TransitionPreviewProvider::TransitionPreviewProvider(MainWindow* owner)
    : Message::Details::Agent("TransitionPreviewProvider")
    , QObject(owner)
    , window(owner)
{
    // Kept as members because the preview record holds pointers to them. The destructor removes
    // the record while they still exist.
    pathA = QString::fromStdString(Settings::previewImageAPath());
    pathB = QString::fromStdString(Settings::previewImageBPath());
    preview.previewPathA = &pathA;
    preview.previewPathB = &pathB;
    doAdd(&preview, false);
}

MainWindow::TransitionPreviewProvider::~TransitionPreviewProvider()
{
    doRemove(&preview);
}

const TransitionPreview::Object* MainWindow::TransitionPreviewProvider::observed() const
{
    // Null once the record is no longer known to the view.
    return knows(&preview) ? &preview : nullptr;
}

void MainWindow::TransitionPreviewProvider::previewChanged(const TransitionPreview::Object* changed,
                                                           const TransitionPreview::Object* old)
{
    if (!window)
        return;
    // A composition appearing shows the transition composition, and its removal returns to the
    // story's. When it stays null, neither call is made.
    if (changed->composition)
        window->showTransitionComposition();
    else if (old->composition)
        window->showStoryComposition();
}
