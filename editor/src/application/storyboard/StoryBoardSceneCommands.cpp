// The command side of the storyboard scene: the context actions and menu,
// clicks that select clips and make one current, the selection written back
// into the parts, and the editing commands.

#include "application/storyboard/StoryBoardScene.h"

#include "application/storyboard/StoryBoard.h"
#include "application/storyboard/StoryBoardItems.h"

#include <QAction>
#include <QCoreApplication>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>

#include <algorithm>

// Picks Pause or Play from the story's playing flag, which is why flagsChanged calls this when
// that flag flips. The texts are marked with QT_TRANSLATE_NOOP and translated at run time in the
// same context.
void StoryBoardScene::retranslate()
{
    const Story::Object* s = story();
    const bool playing = s && (s->flags & Story::Object::playingFlag);
    const char* texts[actionCount] = {
        QT_TRANSLATE_NOOP("StoryBoardScene", "Selected clips properties"),
        playing ? QT_TRANSLATE_NOOP("StoryBoardScene", "Pause") : QT_TRANSLATE_NOOP("StoryBoardScene", "Play"),
        QT_TRANSLATE_NOOP("StoryBoardScene", "Play All"),
        QT_TRANSLATE_NOOP("StoryBoardScene", "Copy"),
        QT_TRANSLATE_NOOP("StoryBoardScene", "Paste"),
        QT_TRANSLATE_NOOP("StoryBoardScene", "Delete"),
        QT_TRANSLATE_NOOP("StoryBoardScene", "File information"),
    };
    for (int i = 0; i < actionCount; ++i)
        actionList[i]->setText(QCoreApplication::translate("StoryBoardScene", texts[i]));
    // Tiles carry their own texts and are retranslated together with the actions.
    for (TapeItem* tile : tapeItems)
        tile->retranslate();
}

// Indices into tapeItems, hidden tiles included, so they match itemPosition.
QSet<int> StoryBoardScene::itemMarking() const
{
    QSet<int> marking;
    for (int i = 0; i < tapeItems.size(); ++i)
        if (tapeItems[i]->isMarked())
            marking << i;
    return marking;
}

// In one selection change, adds the chain's group to each marked tile's part and removes it from
// every other part. An equal marking changes nothing, and tiles without a part are skipped.
void StoryBoardScene::setItemMarking(const QSet<int>& marking)
{
    if (marking == itemMarking())
        return;
    auto chain = PartSelectionBase::change();
    for (int i = 0; i < tapeItems.size(); ++i) {
        const Story::Part* part = tapeItems[i]->part();
        if (!part)
            continue;
        if (marking.contains(i)) {
            chain->connections[part].insert(chain.group);
        } else {
            const auto it = chain->connections.find(part);
            if (it != chain->connections.end())
                it->second.erase(chain.group);
        }
    }
}

void StoryBoardScene::selected(const Story::Part* part, bool on)
{
    // Parts other views made selectable are not this view's to write.
    if (!partIsObserved(part))
        return;
    // The selected state is written through a change on the part itself.
    auto chain = Message::View<Story::Part>::change(part);
    chain->selected = on;
}

QGraphicsItem* StoryBoardScene::topItemAt(const QPointF& scenePos) const
{
    // Hit-tests with the view's transform, so items that depend on it are found at their on-screen
    // size.
    return itemAt(scenePos, view->transform());
}

StoryBoardScene::TapeItem* StoryBoardScene::tileAt(const QPointF& scenePos) const
{
    return dynamic_cast<TapeItem*>(topItemAt(scenePos));
}

