/*
 * Tests three option popups: the timer's duration limit, the cursor options with their click-sound
 * list and highlight preview, and the colour button. Each widget is built with no parent. Child
 * widgets are found by object name, and signals are watched with QSignalSpy. Each test changes
 * state through a click or a setter, then reads it back through getters, child widgets and the
 * arguments of the spied signals. The custom-sound file chooser is replaced by a function that
 * returns g_nextSound. The colour dialog is answered by a zero-delay timer that is queued before
 * the button opens it.
 */
#include "settings_fixture.h"

#include "UI/MainWindow/ClickSoundComboBox.h"
#include "UI/MainWindow/ColorButton.h"
#include "UI/MainWindow/CursorHighlightPreviewWidget.h"
#include "UI/MainWindow/CursorOptionsWidget.h"
#include "UI/MainWindow/TimerOptionsWidget.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFrame>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Zolvex::Pindrel;

// Widgets need the application object the fixture makes.
class PopupTest : public SettingsTest::SettingsFixture
{
};

// The limit is held within 1..9999. The spinbox stays disabled until the checkbox turns the limit
// on, and that click emits DurationLimitEnabledChanged(true) exactly once.
TEST_F(PopupTest, TimerOptionsWidget_StartsOffWithTwoMinutesAndClampsTheLimit)
{
    TimerOptionsWidget popup(nullptr);
    auto* spin = popup.findChild<QSpinBox*>("durationLimitSpinBox");
    EXPECT_FALSE(popup.IsDurationLimitEnabled());
    EXPECT_EQ(popup.GetDurationLimit(), 2);
    EXPECT_FALSE(spin->isEnabled());

    QSignalSpy enabled(&popup, &TimerOptionsWidget::DurationLimitEnabledChanged);
    QSignalSpy limit(&popup, &TimerOptionsWidget::DurationLimitChanged);
    popup.findChild<QCheckBox*>("durationLimitCheckBox")->click();
    EXPECT_TRUE(spin->isEnabled());
    ASSERT_EQ(enabled.count(), 1);
    EXPECT_TRUE(enabled.at(0).at(0).toBool());

    // Each row pairs the value passed in with the value expected back, both from the getter and in
    // the last DurationLimitChanged. For example, 0 is raised to 1, 10000 is cut to 9999, and 30
    // is kept.
    const std::pair<int, int> rows[] = {{0, 1}, {10000, 9999}, {30, 30}};
    for (const auto& row : rows) {
        popup.SetDurationLimit(row.first);
        EXPECT_EQ(popup.GetDurationLimit(), row.second);
        EXPECT_EQ(limit.last().at(0).toInt(), row.second);
    }
    // Setting the value the limit already holds (30 after 30) must emit nothing.
    const int before = limit.count();
    popup.SetDurationLimit(30);
    EXPECT_EQ(limit.count(), before);
}

namespace {

QString g_nextSound;
// Has the signature SetFileChooser expects. It ignores every argument.
QString ChooseSound(QWidget*, const QString&, const QString&, const QString&) { return g_nextSound; }

// Gathers the combo's item texts in order, so the whole list, including its empty entry, is
// compared in one check.
QStringList Texts(QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

} // namespace

TEST_F(PopupTest, CursorOptionsWidget_StartsClearWithTheDefaultSound)
{
    CursorOptionsWidget popup(nullptr);
    for (const char* box : {"cursorEnabledCheckBox", "cursorHighlightCheckBox", "clicksHighlightCheckBox",
                            "clickSoundsCheckBox"})
        EXPECT_FALSE(popup.findChild<QCheckBox*>(box)->isChecked()) << box;
    for (const char* frame : {"cursorHighlightFrame", "clicksHighlightFrame", "clickSoundsFrame"})
        EXPECT_FALSE(popup.findChild<QFrame*>(frame)->isEnabled()) << frame;
    EXPECT_EQ(popup.findChild<QSlider*>("cursorHighlightSizeSlider")->value(), 60);
    auto* sounds = popup.findChild<ClickSoundComboBox*>("clickDownSoundComboBox");
    EXPECT_EQ(Texts(sounds), (QStringList{"Default", "", "Add sound..."}));
    EXPECT_EQ(sounds->currentIndex(), 0);
    EXPECT_TRUE(popup.findChild<QPushButton*>("clickDownSoundRemoveButton")->isHidden());
    // The highlight starts as the RGBA colour 154, 189, 222 with alpha 200.
    EXPECT_EQ(popup.GetCursorHighlightColor(), QColor(154, 189, 222, 200));
}

TEST_F(PopupTest, CursorOptionsWidget_AddingChoosingAndRemovingSounds)
{
    // The chooser is set on the class, not on one popup. It is installed before the popup is built
    // and reset to nullptr at the end, so later tests do not use it.
    CursorOptionsWidget::SetFileChooser(&ChooseSound);
    CursorOptionsWidget popup(nullptr);
    auto* sounds = popup.findChild<ClickSoundComboBox*>("clickDownSoundComboBox");
    auto* remove = popup.findChild<QPushButton*>("clickDownSoundRemoveButton");
    QSignalSpy changed(&popup, &CursorOptionsWidget::CustomClickDownSoundsChanged);

    // Cancelled: back to the previous entry, nothing reported.
    g_nextSound.clear();
    // Index 2 is "Add sound...". With an empty answer the selection falls back to Default and
    // CustomClickDownSoundsChanged stays silent.
    sounds->setCurrentIndex(2);
    EXPECT_EQ(sounds->currentIndex(), 0);
    EXPECT_EQ(changed.count(), 0);

    g_nextSound = "/sounds/tick.wav";
    // The chosen file's name is inserted right after Default and selected, and the remove button
    // appears. The signal carries the whole path list first and the chosen path second.
    sounds->setCurrentIndex(sounds->count() - 1);
    EXPECT_EQ(Texts(sounds), (QStringList{"Default", "tick.wav", "", "Add sound..."}));
    EXPECT_EQ(sounds->currentIndex(), 1);
    EXPECT_FALSE(remove->isHidden());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toStringList(), QStringList{"/sounds/tick.wav"});
    EXPECT_EQ(changed.at(0).at(1).toString(), "/sounds/tick.wav");

