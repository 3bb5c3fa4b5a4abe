#pragma once

// The items of the storyboard strip. Items paint in view pixels: paint()
// undoes the view's horizontal stretch, so margins, pictures and text keep
// their size whatever the tile width.

#include "application/storyboard/StoryBoardScene.h"

#include <QGraphicsItem>
#include <QMap>
#include <QObject>
#include <QPixmap>
#include <QRect>
#include <QStringList>
#include <QTimer>

class StoryBoardScene::Item : public QGraphicsItem
{
public:
    explicit Item(StoryBoardScene* board, QGraphicsItem* parent = nullptr);

    // Makes the item a child of this one.
    virtual void addItem(Item* item);
    // Tells the scene that the bounding rectangle follows new geometry
    // (strip height, tile width).
    void geometryChanged() { prepareGeometryChange(); }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

    StoryBoardScene* board() const { return board_; }
    const StoryBoardStyle* style() const { return board_->style(); }
    QTransform viewportTransform() const;
    // Saves the painter and switches it to view pixels.
    void beginPixels(QPainter* painter) const;
    // The rectangle in view pixels.
    QRectF toPixels(const QRectF& rect) const { return viewportTransform().mapRect(rect); }

private:
    StoryBoardScene* board_;
};

class StoryBoardScene::PlaceholderItem : public Item
{
public:
    using Item::Item;
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};

class StoryBoardScene::MarkerItem : public Item
{
public:
    using Item::Item;
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void recalculatePosition();

    // Milliseconds into the part of tapeItem.
    qint64 partPosition = -1;
    TapeItem* tapeItem = nullptr;
};

class StoryBoardScene::TransitionItem : public Item
{
public:
    using Item::Item;
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    // The localized name of the one permitted transition; empty otherwise.
    QString tooltipText() const;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
};

class StoryBoardScene::TapeItem : public QObject, public StoryBoardScene::Item
{
    Q_OBJECT
    Q_PROPERTY(qreal position READ position WRITE setPosition)
public:
    explicit TapeItem(StoryBoardScene* board, QGraphicsItem* parent = nullptr);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    virtual void retranslate();
    // A transition leads into this clip: it starts inside an overlap.
    virtual bool hasTransition() const;
    // Refreshes the fields from the part.
    virtual void updateObject();

    qreal position() const { return x(); }
    void setPosition(qreal x);
    // The x offset inside the tile of time t of the part, between the margins.
    qreal positionOfTime(qint64 t) const;
    // Marks the tile of the story's current part.
    void setActive(bool on);

    void setPart(const Story::Part* p) { part_ = p; }
    const Story::Part* part() const { return part_; }
    const QString& title() const { return title_; }
    qint64 duration() const { return duration_; }
    bool isMarked() const { return marked; }
    bool isCurrent() const { return active; }
    const QStringList& effects() const { return effects_; }
    double speed() const { return speed_; }
    // Visible: a clip tile follows its part's isVisible.
    bool isShown() const { return isVisible(); }

protected:
    const Story::Part* part_ = nullptr;
    QString title_;
    qint64 duration_ = 0;
    bool marked = false;
    bool active = false;
    QStringList effects_;
    double speed_ = 1.0;
};

class StoryBoardScene::ClipItem : public StoryBoardScene::TapeItem
{
    Q_OBJECT
public:
    enum ActiveRect
    {
        NoRect = 0,
        EffectsRect = 1,
        FooterRect = 2,
        SpeedRect = 4
    };

    explicit ClipItem(StoryBoardScene* board, QGraphicsItem* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void updateObject() override;
    // The tool-tip regions in view pixels.
    QMap<ActiveRect, QRect> activeRects() const;
    // The tool tip of the region under the pointer; empty for none.
    QString tooltipText() const;
    // "duration - name".
    QString footerText() const;

    const QPixmap& thumbnail() const { return thumbnail_; }
    bool isHovered() const { return hovered; }
    ActiveRect hoveredRect() const { return hoverRect; }
    bool isTooltipPending() const { return tooltipTimer.isActive(); }

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private slots:
    void showTooltip();

private:
    QPixmap thumbnail_;
    bool hovered = false;
    ActiveRect hoverRect = NoRect;
    QTimer tooltipTimer;
};

// The drop placeholder tile; it has no part.
class StoryBoardScene::DraggingItem : public StoryBoardScene::TapeItem
{
public:
    using TapeItem::TapeItem;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};