// Shift marks the range from the anchor to the clicked tile; for example, anchor 2 and click 5
// marks 2, 3, 4 and 5. Without a usable anchor, the clicked tile becomes the anchor and is added.
void StoryBoardScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsScene::mousePressEvent(event);
    pressScreenPos = event->screenPos();
    TapeItem* tile = tileAt(event->scenePos());
    QSet<int> marking = itemMarking();
    const int index = itemPosition(tile);
    if (event->modifiers() & Qt::ShiftModifier) {
        if (!tile)
            return;
        // An anchor that is no longer in tapeItems counts as none.
        const int anchor = anchorItem ? tapeItems.indexOf(anchorItem) : -1;
        if (anchor >= 0) {
            marking.clear();
            for (int i = std::min(anchor, index); i <= std::max(anchor, index); ++i)
                marking << i;
        } else {
            anchorItem = tile;
            marking << index;
        }
        setItemMarking(marking);
    } else if (event->modifiers() & Qt::ControlModifier) {
        if (!tile)
            return;
        // Ctrl with the left button toggles the tile; other buttons only add it.
        if (marking.contains(index) && event->button() == Qt::LeftButton)
            marking.remove(index);
        else
            marking << index;
        anchorItem = tile;
        setItemMarking(marking);
    } else if (tile) {
        anchorItem = tile;
        // A press on a marked tile keeps the group for a drag.
        if (!marking.contains(index))
            setItemMarking(QSet<int>{index});
    } else {
        // A plain press on empty strip clears the marking.
        setItemMarking(QSet<int>());
    }
}

void StoryBoardScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsScene::mouseReleaseEvent(event);
    QSet<int> marking = itemMarking();
    TapeItem* tile = tileAt(event->scenePos());
    const bool plain = !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
    // A plain left release on a marked tile narrows the marking to that tile and makes its part
    // current at position 0.
    if (event->button() == Qt::LeftButton && plain && tile && tile->isMarked()) {
        setItemMarking(QSet<int>());
        marking = QSet<int>{itemPosition(tile)};
        if (const Story::Object* s = story()) {
            // The inner scope ends the chain while centerOnActivate is still false, so the
            // activation only scrolls the tile into view.
            centerOnActivate = false;
            {
                auto chain = Message::View<Story::Object>::change(s);
                chain->currentPart = tile->part();
                chain->positionInCurrentPart = 0;
            }
            centerOnActivate = true;
        }
    }
    setItemMarking(marking);
}

void StoryBoardScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    // Modified double clicks are left to the press handler's marking.
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))
        return;
    if (tileAt(event->scenePos()))
        emit playbackStartRequested(false);
}

void StoryBoardScene::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    // The base class handles the event first; the menu opens only when fillContextMenuForItem
    // agrees.
    QGraphicsScene::contextMenuEvent(event);
    QMenu menu;
    if (fillContextMenuForItem(&menu, topItemAt(event->scenePos())))
        menu.exec(event->screenPos());
}

// On an empty strip, the menu has the play actions (when there is a story) and paste. A non-clip
// item returns false, so no menu is shown. A clip is remembered in contextClip for
// requestClipInfo.
bool StoryBoardScene::fillContextMenuForItem(QMenu* menu, QGraphicsItem* item)
{
    if (item) {
        menu->addAction(actionList[propertiesAction]);
        menu->addSeparator();
    }
    if (story()) {
        menu->addAction(actionList[playAction]);
        menu->addAction(actionList[playAllAction]);
    }
    menu->addSeparator();
    if (!item) {
        menu->addAction(actionList[pasteAction]);
        return true;
    }
    TapeItem* tile = dynamic_cast<TapeItem*>(item);
    contextClip = tile ? qobject_cast<ClipItem*>(tile) : nullptr;
    // A new menu forgets any earlier deletion of the previous context clip.
    contextClipGone = false;
    if (!contextClip)
        return false;
    menu->addAction(actionList[copyAction]);
    menu->addAction(actionList[pasteAction]);
    menu->addAction(actionList[deleteAction]);
    menu->addSeparator();
    menu->addAction(actionList[infoAction]);
    return true;
}

void StoryBoardScene::togglePlaying()
{
    const Story::Object* s = story();
    if (!s)
        return;
    if (s->flags & Story::Object::playingFlag)
        emit playbackStopRequested();
    else
        emit playbackStartRequested(false);
}

void StoryBoardScene::playAll()
{
    // Clears the marking so playback is not limited to the marked clips.
    setItemMarking(QSet<int>());
    emit playbackStartRequested(true);
}

void StoryBoardScene::selectAll()
{
    QSet<int> all;
    for (int i = 0; i < tapeItems.size(); ++i)
        all << i;
    setItemMarking(all);
}

