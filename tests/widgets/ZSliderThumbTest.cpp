/*
 * Tests a single ZSliderThumb named "cut" in the same horizontal 0..1000, 212-pixel slider, where
 * a value maps to slider x value * 200 / 1000 + 6. A plain click toggles the thumb's checked
 * state. A press followed by moves drags the value and emits drag and slider press signals without
 * toggling, while wheel and keys only emit stepped. Own limits, a magnet, the point offset, the
 * margin and z order each change where a set or dragged value or the thumb itself ends up.
 */
#include "WidgetTestUtil.h"

#include <ZMagnet.h>
#include <ZSlider.h>
#include <ZSliderThumb.h>

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using widgettest::sendMouseMove;
using widgettest::sendWheel;

namespace {

// Horizontal 0..1000 over a 200-pixel track (grooveOffset 6 at each end).
class ThumbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        slider.setOrientation(Qt::Horizontal);
        slider.setRange(0, 1000);
        slider.resize(212, 30);
        slider.show();
        thumb = slider.addThumb("cut");
        thumb->show();
    }

    // Press on the thumb's pointing spot, so that moving the pointer to a
    // slider x puts the value under that x.
    void press() { QTest::mousePress(thumb, Qt::LeftButton, Qt::NoModifier, QPoint(7, 7)); }
    // Subtracting the thumb's position turns a slider x into thumb coordinates, so the pointer
    // lands on that x wherever the thumb currently sits.
    bool moveTo(int sliderX) { return sendMouseMove(thumb, QPoint(sliderX, 7) - thumb->pos()); }
    void release() { QTest::mouseRelease(thumb, Qt::LeftButton, Qt::NoModifier, QPoint(7, 7)); }

    ZSlider slider;
    ZSliderThumb* thumb = nullptr;
};

} // namespace

TEST_F(ThumbTest, NewThumbDefaults)
{
    EXPECT_EQ(QSize(14, 14), thumb->size());
    EXPECT_EQ(0, thumb->value());
    EXPECT_EQ(7, thumb->pointOffset());
    EXPECT_EQ(0, thumb->parentMargin());
    EXPECT_TRUE(thumb->isSelectable());
    EXPECT_TRUE(thumb->isDraggable());
    EXPECT_TRUE(thumb->hasMouseTracking());
    EXPECT_EQ(Qt::ClickFocus, thumb->focusPolicy());
    EXPECT_EQ(QString("cut"), thumb->property("styleTag").toString());
    // The thumb's name is also stored as its styleTag property.
    EXPECT_EQ(QSize(1, 1), thumb->minimalSizeHint());
}

TEST_F(ThumbTest, ClickWithoutMoveTogglesOnce)
{
    QSignalSpy toggled(thumb, &QAbstractButton::toggled);
    QSignalSpy finished(thumb, &ZSliderThumb::dragFinished);
    QTest::mouseClick(thumb, Qt::LeftButton, Qt::NoModifier, QPoint(7, 7));
    EXPECT_TRUE(thumb->isChecked());
    ASSERT_EQ(1, toggled.count());
    EXPECT_TRUE(toggled.at(0).at(0).toBool());
    // A click with no move is not a drag, so dragFinished stays silent.
    EXPECT_EQ(0, finished.count());

    QTest::mouseClick(thumb, Qt::LeftButton, Qt::NoModifier, QPoint(7, 7));
    EXPECT_FALSE(thumb->isChecked());
    EXPECT_EQ(2, toggled.count());
}

