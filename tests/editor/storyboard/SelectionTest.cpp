// Clicks select clips and make one current; the selection reaches the
// parts; the commands send their requests and document messages.

#include "StoryBoardFixture.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QWheelEvent>
#include "../../support/qt_checks.h"

namespace {

// The anchor is the tile of the last plain click. Each Shift-click marks the closed range from the
// anchor to the clicked tile, in either direction, and replaces the earlier range: with the anchor
// at 2, Shift on 0 gives {0, 1, 2}, not {0, …, 5}.
TEST_F(StoryBoardTest, ShiftClicksMarkFromTheAnchor)
{
    addClips(7);
    click(2);
    EXPECT_EQ(marking(), (QList<int>{2}));
    click(5, Qt::ShiftModifier);
    EXPECT_EQ(marking(), (QList<int>{2, 3, 4, 5}));
    EXPECT_EQ(selectedNames(), (QStringList{"2", "3", "4", "5"}));
    // The first Shift-click did not move the anchor, so this range is counted from 2 again.
    click(0, Qt::ShiftModifier);
    EXPECT_EQ(marking(), (QList<int>{0, 1, 2}));
    EXPECT_EQ(selectedNames(), (QStringList{"0", "1", "2"}));
}

TEST_F(StoryBoardTest, ShiftClickWithoutAnchorTileStartsANewAnchor)
{
    addClips(5);
    click(1);
    // Erasing part 1 takes away the anchor's tile. The tiles now hold "0", "2", "3", "4", and the
    // indices below are positions in that list.
    controller.changeStory(story, [&](Story::Object& s) { s.parts.erase(s.parts.begin() + 1); });
    // With no anchor tile left, the Shift-click acts as a plain click: it marks only tile 3 and
    // makes it the new anchor.
    click(3, Qt::ShiftModifier);
    EXPECT_EQ(marking(), (QList<int>{3}));
    click(1, Qt::ShiftModifier);
    // The range runs from the new anchor at 3 down to the clicked tile 1.
    EXPECT_EQ(marking(), (QList<int>{1, 2, 3}));
}

// With Control, the left button toggles a tile. The right button adds an unmarked tile (tile 0)
// but leaves a marked one marked (tile 1), so it never unmarks.
TEST_F(StoryBoardTest, ControlClicksToggleWithTheLeftButtonOnly)
{
    addClips(4);
    struct Step
    {
        int tile;
        Qt::MouseButton button;
        QList<int> marked;
    };
    const Step steps[] = {
        {1, Qt::LeftButton, {1}},
        {3, Qt::LeftButton, {1, 3}},
        {1, Qt::RightButton, {1, 3}},
        {1, Qt::LeftButton, {3}},
        {0, Qt::RightButton, {0, 3}},
    };
    for (const Step& step : steps) {
        click(step.tile, Qt::ControlModifier, step.button);
        // Streaming the tile into the message names the step that failed.
        EXPECT_EQ(marking(), step.marked) << step.tile;
    }
    // Control or Shift on empty strip changes nothing; a plain press there
    // empties the selection.
    const QPoint empty = board.mapFromScene(QPointF(4.5, 50));
    QTest::mouseClick(board.viewport(), Qt::LeftButton, Qt::ControlModifier, empty);
    QTest::mouseClick(board.viewport(), Qt::LeftButton, Qt::ShiftModifier, empty);
    EXPECT_EQ(marking(), (QList<int>{0, 3}));
    QTest::mouseClick(board.viewport(), Qt::LeftButton, Qt::NoModifier, empty);
    EXPECT_TRUE(marking().isEmpty());
    EXPECT_TRUE(selectedNames().isEmpty());
}

TEST_F(StoryBoardTest, PlainClickMakesTheClipCurrentAndAlone)
{
    addClips(4);
    click(0);
    click(2, Qt::ShiftModifier);
    // The press on a marked tile keeps the group (a drag may follow) ...
    QTest::mousePress(board.viewport(), Qt::LeftButton, Qt::NoModifier, tilePoint(1));
    EXPECT_EQ(marking(), (QList<int>{0, 1, 2}));
    // ... the release leaves it alone and current.
    QTest::mouseRelease(board.viewport(), Qt::LeftButton, Qt::NoModifier, tilePoint(1));
    EXPECT_EQ(marking(), (QList<int>{1}));
    // Besides the marking, the release makes the story's current part this clip, sets the position
    // in it to 0, and the tile reports itself as current.
    EXPECT_EQ(story->currentPart, parts[1]);
    EXPECT_EQ(story->positionInCurrentPart, 0);
    EXPECT_TRUE(scene()->tiles()[1]->isCurrent());
}

TEST_F(StoryBoardTest, ReleaseOverTheViewEmitsClicked)
{
    QSignalSpy clicked(&board, &StoryBoard::clicked);
    // A right-button click over empty view counts as well: clicked is emitted on release whatever
    // lies under the pointer, so the tile click makes two.
    QTest::mouseClick(board.viewport(), Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    addClips(1);
    click(0);
    EXPECT_EQ(clicked.count(), 2);
}

TEST_F(StoryBoardTest, DoubleClickAndPlayAllAskToPlay)
{
    addClips(3);
    QSignalSpy start(&board, &StoryBoard::playbackStartRequested);
    QSignalSpy stop(&board, &StoryBoard::playbackStopRequested);

    // A Shift double-click does not start playback.
    QTest::mouseDClick(board.viewport(), Qt::LeftButton, Qt::ShiftModifier, tilePoint(1));
    EXPECT_EQ(start.count(), 0);
    QTest::mouseDClick(board.viewport(), Qt::LeftButton, Qt::NoModifier, tilePoint(1));
    ASSERT_EQ(start.count(), 1);
    // A double-clicked tile asks to play with false, while playAll below passes true and also
    // empties the marking.
    EXPECT_FALSE(start.takeFirst().at(0).toBool());

    board.selectAll();
    board.playAll();
    ASSERT_EQ(start.count(), 1);
    EXPECT_TRUE(start.takeFirst().at(0).toBool());
    EXPECT_TRUE(marking().isEmpty());

    // takeFirst emptied the spy, so a count of 1 means this toggle asked to start; once flags is 1
    // the same toggle asks to stop instead.
    board.togglePlaying();
    EXPECT_EQ(start.count(), 1);
    controller.changeStory(story, [](Story::Object& s) { s.flags = 1; });
    board.togglePlaying();
    EXPECT_EQ(stop.count(), 1);
}

TEST_F(StoryBoardTest, CopyCutAndPasteGoToTheDocument)
{
    addClips(2);
    struct Case
    {
        void (StoryBoard::*command)();
        const char* message;
    };
    const Case cases[] = {{&StoryBoard::copySelected, "CopyPaste 0"}, {&StoryBoard::cutSelected, "CopyPaste 1"},
        {&StoryBoard::paste, "CopyPaste 2"}};
    for (const Case& c : cases) {
        // Both records are cleared before each command, so only that command's message and story
        // are compared.
        documents.received.clear();
        documents.stories.clear();
        (board.*c.command)();
        EXPECT_EQ(documents.received, (std::vector<std::string>{c.message}));
        EXPECT_EQ(documents.stories, (std::vector<const Story::Object*>{story}));
    }
    // The context actions reach the same commands.
    documents.received.clear();
    // Actions 3 and 4 send the copy and paste messages. This depends on the order in which the
    // board adds its actions.
    board.actions().at(3)->trigger();
    board.actions().at(4)->trigger();
    EXPECT_EQ(documents.received, (std::vector<std::string>{"CopyPaste 0", "CopyPaste 2"}));
}

TEST_F(StoryBoardTest, DeleteRemovesTheMarkedClipsInOneChange)
{
    addClips(5);
    click(3);
    click(1, Qt::ControlModifier);
    click(4, Qt::ControlModifier);
    // Clearing here leaves only the changes made by the delete.
    controller.storyChanges.clear();

    board.deleteSelected();
    ASSERT_EQ(controller.storyChanges.size(), 1u);
    // Tiles 1, 3 and 4 were marked; a single change leaves "0" and "2".
    EXPECT_EQ(controller.storyChanges.front(), (QStringList{"0", "2"}));
    EXPECT_EQ(tileNames(), (QStringList{"0", "2"}));
    // The story keeps clip 3 current although it is gone; nothing shows it.
    EXPECT_TRUE(marking().isEmpty());

    // After the delete, tile 1 holds "2".
    click(1);
    board.deleteSelected();
    EXPECT_EQ(tileNames(), (QStringList{"0"}));
}

TEST_F(StoryBoardTest, DeleteKeepsTheCurrentClipMarked)
{
    addClips(4);
    click(1);
    board.selectAll();
    // This replaces the selectAll marking with tiles "0" and "2", leaving out the current clip
    // "1".
    scene()->setItemMarking({0, 2});
    board.deleteSelected();
    EXPECT_EQ(tileNames(), (QStringList{"1", "3"}));
    // Clip "1" is now at tile 0 and is marked and selected again.
    EXPECT_EQ(marking(), (QList<int>{0}));
    EXPECT_EQ(selectedNames(), (QStringList{"1"}));
}

TEST_F(StoryBoardTest, NextAndPreviousClipSkipHiddenClips)
{
    addClips(4);
    // With part 1 hidden, forward steps go 0, 2, 3 and stay at 3; backward steps go 2, 0 and stay
    // at 0.
    controller.changePart(parts[1], [](Story::Part& p) { p.isVisible = false; });
    struct Step
    {
        void (StoryBoard::*command)();
        int current;
    };
    const Step steps[] = {{&StoryBoard::nextClip, 0}, {&StoryBoard::nextClip, 2}, {&StoryBoard::nextClip, 3},
        {&StoryBoard::nextClip, 3}, {&StoryBoard::prevClip, 2}, {&StoryBoard::prevClip, 0},
        {&StoryBoard::prevClip, 0}};
    // No clip is current before the loop, so the first nextClip picks tile 0; each step also
    // leaves only the new current tile marked.
    for (const Step& step : steps) {
        (board.*step.command)();
        EXPECT_EQ(story->currentPart, parts[step.current]);
        EXPECT_EQ(marking(), (QList<int>{step.current}));
    }
    // From no current clip backwards: the last one.
    controller.changeStory(story, [](Story::Object& s) { s.currentPart = nullptr; });
    board.prevClip();
    EXPECT_EQ(story->currentPart, parts[3]);
}

TEST_F(StoryBoardTest, ArrowKeysMoveTheCurrentClipWhileTheStripHasFocus)
{
    addClips(3);
    board.activateWindow();
    board.setFocus();
    // Key events reach the board only once it holds focus, which window activation can give late;
    // QTRY_VERIFY polls until it does.
    QTRY_VERIFY(board.hasFocus());
    // With no current clip yet, Right picks the first one.
    QTest::keyClick(&board, Qt::Key_Right);
    EXPECT_EQ(story->currentPart, parts[0]);
    QTest::keyClick(&board, Qt::Key_Right);
    EXPECT_EQ(story->currentPart, parts[1]);
    QTest::keyClick(&board, Qt::Key_Left);
    EXPECT_EQ(story->currentPart, parts[0]);
    // Backspace deletes the current clip "0".
    QTest::keyClick(&board, Qt::Key_Backspace);
    EXPECT_EQ(tileNames(), (QStringList{"1", "2"}));
    QTest::keySequence(&board, QKeySequence::SelectAll);
    EXPECT_EQ(marking(), (QList<int>{0, 1}));
    QTest::keySequence(&board, QKeySequence::Cut);
    EXPECT_EQ(documents.received, (std::vector<std::string>{"CopyPaste 1"}));
    // With both remaining tiles marked by SelectAll, Control+Backspace deletes them both; the cut
    // above only sent its message.
    QTest::keyClick(&board, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_TRUE(tileNames().isEmpty());
}

TEST_F(StoryBoardTest, WheelScrollsTheStripSideways)
{
    addClips(20);
    QScrollBar* bar = board.horizontalScrollBar();
    // Twenty clips make the strip wider than the 900-pixel view, so the horizontal bar has a
    // range.
    ASSERT_GT(bar->maximum(), 0);
    // Each added clip was scrolled into view: the strip shows its end.
    EXPECT_EQ(bar->value(), bar->maximum());
    bar->setValue(0);
    const QPoint at = tilePoint(1);
    // A vertical delta of -120 is one wheel notch downward; the board turns it into a horizontal
    // scroll to the right and leaves the vertical bar at 0.
    QWheelEvent wheel(at, board.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(board.viewport(), &wheel);
    EXPECT_GT(bar->value(), 0);
    EXPECT_EQ(board.verticalScrollBar()->value(), 0);
}

TEST_F(StoryBoardTest, ClickedClipScrollsIntoViewOtherCurrentClipsAreCentred)
{
    addClips(20);
    QScrollBar* bar = board.horizontalScrollBar();
    bar->setValue(0);
    const auto shown = [&] { return board.mapToScene(board.viewport()->rect()).boundingRect(); };
    // Tile 5 stands partly beyond the right edge; a click only brings it in.
    ASSERT_LT(shown().right(), 6.0);
    // Scene x 5.1 hits tile 5 near its left end.
    QTest::mouseClick(board.viewport(), Qt::LeftButton, Qt::NoModifier, board.mapFromScene(QPointF(5.1, 50)));
    EXPECT_EQ(story->currentPart, parts[5]);
    // The view scrolls only until its right edge meets the tile's right end at 6.0.
    EXPECT_NEAR(shown().right(), 6.0, 0.05);

    board.nextClip();
    board.nextClip();
    board.nextClip();
    EXPECT_EQ(story->currentPart, parts[8]);
    // Reached by stepping, tile 8 is centred: the view's middle is the tile's middle, 8.5.
    EXPECT_NEAR(shown().center().x(), 8.5, 0.05);
    const int centred = bar->value();

    // While playing, a current clip that is fully shown stays where it is.
    controller.changeStory(story, [](Story::Object& s) { s.flags = 1; });
    // Tile 9 lies inside the centred view, so moving the current clip there leaves the scroll
    // value unchanged.
    controller.changeStory(story, [&](Story::Object& s) { s.currentPart = parts[9]; });
    EXPECT_EQ(bar->value(), centred);
}

TEST_F(StoryBoardTest, ContextMenusDependOnWhatIsUnderThePointer)
{
    addClips(2);
    const auto texts = [](QMenu& menu) {
        QStringList list;
        for (QAction* action : menu.actions())
            list << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return list;
    };
    {
        QMenu menu;
        // With no item (empty strip), the menu offers only the board-wide play and paste entries.
        EXPECT_TRUE(scene()->fillContextMenuForItem(&menu, nullptr));
        EXPECT_EQ(texts(menu), (QStringList{"Play", "Play All", "-", "Paste"}));
    }
    {
        QMenu menu;
        EXPECT_TRUE(scene()->fillContextMenuForItem(&menu, scene()->tiles()[1]));
        EXPECT_EQ(texts(menu), (QStringList{"Selected clips properties", "-", "Play", "Play All", "-", "Copy",
                                   "Paste", "Delete", "-", "File information"}));
    }
    {
        QMenu menu;
        // The marker and the placeholder get no menu, and the call returns false.
        EXPECT_FALSE(scene()->fillContextMenuForItem(&menu, scene()->marker()));
        EXPECT_FALSE(scene()->fillContextMenuForItem(&menu, scene()->placeholder()));
    }
    // The action's properties for the parser and the availability check.
    const QList<QAction*> actions = board.actions();
    // The other tests address these seven actions by position.
    ASSERT_EQ(actions.size(), 7);
    EXPECT_EQ(actions[1]->property("hotkeyTag").toString(), "playpause");
    EXPECT_EQ(actions[4]->property("condition").toString(), "paste");
    EXPECT_FALSE(actions[6]->property("condition").isValid());
}

TEST_F(StoryBoardTest, FileInformationNamesTheContextClip)
{
    addClips(3);
    QSignalSpy info(&board, &StoryBoard::infoRequested);
    QSignalSpy properties(&board, &StoryBoard::clipPropertiesRequested);
    QMenu menu;
    // Filling the menu for tile 2 makes it the context clip that action 6 reports.
    scene()->fillContextMenuForItem(&menu, scene()->tiles()[2]);
    board.actions().at(6)->trigger();
    // Action 0 asks once for the selected clips' properties.
    board.actions().at(0)->trigger();
    EXPECT_EQ(properties.count(), 1);

    // The clip goes before the request: -1, which the receiver must expect.
    controller.changeStory(story, [&](Story::Object& s) { s.parts.pop_back(); });
    board.actions().at(6)->trigger();
    // Two info requests: first the clip at index 2, then -1 once that clip is gone.
    ASSERT_EQ(info.count(), 2);
    EXPECT_EQ(info.at(0).at(0).toInt(), 2);
    EXPECT_EQ(info.at(1).at(0).toInt(), -1);
}

TEST_F(StoryBoardTest, CommandsWithoutStoryDoNothing)
{
    // Without a story, each command below returns before sending an add request, a document
    // message or a playback signal.
    board.setStory(nullptr);
    QSignalSpy start(&board, &StoryBoard::playbackStartRequested);
    board.addFiles({"/a.mp4"});
    board.copySelected();
    board.deleteSelected();
    board.nextClip();
    board.togglePlaying();
    EXPECT_TRUE(controller.addRequests.empty());
    EXPECT_TRUE(documents.received.empty());
    EXPECT_EQ(start.count(), 0);
}

} // namespace
