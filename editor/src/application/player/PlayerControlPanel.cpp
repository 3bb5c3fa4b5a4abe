/*
 * Drives the preview transport bar. User actions arrive as slots and become change requests on the
 * panel's own playback, marker and audio records. Callbacks from the Playback, Composition and
 * Device views update the buttons, the slider and the LED display. setComposition is the hub: it
 * moves the marker from the old composition to the new one, swaps the observed range, gives the
 * playback its new streams, and sets pending until audioOrVideoChanged sees them arrive. echoGuard
 * marks the panel's own updates of the slider and the volume button, so their signals are not
 * taken back as input.
 */
#include "application/player/PlayerControlPanel.h"

#include "application/player/LedFormatter.h"
#include "application/player/PlayerControlPanelForm.h"
#include "application/player/VideoDownScaler.h"

#include <QCursor>
#include <QVariant>
#include <QEvent>
#include <QSlider>
#include <QStyle>
#include <QToolTip>

#include <cmath>
#include <limits>

namespace {
// Values of the play button's "action" property, which style rules can select on.
const char* const ACTION_PLAY = "play";
const char* const ACTION_STOP = "stop";

// Unpolishing and then polishing again makes the style apply the new value of a dynamic property.
void restyle(QWidget* widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}
} // namespace

PlayerControlPanel::PlayerControlPanel(QWidget* parent)
    : Message::Details::Agent("PlayerControlPanel")
    , QWidget(parent)
    , ui(new Ui_PlayerControlPanel)
    , formatter(new LedFormatter)
    , downScaler(new VideoDownScaler)
{
    playback.position = &marker;
    ui->setupUi(this);
    ui->playButton->setProperty("action", QString::fromLatin1(ACTION_PLAY));

    // The marker is registered before the playback that refers to it, and the audio output is
    // registered before it is linked to the playback.
    MarkerRecords::doAdd(&marker, true);
    playback.position = &marker;
    PlaybackRecords::doAdd(&playback, false);
    AudioRecords::doAdd(&audio, true);
    {
        auto chain = AudioRecords::change(&audio);
        chain->volume = 1.0;
        chain->playback = &playback;
    }
    // Setting the button to its maximum emits valueChanged, which reaches setVolume and gives 1.0,
    // matching the volume set above. When the button has no slider, 100 is used.
    if (QSlider* slider = ui->volumeButton->findChild<QSlider*>())
        ui->volumeButton->setValue(slider->maximum());
    else
        ui->volumeButton->setValue(100);
}

PlayerControlPanel::~PlayerControlPanel()
{
    // Detaching the composition first removes the marker link and forgets the composition and
    // range while the panel's records are still registered.
    setComposition(nullptr);
    AudioRecords::doRemove(&audio);
    // The playback record may already have been removed elsewhere, so it is removed only while the
    // records still know it.
    if (PlaybackRecords::knows(&playback))
        PlaybackRecords::doRemove(&playback);
    MarkerRecords::doRemove(&marker);
    // outputRemoved may have cleared videoDevice already, and forget runs only while the output is
    // still observed.
    if (videoDevice && Device::View<Device::Output<Media::Video>>::outputIsObserved(videoDevice))
        Device::View<Device::Output<Media::Video>>::outputForget(videoDevice);
    videoDevice = nullptr;
    // ui is set to null because changeEvent checks it before retranslating.
    delete ui;
    ui = nullptr;
    formatter.reset();
    downScaler.reset();
}

const Composition::Range* PlayerControlPanel::currentRange() const
{
    return current ? current->range : nullptr;
}

const Device::Output<Media::Video>* PlayerControlPanel::videoOutput() const
{
    return videoDevice;
}

void PlayerControlPanel::requestState(Playback::Object::State state)
{
    // Requests are dropped once the playback record is gone.
    if (!PlaybackRecords::knows(&playback))
        return;
    auto chain = PlaybackRecords::change(&playback);
    chain->state = state;
}

void PlayerControlPanel::moveMarker(qint64 position)
{
    auto chain = MarkerRecords::change(&marker);
    chain->position = position;
}

