// Dragging marked clips to another place, and dropping files and folders.

#include "StoryBoardFixture.h"

#include <QDir>
#include <QDrag>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>

namespace {

// Replaces the scene's real drag loop with `dragRunner`, counts the drags that start and keeps the
// pixmap of the last one.
class DragTest : public StoryBoardTest
{
protected:
    // Marks the tiles, presses on the first and moves the pointer `distance`
    // pixels right; the drag, when one starts, runs `during`.
    void dragFrom(const QList<int>& marked, int distance, std::function<Qt::DropAction(QDrag*)> during)
    {
        // The marking is set directly as tile indices, without clicks.
        scene()->setItemMarking(QSet<int>(marked.begin(), marked.end()));
        // `during` is captured by value, and the fixture (drags, picture) by reference; the hook
        // exists only for this one call.
        scene()->dragRunner = [&, during](QDrag* drag) {
            ++drags;
            picture = drag->pixmap();
            return during(drag);
        };
        // The press lands 30 pixels left of the point `tilePoint` gives for the first marked tile,
        // so a move of 40 still stays near that tile.
        const QPoint press = tilePoint(marked.first()) - QPoint(30, 0);
        QTest::mousePress(board.viewport(), Qt::LeftButton, Qt::NoModifier, press);
        moveWithLeftButton(press + QPoint(distance, 0));
        // Clears the hook, so no later drag runs a runner that still refers to this call's
        // `during`.
        scene()->dragRunner = nullptr;
    }

    // A drop onto the strip at scene x, as the drag loop delivers it.
    std::function<Qt::DropAction(QDrag*)> dropAt(double x)
    {
        // The action stays IgnoreAction unless the drop handler sets it; each `sendDrag` must
        // report the event as accepted.
        return [this, x](QDrag* drag) {
            EXPECT_TRUE(sendDrag(QEvent::GraphicsSceneDragEnter, x + 0.5, drag->mimeData()));
            EXPECT_TRUE(sendDrag(QEvent::GraphicsSceneDragMove, x, drag->mimeData()));
            Qt::DropAction action = Qt::IgnoreAction;
            EXPECT_TRUE(sendDrag(QEvent::GraphicsSceneDrop, x, drag->mimeData(), &action));
            return action;
        };
    }

