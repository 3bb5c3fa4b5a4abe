#pragma once

// The transport bar under the editor's preview: time slider, LED time
// display, frame steps, play/pause, full screen and volume. It keeps the
// storage of the preview's playback record, which the playback controller
// owns, and changes it only by requests; it owns the playback's position
// marker and the preview's sound output.

#include "Composition/View.h"
#include "Device/View.h"
#include "Playback/View.h"

#include <QColor>
#include <QWidget>

#include <memory>

class Ui_PlayerControlPanel;

class PlayerControlPanel : public QWidget,
                           public Playback::View,
                           public Composition::RangeView,
                           public Composition::CompositionView,
                           public Device::View<Device::Output<Media::Audio>>,
                           public Device::View<Device::Output<Media::Video>>
{
    Q_OBJECT
    Q_PROPERTY(QColor timerIdleColor READ timerIdleColor WRITE setTimerIdleColor DESIGNABLE true)
    Q_PROPERTY(QColor timerActiveColor READ timerActiveColor WRITE setTimerActiveColor DESIGNABLE true)

public:
    class LedFormatter;
    class VideoDownScaler;

    explicit PlayerControlPanel(QWidget* parent = nullptr);
    ~PlayerControlPanel() override;

    void setComposition(const Composition::Object* composition);
    void setVideoDevice(const Device::Output<Media::Video>* output);

    QColor timerIdleColor() const { return idleColor; }
    void setTimerIdleColor(const QColor& color);
    QColor timerActiveColor() const { return activeColor; }
    void setTimerActiveColor(const QColor& color);

    // The preview's playback, for the player view.
    const Playback::Object* playbackRecord() const { return &playback; }
    const Composition::Marker* positionMarker() const { return &marker; }
    const Device::Output<Media::Audio>* audioOutput() const { return &audio; }
    const Composition::Object* composition() const { return current; }
    Ui_PlayerControlPanel* form() const { return ui; }

signals:
    void playingStateChanged(bool playing);
    void positionChanged(qint64 position);

public slots:
    void togglePlaying();
    void start(bool fromStart = false);
    void stop();
    void nextFrame();
    void prevFrame();
    void stepForward();
    void stepBackward();
    void toggleFullScreen();

private slots:
    void setVolume(int value);
    void showVolumeTooltip(int value);
    void seekTo(qint64 time);

protected:
    void changeEvent(QEvent* event) override;

    void playbackStarted() override;
    void playbackStopped() override;
    void positionChanged() override;
    void videoChanged() override { audioOrVideoChanged(); }
    void audioChanged() override { audioOrVideoChanged(); }
    using Device::View<Device::Output<Media::Audio>>::volumeChanged;
    void volumeChanged() override;
    using Device::View<Device::Output<Media::Video>>::fullScreenChanged;
    using Device::View<Device::Output<Media::Video>>::outputRemoved;
    // The preview's output went away (its view was destroyed first).
    void outputRemoved(const Device::Output<Media::Video>* output) override;
    void fullScreenChanged() override;
    using Composition::RangeView::rangeChanged;
    void rangeChanged(const Composition::Range* range, const Composition::Range* old,
        const Composition::Range* now) override;

private:
    typedef Message::View<Playback::Object> PlaybackRecords;
    typedef Message::View<Composition::Marker> MarkerRecords;
    typedef Message::View<Composition::Object> CompositionRecords;
    typedef Message::View<Composition::Range> RangeRecords;
    typedef Message::View<Device::Output<Media::Audio>> AudioRecords;
    typedef Message::View<Device::Output<Media::Video>> VideoRecords;

    void audioOrVideoChanged();
    void updateControls();
    void requestState(Playback::Object::State state);
    void moveMarker(qint64 position);
    const Composition::Range* currentRange() const;
    const Device::Output<Media::Video>* videoOutput() const;
    void drawPosition(qint64 position);

    Ui_PlayerControlPanel* ui;
    // A composition switch waits for the playback to take the new streams;
    // start and stop requested meanwhile are recorded here.
    bool pending = false;
    int pendingState = 0;
    // The panel itself moves the slider or the volume button.
    bool echoGuard = false;

    Playback::Object playback;
    Composition::Marker marker;
    Device::Output<Media::Audio> audio;
    const Composition::Object* current = nullptr;
    const Composition::Range* observedRange = nullptr;
    const Device::Output<Media::Video>* videoDevice = nullptr;
    QColor idleColor;
    QColor activeColor;
    // The last position drawn on the display, for this panel alone.
    qint64 oldPosition = 0;
    bool drawn = false;
    std::unique_ptr<LedFormatter> formatter;
    std::unique_ptr<VideoDownScaler> downScaler;
};
