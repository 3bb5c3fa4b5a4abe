/*
 * Keeps the storyboard strip's graphics items in step with the story it follows. Story and part
 * callbacks create, reorder and delete tiles in tapeItems, then call arrangeItems. arrangeItems
 * numbers the visible tiles from zero and pairs each tile that has a transition with a pooled
 * TransitionItem. rescale then sizes the scene and sets the view's x scale to one tile's pixel
 * width, and placeTransitions puts the markers on tile edges. sync writes the tile order and
 * marking back to the story and deletes stashed tiles, and storyRemoved clears the scene and
 * rebuilds the marker and placeholder.
 */
#include "application/storyboard/StoryBoardScene.h"

#include "application/storyboard/StoryBoard.h"
#include "application/storyboard/StoryBoardItems.h"

#include <QAction>
#include <QLineF>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

const QString StoryBoardScene::itemMimeData = QStringLiteral("x-application/StoryBoardItem");

// Builds one QAction per ActionIndex entry and connects each to its slot. It then makes the fixed
// items and calls retranslate, which sets the texts through actionList, so the loop must run
// first.
StoryBoardScene::StoryBoardScene(StoryBoard* view)
    : Message::Details::Agent("StoryBoardScene")
    , QGraphicsScene(view)
    , Story::View(Story::View::followParts)
    , view(view)
{
    // Per-action hotkey tag and enabling condition. They are stored as dynamic properties for
    // whatever reads them, and a null leaves that property unset.
    struct ActionTraits
    {
        const char* hotkeyTag;
        const char* condition;
    };
    // Rows follow ActionIndex order: properties, play, play all, copy, paste, delete, info.
    const ActionTraits traits[actionCount] = {
        {nullptr, "selection"},
        {"playpause", "composition"},
        {nullptr, "composition"},
        {"copy", "selection"},
        {"paste", "paste"},
        {"delete", "selection"},
        {nullptr, nullptr},
    };
    for (int i = 0; i < actionCount; ++i) {
        QAction* action = new QAction(this);
        if (traits[i].hotkeyTag)
            action->setProperty("hotkeyTag", QString::fromLatin1(traits[i].hotkeyTag));
        if (traits[i].condition)
            action->setProperty("condition", QString::fromLatin1(traits[i].condition));
        actionList[i] = action;
    }
    connect(actionList[propertiesAction], &QAction::triggered, this, &StoryBoardScene::clipPropertiesRequested);
    connect(actionList[playAction], &QAction::triggered, this, &StoryBoardScene::togglePlaying);
    connect(actionList[playAllAction], &QAction::triggered, this, &StoryBoardScene::playAll);
    connect(actionList[copyAction], &QAction::triggered, this, &StoryBoardScene::copySelected);
    connect(actionList[pasteAction], &QAction::triggered, this, &StoryBoardScene::paste);
    connect(actionList[deleteAction], &QAction::triggered, this, &StoryBoardScene::deleteSelected);
    connect(actionList[infoAction], &QAction::triggered, this, &StoryBoardScene::requestClipInfo);

    makeFixedItems();
    retranslate();
}

StoryBoardScene::~StoryBoardScene()
{
    // The items read the scene while they go: they go while it is whole.
    for (TapeItem* tile : stashedItems)
        delete tile;
    // Emptying the lists before QGraphicsScene::clear leaves no pointers to the items that clear
    // deletes.
    stashedItems.clear();
    tapeItems.clear();
    transitionPool.clear();
    transitionTiles.clear();
    markerItem = nullptr;
    placeholderItem = nullptr;
    QGraphicsScene::clear();
}

// Creates the play-position marker, hidden and at z 1 above the tiles, and the placeholder. The
// scene owns both, so storyRemoved calls this again after clear().
void StoryBoardScene::makeFixedItems()
{
    markerItem = new MarkerItem(this);
    markerItem->setZValue(1.0);
    addItem(markerItem);
    markerItem->hide();
    placeholderItem = new PlaceholderItem(this);
    addItem(placeholderItem);
}

