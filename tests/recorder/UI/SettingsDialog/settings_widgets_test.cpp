/*
 * Exercises three settings-dialog widgets under the shared Widgets fixture. The hotkey record
 * button is driven with clicks and key presses while signal spies check its state changes and what
 * it emits. The generated settings form is built on a plain QDialog to check its texts, its combo
 * boxes and its labels that toggle check boxes. The side tab bar is rendered to an image to check
 * the colour of each tab title by state.
 */
#include "settings_fixture.h"

#include "UI/SettingsDialog/CustomTabWidget.h"
#include "UI/SettingsDialog/SettingsDialogUi.h"

#include <Zolvex/App/HotkeyRecordButton.h>

#include <QDialog>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using Zolvex::App::HotkeyRecordButton;
using Zolvex::Pindrel::CustomTabWidget;
using Zolvex::Pindrel::HorizontalTabBar;

namespace {
// Adds nothing of its own, so each test here gets only what SettingsFixture provides.
class Widgets : public SettingsTest::SettingsFixture
{
};
} // namespace

TEST_F(Widgets, HotkeyButtonRecordsACombinationWithAModifier)
{
    HotkeyRecordButton button;
    button.SetHotkey(QKeySequence("Ctrl+Alt+2"));
    QSignalSpy changed(&button, SIGNAL(RecordingHotkeyChanged(const QKeySequence&)));
    QSignalSpy taken(&button, SIGNAL(RecordingSuccessfully(const QKeySequence&, const QKeySequence&)));
    QSignalSpy stopped(&button, SIGNAL(RecordingStoped()));
    button.click();
    EXPECT_TRUE(button.IsRecording());
    // A key without a modifier keeps the button recording. It still appears as the first
    // RecordingHotkeyChanged value, but RecordingSuccessfully is not emitted.
    QTest::keyClick(&button, Qt::Key_A);
    EXPECT_TRUE(button.IsRecording());
    EXPECT_EQ(0, taken.count());
    // A combination with modifiers ends recording. RecordingSuccessfully then carries the new
    // sequence first and the replaced one second.
    QTest::keyClick(&button, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(button.IsRecording());
    ASSERT_EQ(1, taken.count());
    EXPECT_EQ(QKeySequence("Ctrl+Shift+K"), taken[0][0].value<QKeySequence>());
    EXPECT_EQ(QKeySequence("Ctrl+Alt+2"), taken[0][1].value<QKeySequence>());
    EXPECT_EQ(QKeySequence("Ctrl+Shift+K"), button.GetHotkey());
    // Only a lower bound is checked, because both the plain key and the final combination emit
    // RecordingHotkeyChanged.
    ASSERT_GE(changed.count(), 2);
    EXPECT_EQ(QKeySequence(Qt::Key_A), changed.first()[0].value<QKeySequence>());
    EXPECT_EQ(QKeySequence("Ctrl+Shift+K"), changed.last()[0].value<QKeySequence>());
    EXPECT_EQ(1, stopped.count());
}

TEST_F(Widgets, HotkeyButtonEscapeCancels)
{
    HotkeyRecordButton button;
    button.SetHotkey(QKeySequence("Ctrl+Alt+1"));
    QSignalSpy stopped(&button, SIGNAL(RecordingStoped()));
    button.click();
    // Escape ends recording and still emits RecordingStoped once, but the earlier hotkey stays.
    QTest::keyClick(&button, Qt::Key_Escape);
    EXPECT_FALSE(button.IsRecording());
    EXPECT_EQ(1, stopped.count());
    EXPECT_EQ(QKeySequence("Ctrl+Alt+1"), button.GetHotkey());
}

TEST_F(Widgets, FormLabelsToggleTheirCheckBoxesAndTextsAreSet)
{
    QDialog dialog;
    Ui_SettingsDialog ui;
    // setupUi builds the whole form on the dialog, so the counts and texts below come from the
    // form itself.
    ui.setupUi(&dialog);
    EXPECT_EQ(QString("SettingsDialog"), dialog.objectName());
    EXPECT_EQ(5, ui.settingsTab->count());
    EXPECT_EQ(QString("Keyboard\nshortcuts"), ui.settingsTab->tabText(2));
    EXPECT_EQ(10, ui.frameSizeComboBox->count());
    EXPECT_EQ(QString::fromUtf8("Full Siz\xd0\xb5"), ui.frameSizeComboBox->itemText(0));
    // These start indexes come from the form's defaults, and the frame rate default at index 0
    // shows as "60".
    EXPECT_EQ(3, ui.audioQualityComboBox->currentIndex());
    EXPECT_EQ(0, ui.frameRateComboBox->currentIndex());
    EXPECT_EQ(QString("60"), ui.frameRateComboBox->currentText());

    // Each toggle is compared with its own starting state, so the check works whatever the form's
    // default is.
    const bool before = ui.superSpeedCheckBox->isChecked();
    QTest::mouseClick(ui.superSpeedText, Qt::LeftButton);
    EXPECT_NE(before, ui.superSpeedCheckBox->isChecked());
    const bool statsBefore = ui.sendStatisticsCheckBox->isChecked();
    QTest::mouseClick(ui.sendStatisticsLabel, Qt::LeftButton);
    EXPECT_NE(statsBefore, ui.sendStatisticsCheckBox->isChecked());

    ui.frameSizeComboBox->setCurrentIndex(5);
    // retranslateUi puts the frame size box back on index 0, so a selection made before it is
    // lost.
    ui.retranslateUi(&dialog);
    EXPECT_EQ(0, ui.frameSizeComboBox->currentIndex());
}

namespace {

// Counts the pixels whose colour exactly equals `colour`, so blended edge pixels are not counted.
// QRect's right() and bottom() are inclusive, so the loops use <=.
int CountColour(const QImage& image, const QRect& rect, QColor colour)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (QColor(image.pixel(x, y)) == colour)
                ++n;
    return n;
}

} // namespace

TEST_F(Widgets, SideTabTitlesAreColouredByState)
{
    CustomTabWidget tabs;
    // With West placement the tab widget uses a HorizontalTabBar, and the cast below checks this.
    tabs.setTabPosition(QTabWidget::West);
    tabs.addTab(new QWidget, "General");
    tabs.addTab(new QWidget, "Files");
    auto* bar = qobject_cast<HorizontalTabBar*>(tabs.tabBar());
    ASSERT_TRUE(bar);
    // No normal text colour is set until one is given.
    EXPECT_FALSE(bar->GetNormalTextColor().isValid());
    bar->setProperty("selectedTextColor", QColor(255, 0, 0));
    bar->setProperty("normalTextColor", QColor(0, 0, 255));
    // The widget is sized and shown so the bar has laid out its tabs before tabRect and grab are
    // used.
    tabs.resize(300, 200);
    tabs.show();
    const QImage image = bar->grab().toImage();
    // The first tab added is current, so it is painted only in the selected colour and tab 1 only
    // in the normal colour.
    EXPECT_GT(CountColour(image, bar->tabRect(0), QColor(255, 0, 0)), 0);
    EXPECT_EQ(0, CountColour(image, bar->tabRect(0), QColor(0, 0, 255)));
    EXPECT_GT(CountColour(image, bar->tabRect(1), QColor(0, 0, 255)), 0);
    EXPECT_EQ(0, CountColour(image, bar->tabRect(1), QColor(255, 0, 0)));
}
