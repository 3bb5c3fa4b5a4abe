/*
 * Tests the player control panel. On construction it owns a playback record and an audio output at
 * full volume. setComposition gives the playback the composition's audio, a reduced video and the
 * panel's position marker. Transport calls, steps, the slider, the volume button, full screen and
 * the LED timer all act on that playback and marker. The fixture makes a fresh panel and a 0 to
 * 10000 ms composition for each test. Outsider agents change the marker or an output from outside,
 * to check that the panel follows such changes without sending them back.
 */
#include "PlayerSupport.h"

#include "application/player/PlayerControlPanel.h"
#include "application/player/PlayerControlPanelForm.h"
#include "application/player/VideoDownScaler.h"

#include <QSignalSpy>
#include <QSlider>
#include <QTest>

namespace {

using PlayerSupport::CompositionOwner;
using PlayerSupport::Outsider;

class PlayerControlPanelTest : public ViewHarness::ViewTest
{
protected:
    PlayerControlPanelTest()
    {
        panel.reset(new PlayerControlPanel());
        composition = compositions.make(0, 10000);
    }

    // The panel is released in the destructor body, before any member is destroyed.
    ~PlayerControlPanelTest() override { panel.reset(); }

    const Playback::Object* playback() const { return panel->playbackRecord(); }
    qint64 position() const { return panel->positionMarker()->position; }
    Ui_PlayerControlPanel* ui() const { return panel->form(); }

    // seekTo is reached through the meta-object system by name, and the assertion fails if the
    // call cannot be made.
    void seek(qint64 t) { ASSERT_TRUE(QMetaObject::invokeMethod(panel.get(), "seekTo", Q_ARG(qint64, t))); }

    // The colour of every LED cell, column by column.
    QVector<unsigned int> leds(PlayerControlPanel* p) const
    {
        QVector<unsigned int> out;
        for (int c = 0; c < 59; ++c)
            for (int r = 0; r < 7; ++r)
                out.push_back(p->form()->timer->colorAt(r, c));
        return out;
    }