const StoryBoardStyle* StoryBoardScene::style() const
{
    // Relies on StoryBoard converting implicitly to StoryBoardStyle.
    return view;
}

const Story::Object* StoryBoardScene::story() const
{
    // With several known stories, only the first in the records' order is followed.
    const auto& known = Message::View<Story::Object>::knownRecords();
    return known.empty() ? nullptr : known.begin()->first;
}

QList<QAction*> StoryBoardScene::actions() const
{
    QList<QAction*> list;
    for (QAction* action : actionList)
        list << action;
    return list;
}

void StoryBoardScene::scrollToItem(TapeItem* item, bool center)
{
    // centerOnActivate is false only while mouseReleaseEvent makes a clicked clip current. In that
    // case the tile is only scrolled into view, with zero margins.
    if (center && centerOnActivate)
        view->centerOn(item);
    else
        view->ensureVisible(item, 0, 0);
}

void StoryBoardScene::rescale()
{
    // Usable strip height in pixels: the contents height minus the horizontal scroll bar and both
    // frame lines.
    const int height =
        view->contentsRect().height() - view->horizontalScrollBar()->height() - 2 * view->lineWidth();
    const bool heightChanged = height != viewHeight_;
    viewHeight_ = height;

    int count = 0;
    for (TapeItem* tile : tapeItems)
        if (tile->isVisible())
            ++count;
    placeholderItem->setVisible(count == 0);
    placeholderItem->geometryChanged();

    QTransform transform;
    if (count == 0) {
        setSceneRect(0, 0, placeholderItem->boundingRect().width(), viewHeight_);
    } else {
        // Picture width from a 16:9 shape of the height left after the margins and footer,
        // rounded. With height 200, top and bottom margins of 10 and footer 20: (199 - 40) / 9 *
        // 16 = 282.67, which rounds to 283.
        const int inner = int((viewHeight_ - 1 - view->clipMarginTop() - view->clipMarginBottom()
                                  - view->clipFooterHeight())
                / 9.0 * 16.0
            + 0.5);
        // A strip too low for any picture still keeps an invertible scale.
        const int tileWidth = std::max(1, view->clipMarginLeft() + inner + view->clipMarginRight());
        // Scene x counts tiles, so the view's x scale is the pixel width of one tile; y stays one
        // pixel per unit.
        transform = QTransform::fromScale(tileWidth, 1.0);
        // The extra width is the left margin in tile units. For example, 4 tiles with margin 10
        // and tile width 303 give 4 + 0.033.
        setSceneRect(0, 0, count + double(view->clipMarginLeft()) / tileWidth, viewHeight_);
    }
    // With no visible tile the transform stays the identity.
    const bool scaled = view->transform() != transform;
    if (scaled)
        view->setTransform(transform);
    // Items are told of a geometry change only when the height or the scale actually moved.
    if (heightChanged || scaled) {
        for (TapeItem* tile : tapeItems)
            tile->geometryChanged();
        for (TransitionItem* item : transitionPool)
            item->geometryChanged();
        markerItem->geometryChanged();
        markerItem->recalculatePosition();
    }
    // Transition markers keep their pixel size: a new scale moves them.
    if (scaled)
        placeTransitions();
}

void StoryBoardScene::arrangeItems()
{
    // layoutTiles places transitions with the old scale; rescale places them again if the scale
    // changed.
    layoutTiles();
    rescale();
}