void StoryBoardScene::sendCopyPaste(int kind)
{
    const Story::Object* s = story();
    if (!s)
        return;
    // Copy, cut and paste are published at command level for the story's handlers; without a
    // story, nothing is sent.
    State::View<Story::Object>::publish(State::CopyPaste<Story::Object>(s, kind), Message::commandLevel);
}

void StoryBoardScene::copySelected()
{
    sendCopyPaste(State::CopyPaste<Story::Object>::copy);
}

void StoryBoardScene::cutSelected()
{
    sendCopyPaste(State::CopyPaste<Story::Object>::cut);
}

void StoryBoardScene::paste()
{
    sendCopyPaste(State::CopyPaste<Story::Object>::paste);
}

void StoryBoardScene::deleteSelected()
{
    const Story::Object* s = story();
    if (!s)
        return;
    // The parts are gathered before the chain opens.
    QList<const Story::Part*> doomed;
    for (int index : itemMarking())
        if (const Story::Part* part = tapeItems[index]->part())
            doomed << part;
    {
        auto chain = Message::View<Story::Object>::change(s);
        for (const Story::Part* part : doomed) {
            std::deque<const Story::Part*>* list = nullptr;
            // Clips are removed from parts and music parts from audioParts; parts of other types
            // are left alone.
            if (part->type == Story::Part::storyboardPart)
                list = &chain->parts;
            else if (part->type == Story::Part::musicPart)
                list = &chain->audioParts;
            if (!list)
                continue;
            const auto it = std::find(list->begin(), list->end(), part);
            if (it != list->end())
                list->erase(it);
        }
    }
    // The story may have gone with the change.
    s = story();
    // The marking then follows the current part's tile, or becomes empty when that part has no
    // tile.
    if (s && s->currentPart) {
        const int index = itemPosition(s->currentPart);
        setItemMarking(index < 0 ? QSet<int>() : QSet<int>{index});
    }
}

void StoryBoardScene::makeCurrent(const Story::Part* part)
{
    const Story::Object* s = story();
    const int index = itemPosition(part);
    setItemMarking(index < 0 ? QSet<int>() : QSet<int>{index});
    // The part becomes current at position 0.
    auto chain = Message::View<Story::Object>::change(s);
    chain->currentPart = part;
    chain->positionInCurrentPart = 0;
}

// Walks from the current part in the given direction to the next visible part; if the walk leaves
// the list, nothing changes. With no current part, or one not in the list, the walk starts at the
// end the direction leads from. For example, with 5 parts and part 2 current, stepping -1 checks 1
// and then 0.
void StoryBoardScene::stepClip(int direction)
{
    const Story::Object* s = story();
    if (!s)
        return;
    const std::deque<const Story::Part*>& parts = s->parts;
    const int count = int(parts.size());
    int i;
    if (s->currentPart) {
        const auto it = std::find(parts.begin(), parts.end(), s->currentPart);
        i = it == parts.end() ? (direction > 0 ? -1 : count) : int(it - parts.begin());
        i += direction;
    } else {
        i = direction > 0 ? 0 : count - 1;
    }
    for (; i >= 0 && i < count; i += direction) {
        if (parts[i]->isVisible) {
            makeCurrent(parts[i]);
            return;
        }
    }
}

void StoryBoardScene::nextClip()
{
    stepClip(1);
}

void StoryBoardScene::prevClip()
{
    stepClip(-1);
}

void StoryBoardScene::requestClipInfo()
{
    // Emits -1 when the context clip was deleted after its menu opened, and nothing when no clip
    // was under the menu.
    if (contextClip)
        emit infoRequested(itemPosition(contextClip));
    else if (contextClipGone)
        emit infoRequested(-1);
}

void StoryBoardScene::addFiles(QStringList paths)
{
    // Appends after the last tile, hidden tiles included.
    addFiles(tapeItems.size(), paths);
}

void StoryBoardScene::addFiles(int index, QStringList paths)
{
    const Story::Object* s = story();
    if (!s)
        return;
    // Sends one add request per path at consecutive indices; for example, index 3 with two paths
    // asks for 3 and 4.
    for (const QString& path : paths) {
        Story::View::publish(Story::PartAddRequest(s, Story::PartAddRequest::storyboardPart, index, &path),
            Message::commandLevel);
        ++index;
    }
}