TEST_F(ThumbTest, DragMovesValueAndKeepsCheckedState)
{
    QSignalSpy started(thumb, &ZSliderThumb::dragStarted);
    QSignalSpy finished(thumb, &ZSliderThumb::dragFinished);
    QSignalSpy values(thumb, &ZSliderThumb::valueChanged);
    QSignalSpy toggled(thumb, &QAbstractButton::toggled);
    QSignalSpy sliderPressed(&slider, &QAbstractSlider::sliderPressed);
    QSignalSpy sliderReleased(&slider, &QAbstractSlider::sliderReleased);

    press();
    EXPECT_TRUE(moveTo(56));
    // (56 - 6) * 1000 / 200 = 250.
    EXPECT_EQ(250, thumb->value());
    EXPECT_EQ(QPoint(49, 0), thumb->pos()); // 250 * 200 / 1000 + 6 - 7
    EXPECT_TRUE(moveTo(106));
    EXPECT_EQ(500, thumb->value());
    EXPECT_TRUE(moveTo(400)); // beyond the end
    // x 400 lies beyond the track end, so the value is clamped to the maximum.
    EXPECT_EQ(1000, thumb->value());
    release();

    EXPECT_EQ(1, started.count());
    EXPECT_EQ(1, sliderPressed.count());
    EXPECT_EQ(3, values.count());
    EXPECT_EQ(1, finished.count());
    EXPECT_EQ(1, sliderReleased.count());
    // A drag leaves the checked state alone: its press and release cause no toggle, where a plain
    // click would.
    EXPECT_EQ(0, toggled.count());
    EXPECT_FALSE(thumb->isChecked());
}

TEST_F(ThumbTest, PressOffsetIsKeptDuringDrag)
{
    thumb->setValue(500); // pointing spot at x 106, thumb at x 99
    QTest::mousePress(thumb, Qt::LeftButton, Qt::NoModifier, QPoint(2, 7));
    // The pointer, 5 pixels left of the spot, moves 20 pixels right.
    sendMouseMove(thumb, QPoint(22, 7));
    // The press 5 pixels left of the spot keeps that offset, so the spot moves 20 pixels to x 126,
    // and (126 - 6) * 1000 / 200 = 600.
    EXPECT_EQ(600, thumb->value());
    release();
}

TEST_F(ThumbTest, NonDraggableThumbIgnoresMovesButToggles)
{
    thumb->setProperty("isDraggable", false);
    thumb->setValue(300);
    QSignalSpy started(thumb, &ZSliderThumb::dragStarted);
    press();
    EXPECT_TRUE(moveTo(150)); // accepted by the slider, not the thumb
    EXPECT_EQ(300, thumb->value());
    release();
    EXPECT_EQ(0, started.count());
    // A non-draggable thumb still toggles on the press and release.
    EXPECT_TRUE(thumb->isChecked());
}

TEST_F(ThumbTest, MoveWithoutPressGoesToSlider)
{
    QSignalSpy started(thumb, &ZSliderThumb::dragStarted);
    sendMouseMove(thumb, QPoint(20, 7), Qt::NoButton);
    EXPECT_EQ(0, started.count());
    // A move with no button held never starts a drag or changes the value.
    EXPECT_EQ(0, thumb->value());
}

TEST_F(ThumbTest, UnselectableThumbDoesNotToggle)
{
    thumb->setProperty("isSelectable", false);
    QTest::mouseClick(thumb, Qt::LeftButton, Qt::NoModifier, QPoint(7, 7));
    EXPECT_FALSE(thumb->isChecked());
}

TEST_F(ThumbTest, OwnLimitsOverrideSliderRange)
{
    thumb->setValue(100);
    QSignalSpy values(thumb, &ZSliderThumb::valueChanged);
    thumb->setMinimum(200);
    // Raising the thumb's own minimum above its value pulls the value up at once and emits the new
    // value.
    EXPECT_EQ(200, thumb->value());
    ASSERT_EQ(1, values.count());
    EXPECT_EQ(200, values.at(0).at(0).toInt());

    slider.setRange(0, 100);
    thumb->setValue(50);
    // The thumb's minimum of 200 wins over the slider's 0..100 range.
    EXPECT_EQ(200, thumb->value());

    thumb->setMinimum(INT_MIN);
    thumb->setMaximum(30);
    thumb->setValue(90);
    EXPECT_EQ(30, thumb->value());
    thumb->setValue(-5);
    // With the thumb minimum set to INT_MIN, -5 stops at 0, the slider's minimum, while the thumb
    // maximum 30 caps 90.
    EXPECT_EQ(0, thumb->value());
}