// Visible tiles get positions 0, 1, 2, and so on, with hidden tiles skipped and keeping their old
// position.
void StoryBoardScene::layoutTiles()
{
    const Story::Object* s = story();
    // Transition markers appear only when the story reports transitions and the tile itself has
    // one.
    const bool withTransitions = s && s->transitionsDescription.hasTransitions;
    QList<TransitionItem*> used;
    transitionTiles.clear();
    int n = 0;
    for (TapeItem* tile : tapeItems) {
        if (!tile->isVisible())
            continue;
        tile->setPosition(n);
        ++n;
        if (!withTransitions || !tile->hasTransition())
            continue;
        TransitionItem* item;
        if (!transitionPool.isEmpty()) {
            // Pooled items are taken from the front; after the loop, the pool holds the unused
            // ones, which are hidden, and then the used ones are appended.
            item = transitionPool.takeFirst();
        } else {
            item = new TransitionItem(this);
            item->setZValue(2.0);
            addItem(item);
        }
        item->show();
        used << item;
        transitionTiles << qMakePair(item, tile);
    }
    for (TransitionItem* item : transitionPool)
        item->hide();
    transitionPool << used;
    placeTransitions();
}

// Each marker is centred horizontally on its tile's left edge, shifted right by half the left clip
// margin. Vertically it sits at the tile's middle, raised by half the footer height.
void StoryBoardScene::placeTransitions()
{
    // Mapping a pixel distance through the inverse viewport transform turns the margin into scene
    // units. With tile width 300 and margin 10, that is 10 / 300 = 0.033, and half of it is about
    // 0.0167.
    const QTransform inverse = view->viewportTransform().inverted();
    const qreal offset =
        QLineF(inverse.map(QPointF(0, 0)), inverse.map(QPointF(view->clipMarginLeft(), 0))).length() / 2;
    const int lift = view->clipFooterHeight() / 2;
    for (const auto& entry : transitionTiles) {
        TransitionItem* item = entry.first;
        TapeItem* tile = entry.second;
        item->geometryChanged();
        const QRectF box = item->boundingRect();
        const QRectF tileBox = tile->boundingRect();
        item->setPos(tile->x() - 0.5 * box.width() + offset,
            tileBox.top() + tileBox.height() / 2 - box.height() / 2 - lift);
    }
}

StoryBoardScene::TapeItem* StoryBoardScene::createTapeItem(const Story::Part* part)
{
    TapeItem* tile = nullptr;
    // Parts of other types get no tile, and callers then skip the part.
    if (part->type == Story::Part::storyboardPart)
        tile = new ClipItem(this);
    else if (part->type == 1)
        tile = new TapeItem(this);
    if (!tile)
        return nullptr;
    tile->setPart(part);
    tile->updateObject();
    return tile;
}

StoryBoardScene::TapeItem* StoryBoardScene::tileOf(const Story::Part* part) const
{
    // A null part returns null instead of matching the tiles that carry no part.
    if (!part)
        return nullptr;
    for (TapeItem* tile : tapeItems)
        if (tile->part() == part)
            return tile;
    return nullptr;
}

int StoryBoardScene::itemPosition(const Story::Part* part) const
{
    return itemPosition(tileOf(part));
}

int StoryBoardScene::itemPosition(TapeItem* item) const
{
    // Gives the index in tapeItems, which counts hidden tiles too, so it can differ from the
    // layout position; it is -1 for null or an unknown tile.
    return item ? tapeItems.indexOf(item) : -1;
}

int StoryBoardScene::dragItemPosition() const
{
    // The drop placeholder is recognised by its DraggingItem type; the first one found wins.
    for (int i = 0; i < tapeItems.size(); ++i)
        if (dynamic_cast<DraggingItem*>(tapeItems[i]))
            return i;
    return -1;
}

void StoryBoardScene::stashItem(TapeItem* item)
{
    // Only appends; tapeItems and the scene are left alone. A tile stashed twice is listed twice,
    // and unstashItem removes every copy.
    stashedItems << item;
}

StoryBoardScene::TapeItem* StoryBoardScene::stashedItem(const Story::Part* part) const
{
    for (TapeItem* tile : stashedItems)
        if (tile->part() == part)
            return tile;
    return nullptr;
}

void StoryBoardScene::unstashItem(TapeItem* item)
{
    stashedItems.removeAll(item);
}

