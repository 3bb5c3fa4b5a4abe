// The review player: signals for its transport and the engine's callbacks,
// the time action's crossing rule, volume, and the bounded unload wait.
#include "../../NullMainController.h"

#include "UI/ProjectEditor/EditorWindow.h"
#include "UI/ProjectEditor/PlayerTimeAction.h"
#include "UI/ProjectEditor/PlayerWidget.h"

#include <QSignalSpy>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace Zolvex::Pindrel;
using Zolvex::Player::IPlayerControl;

// Stop on a widget that never played still emits one PositionChanged of 0 and one StateChanged of
// 1; the rows below show 1 is what a stopped widget reports and 0 a playing one.
TEST(PlayerWidget, StopOnAStoppedWidgetStillSignals)
{
    ZvTest::NullMainController controller;
    EditorWindow window(controller);
    PlayerWidget& player = *window.GetPlayerWidget();
    QSignalSpy positions(&player, SIGNAL(PositionChanged(qint64)));
    QSignalSpy states(&player, SIGNAL(StateChanged(int)));
    player.Stop();
    ASSERT_EQ(positions.count(), 1);
    EXPECT_EQ(positions[0][0].toLongLong(), 0);
    ASSERT_EQ(states.count(), 1);
    EXPECT_EQ(states[0][0].toInt(), 1);
    EXPECT_EQ(player.GetState(), 1);
    EXPECT_EQ(player.GetCurrentPlayTime(), 0);
}

