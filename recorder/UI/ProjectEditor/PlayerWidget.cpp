/*
 * Wraps the player engine: the constructor creates the engine, an audio output and an OpenGL video
 * widget, joins the engine to the video widget through a renderer proxy, and registers this widget
 * as the engine's event observer. The control methods drive the engine with synchronous calls and
 * set the m_preview and m_ended flags. Those flags decide how the engine callbacks HandlePosChange
 * and HandleStatusChange, which can arrive on the engine's own thread, become PositionChanged,
 * PreviewPositionChanged, StateChanged and PlaybackEndedOnEOS. m_currentPlayTime and m_state are
 * atomics because both threads read and write them.
 */
#include "UI/ProjectEditor/PlayerWidget.h"

#include "UI/ProjectEditor/EditorWindow.h"

#include <glog/logging.h>

#include <QCoreApplication>
#include <QVBoxLayout>

#include <chrono>
#include <thread>

namespace Zolvex {
namespace Pindrel {

using Zolvex::Player::IPlayerControl;

PlayerWidget::PlayerWidget(QWidget* parent)
    : QWidget(parent), m_playerSystem(Zolvex::Player::CreatePlayerSystem())
{
    m_playerSystem->GetEventSender()->AttachObserver(this);

    m_audioOutput = Zolvex::Player::CreateAudioOutputDevice();
    m_audioOutput->GetVolumeControl()->SetVolume(100);
    m_playerSystem->GetSetup()->SetAudioRenderer(m_audioOutput->GetAudioRenderer());

    m_videoWidget = new Zolvex::Player::VideoPlaybackOpenglWidget(this);
    m_videoWidget->SetResizeMode(Zolvex::Player::VideoPlaybackOpenglWidget::RESIZE_FIT);

    // The engine draws into the proxy rather than straight into the video widget, so the
    // destructor can cut the proxy off from the widget's renderer before anything is released.
    m_rendererProxy = new Zolvex::Player::VideoRendererProxy;
    m_rendererProxy->SetTargetRenderer(m_videoWidget->GetRenderer());
    m_playerSystem->GetSetup()->SetVideoRenderer(m_rendererProxy);

    QVBoxLayout* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_videoWidget);