// Clears every scene pointer to the tile before deleting it: the anchor, the context clip, the
// marker's tile and the transition pairings. contextClipGone is set so requestClipInfo can still
// emit -1.
void StoryBoardScene::deleteTile(TapeItem* tile)
{
    if (anchorItem == tile)
        anchorItem = nullptr;
    if (contextClip && static_cast<TapeItem*>(contextClip) == tile) {
        contextClip = nullptr;
        contextClipGone = true;
    }
    if (markerItem && markerItem->tapeItem == tile) {
        markerItem->tapeItem = nullptr;
        markerItem->recalculatePosition();
    }
    // Walks backwards so removeAt does not shift entries that have not been checked yet.
    for (int i = transitionTiles.size() - 1; i >= 0; --i)
        if (transitionTiles[i].second == tile)
            transitionTiles.removeAt(i);
    delete tile;
}

void StoryBoardScene::drawBackground(QPainter* painter, const QRectF& rect)
{
    painter->fillRect(rect, view->sceneBackground());
}

// Rewrites the story's part list in tile order inside one change chain. Tiles that have no part
// add nothing to the list.
void StoryBoardScene::sync()
{
    const Story::Object* s = story();
    // Without a story, only the stashed tiles are cleaned up.
    if (!s) {
        for (TapeItem* tile : stashedItems)
            deleteTile(tile);
        stashedItems.clear();
        return;
    }
    auto chain = Message::View<Story::Object>::change(s);
    chain->parts.clear();
    QSet<int> marking;
    for (int i = 0; i < tapeItems.size(); ++i) {
        if (const Story::Part* part = tapeItems[i]->part())
            chain->partAdd(part);
        if (tapeItems[i]->isMarked())
            marking << i;
    }
    setItemMarking(marking);
    // The marking is a set; the lowest index stands for it. With nothing
    // marked the current part stays.
    if (!marking.isEmpty()) {
        const int first = *std::min_element(marking.begin(), marking.end());
        chain->currentPart = tapeItems[first]->part();
        chain->positionInCurrentPart = 0;
    }
    for (TapeItem* tile : stashedItems)
        deleteTile(tile);
    stashedItems.clear();
}

// The story's callbacks.

void StoryBoardScene::storyAdded(const Story::Object* s)
{
    // Parts that already have a tile are skipped, so a repeated callback adds no duplicates. Parts
    // of unsupported types get no tile and are not registered with the selection here.
    for (const Story::Part* part : s->parts) {
        if (tileOf(part))
            continue;
        TapeItem* tile = createTapeItem(part);
        if (!tile)
            continue;
        addItem(tile);
        tapeItems << tile;
        PartSelectionBase::onPartAdded(part);
    }
    arrangeItems();
}

// Unregisters every tile's part from the selection and deletes the stashed tiles itself.
// QGraphicsScene::clear then deletes the tiles, marker, placeholder and transitions that are in
// the scene.
void StoryBoardScene::storyRemoved(const Story::Object*)
{
    for (TapeItem* tile : tapeItems)
        if (tile->part())
            PartSelectionBase::removeSelectable(tile->part());
    tapeItems.clear();
    for (TapeItem* tile : stashedItems)
        delete tile;
    stashedItems.clear();
    // clear() deletes every item; nothing may point at them afterwards.
    QGraphicsScene::clear();
    markerItem = nullptr;
    placeholderItem = nullptr;
    transitionPool.clear();
    transitionTiles.clear();
    anchorItem = nullptr;
    contextClip = nullptr;
    // Fresh fixed items; rescale then shows the placeholder, since no tile is left.
    makeFixedItems();
    rescale();
}