    int drags = 0;
    QPixmap picture;
};

// A move of 20 pixels starts no drag and a move of 21 starts one; after the runner returns, the
// scene has left the dragging state.
TEST_F(DragTest, DragStartsPastTwentyPixels)
{
    addClips(3);
    const auto cancel = [](QDrag*) { return Qt::IgnoreAction; };
    dragFrom({0}, 20, cancel);
    EXPECT_EQ(drags, 0);
    dragFrom({0}, 21, cancel);
    EXPECT_EQ(drags, 1);
    EXPECT_FALSE(scene()->isDragging());
}

TEST_F(DragTest, MarkedTilesMoveWhereTheyAreDroppedInOneChange)
{
    addClips(7);
    controller.storyChanges.clear();
    // Lifting tiles 1, 3 and 5 leaves 0, 2, 4, 6 on the strip and three stashed tiles. Dropping at
    // x 0 puts them in front, in their old order, giving 1, 3, 5, 0, 2, 4, 6.
    dragFrom({1, 3, 5}, 40, [&](QDrag* drag) {
        // Lifted: the strip closed the gaps.
        EXPECT_EQ(tileNames(), (QStringList{"0", "2", "4", "6"}));
        EXPECT_EQ(scene()->stashed().size(), 3);
        EXPECT_EQ(drag->mimeData()->data(StoryBoardScene::itemMimeData), QByteArray("0"));
        return dropAt(0)(drag);
    });
    ASSERT_EQ(drags, 1);
    // The whole move reaches the controller as a single story change. The moved tiles stay marked
    // at their new indices 0..2, and the first moved clip becomes the current part.
    ASSERT_EQ(controller.storyChanges.size(), 1u);
    EXPECT_EQ(controller.storyChanges.front(), (QStringList{"1", "3", "5", "0", "2", "4", "6"}));
    EXPECT_EQ(order(), (QStringList{"1", "3", "5", "0", "2", "4", "6"}));
    EXPECT_EQ(tileNames(), order());
    EXPECT_TRUE(scene()->stashed().isEmpty());
    EXPECT_EQ(marking(), (QList<int>{0, 1, 2}));
    EXPECT_EQ(story->currentPart, parts[1]);
}

TEST_F(DragTest, CancelledDragPutsTheTilesBackAsOneBlock)
{
    addClips(6);
    controller.storyChanges.clear();
    // With tiles 1 and 4 lifted and the drag cancelled, both go back together at the place of the
    // first one: 0, 1, 4, 2, 3, 5. This still counts as one story change.
    dragFrom({1, 4}, 40, [](QDrag*) { return Qt::IgnoreAction; });
    ASSERT_EQ(controller.storyChanges.size(), 1u);
    EXPECT_EQ(controller.storyChanges.front(), (QStringList{"0", "1", "4", "2", "3", "5"}));
    EXPECT_EQ(tileNames(), (QStringList{"0", "1", "4", "2", "3", "5"}));
}

TEST_F(DragTest, MoveAcceptedOutsideKeepsTheClips)
{
    addClips(4);
    controller.storyChanges.clear();
    // No drop reaches the scene here, and the runner reports a move accepted elsewhere; the story
    // keeps its order, but one change with that same order is still sent.
    dragFrom({2}, 40, [](QDrag*) { return Qt::MoveAction; });
    ASSERT_EQ(controller.storyChanges.size(), 1u);
    EXPECT_EQ(controller.storyChanges.front(), (QStringList{"0", "1", "2", "3"}));
    EXPECT_EQ(tileNames(), (QStringList{"0", "1", "2", "3"}));
    EXPECT_TRUE(scene()->stashed().isEmpty());
}

TEST_F(DragTest, LeavingTheStripRemovesThePlaceholder)
{
    addClips(3);
    dragFrom({0}, 40, [&](QDrag* drag) {
        // With tile 0 lifted, an enter at 1.5 places the "*" placeholder at index 1, between clips
        // 1 and 2, at scene x 1.
        EXPECT_TRUE(sendDrag(QEvent::GraphicsSceneDragEnter, 1.5, drag->mimeData()));
        EXPECT_EQ(tileNames(), (QStringList{"1", "*", "2"}));
        EXPECT_DOUBLE_EQ(scene()->tiles()[1]->x(), 1);
        // Leaving the strip removes the placeholder and resets the drop position to -1; the cancel
        // afterwards restores the order 0, 1, 2.
        sendDrag(QEvent::GraphicsSceneDragLeave, 1.5, drag->mimeData());
        EXPECT_EQ(tileNames(), (QStringList{"1", "2"}));
        EXPECT_EQ(scene()->dragItemPosition(), -1);
        return Qt::IgnoreAction;
    });
    EXPECT_EQ(tileNames(), (QStringList{"0", "1", "2"}));
    EXPECT_EQ(order(), (QStringList{"0", "1", "2"}));
}

TEST_F(DragTest, PictureShowsTheCountOfSeveralTiles)
{
    addClips(4);
    dragFrom({0}, 40, [](QDrag*) { return Qt::IgnoreAction; });
    ASSERT_FALSE(picture.isNull());
    // 148 by 110 is one tile in view pixels (the 4 + 140 + 4 width and the 110 high strip used in
    // the other tests).
    EXPECT_EQ(picture.size(), QSize(148, 110));
    const QColor badge = board.quantityPixmap().toImage().pixelColor(15, 15);
    const QPoint centre(picture.width() / 2 - 8, picture.height() / 2);
    EXPECT_NE(picture.toImage().pixelColor(centre), badge);

    drags = 0;
    // With three tiles marked, the probe point near the centre of the picture shows the badge
    // colour; with one tile it does not.
    dragFrom({0, 1, 2}, 40, [](QDrag*) { return Qt::IgnoreAction; });
    ASSERT_EQ(drags, 1);
    EXPECT_EQ(picture.toImage().pixelColor(centre), badge);
}

TEST_F(DragTest, StoryChangeDuringTheDragKeepsThePlaceholder)
{
    addClips(3);
    dragFrom({0}, 40, [&](QDrag* drag) {
        // The enter at 1.2 puts the placeholder at index 1. The controller then swaps the stored
        // parts 1 and 2, and the placeholder must keep its index.
        EXPECT_TRUE(sendDrag(QEvent::GraphicsSceneDragEnter, 1.2, drag->mimeData()));
        // Another view changes the order meanwhile.
        controller.changeStory(story, [](Story::Object& s) { std::swap(s.parts[1], s.parts[2]); });
        EXPECT_EQ(scene()->dragItemPosition(), 1);
        Qt::DropAction action = Qt::IgnoreAction;
        EXPECT_TRUE(sendDrag(QEvent::GraphicsSceneDrop, 1.2, drag->mimeData(), &action));
        return action;
    });
    // The lifted clip 0 lands at index 1 among the remaining clips 2 and 1, which were swapped
    // during the drag.
    EXPECT_EQ(order(), (QStringList{"2", "0", "1"}));
    // No DraggingItem may be left in the scene once the drag ends.
    int dropTiles = 0;
    for (QGraphicsItem* item : scene()->items())
        if (dynamic_cast<StoryBoardScene::DraggingItem*>(item))
            ++dropTiles;
    EXPECT_EQ(dropTiles, 0);
}

TEST_F(DragTest, LiftedClipRemovedDuringTheDragIsGoneAfterwards)
{
    addClips(4);
    dragFrom({1, 2}, 40, [&](QDrag*) {
        // Erasing index 1 removes clip 1, one of the two lifted clips, so only clip 2 stays
        // stashed; after the cancel, clip 1 is gone and clip 2 is back in its place.
        controller.changeStory(story, [&](Story::Object& s) { s.parts.erase(s.parts.begin() + 1); });
        EXPECT_EQ(scene()->stashed().size(), 1);
        return Qt::IgnoreAction;
    });
    EXPECT_EQ(order(), (QStringList{"0", "2", "3"}));
    EXPECT_EQ(tileNames(), order());
    EXPECT_FALSE(scene()->isDragging());
}

// Files dropped from outside.
class FileDropTest : public StoryBoardTest
{
protected:
    FileDropTest()
    {
        EXPECT_TRUE(dir.isValid());
        // With `applyAdds` off, the add requests are only recorded and never become parts, so the
        // tiles stay as they were.
        controller.applyAdds = false;
    }

