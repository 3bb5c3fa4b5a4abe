// The tiles of the storyboard strip: the slot every clip takes, the clip's
// own tile with picture, footer, badges and tool tips, and the drop
// placeholder tile.

#include "application/storyboard/StoryBoardItems.h"

#include "application/storyboard/DurationFormat.h"
#include "application/storyboard/StoryBoard.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QGraphicsSceneHoverEvent>
#include <QLineF>
#include <QPainter>
#include <QToolTip>

#include <cmath>

// Tiles of the storyboard strip, each one scene unit wide and as tall as the board's view height.
// TapeItem mirrors its part_ (name, selection, duration, effect flags and playback speed) through
// updateObject, and positions itself by x. ClipItem adds visibility and a thumbnail, and paints
// its background, separator, thumbnail, elided footer and badges in pixels. It shows a tool tip
// after a one-second hover over a badge or the footer. DraggingItem paints the dashed placeholder
// shown while a drop is pending.
StoryBoardScene::TapeItem::TapeItem(StoryBoardScene* board, QGraphicsItem* parent)
    : QObject()
    , Item(board, parent)
{
}

// One scene unit wide; the height follows the board's view height.
QRectF StoryBoardScene::TapeItem::boundingRect() const
{
    return QRectF(0, 0, 1.0, board()->viewHeight());
}

// The base tile draws nothing; the subclasses paint.
void StoryBoardScene::TapeItem::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*)
{
}

// Re-reads the part so the translated effect names in effects_ are rebuilt in the new language.
void StoryBoardScene::TapeItem::retranslate()
{
    updateObject();
}

void StoryBoardScene::TapeItem::setPosition(qreal position)
{
    // Skips the move when x is already there. NaN never compares equal, so a NaN position or x
    // always sets the position again.
    if (position == x() && !std::isnan(position) && !std::isnan(x()))
        return;
    setPos(position, y());
    update();
}

// Maps a time in the part's story range to an x inside the tile's margins. The 0..1 span is mapped
// to pixels, trimmed by the left and right margins, then mapped back: with 10 px margins on a 200
// px tile the span is 0.05..0.95, so half the length gives 0.5. Negative times and a missing part
// or range give 0, and times past the length give 1.
qreal StoryBoardScene::TapeItem::positionOfTime(qint64 t) const
{
    if (t < 0 || !part_ || !part_->storyRange)
        return 0.0;
    const qint64 length = part_->storyRange->to - part_->storyRange->from;
    if (t > length)
        return 1.0;
    const QTransform vt = viewportTransform();
    QLineF segment(vt.map(QPointF(0, 0)), vt.map(QPointF(1.0, 0)));
    // y is set to 0 at both ends so back.length() measures only the horizontal span.
    segment.setP1(QPointF(segment.x1() + style()->clipMarginLeft(), 0));
    segment.setP2(QPointF(segment.x2() - style()->clipMarginRight(), 0));
    const QTransform inverse = vt.inverted();
    const QLineF back(inverse.map(segment.p1()), inverse.map(segment.p2()));
    // An empty range puts every time at its start.
    return back.x1() + (length > 0 ? double(t) * back.length() / double(length) : 0.0);
}

void StoryBoardScene::TapeItem::setActive(bool on)
{
    if (on == active)
        return;
    active = on;
    update();
    // Scrolling happens only when the tile turns active while in a scene with a part.
    if (!scene() || !active || !part_)
        return;
    const StoryBoard* view = board()->storyBoard();
    const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
    const bool fullyVisible = shown.contains(QPointF(x(), 0)) && shown.contains(QPointF(x() + 1.0, 0));
    const Story::Object* story = board()->story();
    const bool playingOnly = story && story->flags == Story::Object::playingFlag;
    // The second argument is false only when the tile is fully in view and the story's flags equal
    // playingFlag exactly.
    board()->scrollToItem(this, !fullyVisible || !playingOnly);
}

// True when some range of the story's composition, other than composition->range, starts before
// this part's story start and ends after it, so the two overlap across that start.
bool StoryBoardScene::TapeItem::hasTransition() const
{
    if (!part_ || !part_->storyRange || !part_->story || !part_->story->storyComposition)
        return false;
    const Composition::Object* composition = part_->story->storyComposition;
    const qint64 from = part_->storyRange->from;
    for (const Composition::Range* range : composition->ranges)
        if (range && range != composition->range && range->from < from && range->to > from)
            return true;
    return false;
}