    ViewHarness::DefaultOwner<Playback::Object> playbacks{"FakePlaybackController"};
    ViewHarness::DefaultOwner<Device::VideoOutput> videoOutputs{"FakeDeviceController"};
    CompositionOwner compositions;
    std::unique_ptr<PlayerControlPanel> panel;
    Composition::Object* composition = nullptr;
};

TEST_F(PlayerControlPanelTest, ConstructionHandsThePlaybackOverAndSetsFullVolume)
{
    EXPECT_EQ(playback()->position, panel->positionMarker());
    EXPECT_EQ(playback()->state, Playback::Object::idle);
    EXPECT_DOUBLE_EQ(panel->audioOutput()->volume, 1.0);
    EXPECT_EQ(panel->audioOutput()->playback, playback());
    EXPECT_EQ(ui()->playButton->property("action").toString(), QStringLiteral("play"));
    EXPECT_TRUE(ui()->playButton->isEnabled());
}

// The reduced video is one of the composition's own formats, 800 x 450, which fits within 800 x
// 600. Clearing the composition drops the audio, the video and the marker and disables the
// controls. The reduced format stays in the composition's videos.
TEST_F(PlayerControlPanelTest, CompositionStopsThePlaybackAndShowsItsRange)
{
    panel->setComposition(composition);
    EXPECT_EQ(playback()->state, Playback::Object::stopped);
    EXPECT_EQ(playback()->audio, composition->audio);
    ASSERT_NE(playback()->video, nullptr);
    // The reduced rendition: in the composition's formats, within 800 x 600.
    EXPECT_EQ(composition->videos.count(playback()->video), 1u);
    EXPECT_EQ(playback()->video->width, 800);
    EXPECT_EQ(playback()->video->height, 450);
    EXPECT_EQ(composition->marker, panel->positionMarker());
    EXPECT_EQ(position(), 0);
    EXPECT_EQ(ui()->progressSlider->startTime(), 0);
    EXPECT_EQ(ui()->progressSlider->endTime(), 10000);
    for (QWidget* w : std::initializer_list<QWidget*>{ui()->playButton, ui()->prevButton, ui()->nextButton,
             ui()->progressSlider, ui()->volumeButton, ui()->fullScreenButton})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();

    compositions.setRange(composition, 0, 20000);
    EXPECT_EQ(ui()->progressSlider->endTime(), 20000);

    panel->setComposition(nullptr);
    EXPECT_EQ(playback()->video, nullptr);
    EXPECT_EQ(playback()->audio, nullptr);
    EXPECT_EQ(composition->marker, nullptr);
    // The down-scaler's format leaves with the panel: the composition may go
    // before the panel does.
    EXPECT_EQ(composition->videos.size(), 1u);
    EXPECT_EQ(ui()->progressSlider->endTime(), 0);
    EXPECT_FALSE(ui()->playButton->isEnabled());
    EXPECT_FALSE(ui()->fullScreenButton->isEnabled());
}

// A step is 500 ms and stops playback. From 9800 a step forward stops at the end, 10000; from 300
// a step back stops at 0. Inside the range, 4000 goes to 4500 and back to 4000.
TEST_F(PlayerControlPanelTest, StepsAreClampedToTheComposition)
{
    panel->setComposition(composition);
    panel->start();
    ASSERT_EQ(playback()->state, Playback::Object::playing);
    seek(9800);
    ASSERT_EQ(position(), 9800);
    panel->stepForward();
    EXPECT_EQ(playback()->state, Playback::Object::stopped);
    EXPECT_EQ(position(), 10000);

    seek(300);
    panel->stepBackward();
    EXPECT_EQ(playback()->state, Playback::Object::stopped);
    EXPECT_EQ(position(), 0);

    seek(4000);
    panel->stepForward();
    EXPECT_EQ(position(), 4500);
    panel->stepBackward();
    EXPECT_EQ(position(), 4000);
}

TEST_F(PlayerControlPanelTest, TransportRequestsFollowThePlayingState)
{
    QSignalSpy playing(panel.get(), SIGNAL(playingStateChanged(bool)));
    panel->setComposition(composition);
    Outsider<Composition::Marker> markerWatch("MarkerWatch");
    markerWatch.observe(panel->positionMarker());
    markerWatch.changes = 0;

    // start(true) plays from 0. From 2000, later in this test, it returns the marker to 0, but at
    // 0 it changes nothing.
    panel->start(true);  // already at 0: no marker change
    EXPECT_EQ(markerWatch.changes, 0);
    EXPECT_EQ(playback()->state, Playback::Object::playing);
    EXPECT_EQ(ui()->playButton->property("action").toString(), QStringLiteral("stop"));
    ASSERT_EQ(playing.count(), 1);
    EXPECT_TRUE(playing.last().at(0).toBool());

    panel->togglePlaying();
    EXPECT_EQ(playback()->state, Playback::Object::stopped);
    EXPECT_EQ(ui()->playButton->property("action").toString(), QStringLiteral("play"));
    EXPECT_FALSE(playing.last().at(0).toBool());

    // Frame steps set their own playback states. togglePlaying treats them as not playing and
    // starts play. stop() acts only on a playing state.
    panel->nextFrame();
    EXPECT_EQ(playback()->state, Playback::Object::nextFrame);
    panel->togglePlaying();  // from a frame step: play
    EXPECT_EQ(playback()->state, Playback::Object::playing);
    panel->prevFrame();
    EXPECT_EQ(playback()->state, Playback::Object::previousFrame);
    panel->stop();  // not playing: nothing sent
    EXPECT_EQ(playback()->state, Playback::Object::previousFrame);

    seek(2000);
    panel->start(true);
    EXPECT_EQ(position(), 0);
    EXPECT_EQ(playback()->state, Playback::Object::playing);
}

TEST_F(PlayerControlPanelTest, SliderSeeksButPanelMovesAreNoEcho)
{
    QSignalSpy moved(panel.get(), SIGNAL(positionChanged(qint64)));
    panel->setComposition(composition);
    // On this 0 to 10000 composition, slider value 500 seeks to 5000 ms and emits positionChanged
    // with it.
    ui()->progressSlider->setValue(500);  // as the user drags it
    EXPECT_EQ(position(), 5000);
    EXPECT_EQ(moved.last().at(0).toLongLong(), 5000);

    Outsider<Composition::Marker> mover("Mover");
    mover.observe(panel->positionMarker());
    {
        // The marker change is published when chain goes out of scope. The slider and
        // positionChanged must then show 7000.
        auto chain = mover.change(panel->positionMarker());
        chain->position = 7000;
    }
    EXPECT_EQ(position(), 7000);
    EXPECT_EQ(ui()->progressSlider->time(), 7000);
    EXPECT_EQ(moved.last().at(0).toLongLong(), 7000);
}

TEST_F(PlayerControlPanelTest, VolumeButtonAndOutputMirrorEachOther)
{
    panel->setComposition(composition);
    ui()->volumeButton->setValue(50);
    EXPECT_DOUBLE_EQ(panel->audioOutput()->volume, 0.5);
    ui()->volumeButton->setValue(0);
    EXPECT_DOUBLE_EQ(panel->audioOutput()->volume, 0.0);

    Outsider<Device::AudioOutput> mixer("Mixer");
    mixer.observe(panel->audioOutput());
    {
        auto chain = mixer.change(panel->audioOutput());
        chain->volume = 0.333;
    }
    // An outside volume of 0.333 shows as 33 on the slider, and the output keeps 0.333, so the
    // slider update was not written back as 0.33.
    EXPECT_EQ(ui()->volumeButton->findChild<QSlider*>()->value(), 33);
    // The echo did not come back as an edit.
    EXPECT_DOUBLE_EQ(panel->audioOutput()->volume, 0.333);
    QSlider* slider = ui()->volumeButton->findChild<QSlider*>();
    ASSERT_NE(slider, nullptr);
    ui()->volumeButton->setValue(80);
    // The slider's tooltip shows the value as a percentage.
    EXPECT_EQ(slider->toolTip(), QStringLiteral("80%"));
}

TEST_F(PlayerControlPanelTest, FullScreenFollowsTheOutputAndEndsAtTheEnd)
{
    Device::VideoOutput output;
    // The output must be registered with its owner before the panel uses it. The panel lets go of
    // it before it is removed, at the end.
    videoOutputs.doAdd(&output, true);
    panel->setVideoDevice(&output);
    panel->setComposition(composition);
    panel->toggleFullScreen();
    EXPECT_TRUE(output.fullScreen);
    EXPECT_TRUE(ui()->fullScreenButton->isChecked());

    // Stopped elsewhere: stays full screen.
    panel->start();
    seek(4000);
    panel->stop();
    EXPECT_TRUE(output.fullScreen);

    // Stopped at the end: leaves it.
    panel->start();
    // Stopping at the composition's end, 10000, leaves full screen and unchecks the button.
    // Stopping at 4000 does not.
    seek(10000);
    panel->stop();
    EXPECT_FALSE(output.fullScreen);
    EXPECT_FALSE(ui()->fullScreenButton->isChecked());
    panel->setVideoDevice(nullptr);
    videoOutputs.doRemove(&output);
}

TEST_F(PlayerControlPanelTest, DisplayRedrawsInStepsOfFiftyWhilePlayingPerPanel)
{
    panel->setTimerActiveColor(QColor(255, 0, 0));
    panel->setTimerIdleColor(QColor(0, 0, 255));
    panel->setComposition(composition);
    // In these tests an unlit cell reads as 0; the two colours tell active cells from idle ones.
    const unsigned int red = QColor(255, 0, 0).rgba(), blue = QColor(0, 0, 255).rgba();
    // 0: every lit cell idle, unlit cells cleared.
    QVector<unsigned int> cells = leds(panel.get());
    EXPECT_TRUE(cells.contains(blue));
    EXPECT_FALSE(cells.contains(red));
    EXPECT_TRUE(cells.contains(0u));

    // Another panel drawing elsewhere does not move this one's threshold.
    PlayerControlPanel other;
    Composition::Object* second = compositions.make(0, 100000);
    other.setComposition(second);
    Outsider<Composition::Marker> mover("Mover");
    mover.observe(other.positionMarker());
    // The other panel moves its own marker to 30, which must not shift the redraw threshold of
    // this panel.
    mover.change(other.positionMarker())->position = 30;

    panel->start();
    // While playing, the display redraws only after a move of 50 ms or more since the last redraw.
    // 30 keeps the picture, 50 redraws it, and 99 is only 49 past 50, so it keeps it. Once
    // stopped, the move to 120 redraws.
    seek(30);
    EXPECT_EQ(leds(panel.get()), cells) << "moved 30 ms while playing";
    seek(50);
    const QVector<unsigned int> at50 = leds(panel.get());
    EXPECT_NE(at50, cells);
    seek(99);
    EXPECT_EQ(leds(panel.get()), at50);
    panel->stop();
    seek(120);
    EXPECT_NE(leds(panel.get()), at50) << "stopped: every move redraws";
}

} // namespace