    // Creates an empty file along with any missing parent folders, and returns its absolute path.
    QString make(const QString& relative)
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return QFileInfo(path).absoluteFilePath();
    }

    QString folder(const QString& relative)
    {
        QDir().mkpath(dir.filePath(relative));
        return QFileInfo(dir.filePath(relative)).absoluteFilePath();
    }

    // The caller owns the returned QMimeData; the callers wrap it in a unique_ptr.
    static QMimeData* urls(const QStringList& paths)
    {
        QMimeData* data = new QMimeData;
        QList<QUrl> list;
        for (const QString& path : paths)
            list << QUrl::fromLocalFile(path);
        data->setUrls(list);
        return data;
    }

    // Drops the paths at scene x; the paths of the add requests sent.
    QStringList drop(const QStringList& paths, double x, bool* accepted = nullptr)
    {
        // The paths returned come from every add request the controller has recorded, not just
        // those of this drop.
        std::unique_ptr<QMimeData> data(urls(paths));
        const bool entered = sendDrag(QEvent::GraphicsSceneDragEnter, x, data.get());
        sendDrag(QEvent::GraphicsSceneDragMove, x, data.get());
        const bool dropped = sendDrag(QEvent::GraphicsSceneDrop, x, data.get());
        if (accepted)
            *accepted = entered && dropped;
        QStringList sent;
        for (const auto& request : controller.addRequests)
            sent << request.path;
        return sent;
    }

    QTemporaryDir dir;
};

TEST_F(FileDropTest, SupportedFilesBecomeAddRequestsAtTheDropIndex)
{
    addClips(3);
    const QString upper = make("CLIP.MP4");
    const QString text = make("notes.txt");
    const QString photo = make("photo.jpg");
    bool accepted = false;
    // Extensions are matched without regard to case (CLIP.MP4), and the text file is left out. The
    // dropped files take consecutive indices starting at the drop place: 1.7 gives 1, then 2.
    EXPECT_EQ(drop({upper, text, photo}, 1.7, &accepted), (QStringList{upper, photo}));
    EXPECT_TRUE(accepted);
    ASSERT_EQ(controller.addRequests.size(), 2u);
    EXPECT_EQ(controller.addRequests[0].index, 1);
    EXPECT_EQ(controller.addRequests[1].index, 2);
    EXPECT_EQ(controller.addRequests[0].type, 2);
    EXPECT_EQ(scene()->dragItemPosition(), -1);
    EXPECT_EQ(tileNames(), (QStringList{"0", "1", "2"}));
}

