// The output device controller as the player views and the playback
// controller meet it: outputs added and connected to frames get the
// player's widget and a sound device, and publish their renderers.
#include "../Playback/PlaybackSupport.h"

#include "Connection/Synchronizer.h"
#include "libraries/logic/Device/Controller.h"

#include <QHBoxLayout>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

using PlaybackTest::waitFor;

namespace {

// Notes the renderers connected to outputs, as the playback controller's
// render consumers see them.
template <class O, class R>
class RendererProbe : public Connection::View<O, R>
{
public:
    // Agent is named here though it is not the direct base. The language allows that only for a
    // virtual base, so this constructor is what gives the shared agent its name.
    RendererProbe()
        : Message::Details::Agent("RendererProbe")
    {
    }
    void watch(const O* output) { Connection::View<O, R>::addSource(output); }
    const R* rendererOf(const O* output) const
    {
        // Null when the output is not a known source or has no renderer; otherwise the first
        // renderer in its set.
        const auto it = this->state.targetsBySource.find(output);
        return it == this->state.targetsBySource.end() || it->second.empty() ? nullptr : *it->second.begin();
    }
    // Connection callbacks, as "added" and "removed", in the order they arrived.
    std::vector<std::string> events;

protected:
    void connectionAdded(const O*, const R*) override { events.push_back("added"); }
    void connectionRemoved(const O*, const R*) override { events.push_back("removed"); }
};

// outputs is declared last and so destroyed first, before the controller, the probes and the
// synchronizer they talk through.
class DeviceControllerTest : public ::testing::Test
{
protected:
    // The frame goes after a plain widget in the window's horizontal layout, so it starts last.
    // Its own layout has no margins, so a widget placed in it fills the frame. Showing the window
    // lets the frame be grabbed on screen.
    DeviceControllerTest()
    {
        frame = new QFrame(&window);
        frame->setLayout(new QHBoxLayout());
        frame->layout()->setContentsMargins(0, 0, 0, 0);
        QHBoxLayout* layout = new QHBoxLayout(&window);
        layout->addWidget(new QWidget(&window));
        layout->addWidget(frame);
        window.resize(400, 300);
        window.show();
    }

    Connection::Synchronizer synchronizer;
    Device::Controller devices;
    RendererProbe<Device::VideoOutput, Zolvex::Player::IVideoRenderer> videoProbe;
    RendererProbe<Device::AudioOutput, Zolvex::Player::IAudioRenderer> audioProbe;
    QWidget window;
    QFrame* frame = nullptr;
    PlaybackTest::Outputs outputs;
};

TEST_F(DeviceControllerTest, VolumeIsTheOutputsShareOfAHundredCutDown)
{
    // 0.29 gives 28: in double arithmetic 0.29 times 100 is just under 29, and the fraction is cut
    // off, not rounded. 0.999 likewise gives 99.
    const struct
    {
        double volume;
        int device;
    } cases[] = {{0.5, 50}, {0.999, 99}, {0.29, 28}, {1.0, 100}, {0.0, 0}};
    // Set at once and changed later alike.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume);
        const Device::AudioOutput* added = outputs.addAudio(nullptr, c.volume);
        EXPECT_EQ(devices.audio().volumeOf(added), c.device);
        const Device::AudioOutput* changed = outputs.addAudio(nullptr, 0.75);
        outputs.setVolume(changed, c.volume);
        EXPECT_EQ(devices.audio().volumeOf(changed), c.device);
    }
}

TEST_F(DeviceControllerTest, AudioOutputsPublishTheirRendererUntilRemoved)
{
    const Device::AudioOutput* output = outputs.addAudio(nullptr, 1.0);
    audioProbe.watch(output);
    ASSERT_NE(devices.audio().rendererOf(output), nullptr);
    EXPECT_EQ(audioProbe.rendererOf(output), devices.audio().rendererOf(output));
    // A volume change is sent back once to the owner and settles there.
    const int before = outputs.audioChanges;
    outputs.setVolume(output, 0.4);
    EXPECT_EQ(outputs.audioChanges, before + 1);
    EXPECT_EQ(output->volume, 0.4);
    EXPECT_EQ(devices.audio().volumeOf(output), 40);
    // Removal reports the renderer withdrawn to the probe, after which the controller answers null
    // and -1 for the output.
    outputs.remove(output);
    EXPECT_EQ(audioProbe.events, (std::vector<std::string>{"added", "removed"}));
    EXPECT_EQ(devices.audio().rendererOf(output), nullptr);
    EXPECT_EQ(devices.audio().volumeOf(output), -1);
}