TEST(PlayerWidget, EngineStatusesBecomeStates)
{
    // Each row gives the widget's state before, the engine status fed to it, the state expected
    // after, and how many StateChanged and PlaybackEndedOnEOS signals that status alone may emit.
    struct Case
    {
        const char* name;
        int stateBefore; // reached through status 2 (playing) or not
        IPlayerControl::Statuses status;
        int state;
        int stateSignals;
        int endSignals;
    } cases[] = {
        {"end of stream while playing", 0, IPlayerControl::STATUS_END_OF_STREAM, 1, 1, 1},
        {"end of stream while stopped", 1, IPlayerControl::STATUS_END_OF_STREAM, 1, 0, 1},
        {"positioning", 0, IPlayerControl::STATUS_POSITIONING, 0, 0, 0},
        {"positioned", 1, IPlayerControl::STATUS_POSITIONED, 1, 0, 0},
        {"idle while stopped", 1, IPlayerControl::STATUS_IDLE, 1, 0, 0},
        {"stopped while playing", 0, IPlayerControl::STATUS_STOPPED, 1, 1, 0},
        {"playing", 1, IPlayerControl::STATUS_PLAYING, 0, 1, 0},
        {"starting", 1, IPlayerControl::STATUS_STARTING, 0, 1, 0},
        {"error", 0, IPlayerControl::STATUS_ERROR, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZvTest::NullMainController controller;
        EditorWindow window(controller);
        PlayerWidget& player = *window.GetPlayerWidget();
        if (c.stateBefore == 0)
            player.HandleStatusChange(IPlayerControl::STATUS_PLAYING);
        // The play time is set to 2000000 before the spies exist, so only the rows that reset it
        // to 0 show a change.
        player.HandlePosChange(2000000);
        // The spies are made after the setup so that only the signals from the status under test
        // are counted.
        QSignalSpy states(&player, SIGNAL(StateChanged(int)));
        QSignalSpy ends(&player, SIGNAL(PlaybackEndedOnEOS()));
        QSignalSpy positions(&player, SIGNAL(PositionChanged(qint64)));
        QSignalSpy finished(&window, SIGNAL(PlaybackFinished()));
        player.HandleStatusChange(c.status);
        EXPECT_EQ(player.GetState(), c.state);
        EXPECT_EQ(states.count(), c.stateSignals);
        if (c.stateSignals)
            EXPECT_EQ(states[0][0].toInt(), c.state);
        EXPECT_EQ(ends.count(), c.endSignals);
        EXPECT_EQ(positions.count(), 0);
        // For example, "end of stream while playing" expects play time 0 with no PositionChanged,
        // so the reset is silent; the other rows keep 2000000.
        EXPECT_EQ(player.GetCurrentPlayTime(), c.endSignals ? 0 : 2000000);
        // The window hears of the end once, queued on the GUI thread.
        EXPECT_EQ(finished.count(), 0);
        // The window's PlaybackFinished arrives only once queued events are handled, which is why
        // the count before this call is 0.
        QCoreApplication::processEvents();
        EXPECT_EQ(finished.count(), c.endSignals);
    }
}

TEST(PlayerWidget, PositionsGoToPlayOrPreview)
{
    ZvTest::NullMainController controller;
    EditorWindow window(controller);
    PlayerWidget& player = *window.GetPlayerWidget();
    QSignalSpy positions(&player, SIGNAL(PositionChanged(qint64)));
    QSignalSpy previews(&player, SIGNAL(PreviewPositionChanged(qint64)));
    player.HandlePosChange(5000);
    // A position equal to the last one emits nothing, whether it comes from the engine or from a
    // seek.
    player.HandlePosChange(5000); // unchanged: nothing
    player.SeekToTime(5000);      // the same time: nothing
    EXPECT_EQ(positions.count(), 1);
    player.SeekToTime(7000);
    EXPECT_EQ(positions.count(), 2);
    EXPECT_EQ(player.GetCurrentPlayTime(), 7000);

    // After PreviewFrame, engine positions go to PreviewPositionChanged instead: 100 and 200 count
    // as two previews, and the play time stays at the 7000 of the last seek.
    player.PreviewFrame(100);
    player.HandlePosChange(100);
    player.HandlePosChange(200);
    EXPECT_EQ(previews.count(), 2);
    EXPECT_EQ(positions.count(), 2);
    EXPECT_EQ(player.GetCurrentPlayTime(), 7000);
}

TEST(PlayerWidget, VolumeStartsFullAndPassesUnchanged)
{
    ZvTest::NullMainController controller;
    EditorWindow window(controller);
    PlayerWidget& player = *window.GetPlayerWidget();
    EXPECT_EQ(player.GetVolume(), 100);
    player.SetVolume(37);
    EXPECT_EQ(player.GetVolume(), 37);
}

TEST(PlayerWidget, EndHookWithoutWindowIsALogicError)
{
    // A widget made without a window has no editor window to return.
    PlayerWidget player(nullptr);
    EXPECT_THROW(player.GetEditorWindow(), std::logic_error);
    try {
        player.GetEditorWindow();
    } catch (const std::logic_error& e) {
        // A result of 0 from rfind with start 0 means the message begins with this text.
        EXPECT_EQ(std::string(e.what()).rfind("Not initialized Editor Window", 0), 0u);
    }
}

TEST(PlayerTimeAction, FiresOnceWhenPlaybackCrossesItsTime)
{
    ZvTest::NullMainController controller;
    EditorWindow window(controller);
    PlayerWidget& player = *window.GetPlayerWidget();
    std::vector<qint64> fired;
    // The action watches the widget's positions and calls back with the position reached when
    // playback moves from below 3000000 to at or above it.
    PlayerTimeAction action(player, 3000000, [&](qint64 t) { fired.push_back(t); });
    const struct
    {
        qint64 position;
        std::vector<qint64> fired;
    } steps[] = {
        {1000000, {}},
        {5000000, {5000000}},
        {5000000, {5000000}},
        {2000000, {5000000}},
        {3000000, {5000000, 3000000}},
        {2900000, {5000000, 3000000}},
        {3000000, {5000000, 3000000, 3000000}},
    };
    // Trace: 1000000 to 5000000 crosses, so it fires with 5000000; a repeated 5000000 does not;
    // falling to 2000000 re-arms it, and 3000000 fires exactly at its time; 2900000 re-arms it
    // again, so the next 3000000 fires a second time.
    for (const auto& s : steps) {
        player.HandlePosChange(s.position);
        // The position is streamed out so that a failure names its step.
        EXPECT_EQ(fired, s.fired) << s.position;
    }
}
