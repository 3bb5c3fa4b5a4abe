#pragma once

// A storyboard over a story of the fake story controller, styled by the
// editor's theme and placed as the main window places it: both scroll bars
// shown, tiles from the top left.

#include "ViewHarness.h"

#include "application/storyboard/StoryBoard.h"
#include "application/storyboard/StoryBoardItems.h"
#include "application/storyboard/StoryBoardScene.h"

#include <QFile>
#include <QGraphicsSceneDragDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <initializer_list>
#include "../../support/qt_checks.h"

class StoryBoardTest : public ViewHarness::ViewTest
{
protected:
    StoryBoardTest()
    {
        QFile theme(QStringLiteral(EDITOR_THEME_QSS));
        EXPECT_TRUE(theme.open(QIODevice::ReadOnly));
        board.setStyleSheet(QString::fromUtf8(theme.readAll()));
        board.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        board.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        board.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        board.setSupportedFileExtensions({"*.mp4", "*.mov", "*.jpg"});
        board.resize(900, 124);
        board.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&board));
        setStripHeight(110);
        story = controller.makeStory();
        board.setStory(story);
    }

    // Resizes the view so that its strip is `height` pixels high.
    void setStripHeight(int height)
    {
        const int frame = board.height() - board.contentsRect().height();
        board.resize(board.width(),
            height + board.horizontalScrollBar()->height() + 2 * board.lineWidth() + frame);
        QTRY_COMPARE(scene()->viewHeight(), height);
    }

    StoryBoardScene* scene() const { return board.storyScene(); }

    // Clips named "0", "1", ... appended to the story.
    void addClips(int count)
    {
        for (int i = 0; i < count; ++i)
            parts.push_back(controller.addPart(story, QString::number(parts.size())));
    }

    QStringList tileNames() const
    {
        QStringList names;
        for (auto* tile : scene()->tiles())
            names << (tile->part() ? ViewHarness::FakeStoryController::nameOf(tile->part()) : QStringLiteral("*"));
        return names;
    }

    QStringList order() const { return ViewHarness::FakeStoryController::names(story); }

    QList<int> marking() const
    {
        QList<int> list = scene()->itemMarking().values();
        std::sort(list.begin(), list.end());
        return list;
    }

    // The parts whose "selected" field is set, by name.
    QStringList selectedNames() const
    {
        QStringList names;
        for (const Story::Part* part : story->parts)
            if (part->selected)
                names << ViewHarness::FakeStoryController::nameOf(part);
        return names;
    }

    // The middle of tile i in viewport coordinates.
    QPoint tilePoint(int i) const
    {
        return board.mapFromScene(QPointF(i + 0.5, scene()->viewHeight() / 2.0));
    }

    void click(int tile, Qt::KeyboardModifiers modifiers = Qt::NoModifier, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(board.viewport(), button, modifiers, tilePoint(tile));
    }

    void moveWithLeftButton(const QPoint& pos)
    {
        QMouseEvent move(QEvent::MouseMove, pos, board.viewport()->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton,
            Qt::NoModifier);
        QCoreApplication::sendEvent(board.viewport(), &move);
    }

    // Sends a drag event of `type` at scene x to the scene; true when accepted.
    bool sendDrag(QEvent::Type type, double x, const QMimeData* data, Qt::DropAction* action = nullptr)
    {
        QGraphicsSceneDragDropEvent event(type);
        event.setScenePos(QPointF(x, scene()->viewHeight() / 2.0));
        event.setMimeData(data);
        event.setPossibleActions(Qt::MoveAction | Qt::CopyAction);
        event.setProposedAction(Qt::MoveAction);
        event.setAccepted(false);
        QCoreApplication::sendEvent(scene(), &event);
        if (action)
            *action = event.dropAction();
        return event.isAccepted();
    }

    StoryBoard board;
    const Story::Object* story = nullptr;
    std::vector<const Story::Part*> parts;
};