TEST_F(ThumbTest, SetValueEmitsAlsoWhenUnchanged)
{
    thumb->setValue(40);
    QSignalSpy values(thumb, &ZSliderThumb::valueChanged);
    thumb->setValue(40);
    // Setting an unchanged value still emits valueChanged once.
    EXPECT_EQ(1, values.count());
}

TEST_F(ThumbTest, OffsetAndMarginWritesMoveAtOnce)
{
    thumb->setValue(500);
    QSignalSpy values(thumb, &ZSliderThumb::valueChanged);
    thumb->setProperty("pointOffset", 3);
    // The spot keeps its place at 106 while the offset shrinks to 3, so the left edge moves to
    // 103; a margin of 9 then moves the thumb down to y 9. Each write emits valueChanged, though
    // the value stays 500.
    EXPECT_EQ(QPoint(103, 0), thumb->pos());
    thumb->setProperty("parentMargin", 9);
    EXPECT_EQ(QPoint(103, 9), thumb->pos());
    EXPECT_EQ(2, values.count());
}

TEST_F(ThumbTest, WheelAndKeysOnlyStep)
{
    thumb->setValue(500);
    QSignalSpy steps(thumb, &ZSliderThumb::stepped);
    sendWheel(thumb, -240);
    QTest::keyClick(thumb, Qt::Key_Up);
    QTest::keyClick(thumb, Qt::Key_Right);
    QTest::keyClick(thumb, Qt::Key_Left);
    QTest::keyClick(thumb, Qt::Key_Down);
    QTest::keyClick(thumb, Qt::Key_A);
    // Wheel deltas pass through unchanged (-240), Up and Right step by +120, Left and Down by
    // -120, and Key_A steps nothing. None of them changes the value.
    ASSERT_EQ(5, steps.count());
    const int expected[] = {-240, 120, 120, -120, -120};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(expected[i], steps.at(i).at(0).toInt());
    EXPECT_EQ(500, thumb->value());
}

TEST_F(ThumbTest, DragSnapsThroughMagnet)
{
    ZSliderThumb* play = slider.addThumb("play");
    play->setValue(500);
    ZMagnetSliderThumbPoint point(play);
    ZMagnet::Magnetism m;
    // All four distances are 10 around the play thumb's 500.
    m.upApproach = m.downLeave = m.downApproach = m.upLeave = 10;
    thumb->magnet()->attachPoint(&point, m);

    press();
    moveTo(104); // 490: within the approach distance
    // (104 - 6) * 5 = 490 is 10 below 500, so the value snaps to 500.
    EXPECT_EQ(500, thumb->value());
    moveTo(107); // 505: held
    // 505 is 5 above 500, inside the leave distance, so the value stays snapped.
    EXPECT_EQ(500, thumb->value());
    moveTo(109); // 515: left
    // 515 is 15 above 500, past the leave distance of 10, so the raw value stands.
    EXPECT_EQ(515, thumb->value());
    release();
    // The magnet keys its points by address and this point refers to play, so it is detached
    // before the point goes out of scope.
    thumb->magnet()->detachPoint(&point);
}

TEST_F(ThumbTest, ZOrderRestacksThumbs)
{
    ZSliderThumb* a = slider.addThumb("a");
    ZSliderThumb* b = slider.addThumb("b");
    // Rank is the index among the slider's children, which follows stacking order: a later child
    // is drawn on top.
    auto rank = [this](QWidget* w) { return slider.children().indexOf(w); };

    a->setProperty("zOrder", 2);
    EXPECT_GT(rank(a), rank(b));
    EXPECT_GT(rank(a), rank(thumb));
    // Equal ranks: the later name is on top.
    b->setZOrder(2);
    EXPECT_GT(rank(b), rank(a));
    thumb->setZOrder(-1);
    // A negative z order puts the thumb below the default thumb.
    EXPECT_LT(rank(thumb), rank(slider.defaultThumb()));
}
