// The scene follows the story: tiles in story order, the strip's geometry,
// transition markers, the play position marker and the placeholder.

#include "StoryBoardFixture.h"

#include <QAction>
#include <QTranslator>
#include "../../support/qt_checks.h"

namespace {

using Fake = ViewHarness::FakeStoryController;

// A part added at index 1 gets its tile at index 1. Erasing index 2 removes clip "1", and
// reversing the order reverses the tiles.
TEST_F(StoryBoardTest, TilesFollowAddsRemovesAndMoves)
{
    addClips(3);
    EXPECT_EQ(tileNames(), (QStringList{"0", "1", "2"}));

    // Added in the middle: the tile takes the same place.
    const Story::Part* middle = controller.addPart(story, "m", 5000, 1);
    EXPECT_EQ(tileNames(), (QStringList{"0", "m", "1", "2"}));

    controller.changeStory(story, [&](Story::Object& s) { s.parts.erase(s.parts.begin() + 2); });
    EXPECT_EQ(tileNames(), (QStringList{"0", "m", "2"}));

    controller.changeStory(story, [&](Story::Object& s) { std::reverse(s.parts.begin(), s.parts.end()); });
    EXPECT_EQ(tileNames(), (QStringList{"2", "m", "0"}));
    // Each tile's x is its index, one scene unit per tile.
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(scene()->tiles()[i]->x(), i);
    EXPECT_EQ(scene()->itemPosition(middle), 1);

    // The removed part's tile left the scene with it.
    int tilesInScene = 0;
    // Only three TapeItems remain, so the tile of the removed part has left the scene as well.
    for (QGraphicsItem* item : scene()->items())
        if (dynamic_cast<StoryBoardScene::TapeItem*>(item))
            ++tilesInScene;
    EXPECT_EQ(tilesInScene, 3);
}

TEST_F(StoryBoardTest, AddedFilesComeBackAsTilesOnALaterTurn)
{
    addClips(4);
    // The requests are added at the end, at indices 4, 5 and 6, one per file in the order given.
    board.addFiles({"/media/a.mp4", "/media/b.mov", "/media/c.jpg"});

    ASSERT_EQ(controller.addRequests.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(controller.addRequests[i].story, story);
        EXPECT_EQ(controller.addRequests[i].type, 2);
        EXPECT_EQ(controller.addRequests[i].index, 4 + i);
    }
    EXPECT_EQ(controller.addRequests[1].path, "/media/b.mov");
    // Nothing shows before the controller applies them.
    EXPECT_EQ(scene()->tiles().size(), 4);
    // The new tiles are named after the file names, and QTRY waits for the later event loop turn
    // that brings them.
    QTRY_COMPARE(tileNames(), (QStringList{"0", "1", "2", "3", "a.mp4", "b.mov", "c.jpg"}));
}

TEST_F(StoryBoardTest, StoryHandedOverWithPartsGetsOneTilePerPart)
{
    const Story::Object* other = controller.makeStory();
    controller.addPart(other, "x");
    controller.addPart(other, "y");

    // The story already has parts when it is handed over, so its tiles are built at once.
    board.setStory(other);
    EXPECT_EQ(tileNames(), (QStringList{"x", "y"}));
    int tilesInScene = 0;
    for (QGraphicsItem* item : scene()->items())
        if (dynamic_cast<StoryBoardScene::TapeItem*>(item))
            ++tilesInScene;
    EXPECT_EQ(tilesInScene, 2);
    EXPECT_EQ(scene()->story(), other);
}

TEST_F(StoryBoardTest, LettingGoOfTheStoryLeavesAWorkingEmptyStrip)
{
    addClips(2);
    // Clearing the story removes the tiles but keeps the placeholder and the marker in the scene.
    // Rescaling and resizing must still work with no story.
    board.setStory(nullptr);

    EXPECT_TRUE(scene()->tiles().isEmpty());
    ASSERT_NE(scene()->placeholder(), nullptr);
    ASSERT_NE(scene()->marker(), nullptr);
    EXPECT_TRUE(scene()->placeholder()->isVisible());
    EXPECT_TRUE(scene()->items().contains(scene()->placeholder()));
    scene()->rescale();
    setStripHeight(100);

    // A story handed over afterwards is shown as usual.
    board.setStory(story);
    EXPECT_EQ(tileNames(), (QStringList{"0", "1"}));
    EXPECT_FALSE(scene()->placeholder()->isVisible());
}

TEST_F(StoryBoardTest, RescaleGivesSixteenByNineTiles)
{
    // The theme: margins 4, 4, 5, 5 and a 20 pixel footer.
    ASSERT_EQ(scene()->viewHeight(), 110);
    // With no tiles the placeholder is shown, the view has no scaling, and the scene is as wide as
    // the placeholder.
    EXPECT_TRUE(scene()->placeholder()->isVisible());
    EXPECT_TRUE(board.transform().isIdentity());
    EXPECT_DOUBLE_EQ(scene()->sceneRect().width(), scene()->placeholder()->boundingRect().width());
    EXPECT_DOUBLE_EQ(scene()->sceneRect().height(), 110);

    addClips(3);
    EXPECT_FALSE(scene()->placeholder()->isVisible());
    // For a strip 110 high: (110 − 1 − 30) / 9 * 16 + 0.5 = 140.9, which gives 140, plus margins
    // of 4 and 4 = 148 pixels per unit. The 30 is the margins 5 and 5 plus the 20 pixel footer.
    EXPECT_DOUBLE_EQ(board.transform().m11(), 148.0);
    EXPECT_DOUBLE_EQ(board.transform().m22(), 1.0);
    // The scene width adds 4/148 to the three tiles, one side margin in units.
    EXPECT_EQ(scene()->sceneRect(), QRectF(0, 0, 3 + 4.0 / 148, 110));
    EXPECT_EQ(scene()->tiles()[0]->boundingRect(), QRectF(0, 0, 1.0, 110));

    // A lower strip gives narrower tiles: (90 - 1 - 30) / 9 * 16 + 0.5 = 105.
    setStripHeight(90);
    EXPECT_DOUBLE_EQ(board.transform().m11(), 4 + 105 + 4);
    EXPECT_EQ(scene()->tiles()[0]->boundingRect(), QRectF(0, 0, 1.0, 90));
}

TEST_F(StoryBoardTest, HiddenClipKeepsItsPlaceOutOfTheCount)
{
    addClips(3);
    // A hidden part keeps its tile in the list, but the tile is not shown; the next visible tile
    // moves up to x 1, and the width counts two tiles.
    controller.changePart(parts[1], [](Story::Part& p) { p.isVisible = false; });

    EXPECT_FALSE(scene()->tiles()[1]->isVisible());
    EXPECT_DOUBLE_EQ(scene()->tiles()[1]->x(), 1);
    EXPECT_DOUBLE_EQ(scene()->tiles()[2]->x(), 1);
    EXPECT_EQ(scene()->sceneRect().width(), 2 + 4.0 / 148);

    // When all parts are hidden, the strip falls back to the placeholder with no scaling.
    for (const Story::Part* part : parts)
        controller.changePart(part, [](Story::Part& p) { p.isVisible = false; });
    EXPECT_TRUE(scene()->placeholder()->isVisible());
    EXPECT_TRUE(board.transform().isIdentity());
}

// Clips 0..2 on a story composition where clip 1 starts inside clip 0.
class TransitionTest : public StoryBoardTest
{
protected:
    TransitionTest()
    {
        // The story ranges are 0..5000, 4000..9000 and 9000..14000, so only clip 1 starts inside
        // the clip before it. The composition's own range is added to `ranges` as well.
        composition = controller.keep(new Composition::Object);
        composition->range = controller.keep(new Composition::Range);
        addClips(3);
        const long long spans[3][2] = {{0, 5000}, {4000, 9000}, {9000, 14000}};
        for (int i = 0; i < 3; ++i) {
            Composition::Range* range = controller.keep(new Composition::Range);
            range->from = spans[i][0];
            range->to = spans[i][1];
            composition->ranges.insert(range);
            controller.changePart(parts[i], [&](Story::Part& p) { p.storyRange = range; });
        }
        composition->ranges.insert(composition->range);
        controller.changeStory(story, [&](Story::Object& s) { s.storyComposition = composition; });
    }

