/*
 * Ties video and audio output records, observed as messages, to the media SDK's rendering side.
 * Added, changed and removed calls are passed to VideoImpl or AudioImpl. VideoImpl keeps
 * per-output maps of the frame with its first parent, the player widget and its renderer.
 * AudioImpl keeps per-output audio devices, renderers and volume controls. Each renderer is
 * announced through Renderers::addConnection and withdrawn through removeConnection before its map
 * entries go. Both impls copy the controller's agent base.
 */
#include "libraries/logic/Device/Controller.h"

#include <Zolvex/Proc/DataFF>

#include <QBoxLayout>
#include <QColor>
#include <QLayout>

#include <cstring>

extern "C" {
#include <libavutil/frame.h>
}

namespace Device {

namespace {

typedef Device::Output<Media::Video> VideoOutput;
typedef Device::Output<Media::Audio> AudioOutput;

// A frame of one colour, shown until the player draws into the output.
boost::intrusive_ptr<Zolvex::Proc::IDataVideo> solidFrame(const QColor& color)
{
    // The frame is a fixed 320x240 BGRA image. If allocation fails, the null frame is returned and
    // the caller draws nothing.
    boost::intrusive_ptr<Zolvex::Proc::IDataVideo> frame =
        Zolvex::Proc::DataVideoFF::Allocate(AV_PIX_FMT_BGRA, 320, 240, 1, 1);
    if (!frame)
        return frame;
    // Bytes follow AV_PIX_FMT_BGRA order (blue, green, red, alpha), with alpha fully opaque.
    const uint8_t pixel[4] = {static_cast<uint8_t>(color.blue()), static_cast<uint8_t>(color.green()),
                              static_cast<uint8_t>(color.red()), 255};
    AVFrame* av = frame->GetFrame();
    for (int y = 0; y < frame->GetHeight(); ++y) {
        // With an AVFrame, the row stride comes from its linesize, which may be wider than the
        // image. Otherwise rows are taken as packed, GetRowLength() pixels of 4 bytes each.
        uint8_t* row = av ? av->data[0] + static_cast<std::ptrdiff_t>(y) * av->linesize[0]
                          : frame->GetData() + static_cast<std::ptrdiff_t>(y) * frame->GetRowLength() * 4;
        for (int x = 0; x < frame->GetWidth(); ++x)
            std::memcpy(row + 4 * x, pixel, 4);
    }
    return frame;
}

} // namespace

// The impls exist before the observer subscriptions, so any output call from then on finds them.
Controller::Controller()
    : Message::Details::Agent("Device::Controller")
{
    videoImpl = new VideoImpl(*this);
    audioImpl = new AudioImpl(*this);
    Message::View<VideoOutput>::subscribeObserverAdder();
    Message::View<AudioOutput>::subscribeObserverAdder();
}

Controller::~Controller()
{
    delete videoImpl;
    delete audioImpl;
}

void Controller::outputAdded(const VideoOutput* output)
{
    videoImpl->registerOutput(output);
}

void Controller::outputChanged(const VideoOutput* output, const VideoOutput* old)
{
    // Read before either step: the first may lead to further changes.
    const bool fullScreen = output->fullScreen != old->fullScreen;
    const bool padding = output->paddingColor != old->paddingColor;
    // When both fields change, full screen is applied before the padding colour.
    if (fullScreen)
        videoImpl->changeFullScreen(output);
    if (padding)
        videoImpl->changePaddingColor(output);
}

void Controller::outputRemoved(const VideoOutput* output)
{
    videoImpl->unregisterOutput(output);
}

void Controller::outputAdded(const AudioOutput* output)
{
    audioImpl->outputAdded(output);
}

void Controller::outputChanged(const AudioOutput* output, const AudioOutput* old)
{
    audioImpl->outputChanged(output, old);
}

void Controller::outputRemoved(const AudioOutput* output)
{
    audioImpl->outputRemoved(output);
}

void Controller::requestAudioChange(const AudioOutput* output)
{
    // Builds a change of the same output that carries its current playback and volume values.
    Message::View<AudioOutput>::SetterChain chain = Message::View<AudioOutput>::change(output);
    chain->playback = output->playback;
    chain->volume = output->volume;
}

// --- video -----------------------------------------------------------------

Controller::VideoImpl::VideoImpl(Controller& controller)
    : Message::Details::Agent(static_cast<const Message::Details::Agent&>(controller))
    , controller(controller)
{
}

Controller::VideoImpl::~VideoImpl()
{
    // Whoever still plays into a renderer lets go of it before it ends.
    for (const auto& entry : videoRenderers)
        Renderers::removeConnection(entry.first, entry.second.get());
    // Widgets whose frames still exist go with the outputs' renderers.
    for (auto& entry : videoWidgets)
        if (entry.second)
            delete entry.second.data();
}

void Controller::VideoImpl::registerOutput(const Output* output)
{
    Frames::addSource(output);
}

void Controller::VideoImpl::unregisterOutput(const Output* output)
{
    Frames::removeSource(output);
}

void Controller::VideoImpl::connectionAdded(const Output* output, const QFrame* constFrame)
{
    // The frame arrives const but is given a layout and a child here, hence the cast.
    QFrame* frame = const_cast<QFrame*>(constFrame);
    QWidget* parent = frame->parentWidget();
    // The player's widget scales frames itself; it takes no resize effect.
    Zolvex::Player::VideoPlaybackOpenglWidget* widget = new Zolvex::Player::VideoPlaybackOpenglWidget(frame);
    if (!frame->layout()) {
        // A frame without a layout still shows the widget over all of it.
        QVBoxLayout* layout = new QVBoxLayout(frame);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    // The widget goes into the frame's layout, whether existing or just made, so it fills the
    // frame.
    frame->layout()->addWidget(widget);
    widget->SetResizeMode(Zolvex::Player::VideoPlaybackOpenglWidget::RESIZE_FIT);
    widget->show();
    boost::intrusive_ptr<Zolvex::Player::IVideoRenderer> renderer = widget->GetRenderer();
    // The parent at connection time is stored so that leaving full screen can put the frame back.
    // QPointer turns to null if either object is deleted.
    frames[output] = std::make_pair(QPointer<QWidget>(parent), QPointer<QFrame>(frame));
    videoWidgets[output] = widget;
    videoRenderers[output] = renderer;
    Renderers::addConnection(output, renderer.get());
    // The new widget gets the output's padding colour and a solid frame at once.
    changePaddingColor(output);
}

void Controller::VideoImpl::connectionRemoved(const Output* output, const QFrame* constFrame)
{
    QFrame* frame = const_cast<QFrame*>(constFrame);
    // Only a direct child player widget is removed. deleteLater leaves its deletion to the event
    // loop.
    Zolvex::Player::VideoPlaybackOpenglWidget* widget =
        frame->findChild<Zolvex::Player::VideoPlaybackOpenglWidget*>(QString(), Qt::FindDirectChildrenOnly);
    if (widget) {
        if (frame->layout())
            frame->layout()->removeWidget(widget);
        widget->deleteLater();
    }
    const auto it = videoRenderers.find(output);
    if (it != videoRenderers.end())
        // The playback's engine lets go of the renderer before it ends here.
        Renderers::removeConnection(output, it->second.get());
    // All three maps are erased even for an output that never connected; erasing a missing key
    // does nothing.
    videoRenderers.erase(output);
    videoWidgets.erase(output);
    frames.erase(output);
}

void Controller::VideoImpl::changeFullScreen(const Output* output)
{
    const auto it = frames.find(output);
    // Nothing happens for an unknown output or one whose frame was already destroyed.
    if (it == frames.end() || !it->second.second)
        return;
    QFrame* frame = it->second.second;
    const Qt::WindowFlags flags(fullScreenFlags);
    if (output->fullScreen) {
        // Clearing the parent makes the frame a top-level window before it is shown full screen.
        frame->setParent(nullptr);
        frame->setWindowFlags(frame->windowFlags() | flags);
        frame->showFullScreen();
    } else {
        // The frame returns to its old parent's layout when there is one, else just under the
        // parent. If the parent is gone, the frame stays a window.
        frame->setWindowFlags(frame->windowFlags() & ~flags);
        QWidget* parent = it->second.first;
        if (parent && parent->layout())
            parent->layout()->addWidget(frame);
        else if (parent)
            frame->setParent(parent);
        frame->showNormal();
    }
}

void Controller::VideoImpl::changePaddingColor(const Output* output)
{
    const auto it = videoWidgets.find(output);
    if (it == videoWidgets.end() || !it->second)
        return;
    // The widget background takes the opaque red, green and blue of the padding colour.
    const QColor color = QColor::fromRgb(output->paddingColor);
    Zolvex::Player::VideoPlaybackOpenglWidget* widget = it->second;
    widget->SetBackgroundColor(QColor(color.red(), color.green(), color.blue()));
    // The widget's updateRequired signal is emitted right after its colour is set.
    emit widget->updateRequired();
    // The renderer also gets a solid frame of that colour, unless allocation failed.
    const auto renderer = videoRenderers.find(output);
    if (renderer != videoRenderers.end() && renderer->second)
        if (boost::intrusive_ptr<Zolvex::Proc::IDataVideo> frame = solidFrame(color))
            renderer->second->RenderFrame(frame);
}

Zolvex::Player::VideoPlaybackOpenglWidget* Controller::VideoImpl::widgetOf(const Output* output) const
{
    const auto it = videoWidgets.find(output);
    // Null for an unknown output or one whose widget was deleted, since QPointer clears itself.
    return it == videoWidgets.end() ? nullptr : it->second.data();
}

Zolvex::Player::IVideoRenderer* Controller::VideoImpl::rendererOf(const Output* output) const
{
    const auto it = videoRenderers.find(output);
    return it == videoRenderers.end() ? nullptr : it->second.get();
}

// --- audio -----------------------------------------------------------------

Controller::AudioImpl::AudioImpl(Controller& controller)
    : Message::Details::Agent(static_cast<const Message::Details::Agent&>(controller))
    , controller(controller)
{
}

Controller::AudioImpl::~AudioImpl()
{
    // Whoever still plays into a device lets go of it before it ends.
    for (const auto& entry : audioRenderers)
        Renderers::removeConnection(entry.first, entry.second.get());
}

void Controller::AudioImpl::outputAdded(const Output* output)
{
    // Each audio output gets its own device; the device, its renderer and its volume control go in
    // three maps keyed by the output.
    boost::intrusive_ptr<Zolvex::Player::IAudioOutputDevice> device = Zolvex::Player::CreateAudioOutputDevice();
    boost::intrusive_ptr<Zolvex::Player::IVolumeControl> control = device->GetVolumeControl();
    boost::intrusive_ptr<Zolvex::Player::IAudioRenderer> renderer = device->GetAudioRenderer();
    audioDevices[output] = device;
    audioRenderers[output] = renderer;
    audioControls[output] = control;
    // The volume is set through deviceVolume() before the renderer is announced.
    control->SetVolume(deviceVolume(output->volume));
    audioOutputs.insert(output);
    Renderers::addConnection(output, renderer.get());
}

void Controller::AudioImpl::outputChanged(const Output* output, const Output* old)
{
    // Only volume changes are acted on; changes to other fields do nothing here.
    if (output->volume == old->volume)
        return;
    const auto it = audioControls.find(output);
    if (it != audioControls.end() && it->second)
        it->second->SetVolume(deviceVolume(output->volume));
    // After the device takes the new volume, a change of the output is requested with its playback
    // and volume.
    controller.requestAudioChange(output);
}

void Controller::AudioImpl::outputRemoved(const Output* output)
{
    // Erasing from each map does nothing for an output that was never added.
    audioOutputs.erase(output);
    const auto it = audioRenderers.find(output);
    if (it != audioRenderers.end())
        Renderers::removeConnection(output, it->second.get());
    audioRenderers.erase(output);
    audioDevices.erase(output);
    audioControls.erase(output);
}

int Controller::AudioImpl::volumeOf(const Output* output) const
{
    const auto it = audioControls.find(output);
    // -1 marks an output without a volume control; otherwise the device's own volume is returned,
    // in the scale deviceVolume() produced.
    return it == audioControls.end() || !it->second ? -1 : it->second->GetVolume();
}

Zolvex::Player::IAudioRenderer* Controller::AudioImpl::rendererOf(const Output* output) const
{
    const auto it = audioRenderers.find(output);
    return it == audioRenderers.end() ? nullptr : it->second.get();
}

} // namespace Device