    // Choosing a listed file by the dialog adds no duplicate.
    sounds->setCurrentIndex(0);
    // Picking a path already listed selects its existing row 1 instead of adding a second entry.
    sounds->setCurrentIndex(sounds->count() - 1);
    EXPECT_EQ(popup.GetCustomClickDownSoundList(), QStringList{"/sounds/tick.wav"});
    EXPECT_EQ(sounds->currentIndex(), 1);

    changed.clear();
    // The remove button works with the cursor shown and click sounds on.
    popup.findChild<QCheckBox*>("cursorEnabledCheckBox")->click();
    popup.findChild<QCheckBox*>("clickSoundsCheckBox")->click();
    // Removing the only custom sound brings back the starting list and selects Default. It reports
    // an empty list and an empty current path.
    remove->click();
    EXPECT_EQ(Texts(sounds), (QStringList{"Default", "", "Add sound..."}));
    EXPECT_EQ(sounds->currentIndex(), 0);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(changed.at(0).at(0).toStringList().isEmpty());
    EXPECT_TRUE(changed.at(0).at(1).toString().isEmpty());
    CursorOptionsWidget::SetFileChooser(nullptr);
}

TEST_F(PopupTest, CursorOptionsWidget_HighlightPreviewFollowsTheSlider)
{
    CursorOptionsWidget popup(nullptr);
    popup.findChild<QCheckBox*>("cursorEnabledCheckBox")->click();
    popup.findChild<QCheckBox*>("cursorHighlightCheckBox")->click();
    auto* preview = popup.findChild<CursorHighlightPreviewWidget*>("cursorHighlightPreview");
    QSignalSpy size(&popup, &CursorOptionsWidget::CursorHighlightSizeChanged);
    // Each row gives a slider value, the expected preview image size and its top-left position.
    // The image is value by value, placed (86 - value) / 2 from each edge of the 86 by 86 preview:
    // (86 - 6) / 2 = 40 and (86 - 80) / 2 = 3.
    const struct { int value; QSize image; QPoint at; } rows[] = {
        {6, QSize(6, 6), QPoint(40, 40)},
        {80, QSize(80, 80), QPoint(3, 3)},
    };
    for (const auto& row : rows) {
        popup.findChild<QSlider*>("cursorHighlightSizeSlider")->setValue(row.value);
        EXPECT_EQ(preview->GetImage().size(), row.image);
        EXPECT_EQ(preview->GetImagePosition(), row.at);
        EXPECT_EQ(size.last().at(0).toInt(), row.value);
    }
    EXPECT_EQ(preview->size(), QSize(86, 86));
}

TEST_F(PopupTest, ColorButton_SameColourIsSilentAndTheDialogAlwaysReportsClosing)
{
    ColorButton button(nullptr);
    QSignalSpy changed(&button, &ColorButton::ColorChanged);
    QSignalSpy closed(&button, &ColorButton::ColorDialogClosed);
    // Setting red emits nothing, so red is already the button's colour. Green is a real change.
    button.SetColor(Qt::red);
    EXPECT_EQ(changed.count(), 0);
    button.SetColor(Qt::green);
    EXPECT_EQ(changed.count(), 1);

    // Accepting the dialog on the same colour still reports it; cancelling only closes.
    for (bool accept : {true, false}) {
        // Queued before click() so that it runs once the dialog is up. It accepts or rejects every
        // QColorDialog among the top-level widgets.
        QTimer::singleShot(0, [accept] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QColorDialog*>(w))
                    accept ? dialog->accept() : dialog->reject();
        });
        button.click();
    }
    // Accepting green again emits ColorChanged a second time even though the colour is unchanged.
    // Rejecting adds none. Both runs emit ColorDialogClosed, and the colour stays green.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(closed.count(), 2);
    EXPECT_EQ(button.GetColor(), QColor(Qt::green));
}