    void setTransitions(bool on)
    {
        controller.changeStory(story, [&](Story::Object& s) { s.transitionsDescription.hasTransitions = on; });
    }

    int shownTransitions() const
    {
        int shown = 0;
        for (auto* item : scene()->transitions())
            shown += item->isVisible() ? 1 : 0;
        return shown;
    }

    Composition::Object* composition = nullptr;
};

TEST_F(TransitionTest, MarkersStandWhereClipsOverlapAndArePooled)
{
    EXPECT_FALSE(scene()->tiles()[0]->hasTransition());
    EXPECT_TRUE(scene()->tiles()[1]->hasTransition());
    EXPECT_FALSE(scene()->tiles()[2]->hasTransition());
    EXPECT_EQ(shownTransitions(), 0);

    // Markers show only while `hasTransitions` is set. Their z of 2 puts them above the play
    // marker, which has z 1.
    setTransitions(true);
    ASSERT_EQ(scene()->transitions().size(), 1);
    auto* item = scene()->transitions().front();
    EXPECT_TRUE(item->isVisible());
    EXPECT_DOUBLE_EQ(item->zValue(), 2.0);
    // Centred on the gap between the bodies of clips 0 and 1, lifted by
    // half the footer.
    const QRectF box = item->boundingRect();
    EXPECT_NEAR(item->x() + box.width() / 2, 1 + 2.0 / 148, 1e-9);
    // The vertical centre is half the strip height, 55, less half the 20 pixel footer.
    EXPECT_NEAR(item->y() + box.height() / 2, 55 - 10, 1e-9);
    // The marker is 24 pixels wide, which is 24/148 of a unit.
    EXPECT_NEAR(box.width(), 24.0 / 148, 1e-9);

    // Turning transitions off hides the marker but keeps it in the pool; turning them on again
    // shows the same object.
    setTransitions(false);
    EXPECT_EQ(shownTransitions(), 0);
    EXPECT_EQ(scene()->transitions().size(), 1);
    setTransitions(true);
    EXPECT_EQ(scene()->transitions().size(), 1);
    EXPECT_EQ(scene()->transitions().front(), item);
    EXPECT_TRUE(item->isVisible());
}

TEST_F(TransitionTest, TooltipNamesTheOnlyPermittedTransition)
{
    setTransitions(true);
    auto* item = scene()->transitions().front();
    struct Case
    {
        std::deque<std::string> permitted;
        bool named;
    };
    // The tooltip names a transition only when exactly one is permitted.
    const Case cases[] = {{{}, false}, {{"Fade"}, true}, {{"Fade", "Wipe"}, false}};
    for (const Case& c : cases) {
        controller.changeStory(
            story, [&](Story::Object& s) { s.transitionsDescription.permittedTransitions = c.permitted; });
        EXPECT_EQ(!item->tooltipText().isEmpty(), c.named) << c.permitted.size();
    }
}

TEST_F(StoryBoardTest, MarkerFollowsTheCurrentPartAndPosition)
{
    addClips(3);
    // The range is 10000 ms long and the position 5000 ms, so the marker stands 4 + 70 pixels into
    // tile 1.
    Composition::Range* range = controller.keep(new Composition::Range);
    range->from = 0;
    range->to = 10000;
    controller.changePart(parts[1], [&](Story::Part& p) { p.storyRange = range; });
    auto* marker = scene()->marker();
    EXPECT_FALSE(marker->isVisible());

    controller.changeStory(story, [&](Story::Object& s) {
        s.currentPart = parts[1];
        s.positionInCurrentPart = 5000;
    });
    EXPECT_TRUE(marker->isVisible());
    EXPECT_EQ(marker->tapeItem, scene()->tiles()[1]);
    EXPECT_DOUBLE_EQ(marker->zValue(), 1.0);
    // Half way between the margins of tile 1.
    EXPECT_NEAR(marker->x(), 1 + (4 + 70.0) / 148, 1e-9);
    EXPECT_TRUE(scene()->tiles()[1]->isCurrent());
    EXPECT_FALSE(scene()->tiles()[0]->isCurrent());

    // The current part goes: the marker loses its tile first.
    controller.changeStory(story, [&](Story::Object& s) { s.parts.erase(s.parts.begin() + 1); });
    // Erasing the current part's clip detaches the marker from its tile and hides it.
    EXPECT_EQ(marker->tapeItem, nullptr);
    EXPECT_FALSE(marker->isVisible());
}

TEST_F(StoryBoardTest, PlayingBitRetranslatesThePlayAction)
{
    addClips(1);
    // Action 1 is the play action. Its text reads "Pause" while bit 1 of `flags` is set (flags 1
    // and 3), and "Play" when it is clear.
    QAction* play = board.actions().at(1);
    EXPECT_EQ(play->text(), "Play");
    controller.changeStory(story, [](Story::Object& s) { s.flags = 1; });
    EXPECT_EQ(play->text(), "Pause");
    // Another bit alone changes nothing.
    controller.changeStory(story, [](Story::Object& s) { s.flags = 3; });
    EXPECT_EQ(play->text(), "Pause");
    controller.changeStory(story, [](Story::Object& s) { s.flags = 0; });
    EXPECT_EQ(play->text(), "Play");
}

// Prefixes every text of the storyboard's contexts with "de:".
class PrefixTranslator : public QTranslator
{
public:
    // Returning false keeps the translator in use by Qt.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        // The prefix test also covers nested contexts such as "StoryBoardScene::…". For any other
        // context the empty result lets Qt fall back to the source text.
        if (QByteArray(context).startsWith("StoryBoardScene"))
            return QStringLiteral("de:") + QString::fromUtf8(source);
        return QString();
    }
};