TEST_F(FileDropTest, UnsupportedFilesAreRefusedWithoutPlaceholder)
{
    addClips(2);
    const QString text = make("notes.txt");
    std::unique_ptr<QMimeData> data(urls({text}));
    // When no file is supported, enter, move and drop are all refused, and no placeholder ever
    // appears.
    EXPECT_FALSE(sendDrag(QEvent::GraphicsSceneDragEnter, 0.5, data.get()));
    EXPECT_EQ(scene()->dragItemPosition(), -1);
    EXPECT_FALSE(sendDrag(QEvent::GraphicsSceneDragMove, 0.5, data.get()));
    EXPECT_FALSE(sendDrag(QEvent::GraphicsSceneDrop, 0.5, data.get()));
    EXPECT_TRUE(controller.addRequests.empty());
    EXPECT_EQ(tileNames(), (QStringList{"0", "1"}));
}

// The scan skips .txt files, hidden files, hidden folders and both links. The folder's own files
// come before those of its subfolders, which are walked depth first: a, b, c.
TEST_F(FileDropTest, FoldersAddTheirOwnFilesFirstThenSubfoldersDepthFirst)
{
    const QString a = make("media/a.mp4");
    make("media/skip.txt");
    make("media/.hidden.mp4");
    const QString b = make("media/sub/b.MOV");
    const QString c = make("media/sub/deeper/c.jpg");
    make("media/.secret/d.mp4");
    const QString e = make("outside/e.mp4");
    QFile::link(dir.filePath("outside"), dir.filePath("media/link"));
    QFile::link(e, dir.filePath("media/linked.mp4"));
    // A folder whose name ends in a supported extension is sent as a path itself, and the files
    // inside it are sent after it.
    const QString clip = folder("media.mp4");
    const QString inClip = make("media.mp4/inner.mp4");

    const QStringList found = parseDirectory(folder("media"), board.storyScene()->fileExtensions());
    EXPECT_EQ(found, (QStringList{a, b, c}));

    EXPECT_EQ(drop({folder("media"), clip}, 0.2), (QStringList{a, b, c, clip, inClip}));
}

TEST_F(FileDropTest, FolderScanStopsAtItsBudget)
{
    for (int i = 0; i < 5; ++i)
        make(QString("many/%1.mp4").arg(i));
    for (int i = 0; i < 4; ++i)
        make(QString("many/f%1/x.mp4").arg(i));
    const QStringList patterns{"*.mp4"};
    EXPECT_EQ(parseDirectory(folder("many"), patterns).size(), 9);
    // A third argument of 3 stops the scan after three files.
    EXPECT_EQ(parseDirectory(folder("many"), patterns, 3, 100).size(), 3);
    // The folder itself and two subfolders.
    EXPECT_EQ(parseDirectory(folder("many"), patterns, 100, 3).size(), 7);
}

TEST_F(FileDropTest, SupportCheckTable)
{
    const QString folderPath = folder("box");
    struct Case
    {
        QStringList paths;
        bool supported;
    };
    // The check passes when any one path is supported, and any folder counts as supported. An
    // empty list does not pass.
    const Case cases[] = {
        {{make("x.MP4")}, true},
        {{make("x.txt")}, false},
        {{make("x.txt"), make("y.mov")}, true},
        {{folderPath}, true},
        {{}, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QMimeData> data(urls(c.paths));
        EXPECT_EQ(isMimeDataContainsSupportedFile(data.get(), board.storyScene()->fileExtensions()), c.supported)
            << c.paths.join(",").toStdString();
    }
    // A path given as plain text and not as a URL is not counted.
    QMimeData text;
    text.setText("/x.mp4");
    EXPECT_FALSE(isMimeDataContainsSupportedFile(&text, board.storyScene()->fileExtensions()));
}

} // namespace
