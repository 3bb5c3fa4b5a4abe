// The transport bar's trim: the one-second gap, the time fields, the reset,
// the pause barrier at the right cut, and which thumb frame steps move.
#include "../../NullMainController.h"

#include "UI/ProjectEditor/EditorWindow.h"
#include "UI/ProjectEditor/PlayerControlWidget.h"
#include "UI/ProjectEditor/PlayerControlWidgetUi.h"
#include "UI/ProjectEditor/PlayerWidget.h"
#include "UI/ProjectEditor/ZTimeEdit.h"

#include <ZSliderThumb.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest/QtTest>
#include <gtest/gtest.h>
#include "../../../support/qt_checks.h"

using namespace Zolvex::Pindrel;

namespace {

// An editor window over a null controller, whose seek slider is given lengthMs. ResetCutThumb then
// spreads the cut thumbs over that new length.
struct Bar
{
    explicit Bar(qint64 lengthMs)
    {
        control = window.GetPlayerControlWidget();
        control->GetForm().seekSlider->setEndTime(lengthMs);
        control->ResetCutThumb();
    }
    // Declared before window, because the window is built from it.
    ZvTest::NullMainController controller;
    EditorWindow window{controller};
    PlayerControlWidget* control;
};

} // namespace

TEST(PlayerControlTrim, CutThumbsKeepOneSecondApart)
{
    struct Case
    {
        qint64 length;
        int gap;
    } cases[] = {{100000, 10}, {1200000, 0}, {10000, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Bar bar(c.length);
        // Moving the left thumb to 500 raises the right thumb's minimum to 500 + gap. Setting the
        // right thumb to 0 then clamps it up to that minimum.
        EXPECT_EQ(bar.control->GetLeftCutThumb()->maximum(), 1000 - c.gap);
        EXPECT_EQ(bar.control->GetRightCutThumb()->minimum(), c.gap);
        bar.control->GetLeftCutThumb()->setValue(500);
        EXPECT_EQ(bar.control->GetRightCutThumb()->minimum(), 500 + c.gap);
        bar.control->GetRightCutThumb()->setValue(0);
        EXPECT_EQ(bar.control->GetRightCutThumb()->value(), 500 + c.gap);
    }
}

TEST(PlayerControlTrim, ResetCoversTheWholeRecording)
{
    Bar bar(100000);
    bar.control->GetLeftCutThumb()->setValue(100);
    bar.control->GetRightCutThumb()->setValue(900);
    bar.control->GetRightCutThumb()->setChecked(true);
    bar.control->ResetCutThumb();
    const CutInterval cut = bar.control->GetCutInterval();
    EXPECT_TRUE(cut.hasBegin);
    EXPECT_TRUE(cut.hasEnd);
    EXPECT_EQ(cut.begin, 0);
    // Intervals are in microseconds: 100000 ms becomes 100000000.
    EXPECT_EQ(cut.end, 100000000);
    const CutInterval full = bar.control->GetFullInterval();
    EXPECT_EQ(full.begin, 0);
    EXPECT_EQ(full.end, 100000000);
    // The reset leaves the play thumb checked and both time fields hidden.
    EXPECT_TRUE(bar.control->GetPlayThumb()->isChecked());
    EXPECT_FALSE(bar.control->GetRightCutThumb()->isChecked());
    EXPECT_FALSE(bar.control->GetLeftCutEdit()->isVisible());
    EXPECT_FALSE(bar.control->GetRightCutEdit()->isVisible());
    EXPECT_FALSE(bar.control->HasPauseBarrier());
}

TEST(PlayerControlTrim, TypingIntoTheLeftFieldMovesTheLeftThumb)
{
    Bar bar(100000);
    bar.window.show();
    bar.window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&bar.window));
    bar.control->GetLeftCutThumb()->setChecked(true);
    ZTimeEdit* edit = bar.control->GetLeftCutEdit();
    EXPECT_TRUE(edit->isVisible());
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    QLineEdit* line = edit->findChild<QLineEdit*>();
    line->setCursorPosition(0);
    // Typed from the start of the field, "0105" gives 00:01:05.
    QTest::keyClicks(edit, "0105");
    EXPECT_EQ(edit->time().toString("hh:mm:ss"), "00:01:05");
    EXPECT_EQ(bar.control->GetLeftCutThumb()->value(), 651);
    // begin follows the thumb: 651 steps times 100000 µs per step (100 s over 1000 steps).
    EXPECT_EQ(bar.control->GetCutInterval().begin, 65100000);
}

