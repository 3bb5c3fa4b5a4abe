/*
 * StoryBoard is a graphics view that creates and owns its StoryBoardScene, binds keyboard
 * shortcuts to editing slots, and re-emits the scene's playback, info and clip-properties signals
 * as its own. Nearly every public method passes straight to the scene. The view itself handles
 * resizing, language changes, wheel scrolling and mouse release. It deletes the scene in its
 * destructor, before the rest of the view is torn down.
 */
#include "application/storyboard/StoryBoard.h"

#include "application/storyboard/StoryBoardScene.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QShortcut>
#include <QWheelEvent>

static void initStoryboardPictures()
{
    // The pictures the theme names live in the library's resources, which a
    // static library links in only when asked for.
    static const bool done = [] {
        Q_INIT_RESOURCE(storyboard);
        return true;
    }();
    (void)done;
}

StoryBoard::StoryBoard(QWidget* parent)
    : QGraphicsView(parent)
{
    initStoryboardPictures();
    // The scene is parented to the view, but the destructor deletes it explicitly.
    scene_ = new StoryBoardScene(this);
    setScene(scene_);
    setRenderHint(QPainter::Antialiasing);

    struct Key
    {
        QKeySequence keys;
        void (StoryBoard::*slot)();
    };
    // Backspace and Ctrl+Backspace both delete the selection.
    const Key keys[] = {
        {QKeySequence(Qt::Key_Right), &StoryBoard::nextClip},
        {QKeySequence(Qt::Key_Left), &StoryBoard::prevClip},
        {QKeySequence(QKeySequence::SelectAll), &StoryBoard::selectAll},
        {QKeySequence(QKeySequence::Cut), &StoryBoard::cutSelected},
        {QKeySequence(Qt::Key_Backspace), &StoryBoard::deleteSelected},
        {QKeySequence(Qt::CTRL + Qt::Key_Backspace), &StoryBoard::deleteSelected},
    };
    for (const Key& key : keys) {
        QShortcut* shortcut = new QShortcut(key.keys, this);
        // WidgetShortcut makes the keys fire only while the board has focus, so arrows and
        // Backspace in other widgets are left alone.
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, key.slot);
    }

    setAcceptDrops(true);

    connect(scene_, &StoryBoardScene::playbackStartRequested, this, &StoryBoard::playbackStartRequested);
    connect(scene_, &StoryBoardScene::playbackStopRequested, this, &StoryBoard::playbackStopRequested);
    connect(scene_, &StoryBoardScene::infoRequested, this, &StoryBoard::infoRequested);
    connect(scene_, &StoryBoardScene::clipPropertiesRequested, this, &StoryBoard::clipPropertiesRequested);
}

StoryBoard::~StoryBoard()
{
    // The scene reads the style while its items go: it goes first.
    delete scene_;
    scene_ = nullptr;
}

QList<QAction*> StoryBoard::actions() const
{
    return scene_->actions();
}

void StoryBoard::setSupportedFileExtensions(QStringList patterns)
{
    scene_->setSupportedFileExtensions(patterns);
}

void StoryBoard::setStory(const Story::Object* story)
{
    const Story::Object* old = scene_->story();
    // Setting the same story again does nothing. Otherwise the old story is forgotten before the
    // new one is observed.
    if (old == story)
        return;
    if (old)
        scene_->storyForget(old);
    // A null story leaves the scene observing nothing.
    if (story)
        scene_->storyObserve(story);
}

void StoryBoard::addFiles(QStringList paths)
{
    scene_->addFiles(paths);
}

void StoryBoard::selectAll()
{
    scene_->selectAll();
}

void StoryBoard::togglePlaying()
{
    scene_->togglePlaying();
}

void StoryBoard::playAll()
{
    scene_->playAll();
}

void StoryBoard::copySelected()
{
    scene_->copySelected();
}

void StoryBoard::paste()
{
    scene_->paste();
}

void StoryBoard::cutSelected()
{
    scene_->cutSelected();
}

void StoryBoard::deleteSelected()
{
    scene_->deleteSelected();
}

void StoryBoard::nextClip()
{
    scene_->nextClip();
}

void StoryBoard::prevClip()
{
    scene_->prevClip();
}

void StoryBoard::resizeEvent(QResizeEvent* event)
{
    // The scene is rescaled before the base class handles the resize.
    scene_->rescale();
    QGraphicsView::resizeEvent(event);
}

void StoryBoard::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange && scene_)
        scene_->retranslate();
    QGraphicsView::changeEvent(event);
}

void StoryBoard::wheelEvent(QWheelEvent* event)
{
    // Any wheel scrolls the strip sideways.
    QCoreApplication::sendEvent(horizontalScrollBar(), event);
    if (event->isAccepted())
        return;
    QGraphicsView::wheelEvent(event);
}

void StoryBoard::mouseReleaseEvent(QMouseEvent* event)
{
    // The signal is emitted for every button, before the base class handles the release.
    emit clicked();
    QGraphicsView::mouseReleaseEvent(event);
}