// Name, selection and duration are copied and trigger a repaint when they change; effects_ and
// speed_ are rebuilt on every call. speed_ is file length over story length: 4000 ms of file in
// 2000 ms of story gives 2.0.
void StoryBoardScene::TapeItem::updateObject()
{
    if (!part_)
        return;
    // A null name keeps the previous title.
    if (part_->name && *part_->name != title_) {
        title_ = *part_->name;
        update();
    }
    if (part_->selected != marked) {
        marked = part_->selected;
        update();
    }
    if (part_->duration != duration_) {
        duration_ = part_->duration;
        update();
    }
    effects_.clear();
    if (part_->magicEnhance)
        effects_ << QCoreApplication::translate("StoryBoardScene::TapeItem", "Magic enhance");
    if (part_->autoContrast)
        effects_ << QCoreApplication::translate("StoryBoardScene::TapeItem", "Auto contrast");
    if (part_->autoSaturation)
        effects_ << QCoreApplication::translate("StoryBoardScene::TapeItem", "Auto saturation");
    if (part_->autoWhiteBalance)
        effects_ << QCoreApplication::translate("StoryBoardScene::TapeItem", "Auto white balance");

    speed_ = 1.0;
    if (part_->fileRange && part_->storyRange) {
        const qint64 storyLength = part_->storyRange->to - part_->storyRange->from;
        // An empty story range has no speed to show.
        if (storyLength != 0)
            speed_ = double(part_->fileRange->to - part_->fileRange->from) / double(storyLength);
    }
    const Media::File* file = part_->file;
    // A file with no audio and a single video track that is an image always shows speed 1.
    if (file && file->audioTracks.empty() && file->videoTracks.size() == 1 && file->videoTracks.front()
        && file->videoTracks.front()->isImage)
        speed_ = 1.0;
}

// The clip tile.

StoryBoardScene::ClipItem::ClipItem(StoryBoardScene* board, QGraphicsItem* parent)
    : TapeItem(board, parent)
{
    // Single-shot one-second delay between hovering a badge or the footer and its tool tip;
    // hoverMoveEvent restarts it.
    tooltipTimer.setInterval(1000);
    tooltipTimer.setSingleShot(true);
    connect(&tooltipTimer, &QTimer::timeout, this, &ClipItem::showTooltip);
}

void StoryBoardScene::ClipItem::updateObject()
{
    TapeItem::updateObject();
    if (!part_)
        return;
    // A missing preview clears the thumbnail only while the tile is in a scene; otherwise the old
    // one is kept.
    setVisible(part_->isVisible);
    if (part_->preview)
        thumbnail_ = *part_->preview;
    else if (scene())
        thumbnail_ = QPixmap();
    update();
}

// The duration as Format::format gives it, then the title, joined by " - ".
QString StoryBoardScene::ClipItem::footerText() const
{
    return QStringLiteral("%1 - %2").arg(Format::format(duration_), title_);
}

// The background depends on marked and hovered. When active, a rectangle one pixel larger in the
// active border colour is drawn under the background, leaving a 1 px border. The thumbnail is
// scaled into the area above the footer. The effects badge goes top right when any effect is set,
// and the speed badge top left when speed differs from 1 by at least 0.01.
void StoryBoardScene::ClipItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget* widget)
{
    const StoryBoardStyle* s = style();
    const int f = s->clipFooterHeight();
    beginPixels(painter);
    const QRectF r = toPixels(boundingRect());
    const QRectF inner(r.x() + s->clipMarginLeft(), r.y() + s->clipMarginTop(),
        r.width() - s->clipMarginLeft() - s->clipMarginRight(), r.height() - s->clipMarginTop() - s->clipMarginBottom());

    QBrush background = s->clipBackground();
    if (marked && hovered)
        background = s->clipBackgroundSelectedHover();
    else if (marked)
        background = s->clipBackgroundSelected();
    else if (hovered)
        background = s->clipBackgroundHover();

    painter->save();
    painter->setBrush(background);
    painter->setPen(Qt::NoPen);
    if (active) {
        painter->save();
        painter->setBrush(QBrush(s->clipActiveBorderColor()));
        painter->drawRect(inner.adjusted(-1, -1, 1, 1));
        painter->restore();
    }
    painter->drawRect(inner);
    painter->restore();

    painter->save();
    QPen separator(marked ? s->clipSeparatorColorSelected() : s->clipSeparatorColor(), 2.0);
    separator.setCapStyle(Qt::SquareCap);
    painter->setPen(separator);
    // The separator sits f + 1 pixels above the inner bottom: with bottom 120 and footer 20 it is
    // at y 99.
    const int lineY = qRound(inner.y() + inner.height()) - f - 1;
    painter->drawLine(qRound(inner.x()) + 1, lineY, qRound(inner.x() + inner.width()) - 1, lineY);
    painter->restore();

    if (!thumbnail_.isNull())
        painter->drawPixmap(QRectF(inner.x(), inner.y(), inner.width(), inner.height() - f - 1), thumbnail_,
            QRectF(thumbnail_.rect()));

    const QRect footer(qRound(inner.x()), qRound(inner.y() + inner.height() - f - 1), qRound(inner.width()),
        qRound(double(f + 1)));
    const QFont font = board()->storyBoard()->font();
    const QFontMetrics metrics(font, widget);
    // Elided with 8 px to spare inside the footer width.
    const QString text = metrics.elidedText(footerText(), Qt::ElideRight, footer.width() - 8);
    painter->setFont(font);
    painter->drawText(footer, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, text);

    if (!effects_.isEmpty()) {
        const QPixmap badge = s->effectPixmap();
        painter->drawPixmap(QRectF(inner.x() + inner.width() - badge.width(), inner.y(), badge.width(), badge.height()),
            badge, QRectF(badge.rect()));
    }
    if (std::fabs(speed_ - 1.0) >= 0.01) {
        const QPixmap badge = s->speedPixmap();
        painter->drawPixmap(QPointF(inner.x(), inner.y()), badge);
    }
    painter->restore();
}

