// A clip's storyboard tile shows the clip as the player and the export do:
// turned after a turn, unturned again after its undo, and turned after the
// project is saved and opened again. Read back from the tile's pixels on
// the storyboard, over the editor's own controllers.
#include "EditorControllersFixture.h"

#include "application/storyboard/StoryBoardItems.h"

#include <Zolvex/Gui/StandardDialogs.h>

#include <QFileInfo>
#include <QImage>

namespace {

// The flat grey of the clips' pictures, as the tile draws it.
bool isPicture(QRgb p)
{
    return qRed(p) > 140 && qGreen(p) > 140 && qBlue(p) > 140 && std::abs(qRed(p) - qBlue(p)) < 30;
}

class TurnedTileTest : public EditorControllersFixture
{
protected:
    void TearDown() override
    {
        Zolvex::Gui::StandardDialogs::SetTestAnswerer(nullptr);
        EditorControllersFixture::TearDown();
    }

    // The shape of the clip's picture within the tile's picture area, in the
    // preview's own 160 by 90 pixels; empty while the tile has no picture.
    QSizeF pictureShape()
    {
        StoryBoard* board = window->form()->storyBoard;
        const Story::Object* story = window->story();
        if (!story || story->parts.empty())
            return QSizeF();
        StoryBoardScene::TapeItem* tile = nullptr;
        for (StoryBoardScene::TapeItem* t : board->storyScene()->tiles())
            if (t->part() == story->parts.front())
                tile = t;
        if (!tile)
            return QSizeF();
        const QRect r = board->mapFromScene(tile->sceneBoundingRect()).boundingRect();
        const QRect area(r.x() + board->clipMarginLeft(), r.y() + board->clipMarginTop(),
                         r.width() - board->clipMarginLeft() - board->clipMarginRight(),
                         r.height() - board->clipMarginTop() - board->clipMarginBottom() - board->clipFooterHeight()
                             - 1);
        const QImage shot = board->viewport()->grab().toImage();
        QRect ink;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (shot.rect().contains(x, y) && isPicture(shot.pixel(x, y)))
                    ink |= QRect(x, y, 1, 1);
        if (ink.width() < 4 || ink.height() < 4)
            return QSizeF();
        return QSizeF(ink.width() * 160.0 / area.width(), ink.height() * 90.0 / area.height());
    }

    bool showsTurned()
    {
        const QSizeF s = pictureShape();
        return !s.isEmpty() && s.height() > s.width() * 1.3;
    }

    bool showsUnturned()
    {
        const QSizeF s = pictureShape();
        return !s.isEmpty() && s.width() > s.height() * 1.3;
    }

    std::string describe()
    {
        const QSizeF s = pictureShape();
        return QString("picture %1x%2").arg(s.width()).arg(s.height()).toStdString();
    }
};

TEST_F(TurnedTileTest, TheTileTurnsWithTheClipThroughUndoAndReopen)
{
    ASSERT_TRUE(StoryTest::waitFor([&] { return window->story() != nullptr; }));
    window->addFile(dir.filePath("phone.mkv"));
    ASSERT_TRUE(StoryTest::waitFor([&] { return showsUnturned(); })) << describe();

    ASSERT_TRUE(turnClip(0));
    EXPECT_TRUE(StoryTest::waitFor([&] { return showsTurned(); })) << describe();

    window->executeUndo();
    ASSERT_TRUE(StoryTest::waitFor([&] { return window->story()->parts[0]->angle == 0; }));
    EXPECT_TRUE(StoryTest::waitFor([&] { return showsUnturned(); })) << describe();

    window->executeRedo();
    ASSERT_TRUE(StoryTest::waitFor([&] { return window->story()->parts[0]->angle == 90; }));
    EXPECT_TRUE(StoryTest::waitFor([&] { return showsTurned(); })) << describe();

    const QString path = dir.filePath("turned.zdp2");
    Zolvex::Gui::StandardDialogs::SetTestAnswerer(
        [&](const Zolvex::Gui::StandardDialogs::Request&) { return QStringList{path}; });
    window->saveProjectAs();
    ASSERT_TRUE(StoryTest::waitFor([&] { return QFileInfo::exists(path) && !window->isWindowModified(); }));

    // Through an empty project, so that the tile read back is the reopened one.
    window->newProject();
    ASSERT_TRUE(StoryTest::waitFor([&] { return window->story() && window->story()->parts.empty(); }));
    window->openProject(path);
    ASSERT_TRUE(StoryTest::waitFor([&] {
        const Story::Object* s = window->story();
        return s && s->parts.size() == 1 && s->parts[0]->angle == 90 && s->parts[0]->duration;
    }));
    EXPECT_TRUE(StoryTest::waitFor([&] { return showsTurned(); })) << describe();
}

} // namespace