TEST_F(DeviceControllerTest, AConnectedFrameShowsThePaddingColourSetBefore)
{
    const Device::VideoOutput* output = outputs.addVideo(nullptr, 0xff102030);
    // The padding colour is set while no frame is connected, and the widget made later must still
    // show it.
    outputs.setPadding(output, 0xff00c000);
    videoProbe.watch(output);
    // No widget exists until the output is connected to a frame.
    EXPECT_EQ(devices.video().widgetOf(output), nullptr);
    outputs.connect(output, frame);
    Zolvex::Player::VideoPlaybackOpenglWidget* widget = devices.video().widgetOf(output);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->parentWidget(), frame);
    EXPECT_EQ(videoProbe.rendererOf(output), devices.video().rendererOf(output));
    EXPECT_EQ(widget->GetBackgroundColor(), QColor(0, 0xc0, 0));
    // The picture arrives asynchronously, so waitFor polls until the widget has one.
    ASSERT_TRUE(waitFor([&] { return !widget->GetCurrentPicture().isNull(); }));
    const QImage picture = widget->GetCurrentPicture();
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 2), QColor(0, 0xc0, 0));
    // A grab of the frame as shown on screen is checked at its centre and two pixels in from its
    // corner, so the padding must fill the frame to its edge.
    ASSERT_TRUE(waitFor([&] {
        const QImage shot = frame->grab().toImage();
        return shot.pixelColor(shot.width() / 2, shot.height() / 2) == QColor(0, 0xc0, 0)
            && shot.pixelColor(2, 2) == QColor(0, 0xc0, 0);
    }));

    // Disconnected: the widget goes and the renderer is withdrawn.
    outputs.disconnect(output, frame);
    EXPECT_EQ(devices.video().widgetOf(output), nullptr);
    EXPECT_EQ(videoProbe.rendererOf(output), nullptr);
    EXPECT_EQ(frame->layout()->count(), 0);
    // The widget is already out of the layout but is deleted later. Delivering pending deferred
    // deletes removes it from the frame's children.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame->findChildren<QWidget*>().isEmpty());
}

TEST_F(DeviceControllerTest, FullScreenTakesTheFrameOutAndBackToTheEndOfItsParentsLayout)
{
    const Device::VideoOutput* output = outputs.addVideo(nullptr);
    outputs.connect(output, frame);
    // The frame first in its parent's layout, so that its return shows.
    window.layout()->removeWidget(frame);
    static_cast<QHBoxLayout*>(window.layout())->insertWidget(0, frame);
    // Full screen detaches the frame into a top-level window with the controller's flags, while
    // the video widget stays inside the frame.
    outputs.setFullScreen(output, true);
    EXPECT_EQ(frame->parentWidget(), nullptr);
    EXPECT_TRUE(frame->isWindow());
    EXPECT_EQ(static_cast<unsigned>(frame->windowFlags() & Device::Controller::fullScreenFlags),
              Device::Controller::fullScreenFlags);
    EXPECT_EQ(devices.video().widgetOf(output)->parentWidget(), frame);
    outputs.setFullScreen(output, false);
    // Leaving full screen reparents the frame to the window, clears those flags and appends it to
    // the layout. Its index is therefore count minus one, not the 0 it was moved to.
    EXPECT_EQ(frame->parentWidget(), &window);
    EXPECT_EQ(static_cast<unsigned>(frame->windowFlags() & Device::Controller::fullScreenFlags), 0u);
    EXPECT_EQ(window.layout()->indexOf(frame), window.layout()->count() - 1);
}

} // namespace