// Hit areas in the same pixel space that paint uses: effects badge top right, speed badge top
// left, and the footer's bottom f + 1 rows. hoverMoveEvent tests them in the map's key order, and
// the first hit wins.
QMap<StoryBoardScene::ClipItem::ActiveRect, QRect> StoryBoardScene::ClipItem::activeRects() const
{
    const StoryBoardStyle* s = style();
    const QRectF r = toPixels(boundingRect());
    const int x = qRound(r.x() + s->clipMarginLeft());
    const int y = qRound(r.y() + s->clipMarginTop());
    const int w = qRound(r.width() - s->clipMarginRight() - s->clipMarginLeft());
    const int h = qRound(r.height() - s->clipMarginBottom() - s->clipMarginTop());
    const int f = s->clipFooterHeight();
    const QSize effect = s->effectPixmap().size();
    const QSize speed = s->speedPixmap().size();
    QMap<ActiveRect, QRect> rects;
    rects.insert(EffectsRect, QRect(x + w - effect.width(), y, effect.width(), effect.height()));
    rects.insert(FooterRect, QRect(QPoint(x, y + h - 1 - f), QPoint(x + w - 1, y + h - 1)));
    rects.insert(SpeedRect, QRect(x, y, speed.width(), speed.height()));
    return rects;
}

void StoryBoardScene::ClipItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    QGraphicsItem::hoverEnterEvent(event);
    hovered = true;
    update();
}

void StoryBoardScene::ClipItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    QGraphicsItem::hoverMoveEvent(event);
    // Scene position to item, then to viewport pixels, to compare with activeRects.
    const QPoint p = viewportTransform().map(mapFromScene(event->scenePos())).toPoint();
    hoverRect = NoRect;
    const QMap<ActiveRect, QRect> rects = activeRects();
    for (auto it = rects.begin(); it != rects.end(); ++it) {
        if (it.value().contains(p)) {
            hoverRect = it.key();
            break;
        }
    }
    // Every move restarts the delay, so the tip appears only after the pointer rests inside an
    // area for a second.
    tooltipTimer.stop();
    if (hoverRect != NoRect)
        tooltipTimer.start();
}

void StoryBoardScene::ClipItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    QGraphicsItem::hoverLeaveEvent(event);
    hovered = false;
    update();
    tooltipTimer.stop();
}

// Speed reads as, for example, "X 1.50" only when it differs from 1 by at least 0.01. The footer
// gives the full name. Effects name the single one or list all of them.
QString StoryBoardScene::ClipItem::tooltipText() const
{
    switch (hoverRect) {
    case SpeedRect:
        if (std::fabs(speed_ - 1.0) >= 0.01)
            return QCoreApplication::translate("StoryBoardScene::ClipItem", "X %1").arg(QString::number(speed_, 'f', 2));
        return QString();
    case FooterRect:
        return part_ && part_->name ? *part_->name : QString();
    case EffectsRect:
        if (effects_.size() == 1)
            return QCoreApplication::translate("StoryBoardScene::ClipItem", "%1 applied").arg(effects_.front());
        if (effects_.size() > 1)
            return QCoreApplication::translate("StoryBoardScene::ClipItem", "Applied effects: %1")
                .arg(effects_.join(QStringLiteral(", ")));
        return QString();
    case NoRect:
        break;
    }
    return QString();
}

void StoryBoardScene::ClipItem::showTooltip()
{
    // The timer may fire after the pointer has left an area or the tile has left the scene; then,
    // or when the text is empty, nothing is shown.
    if (hoverRect == NoRect || !scene())
        return;
    const QString text = tooltipText();
    if (!text.isEmpty())
        QToolTip::showText(QCursor::pos(), text, board()->storyBoard());
}

// The drop placeholder tile.

void StoryBoardScene::DraggingItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const StoryBoardStyle* s = style();
    beginPixels(painter);
    const QRectF r = toPixels(boundingRect());
    const QRectF inner(r.x() + s->clipMarginLeft(), r.y() + s->clipMarginTop(),
        r.width() - s->clipMarginLeft() - s->clipMarginRight(), r.height() - s->clipMarginTop() - s->clipMarginBottom());
    painter->setBrush(s->clipPlaceholderBackground());
    // Dashed outline of the margin-trimmed area; width 0 makes a cosmetic pen, one pixel wide at
    // any scale.
    painter->setPen(QPen(s->clipPlaceholderBorderColor(), 0, Qt::DashLine));
    painter->drawRect(inner);
    painter->restore();
}