void PlayerControlPanel::setComposition(const Composition::Object* c)
{
    // Only the same non-null composition returns early, so clearing with nullptr always runs the
    // full reset.
    if (c && c == current)
        return;
    if (const Composition::Object* old = current) {
        // The composition's marker link is undone only while it still points at this panel's
        // marker.
        if (old->marker == &marker) {
            auto chain = CompositionRecords::change(old);
            chain->markers.erase(&marker);
            chain->marker = nullptr;
        }
        compositionForget(old);
        current = nullptr;
        auto chain = MarkerRecords::change(&marker);
        chain->parent = nullptr;
    }
    const Media::Video* video = nullptr;
    const Media::Audio* sound = nullptr;
    if (c) {
        compositionObserve(c);
        current = c;
        {
            auto chain = MarkerRecords::change(&marker);
            chain->parent = c;
        }
        {
            auto chain = CompositionRecords::change(c);
            chain->markers.insert(&marker);
            chain->marker = &marker;
        }
        downScaler->setComposition(c);
        // The down-scaler's format, not the composition's own, is the video handed to the
        // playback.
        video = downScaler->format();
        sound = c->audio;
    } else {
        // The down-scaler's format leaves the old composition too.
        downScaler->setComposition(nullptr);
    }
    // The old range is always forgotten, even when c has the same range, and c's range is then
    // observed again.
    if (observedRange) {
        const Composition::Range* range = observedRange;
        observedRange = nullptr;
        rangeForget(range);
    }
    if (c && c->range) {
        observedRange = c->range;
        rangeObserve(observedRange);
    }
    // From here until audioOrVideoChanged, start and stop are recorded instead of sent. Resetting
    // pendingState drops any request recorded before this switch.
    pending = true;
    pendingState = 0;
    if (PlaybackRecords::knows(&playback)) {
        auto chain = PlaybackRecords::change(&playback);
        chain->video = video;
        chain->audio = sound;
        chain->state = Playback::Object::stopped;
    }
    moveMarker(0);
    updateControls();
}

void PlayerControlPanel::outputRemoved(const Device::Output<Media::Video>* output)
{
    if (output == videoDevice)
        videoDevice = nullptr;
}

void PlayerControlPanel::setVideoDevice(const Device::Output<Media::Video>* output)
{
    if (videoDevice && Device::View<Device::Output<Media::Video>>::outputIsObserved(videoDevice))
        Device::View<Device::Output<Media::Video>>::outputForget(videoDevice);
    videoDevice = output;
    if (output)
        Device::View<Device::Output<Media::Video>>::outputObserve(output);
}

void PlayerControlPanel::audioOrVideoChanged()
{
    // Only the first video or audio change after a switch replays a recorded request; later
    // changes return here.
    if (!pending)
        return;
    const int state = pendingState;
    pending = false;
    pendingState = 0;
    // Only a recorded start or stop is replayed.
    if (state == Playback::Object::stopped || state == Playback::Object::playing)
        requestState(Playback::Object::State(state));
}

void PlayerControlPanel::togglePlaying()
{
    requestState(playback.state == Playback::Object::playing ? Playback::Object::stopped : Playback::Object::playing);
}

void PlayerControlPanel::start(bool fromStart)
{
    // While a switch is pending, only the intent to play is kept, and fromStart is not.
    if (pending) {
        pendingState = Playback::Object::playing;
        return;
    }
    if (fromStart && marker.position != 0)
        moveMarker(0);
    if (playback.state != Playback::Object::playing)
        requestState(Playback::Object::playing);
}

void PlayerControlPanel::stop()
{
    if (pending) {
        pendingState = Playback::Object::stopped;
        return;
    }
    if (playback.state == Playback::Object::playing)
        requestState(Playback::Object::stopped);
}

void PlayerControlPanel::nextFrame()
{
    requestState(Playback::Object::nextFrame);
}

void PlayerControlPanel::prevFrame()
{
    requestState(Playback::Object::previousFrame);
}

void PlayerControlPanel::stepForward()
{
    requestState(Playback::Object::stopped);
    const Composition::Range* range = currentRange();
    if (!range)
        return;
    // Marker positions are relative to the range start. For a range of 1000 to 6000 and a marker
    // at 4800, the result is min(5300, 5000) = 5000.
    moveMarker(std::min<qint64>(marker.position + 500, range->to - range->from));
}

void PlayerControlPanel::stepBackward()
{
    requestState(Playback::Object::stopped);
    moveMarker(std::max<qint64>(marker.position - 500, 0));
}

void PlayerControlPanel::seekTo(qint64 time)
{
    // Skips moves the panel causes itself through setTime in positionChanged, and moves made while
    // a switch is pending.
    if (pending || echoGuard)
        return;
    moveMarker(time);
}

void PlayerControlPanel::toggleFullScreen()
{
    const Device::Output<Media::Video>* output = videoOutput();
    if (!output)
        return;
    auto chain = VideoRecords::change(output);
    chain->fullScreen = !output->fullScreen;
}

void PlayerControlPanel::fullScreenChanged()
{
    if (const Device::Output<Media::Video>* output = videoOutput())
        ui->fullScreenButton->setChecked(output->fullScreen);
}

