// The tiles: what they take from their part, their geometry in view pixels,
// their tool tips, and how the strip looks.

#include "StoryBoardFixture.h"

#include "Media/File.h"

#include <QDir>
#include <QGraphicsSceneHoverEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QUrl>

namespace {

using ClipItem = StoryBoardScene::ClipItem;

// Starts each test with two clips and keeps the first tile as the one under test.
class ItemsTest : public StoryBoardTest
{
protected:
    ItemsTest()
    {
        addClips(2);
        // The cast gives nullptr if the first tile is not a ClipItem, and the check after it
        // reports that.
        tile = qobject_cast<ClipItem*>(scene()->tiles()[0]);
        EXPECT_NE(tile, nullptr);
    }

    Composition::Range* range(long long from, long long to)
    {
        Composition::Range* r = controller.keep(new Composition::Range);
        r->from = from;
        r->to = to;
        return r;
    }

    // Sends a hover move at view pixel p of the tile.
    void hoverAt(const QPoint& p)
    {
        QGraphicsSceneHoverEvent event(QEvent::GraphicsSceneHoverMove);
        // The point is given in view pixels; tile 0 begins at view pixel 0.
        event.setScenePos(board.mapToScene(p));
        scene()->sendEvent(tile, &event);
    }

    ClipItem* tile = nullptr;
};

TEST_F(ItemsTest, TileMirrorsItsPart)
{
    // The speed is the file range divided by the story range: 10000 / 20000 = 0.5. The footer
    // joins the duration text of 65000 ms with the name, and the effects are listed in a fixed
    // order.
    controller.changePart(parts[0], [&](Story::Part& p) {
        p.name = controller.keepText("Holiday");
        p.duration = 65000;
        p.selected = true;
        p.magicEnhance = true;
        p.autoWhiteBalance = true;
        p.fileRange = range(0, 10000);
        p.storyRange = range(0, 20000);
    });
    EXPECT_EQ(tile->title(), "Holiday");
    EXPECT_EQ(tile->duration(), 65000);
    EXPECT_TRUE(tile->isMarked());
    EXPECT_EQ(tile->effects(), (QStringList{"Magic enhance", "Auto white balance"}));
    EXPECT_DOUBLE_EQ(tile->speed(), 0.5);
    EXPECT_EQ(tile->footerText(), "1m 5s - Holiday");

    // A still picture has no speed.
    Media::File* file = controller.keep(new Media::File);
    Media::File::Track::Video* picture = controller.keep(new Media::File::Track::Video);
    // A video track that is an image sets the speed to 1 whatever its ranges are.
    picture->isImage = true;
    file->videoTracks.push_back(picture);
    controller.changePart(parts[0], [&](Story::Part& p) { p.file = file; });
    EXPECT_DOUBLE_EQ(tile->speed(), 1.0);

    controller.changePart(parts[0], [&](Story::Part& p) { p.isVisible = false; });
    EXPECT_FALSE(tile->isVisible());
}

TEST_F(ItemsTest, PositionOfTimeSpansTheTileBetweenItsMargins)
{
    // Without a story range, every time maps to 0.
    EXPECT_DOUBLE_EQ(tile->positionOfTime(100), 0.0); // no story range yet
    controller.changePart(parts[0], [&](Story::Part& p) { p.storyRange = range(1000, 3000); });
    struct Case
    {
        qint64 t;
        double x;
    };
    // The range is 2000 ms long and t counts from its start. x = (4 + 140·t/2000) / 148, so 1000
    // gives 74/148; times before 0 or after 2000 are clamped to 0 and 1.
    const Case cases[] = {{-1, 0.0}, {0, 4.0 / 148}, {1000, 74.0 / 148}, {2000, 144.0 / 148}, {2001, 1.0}};
    for (const Case& c : cases)
        EXPECT_NEAR(tile->positionOfTime(c.t), c.x, 1e-9) << c.t;
}

TEST_F(ItemsTest, ActiveRectsInViewPixels)
{
    const QMap<ClipItem::ActiveRect, QRect> rects = tile->activeRects();
    // Tile 0 covers pixels 0..148 by 0..110; margins 4/4/5/5, footer 20,
    // badges 22 by 22.
    EXPECT_EQ(rects.value(ClipItem::SpeedRect), QRect(4, 5, 22, 22));
    // The effects badge sits against the right margin: 4 + 140 − 22 = 122.
    EXPECT_EQ(rects.value(ClipItem::EffectsRect), QRect(4 + 140 - 22, 5, 22, 22));
    // The footer's bottom row is 110 − 5 − 1 = 104, and its top row is 84.
    EXPECT_EQ(rects.value(ClipItem::FooterRect), QRect(QPoint(4, 5 + 100 - 1 - 20), QPoint(4 + 140 - 1, 104)));
}

TEST_F(ItemsTest, TooltipTexts)
{
    struct Case
    {
        std::function<void(Story::Part&)> edit;
        QPoint at;
        ClipItem::ActiveRect rect;
        QString text;
    };
    // Two badge corners, a point in the footer and a point in the picture body, all in view pixels
    // of tile 0.
    const QPoint speedCorner(10, 10), effectsCorner(135, 10), footer(70, 95), picture(70, 50);
    const Case cases[] = {
        {[&](Story::Part& p) {
             p.fileRange = range(0, 500);
             p.storyRange = range(0, 1000);
         },
            speedCorner, ClipItem::SpeedRect, "X 0.50"},
        {[&](Story::Part& p) {
             p.fileRange = range(0, 1005);
             p.storyRange = range(0, 1000);
         },
            speedCorner, ClipItem::SpeedRect, ""},
        {[](Story::Part& p) { p.magicEnhance = true; }, effectsCorner, ClipItem::EffectsRect,
            "Magic enhance applied"},
        {[](Story::Part& p) {
             p.magicEnhance = true;
             p.autoContrast = true;
         },
            effectsCorner, ClipItem::EffectsRect, "Applied effects: Magic enhance, Auto contrast"},
        {[](Story::Part&) {}, effectsCorner, ClipItem::EffectsRect, ""},
        {[](Story::Part&) {}, footer, ClipItem::FooterRect, "0"},
        {[](Story::Part&) {}, picture, ClipItem::NoRect, ""},
    };
    for (const Case& c : cases) {
        // Every case first clears the effects and both ranges, so nothing carries over from the
        // case before.
        controller.changePart(parts[0], [&](Story::Part& p) {
            p.magicEnhance = p.autoContrast = false;
            p.fileRange = p.storyRange = nullptr;
            c.edit(p);
        });
        hoverAt(c.at);
        EXPECT_EQ(tile->hoveredRect(), c.rect) << c.text.toStdString();
        EXPECT_EQ(tile->tooltipText(), c.text);
        // A tooltip is pending exactly when the point lies in a region, even when the text for it
        // is empty.
        EXPECT_EQ(tile->isTooltipPending(), c.rect != ClipItem::NoRect);
    }
}

TEST_F(ItemsTest, TooltipWaitsASecondOfRestInARegion)
{
    // Entering the footer starts a pending tooltip, and moving to the picture body cancels it.
    // Leaving the tile clears both the hover and the pending tooltip.
    QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
    scene()->sendEvent(tile, &enter);
    EXPECT_TRUE(tile->isHovered());
    hoverAt(QPoint(70, 95));
    EXPECT_TRUE(tile->isTooltipPending());
    hoverAt(QPoint(70, 50));
    EXPECT_FALSE(tile->isTooltipPending());
    hoverAt(QPoint(71, 95));
    QGraphicsSceneHoverEvent leave(QEvent::GraphicsSceneHoverLeave);
    scene()->sendEvent(tile, &leave);
    EXPECT_FALSE(tile->isHovered());
    EXPECT_FALSE(tile->isTooltipPending());
}

TEST_F(ItemsTest, TileWithoutPartKeepsItsStartingFields)
{
    // A tile made without a part keeps its starting values: a zero duration, no transition,
    // position 0 and speed 1.
    StoryBoardScene::ClipItem loose(scene());
    loose.updateObject();
    EXPECT_EQ(loose.footerText(), "0s 0ms - ");
    EXPECT_FALSE(loose.hasTransition());
    EXPECT_DOUBLE_EQ(loose.positionOfTime(10), 0.0);
    EXPECT_DOUBLE_EQ(loose.speed(), 1.0);
}

// A picture of a storyboard with a few clips and a transition, for a look.
TEST_F(StoryBoardTest, Screenshot)
{
    // Builds four clips whose story ranges overlap (63000..65000 and 66000..68000). Clip 3 plays
    // 30000 ms of file in 15000 ms, a speed of 2, and clip 2 has magic enhance.
    auto* composition = controller.keep(new Composition::Object);
    composition->range = controller.keep(new Composition::Range);
    const char* names[] = {"Beach walk.mp4", "Sunset.jpg", "Harbour at night with the long name.mov", "Dinner.mp4"};
    const QColor colours[] = {QColor(70, 140, 200), QColor(230, 140, 60), QColor(40, 60, 110), QColor(120, 170, 90)};
    const long long spans[4][2] = {{0, 65000}, {63000, 68000}, {66000, 80000}, {80000, 95000}};
    for (int i = 0; i < 4; ++i) {
        QPixmap preview(320, 180);
        QPainter painter(&preview);
        QLinearGradient gradient(0, 0, 320, 180);
        gradient.setColorAt(0, colours[i].lighter(150));
        gradient.setColorAt(1, colours[i].darker(150));
        painter.fillRect(preview.rect(), gradient);
        painter.end();
        const QString name = names[i];
        auto* range = controller.keep(new Composition::Range);
        range->from = spans[i][0];
        range->to = spans[i][1];
        composition->ranges.insert(range);
        const Story::Part* part = controller.addPart(story, name, spans[i][1] - spans[i][0]);
        controller.changePart(part, [&](Story::Part& p) {
            p.preview = controller.keepImage(preview);
            p.storyRange = range;
            p.fileRange = range;
            p.magicEnhance = i == 2;
        });
        parts.push_back(part);
    }
    auto* slow = controller.keep(new Composition::Range);
    slow->from = 0;
    slow->to = 30000;
    controller.changePart(parts[3], [&](Story::Part& p) { p.fileRange = slow; });
    controller.changeStory(story, [&](Story::Object& s) {
        s.storyComposition = composition;
        s.transitionsDescription.hasTransitions = true;
    });
    // A plain click on tile 2, then a control click on tile 1, marks both tiles.
    click(2);
    click(1, Qt::ControlModifier);
    // Playing the first clip, a third of the way in.
    controller.changeStory(story, [&](Story::Object& s) {
        s.currentPart = parts[0];
        s.positionInCurrentPart = 20000;
    });

    // Saves the picture to the temp folder, where it stays after the test.
    const QImage shot = board.grab().toImage();
    const QString path = QDir::temp().filePath("storyboard.png");
    ASSERT_TRUE(shot.save(path));
    // The marker shows in its colour inside the first tile.
    const QPoint marker = board.mapFromScene(QPointF(scene()->marker()->x(), 50)) + board.viewport()->pos();
    // The marker's scene x is mapped to board coordinates and shifted by the viewport's offset,
    // because the grab covers the whole board; the pixel one to the right must be the marker
    // colour.
    EXPECT_EQ(shot.pixelColor(marker + QPoint(1, 0)), board.markerColor());

    // A file dragged over the strip opens a place between clips 1 and 2.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QDir::temp().filePath("clip.mp4"))});
    // A drag enter at 2.3 opens the placeholder for the second picture. The leave removes it
    // before the picture of the empty strip.
    ASSERT_TRUE(sendDrag(QEvent::GraphicsSceneDragEnter, 2.3, &files));
    ASSERT_TRUE(board.grab().save(QDir::temp().filePath("storyboard-drop.png")));
    sendDrag(QEvent::GraphicsSceneDragLeave, 2.3, &files);

    // With no story, the third picture shows the empty strip.
    board.setStory(nullptr);
    ASSERT_TRUE(board.grab().save(QDir::temp().filePath("storyboard-empty.png")));
}

} // namespace