TEST_F(StoryBoardTest, LanguageChangeRetranslatesActionsAndTiles)
{
    addClips(1);
    controller.changePart(parts[0], [](Story::Part& p) { p.autoContrast = true; });
    controller.changeStory(story, [](Story::Object& s) { s.flags = 1; });
    PrefixTranslator translator;
    // The texts change on the language change event, for which QTRY waits. The effect names are
    // translated as well, and removing the translator brings the plain texts back.
    QCoreApplication::installTranslator(&translator);
    QTRY_COMPARE(board.actions().at(1)->text(), QString("de:Pause"));
    EXPECT_EQ(board.actions().at(6)->text(), "de:File information");
    EXPECT_EQ(scene()->tiles()[0]->effects(), (QStringList{"de:Auto contrast"}));
    QCoreApplication::removeTranslator(&translator);
    QTRY_COMPARE(board.actions().at(1)->text(), QString("Pause"));
}

TEST_F(StoryBoardTest, StyleSheetSetsTheProperties)
{
    // These values are the ones the theme's style sheet sets on the board.
    EXPECT_EQ(board.clipFooterHeight(), 20);
    EXPECT_EQ(board.clipMarginLeft(), 4);
    EXPECT_EQ(board.clipMarginBottom(), 5);
    EXPECT_EQ(board.markerWidth(), 2);
    EXPECT_TRUE(board.clipActiveBorderColor().isValid());
    EXPECT_EQ(board.clipBackgroundSelected().style(), Qt::SolidPattern);
    EXPECT_FALSE(board.transitionPixmap().isNull());
    EXPECT_FALSE(board.quantityPixmap().isNull());
    EXPECT_EQ(board.placeholderPixmapPrefix(), ":/storyboard/placeholder/");

    // A sheet that sets a few leaves the others as they start.
    StoryBoard bare;
    // Only the footer height is set here, so the other properties keep their starting values: 0,
    // an invalid colour, no brush and a null pixmap.
    bare.setStyleSheet("StoryBoard { qproperty-clipFooterHeight: 7; }");
    bare.ensurePolished();
    EXPECT_EQ(bare.clipFooterHeight(), 7);
    EXPECT_EQ(bare.clipMarginLeft(), 0);
    EXPECT_FALSE(bare.markerColor().isValid());
    EXPECT_EQ(bare.sceneBackground().style(), Qt::NoBrush);
    EXPECT_TRUE(bare.speedPixmap().isNull());

    // The view answers as the style interface by name.
    EXPECT_EQ(static_cast<StoryBoardStyle*>(board.qt_metacast("StoryBoardStyle")), static_cast<StoryBoardStyle*>(&board));
    QStringList names;
    // Only the properties that StoryBoard itself declares are counted, from `propertyOffset`.
    // `markerColor` must come right after `clipSeparatorColorSelected` in declaration order.
    for (int i = board.metaObject()->propertyOffset(); i < board.metaObject()->propertyCount(); ++i)
        names << board.metaObject()->property(i).name();
    EXPECT_EQ(names.size(), 22);
    EXPECT_EQ(names.indexOf("markerColor"), names.indexOf("clipSeparatorColorSelected") + 1);
}

} // namespace