void PlayerControlPanel::setVolume(int value)
{
    if (echoGuard)
        return;
    QSlider* slider = ui->volumeButton->findChild<QSlider*>();
    // Falls back to 100 when there is no slider or its maximum is not positive. For example, a
    // value of 50 out of 100 gives 0.5.
    const int maximum = slider && slider->maximum() > 0 ? slider->maximum() : 100;
    const double volume = double(value) / maximum;
    // A change is sent only when the volume actually differs.
    if (std::fabs(volume - audio.volume) > std::numeric_limits<double>::epsilon()) {
        auto chain = AudioRecords::change(&audio);
        chain->volume = volume;
    }
}

void PlayerControlPanel::volumeChanged()
{
    // Echoes the output's level on the button without taking it as input.
    if (echoGuard)
        return;
    QSlider* slider = ui->volumeButton->findChild<QSlider*>();
    const int maximum = slider ? slider->maximum() : 100;
    echoGuard = true;
    // A volume of 0.5 with a maximum of 100 sets 50. The guard makes setVolume ignore the
    // valueChanged that this emits.
    ui->volumeButton->setValue(int(maximum * audio.volume));
    echoGuard = false;
}

void PlayerControlPanel::showVolumeTooltip(int value)
{
    QSlider* slider = ui->volumeButton->findChild<QSlider*>();
    if (!slider)
        return;
    const QString text = tr("%1%").arg(value);
    // The tooltip pops up at once only while the slider is visible, and is also stored for later
    // hovering.
    if (slider->isVisible())
        QToolTip::showText(QCursor::pos(), text, slider, slider->rect());
    slider->setToolTip(text);
}

void PlayerControlPanel::rangeChanged(
    const Composition::Range*, const Composition::Range*, const Composition::Range* now)
{
    ui->progressSlider->setStartTime(now->from);
    ui->progressSlider->setEndTime(now->to);
}

void PlayerControlPanel::updateControls()
{
    const bool enabled = current != nullptr;
    ui->playButton->setEnabled(enabled);
    ui->prevButton->setEnabled(enabled);
    ui->nextButton->setEnabled(enabled);
    ui->progressSlider->setEnabled(enabled);
    ui->volumeButton->setEnabled(enabled);
    ui->fullScreenButton->setEnabled(enabled);
}

void PlayerControlPanel::playbackStarted()
{
    ui->playButton->setProperty("action", QString::fromLatin1(ACTION_STOP));
    restyle(ui->playButton);
    emit playingStateChanged(true);
}

void PlayerControlPanel::playbackStopped()
{
    ui->playButton->setProperty("action", QString::fromLatin1(ACTION_PLAY));
    restyle(ui->playButton);
    emit playingStateChanged(false);
    const Composition::Range* range = currentRange();
    const Device::Output<Media::Video>* output = videoOutput();
    // Leaves full screen when playback stops exactly at the end of the range, that is, when the
    // position equals the range length.
    if (range && playback.position && output && output->fullScreen
        && playback.position->position == range->to - range->from) {
        auto chain = VideoRecords::change(output);
        chain->fullScreen = false;
    }
}

void PlayerControlPanel::positionChanged()
{
    if (!playback.position)
        return;
    const qint64 t = playback.position->position;
    echoGuard = true;
    ui->progressSlider->setTime(t);
    echoGuard = false;
    emit positionChanged(t);
    // While playing, the display is redrawn only after a move of 50 ms or more from the last drawn
    // position. From 1000, a position of 1040 is skipped and 1050 is drawn. The slider and the
    // signal are always updated.
    if (std::llabs(t - oldPosition) <= 49 && playback.state == Playback::Object::playing)
        return;
    oldPosition = t;
    drawPosition(t);
}

// The style sheet sets the colours when the panel is first polished, often
// after the first position was drawn: the display takes them at once.
void PlayerControlPanel::setTimerIdleColor(const QColor& color)
{
    idleColor = color;
    if (drawn)
        drawPosition(oldPosition);
}

void PlayerControlPanel::setTimerActiveColor(const QColor& color)
{
    activeColor = color;
    if (drawn)
        drawPosition(oldPosition);
}

void PlayerControlPanel::drawPosition(qint64 position)
{
    // From now on, colour changes redraw oldPosition at once.
    drawn = true;
    const QVector<QVector<int>> cells = formatter->format(position);
    const unsigned int active = activeColor.rgba();
    const unsigned int idle = idleColor.rgba();
    QVector<QVector<unsigned int>> map(cells.size());
    for (int c = 0; c < cells.size(); ++c) {
        map[c].resize(cells[c].size());
        for (int r = 0; r < cells[c].size(); ++r)
            map[c][r] = cells[c][r] > 0 ? active : cells[c][r] < 0 ? idle : 0u;
    }
    ui->timer->setColorMap(map);
}

void PlayerControlPanel::changeEvent(QEvent* event)
{
    // ui is null once the destructor has run.
    if (event->type() == QEvent::LanguageChange && ui)
        ui->retranslateUi(this);
    QWidget::changeEvent(event);
}