    // The end of the file is told to the window on the GUI thread.
    connect(this, &PlayerWidget::PlaybackEndedOnEOS, this,
            [this] { GetEditorWindow().OnPlaybackFinished(); }, Qt::QueuedConnection);
}

PlayerWidget::~PlayerWidget()
{
    // Detaching first stops engine callbacks from reaching this widget while its members are being
    // torn down.
    m_playerSystem->GetEventSender()->DetachObserver(this);
    m_rendererProxy->SetTargetRenderer(nullptr);
    m_rendererProxy.reset();
    m_audioOutput.reset();
    m_audioDecoderStream.reset();
    m_videoDecoderStream.reset();
    m_playerSystem.reset();
}

void PlayerWidget::WaitForSoleReference(const Zolvex::IRefCountable* stream, const char* what)
{
    // The engine lets go of its references on its own thread; a stuck engine
    // must not hang the window, so the wait is bounded.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_unloadTimeoutMs);
    // Polls once a millisecond until this widget's pointer is the only reference left; with the
    // default 5000 ms this gives up after about 5000 polls, logs a warning, and the caller drops
    // its reference anyway.
    while (stream->GetRefCount() != 1) {
        if (std::chrono::steady_clock::now() >= deadline) {
            LOG(WARNING) << __PRETTY_FUNCTION__ << ": the player still holds the " << what
                         << " stream; going on without waiting";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void PlayerWidget::UnloadFile()
{
    VLOG(31) << __PRETTY_FUNCTION__;
    // Stopping first halts playback and puts the position at 0 before the streams are taken away
    // from the engine.
    Stop();
    // Detaching the streams is what lets the engine release its references, which the two waits
    // below then watch for.
    m_playerSystem->GetSetup()->SetStreamsSync(nullptr, nullptr);
    if (m_videoDecoderStream)
        WaitForSoleReference(m_videoDecoderStream.get(), "video");
    if (m_audioDecoderStream)
        WaitForSoleReference(m_audioDecoderStream.get(), "audio");
    m_videoDecoderStream.reset();
    m_audioDecoderStream.reset();
    boost::intrusive_ptr<IPlayerControl> control = m_playerSystem->GetControl();
    control->SetPositionSync(0);
    control->CompletePositioningSync();
}

void PlayerWidget::Play()
{
    LOG(INFO) << __PRETTY_FUNCTION__;
    m_preview = false;
    m_ended = false;
    boost::intrusive_ptr<IPlayerControl> control = m_playerSystem->GetControl();
    // Playback resumes from the last stored play time, so after a Pause or SeekToTime it starts
    // where that left off.
    control->SetPositionSync(m_currentPlayTime);
    control->StartSync();
}

void PlayerWidget::Pause()
{
    LOG(INFO) << __PRETTY_FUNCTION__;
    m_preview = false;
    // The stored play time stays as it is, so the next Play continues from the last reported
    // position.
    m_playerSystem->GetControl()->StopSync();
}

void PlayerWidget::Stop()
{
    LOG(INFO) << __PRETTY_FUNCTION__;
    m_preview = false;
    boost::intrusive_ptr<IPlayerControl> control = m_playerSystem->GetControl();
    // Rather than waiting for engine callbacks, Stop sets the position and state itself and emits
    // both signals; processEvents then runs pending events before the final StopSync.
    control->StopSync();
    control->SetPositionSync(0);
    control->CompletePositioningSync();
    control->StopSync();
    m_currentPlayTime = 0;
    m_state = 1;
    emit PositionChanged(0);
    emit StateChanged(1);
    QCoreApplication::processEvents();
    control->StopSync();
}

void PlayerWidget::SeekToTime(qint64 time)
{
    VLOG(31) << __PRETTY_FUNCTION__ << ": time=" << time;
    m_preview = false;
    m_ended = false;
    boost::intrusive_ptr<IPlayerControl> control = m_playerSystem->GetControl();
    control->SetPositionSync(time);
    control->CompletePositioningSync();
    // exchange stores the new time and returns the old one in a single step, so the signal is sent
    // only for a real change: seeking to the current 2,000,000 µs emits nothing.
    const qint64 previous = m_currentPlayTime.exchange(time);
    if (previous != time)
        emit PositionChanged(time);
}

void PlayerWidget::PreviewFrame(qint64 time)
{
    VLOG(31) << __PRETTY_FUNCTION__ << ": time=" << time;
    // While this flag is set, engine positions go to PreviewPositionChanged and the stored play
    // time is left alone; Play, Pause, Stop and SeekToTime all clear it.
    m_preview = true;
    m_playerSystem->GetControl()->SetPositionSync(time);
}

void PlayerWidget::NextFrame(bool preview)
{
    // With preview set to true, the position the step lands on is reported as a preview and does
    // not move the stored play time.
    m_preview = preview;
    m_ended = false;
    m_playerSystem->GetControl()->GoToNextFrameSync();
}

void PlayerWidget::PreviousFrame(bool preview)
{
    m_preview = preview;
    m_ended = false;
    m_playerSystem->GetControl()->GoToPrevFrameSync();
}

qint64 PlayerWidget::GetTotalTime() const
{
    // Returns 0 while no video stream is loaded.
    return m_videoDecoderStream ? m_videoDecoderStream->GetDuration() : 0;
}

int PlayerWidget::GetVolume() const
{
    return m_audioOutput->GetVolumeControl()->GetVolume();
}

void PlayerWidget::SetVolume(int volume)
{
    VLOG(31) << __PRETTY_FUNCTION__ << ": volume=" << volume;
    m_audioOutput->GetVolumeControl()->SetVolume(volume);
}

void PlayerWidget::HandlePosChange(long long position)
{
    // The preview test comes before the end test, so previews are still reported after the end of
    // the stream.
    if (m_preview) {
        emit PreviewPositionChanged(position);
        return;
    }
    // After the end of the stream, positions are dropped and the stored time stays at 0 until
    // Play, SeekToTime or a frame step clears the flag.
    if (m_ended)
        return;
    const qint64 previous = m_currentPlayTime.exchange(position);
    if (previous != position)
        emit PositionChanged(position);
}

void PlayerWidget::HandleStatusChange(IPlayerControl::Statuses status)
{
    const int before = m_state;
    int state = before;
    // Maps engine statuses to 1 for not playing and 0 for playing; any other status returns at
    // once, leaving m_state unchanged and emitting nothing.
    switch (status) {
    case IPlayerControl::STATUS_STOPPED:
    case IPlayerControl::STATUS_IDLE:
        state = 1;
        break;
    case IPlayerControl::STATUS_PLAYING:
    case IPlayerControl::STATUS_STARTING:
        state = 0;
        break;
    case IPlayerControl::STATUS_END_OF_STREAM: {
        state = 1;
        m_ended = true;
        m_currentPlayTime = 0;
        // From the engine's own thread: queued by the engine, run after
        // this callback.
        boost::intrusive_ptr<IPlayerControl> control = m_playerSystem->GetControl();
        control->SetPositionSync(0);
        control->CompletePositioningSync();
        // The state is stored before the signals, so slots that call GetState see the new value;
        // PlaybackEndedOnEOS is sent even when the state did not change, and the constructor's
        // queued connection hands it on to the GUI thread.
        m_state = state;
        if (state != before)
            emit StateChanged(state);
        emit PlaybackEndedOnEOS();
        return;
    }
    default:
        return;
    }
    m_state = state;
    if (state != before)
        emit StateChanged(state);
}

} // namespace Pindrel
} // namespace Zolvex
