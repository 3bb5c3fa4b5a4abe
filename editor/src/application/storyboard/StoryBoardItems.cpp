// The plain items of the storyboard strip: the base, the empty-strip
// placeholder, the play position marker and the transition marker.

#include "application/storyboard/StoryBoardItems.h"

#include "application/storyboard/StoryBoard.h"

#include "libraries/logic/Story/TransitionProvider.h"

#include <QCoreApplication>
#include <QCursor>
#include <QLineF>
#include <QPainter>
#include <QToolTip>

StoryBoardScene::Item::Item(StoryBoardScene* board, QGraphicsItem* parent)
    : QGraphicsItem(parent)
    , board_(board)
{
    // Hover events are accepted, so the hover handlers of TransitionItem and the tape items are
    // called.
    setAcceptHoverEvents(true);
}

void StoryBoardScene::Item::addItem(Item* item)
{
    // After a child is added, the parent announces a geometry change; itemChange does the same
    // when a child is removed.
    item->setParentItem(this);
    prepareGeometryChange();
}

QVariant StoryBoardScene::Item::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemChildRemovedChange)
        prepareGeometryChange();
    return QGraphicsItem::itemChange(change, value);
}

QTransform StoryBoardScene::Item::viewportTransform() const
{
    return board_->storyBoard()->viewportTransform();
}

void StoryBoardScene::Item::beginPixels(QPainter* painter) const
{
    painter->save();
    // With combine set to true, the inverse is multiplied onto the current transform, so drawing
    // happens in view pixels. Every paint that calls this must restore the painter afterwards.
    painter->setTransform(viewportTransform().inverted(), true);
}

// The placeholder.

QRectF StoryBoardScene::PlaceholderItem::boundingRect() const
{
    const StoryBoard* view = board()->storyBoard();
    const QRect viewport = view->viewport()->rect();
    // The width stops short of the view's frame line, and the height is the whole viewport.
    return QRectF(0, 0, viewport.width() - view->lineWidth(), viewport.height());
}

void StoryBoardScene::PlaceholderItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    beginPixels(painter);
    // Each language names its own picture.
    const QString path = style()->placeholderPixmapPrefix() + QCoreApplication::translate("QObject", "currentLocale");
    const QPixmap picture(path);
    // A missing picture draws nothing, but the painter is still restored.
    if (!picture.isNull()) {
        const QRectF r = toPixels(boundingRect());
        const int w = qRound(r.width());
        const int h = qRound(r.height());
        // The picture is centred. Example: a 400 x 100 area and a 200 x 60 picture place it at
        // (100, 20).
        painter->drawPixmap((w - picture.width()) / 2, (h - picture.height()) / 2, picture);
    }
    painter->restore();
}

// The play position marker.

QRectF StoryBoardScene::MarkerItem::boundingRect() const
{
    // The width in scene units is tiny; the drawn width comes from markerWidth in pixels.
    return QRectF(0, 0, 0.01, board()->viewHeight());
}

void StoryBoardScene::MarkerItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    beginPixels(painter);
    const QRectF r = toPixels(boundingRect());
    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(style()->markerColor()));
    // The marker's width comes from the style in pixels, so it is not stretched with the tiles.
    painter->drawRect(QRect(qRound(r.x()), qRound(r.y()), style()->markerWidth(), qRound(r.height())));
    painter->restore();
}

void StoryBoardScene::MarkerItem::recalculatePosition()
{
    // The marker is hidden when it has no tape item, or when that item has left the scene.
    if (!tapeItem || !tapeItem->scene()) {
        hide();
        return;
    }
    show();
    // The marker's x is the tile's x plus the offset of partPosition inside the tile.
    setPos(tapeItem->x() + tapeItem->positionOfTime(partPosition), 0);
}

// The transition marker.

QRectF StoryBoardScene::TransitionItem::boundingRect() const
{
    // The picture's pixel width is mapped back to scene units through the inverse view transform,
    // so after stretching it spans exactly the picture's width. The height is used as given.
    const QRect picture = style()->transitionPixmap().rect();
    const QTransform inverse = viewportTransform().inverted();
    const qreal width = QLineF(inverse.map(QPointF(picture.x(), picture.y())),
        inverse.map(QPointF(picture.x() + picture.width(), picture.y())))
                            .length();
    return QRectF(picture.x(), picture.y(), width, picture.height());
}

void StoryBoardScene::TransitionItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    beginPixels(painter);
    const QPixmap picture = style()->transitionPixmap();
    const QRectF r = toPixels(boundingRect());
    // The picture is drawn unscaled at the rectangle's top-left corner in pixels.
    painter->drawPixmap(QPointF(r.x(), r.y()), picture);
    painter->restore();
}

QString StoryBoardScene::TransitionItem::tooltipText() const
{
    const Story::Object* story = board()->story();
    // The text is empty when there is no story or when the number of permitted transitions is not
    // exactly one.
    if (!story || story->transitionsDescription.permittedTransitions.size() != 1)
        return QString();
    return TransitionProvider::instance().localizedName(story->transitionsDescription.permittedTransitions.front());
}

void StoryBoardScene::TransitionItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    QGraphicsItem::hoverEnterEvent(event);
    const QString text = tooltipText();
    // A tool tip is shown at the cursor only when there is text for it.
    if (!text.isEmpty())
        QToolTip::showText(QCursor::pos(), text);
}
