#pragma once

// Turns the editor's output records into real outputs of the media SDK. For
// each video output connected to a frame it places the player's video
// widget in that frame; for each audio output it opens a sound output
// device. It publishes the renderer of each as a connection from the output
// to the renderer, which the playback controller picks up, and follows the
// outputs' full screen, padding colour and volume. Everything runs inside
// the message deliveries on the GUI thread.

#include "Connection/View.h"
#include "Device/View.h"

#include <Zolvex/Player/AudioOutput.h>
#include <Zolvex/Player/Player.h>
#include <Zolvex/Player/VideoPlaybackOpenglWidget.h>

#include <QFrame>
#include <QPointer>

#include <map>
#include <unordered_set>
#include <utility>

namespace Device {

class Controller : public Device::View<Device::Output<Media::Video>>, public Device::View<Device::Output<Media::Audio>>
{
public:
    class VideoImpl;
    class AudioImpl;

    // Window flags of a frame shown full screen: frameless, past the window
    // manager.
    static constexpr unsigned fullScreenFlags = 0xC00;

    Controller();
    ~Controller();

    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    VideoImpl& video() const { return *videoImpl; }
    AudioImpl& audio() const { return *audioImpl; }

    // A change request for an audio output, sent through this controller's view.
    void requestAudioChange(const Device::Output<Media::Audio>* output);

protected:
    void outputAdded(const Device::Output<Media::Video>* output) override;
    using Device::View<Device::Output<Media::Video>>::outputChanged;
    void outputChanged(const Device::Output<Media::Video>* output, const Device::Output<Media::Video>* old) override;
    void outputRemoved(const Device::Output<Media::Video>* output) override;

    void outputAdded(const Device::Output<Media::Audio>* output) override;
    using Device::View<Device::Output<Media::Audio>>::outputChanged;
    void outputChanged(const Device::Output<Media::Audio>* output, const Device::Output<Media::Audio>* old) override;
    void outputRemoved(const Device::Output<Media::Audio>* output) override;

private:
    VideoImpl* videoImpl = nullptr;
    AudioImpl* audioImpl = nullptr;
};

class Controller::VideoImpl : public Connection::View<Device::Output<Media::Video>, QFrame>,
                              public Connection::View<Device::Output<Media::Video>, Zolvex::Player::IVideoRenderer>
{
public:
    typedef Device::Output<Media::Video> Output;
    typedef Connection::View<Output, QFrame> Frames;
    typedef Connection::View<Output, Zolvex::Player::IVideoRenderer> Renderers;

    explicit VideoImpl(Controller& controller);
    ~VideoImpl();

    void registerOutput(const Output* output);
    void unregisterOutput(const Output* output);
    void changeFullScreen(const Output* output);
    void changePaddingColor(const Output* output);

    // The widget showing the output, or null.
    Zolvex::Player::VideoPlaybackOpenglWidget* widgetOf(const Output* output) const;
    Zolvex::Player::IVideoRenderer* rendererOf(const Output* output) const;

protected:
    void connectionAdded(const Output* output, const QFrame* frame) override;
    void connectionRemoved(const Output* output, const QFrame* frame) override;

private:
    Controller& controller;
    std::map<const Output*, boost::intrusive_ptr<Zolvex::Player::IVideoRenderer>> videoRenderers;
    std::map<const Output*, QPointer<Zolvex::Player::VideoPlaybackOpenglWidget>> videoWidgets;
    std::map<const Output*, std::pair<QPointer<QWidget>, QPointer<QFrame>>> frames;
};

class Controller::AudioImpl : public Connection::View<Device::Output<Media::Audio>, Zolvex::Player::IAudioRenderer>
{
public:
    typedef Device::Output<Media::Audio> Output;
    typedef Connection::View<Output, Zolvex::Player::IAudioRenderer> Renderers;

    explicit AudioImpl(Controller& controller);
    ~AudioImpl();

    void outputAdded(const Output* output);
    void outputChanged(const Output* output, const Output* old);
    void outputRemoved(const Output* output);

    // The volume the output's device plays at (0..100), or -1 without one.
    int volumeOf(const Output* output) const;
    Zolvex::Player::IAudioRenderer* rendererOf(const Output* output) const;

    // The device's volume for an output's volume.
    static int deviceVolume(double volume) { return static_cast<int>(volume * 100); }

private:
    Controller& controller;
    std::map<const Output*, boost::intrusive_ptr<Zolvex::Player::IAudioOutputDevice>> audioDevices;
    std::map<const Output*, boost::intrusive_ptr<Zolvex::Player::IVolumeControl>> audioControls;
    std::map<const Output*, boost::intrusive_ptr<Zolvex::Player::IAudioRenderer>> audioRenderers;
    std::unordered_set<const Output*> audioOutputs;
};

} // namespace Device
