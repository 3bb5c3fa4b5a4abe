#pragma once

// The main window's way to its story: requests the story from the story
// controller and its document state from the document controller, keeps
// both for the window's life, sends the document messages and turns changes
// of the story, its parts, files, settings and state into window updates.
// Its composition observer follows the story's current composition; its
// load-state observer carries out the user's side of every project load.

#include "application/MainWindow/MainWindow.h"
#include "libraries/logic/Scheduler.h"

#include "Composition/View.h"
#include "Media/View.h"
#include "State/Object.h"
#include "Story/View.h"
#include "TransitionPreview/View.h"

#include <QObject>
#include <QString>

class ImportErrorHandler;

class MainWindow::StoryProvider : public QObject,
                                  public Story::View,
                                  public State::View<Story::Object>,
                                  public Media::View<Media::Video>,
                                  public Media::View<Media::Audio>,
                                  public Media::View<Media::File>
{
public:
    class CompositionObserver;
    class LoadStateObserver;

    explicit StoryProvider(MainWindow* window);
    ~StoryProvider() override;

    // Whether the project was saved; a failure is shown to the user.
    bool save(QString path);
    // False when the file could not be read: the document controller reads
    // it while it handles the message.
    bool load(QString path);
    bool loadAutoSave();
    QString projectName() const;
    QString pathResolve(const QString& path);
    void loadFailed(const QString& path);

    // Sends a document message about the story.
    void send(int kind, const QString* path);
    void undoRedo(int kind);
    // Bit 0 of the story's flags: the movie plays.
    void setPlaying(bool playing);

    Story::Object* story = nullptr;
    State::Object<Story::Object>* state = nullptr;
    CompositionObserver* compositionObserver = nullptr;
    LoadStateObserver* loadStateObserver = nullptr;
    ImportErrorHandler* importErrorHandler = nullptr;
    MainWindow* window = nullptr;

protected:
    void videoChanged(const Media::Video* video) override;
    void audioChanged(const Media::Audio* audio) override;
    using Story::View::partAdded;
    void partAdded(const Story::Part* part) override;
    using Story::View::partChanged;
    void partChanged(const Story::Part* part, const Story::Part* old) override;
    void fileObserve(const Media::File* file) override;
    using Story::View::storyChanged;
    void storyChanged(const Story::Object* story, const Story::Object* old, const Story::Object* current) override;
    using State::ObjectViewBase<Story::Object>::stateChanged;
    void stateChanged(const State::Object<Story::Object>* state, const State::Object<Story::Object>* old) override;

private:
    void refresh();
};

class MainWindow::StoryProvider::CompositionObserver : public QObject, public Composition::View
{
public:
    explicit CompositionObserver(StoryProvider* provider);
    ~CompositionObserver() override;

    // The composition followed, or null.
    const Composition::Object* observed() const;
    // Remembers where the observed composition's marker stands ...
    void savePosition();
    // ... and puts the marker back there.
    void restorePosition();

    StoryProvider* provider;
    long long savedPosition = 0;

protected:
    using Composition::View::rangeChanged;
    void rangeChanged(const Composition::Object* composition) override;
    using Composition::View::compositionChanged;
    void compositionChanged() override;
};

class MainWindow::StoryProvider::LoadStateObserver : public QObject, public Story::LoadStateView
{
public:
    explicit LoadStateObserver(StoryProvider* provider);
    ~LoadStateObserver() override;

    void resolve();
    void abort();
    // A load of the path into the story that failed and is not yet finished.
    bool hasFailed(const QString& path) const;
    // A load into the story is under way (its project has not replaced the story yet).
    bool isLoading() const;

    StoryProvider* provider;
    Scheduler<LoadStateObserver> scheduler;

protected:
    void changed(const Story::LoadState* state, const Story::LoadState* old, const Story::LoadState* current) override;
    void loadStateRemoved(const Story::LoadState* state) override;
};

class MainWindow::TransitionPreviewProvider : public QObject, public TransitionPreview::View
{
public:
    explicit TransitionPreviewProvider(MainWindow* window);
    ~TransitionPreviewProvider() override;

    // The preview record once its owner has it, or null.
    const TransitionPreview::Object* observed() const;

    TransitionPreview::Object preview;
    MainWindow* window;

protected:
    using TransitionPreview::View::previewChanged;
    void previewChanged(const TransitionPreview::Object* preview, const TransitionPreview::Object* old) override;

private:
    // The picture paths the record points to, kept for its life.
    Types::String pathA;
    Types::String pathB;
};