TEST(PlayerControlTrim, PauseBarrierExistsWhileTheRightCutIsBeforeTheEnd)
{
    Bar bar(100000);
    EXPECT_FALSE(bar.control->HasPauseBarrier());
    // 999 steps is 99.9 s, which is 99900000 µs, short of the end.
    bar.control->GetRightCutThumb()->setValue(999);
    EXPECT_TRUE(bar.control->HasPauseBarrier());
    EXPECT_EQ(bar.control->GetCutInterval().end, 99900000);
    bar.control->GetRightCutThumb()->setValue(1000);
    EXPECT_FALSE(bar.control->HasPauseBarrier());
}

TEST(PlayerControlTrim, ActiveThumbPicksWhereFrameStepsGo)
{
    Bar bar(100000);
    EXPECT_EQ(bar.control->GetActiveThumb(), bar.control->GetPlayThumb());
    bar.control->GetRightCutThumb()->setChecked(true);
    EXPECT_EQ(bar.control->GetActiveThumb(), bar.control->GetRightCutThumb());
    EXPECT_TRUE(bar.control->GetRightCutEdit()->isVisibleTo(bar.control));
    // A shown frame's time moves the checked cut thumb...
    bar.control->ChangePreviewPosition(50000000);
    EXPECT_EQ(bar.control->GetRightCutThumb()->value(), 500);
    // ...and with the play thumb checked it does nothing.
    bar.control->GetForm().playButton->click();
    EXPECT_EQ(bar.control->GetActiveThumb(), bar.control->GetPlayThumb());
    bar.control->ChangePreviewPosition(10000000);
    EXPECT_EQ(bar.control->GetRightCutThumb()->value(), 500);
}

TEST(PlayerControlTrim, VolumeSliderSetsThePlayerVolume)
{
    Bar bar(100000);
    EXPECT_EQ(bar.control->GetForm().volumeSlider->value(), 100);
    bar.control->OnVolumeSliderMoved(0);
    EXPECT_EQ(bar.window.GetPlayerWidget()->GetVolume(), 0);
    bar.window.show();
    bar.control->GetForm().volumeSliderControlButton->click();
    QFrame* popup = bar.control->GetForm().volumeSliderFrame;
    EXPECT_TRUE(popup->isVisible());
    const QPoint button = bar.control->GetForm().volumeSliderControlButton->mapToGlobal(QPoint(0, 0));
    // The popup sits 4 px left of its button, and its bottom edge meets the top of the control
    // bar.
    EXPECT_EQ(popup->pos().x(), button.x() - 4);
    EXPECT_EQ(popup->pos().y() + popup->height(), bar.control->mapToGlobal(QPoint(0, 0)).y());
}

TEST(PlayerControlTrim, BarFollowsThePlayer)
{
    Bar bar(100000);
    PlayerWidget& player = *bar.window.GetPlayerWidget();
    Ui_PlayerControlWidget& ui = bar.control->GetForm();
    // 65000000 µs is 65 s, shown as 01:05.
    player.SeekToTime(65000000); // the window relays PositionChanged to the bar
    EXPECT_EQ(ui.currentTimeLabel->text(), "01:05");
    EXPECT_EQ(ui.playButton->property("SubStyle").toString(), "Play");
    player.HandleStatusChange(Zolvex::Player::IPlayerControl::STATUS_PLAYING);
    // The status change alone is not checked. The button's SubStyle changes once this UI refresh
    // runs.
    bar.control->UpdateUiFromGuiThreadSlot();
    EXPECT_EQ(ui.playButton->property("SubStyle").toString(), "Pause");
    // Nothing loaded: the slider's span follows the player's length, 0.
    EXPECT_EQ(ui.estimatedTimeLabel->text(), "00:00");
}

TEST(PlayerControlTrim, SliderMovesSeekOnlyUnderTheUsersHand)
{
    // No button held and the pointer elsewhere: the slider's own following
    // of playback never seeks.
    Bar bar(100000);
    bar.window.show();
    bar.window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&bar.window));
    PlayerWidget& player = *bar.window.GetPlayerWidget();
    QSignalSpy positions(&player, SIGNAL(PositionChanged(qint64)));
    // A slider time change that comes neither from a held button nor from the pointer must not
    // reach the player, so the player's time stays 0 and it emits no PositionChanged.
    bar.control->OnSeekSliderTimeChanged(42000);
    EXPECT_EQ(player.GetCurrentPlayTime(), 0);
    EXPECT_EQ(positions.count(), 0);
}