void StoryBoardScene::partAdded(const Story::Part* part)
{
    // A story handed over with parts made their tiles already.
    if (tileOf(part) || stashedItem(part))
        return;
    TapeItem* tile = createTapeItem(part);
    if (!tile)
        return;
    // The tile goes to the part's index in the story, clamped to the tile count. For example, a
    // part at story index 5 with 3 tiles goes to 3; a part not in the story goes last.
    int index = tapeItems.size();
    if (const Story::Object* s = story()) {
        const auto it = std::find(s->parts.begin(), s->parts.end(), part);
        if (it != s->parts.end())
            index = std::min(int(it - s->parts.begin()), tapeItems.size());
    }
    addItem(tile);
    tapeItems.insert(index, tile);
    arrangeItems();
    view->ensureVisible(tile, 50, 50);
    // Selection registration follows insertion, so itemPosition already finds the tile.
    PartSelectionBase::onPartAdded(part);
}

void StoryBoardScene::partChanged(const Story::Part* part, const Story::Part* old)
{
    TapeItem* tile = tileOf(part);
    // Stashed tiles are updated as well, so they match the part if they come back.
    if (!tile)
        tile = stashedItem(part);
    if (!tile)
        return;
    PartSelectionBase::onPartChanged(part, old);
    tile->updateObject();
    arrangeItems();
}

void StoryBoardScene::partRemoved(const Story::Part* part)
{
    // A stashed tile is only unstashed; any other tile is taken out of tapeItems and the scene. In
    // both cases deleteTile clears the pointers to it.
    PartSelectionBase::onPartRemoved(part);
    TapeItem* tile = stashedItem(part);
    if (tile) {
        unstashItem(tile);
    } else {
        tile = tileOf(part);
        if (!tile)
            return;
        tapeItems.removeAll(tile);
        removeItem(tile);
    }
    deleteTile(tile);
    arrangeItems();
}

// Reorders the existing tiles to the story's part order by matching parts. Tiles whose parts left
// the story are deleted, and parts without a tile get none here.
void StoryBoardScene::partsChanged(const Story::Object* s)
{
    QMap<const Story::Part*, TapeItem*> byPart;
    for (TapeItem* tile : tapeItems)
        if (tile->part())
            byPart.insert(tile->part(), tile);
    const int dragIndex = dragItemPosition();
    // The placeholder is captured before reordering because it has no part to match.
    TapeItem* placeholder = dragIndex < 0 ? nullptr : tapeItems[dragIndex];

    QList<TapeItem*> order;
    for (const Story::Part* part : s->parts)
        if (TapeItem* tile = byPart.take(part))
            order << tile;
    // A drag hovering over the strip keeps its placeholder.
    if (placeholder)
        order.insert(std::min(dragIndex, order.size()), placeholder);
    // For example, a placeholder at index 4 with only two matched tiles goes to index 2.
    tapeItems = order;
    for (TapeItem* tile : byPart) {
        removeItem(tile);
        deleteTile(tile);
    }
    arrangeItems();
}

void StoryBoardScene::transitionsChanged(const Story::Object*)
{
    arrangeItems();
}

void StoryBoardScene::flagsChanged(const Story::Object* s, unsigned int flags)
{
    // Retranslates only when the playing bit differs between flags and the story's flags, which
    // switches the Play action's text to Pause and back.
    if ((flags ^ s->flags) & Story::Object::playingFlag)
        retranslate();
}

void StoryBoardScene::currentPartPositionChanged(const Story::Object* s, const Story::Part*, int)
{
    const Story::Part* current = s->currentPart;
    markerItem->setVisible(current != nullptr);
    // Only the tile whose part is current becomes active; tiles without a part never do.
    markerItem->tapeItem = current ? tileOf(current) : nullptr;
    // Hides the marker when the current part has no tile.
    markerItem->recalculatePosition();
    for (TapeItem* tile : tapeItems)
        tile->setActive(tile->part() && tile->part() == current);
}

void StoryBoardScene::positionInCurrentPartChanged(const Story::Object* s, int)
{
    // An unchanged position skips recalculating the marker.
    if (markerItem->partPosition == s->positionInCurrentPart)
        return;
    markerItem->partPosition = s->positionInCurrentPart;
    markerItem->recalculatePosition();
}