namespace {

TEST_F(PlayerControlPanelTest, AnOutputRemovedFirstIsLetGo)
{
    auto* output = new Device::VideoOutput();
    videoOutputs.doAdd(output, true);
    panel->setVideoDevice(output);
    panel->setComposition(composition);
    // The output is removed and deleted while the panel still points at it. The toggle that
    // follows and the panel's destruction must not touch it.
    videoOutputs.doRemove(output);
    delete output;
    panel->toggleFullScreen();  // nothing to toggle any more
    panel.reset();
}

} // namespace

namespace {

TEST_F(PlayerControlPanelTest, ColoursSetLaterRepaintTheShownPosition)
{
    panel->setComposition(composition);
    const unsigned int active = QColor(0, 200, 0).rgba();
    panel->setTimerActiveColor(QColor(0, 200, 0));
    panel->setTimerIdleColor(QColor(90, 90, 90));
    // With the position at 0 every lit cell is idle, so after the colours change no cell may be
    // the active green and some must be the new grey.
    bool anyIdle = false;
    for (int c = 0; c < 59; ++c)
        for (int r = 0; r < 7; ++r) {
            EXPECT_NE(ui()->timer->colorAt(r, c), active);
            anyIdle = anyIdle || ui()->timer->colorAt(r, c) == QColor(90, 90, 90).rgba();
        }
    EXPECT_TRUE(anyIdle);
}

} // namespace
