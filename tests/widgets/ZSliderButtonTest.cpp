/*
 * Checks ZSliderButton: its popup frame holding a vertical 0..100 slider, its five checkable level
 * buttons, how a value maps to a level, muting and restoring with toggle(), where the popup opens,
 * and moving the frame out as a parentless splash-screen window. allChecked tests all five level
 * buttons at once.
 */
#include "WidgetTestUtil.h"

#include <ZSliderButton.h>

#include <QFrame>
#include <QWindow>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// True only when every one of the five level buttons is in the given checked state.
bool allChecked(ZSliderButton& button, bool checked)
{
    for (int i = 0; i < 5; ++i) {
        if (button.levelButton(i)->isChecked() != checked)
            return false;
    }
    return true;
}

} // namespace

TEST(ZSliderButton, Construction)
{
    ZSliderButton button;
    QSlider* slider = button.findChild<QSlider*>();
    ASSERT_NE(nullptr, slider);
    EXPECT_EQ(slider, button.slider());
    EXPECT_EQ(QString("slider"), slider->objectName());
    EXPECT_EQ(Qt::Vertical, slider->orientation());
    EXPECT_EQ(0, slider->minimum());
    EXPECT_EQ(100, slider->maximum());
    EXPECT_EQ(QString("sliderFrame"), button.sliderFrame()->objectName());
    EXPECT_EQ(Qt::Popup, button.sliderFrame()->windowType());
    // Level 4, the highest of the five, is the starting level.
    EXPECT_EQ(4, button.currentLevel());
    EXPECT_FALSE(button.onTop());
    EXPECT_TRUE(button.shadow());
    EXPECT_EQ(QString("ZSliderButtonMain"), button.findChild<QStackedWidget*>()->property("styleTag").toString());
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(QString("ZSliderButton%1").arg(i), button.levelButton(i)->property("styleTag").toString());
        EXPECT_TRUE(button.levelButton(i)->isCheckable());
        EXPECT_EQ(Qt::NoFocus, button.levelButton(i)->focusPolicy());
    }
}

TEST(ZSliderButton, SetValueClampsAndPicksLevel)
{
    ZSliderButton button;
    QSignalSpy values(&button, &ZSliderButton::valueChanged);
    QSignalSpy sliderValues(button.slider(), &QAbstractSlider::valueChanged);
    struct Case {
        int in, out, level;
    } cases[] = {{150, 100, 4}, {-3, 0, 0}, {0, 0, 0}, {1, 1, 1}, {24, 24, 1}, {25, 25, 2},
                 {49, 49, 2}, {50, 50, 3}, {74, 74, 3}, {75, 75, 4}, {100, 100, 4}, {100, 100, 4}};
    for (const Case& c : cases) {
        values.clear();
        button.setValue(c.in);
        EXPECT_EQ(c.level, button.currentLevel()) << c.in;
        EXPECT_EQ(c.out, button.slider()->value()) << c.in;
        ASSERT_EQ(1, values.count()) << c.in;
        EXPECT_EQ(c.out, values.at(0).at(0).toInt()) << c.in;
    }
    // The button sets its slider without the slider's own valueChanged firing.
    EXPECT_EQ(0, sliderValues.count());
}

TEST(ZSliderButton, PopupSliderDrivesValue)
{
    ZSliderButton button;
    QSignalSpy values(&button, &ZSliderButton::valueChanged);
    // Moving the slider is passed on as the button's value and level: 30 gives level 2.
    button.slider()->setValue(30);
    ASSERT_EQ(1, values.count());
    EXPECT_EQ(30, values.at(0).at(0).toInt());
    EXPECT_EQ(2, button.currentLevel());
    QTest::keyClick(button.slider(), Qt::Key_PageUp); // a page is 10
    EXPECT_EQ(40, values.last().at(0).toInt());
}

TEST(ZSliderButton, ToggleMutesAndRestores)
{
    ZSliderButton button;
    QSignalSpy toggled(&button, &ZSliderButton::toggled);
    QSignalSpy values(&button, &ZSliderButton::valueChanged);
    button.toggle();
    ASSERT_EQ(1, toggled.count());
    EXPECT_TRUE(toggled.at(0).at(0).toBool());
    // The very first toggle already reports true along with a value of 0.
    EXPECT_EQ(0, values.last().at(0).toInt());

    button.setValue(60);
    button.toggle(); // saves 60
    EXPECT_FALSE(toggled.last().at(0).toBool());
    EXPECT_EQ(0, button.slider()->value());
    EXPECT_EQ(0, button.currentLevel());
    // The saved 60 comes back and toggled reports true.
    button.toggle();
    EXPECT_EQ(60, button.slider()->value());
    EXPECT_TRUE(toggled.last().at(0).toBool());

    button.toggle(false);
    EXPECT_EQ(0, button.slider()->value());
    EXPECT_FALSE(toggled.last().at(0).toBool());
    button.toggle(true);
    EXPECT_EQ(60, button.slider()->value());
    button.toggle(true); // emitted also when unchanged
    // Six toggle calls give six signals.
    EXPECT_EQ(6, toggled.count());
    EXPECT_TRUE(toggled.last().at(0).toBool());
}

TEST(ZSliderButton, PopupOpensAboveAndChecksLevels)
{
    QWidget window;
    window.move(100, 400);
    window.resize(200, 200);
    ZSliderButton button(&window);
    button.setGeometry(20, 50, 32, 24);
    window.show();
    QApplication::processEvents();

    QTest::mouseClick(button.levelButton(4), Qt::LeftButton);
    QFrame* frame = button.sliderFrame();
    ASSERT_TRUE(frame->isVisible());
    // The frame takes the button's 32 pixel width and a height of 120.
    EXPECT_EQ(QSize(32, 120), frame->size());
    // The offscreen platform puts a window frame around every window, popups too.
    const QMargins margins = frame->windowHandle()->frameMargins();
    const QPoint shift(margins.left(), margins.top());
    const QPoint top = button.mapToGlobal(QPoint(0, 0));
    // With the window frame taken off, the popup sits 120 pixels above the button, so its bottom
    // meets the button's top.
    EXPECT_EQ(top - QPoint(0, 120), frame->pos() - shift);
    EXPECT_TRUE(allChecked(button, true));

    frame->hide();
    // Hiding the frame unchecks every level button.
    EXPECT_TRUE(allChecked(button, false));
    EXPECT_FALSE(frame->isVisible());
}

TEST(ZSliderButton, OnTopSwitchesWindowTypeAndParent)
{
    ZSliderButton button;
    QFrame* frame = button.sliderFrame();
    button.setOnTop(true);
    EXPECT_TRUE(button.onTop());
    // On top, the frame has no parent and is a splash-screen window.
    EXPECT_EQ(nullptr, frame->parentWidget());
    EXPECT_EQ(Qt::SplashScreen, frame->windowType());
    button.setOnTop(true);
    button.setOnTop(false);
    // Turning on-top off makes the frame the button's child again, as a popup.
    EXPECT_EQ(&button, frame->parentWidget());
    EXPECT_EQ(Qt::Popup, frame->windowType());
    button.setOnTop(true); // the parentless frame goes with the button

    button.setShadow(false);
    EXPECT_FALSE(button.shadow());
}
