// The review window's picture: plays one recording through the player
// engine, shows it in the video widget, plays its sound, and turns the
// engine's callbacks into signals. Times are microseconds.
#pragma once

#include "UI/ProjectEditor/EditorWindowReferrer.h"

#include <Zolvex/Player/AudioOutput.h>
#include <Zolvex/Player/Player.h>
#include <Zolvex/Player/VideoPlaybackOpenglWidget.h>
#include <Zolvex/Player/VideoRendererProxy.h>

#include <QWidget>

#include <atomic>
#include <string>

namespace Zolvex {
namespace Pindrel {

class PlayerWidget : public QWidget, public EditorWindowReferrer, public Zolvex::Player::IPlayerEventObserver
{
    Q_OBJECT
public:
    explicit PlayerWidget(QWidget* parent);
    ~PlayerWidget() override;

    void LoadFile(const std::string& path);
    void UnloadFile();

    void Play();
    void Pause();
    void Stop();
    // 0 playing, 1 not playing.
    int GetState() const { return m_state; }

    void SeekToTime(qint64 time);
    // Shows the frame at the time without moving the play position; the
    // engine's answer arrives as PreviewPositionChanged.
    void PreviewFrame(qint64 time);
    void NextFrame(bool preview);
    void PreviousFrame(bool preview);

    qint64 GetCurrentPlayTime() const { return m_currentPlayTime; }
    qint64 GetTotalTime() const;

    int GetVolume() const;
    void SetVolume(int volume);

    void HandlePosChange(long long position) override;
    void HandleStatusChange(Zolvex::Player::IPlayerControl::Statuses status) override;

    // For checks and benchmarks.
    Zolvex::Player::VideoPlaybackOpenglWidget* GetVideoWidget() const { return m_videoWidget; }
    Zolvex::Player::PlayerStatistics GetStatistics() const { return m_playerSystem->GetStatistics(); }
    boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> GetVideoDecoderStream() const { return m_videoDecoderStream; }
    // How long UnloadFile waits for the engine to let go of the streams.
    void SetUnloadTimeout(int milliseconds) { m_unloadTimeoutMs = milliseconds; }

signals:
    void StateChanged(int state);
    void PositionChanged(qint64 position);
    void PreviewPositionChanged(qint64 position);
    void PlaybackEndedOnEOS();

private:
    void WaitForSoleReference(const Zolvex::IRefCountable* stream, const char* what);

    boost::intrusive_ptr<Zolvex::Player::IPlayerSystem> m_playerSystem;
    Zolvex::Player::VideoPlaybackOpenglWidget* m_videoWidget = nullptr;
    boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> m_videoDecoderStream;
    boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> m_audioDecoderStream;
    boost::intrusive_ptr<Zolvex::Player::IAudioOutputDevice> m_audioOutput;
    boost::intrusive_ptr<Zolvex::Player::VideoRendererProxy> m_rendererProxy;
    std::atomic<int> m_state{1};
    std::atomic<qint64> m_currentPlayTime{0};
    std::atomic<bool> m_preview{false};
    // Set at the end of the stream until the user plays, seeks or steps
    // again: positions of the last frames that arrive after the end must
    // not move the player away from the start it went back to.
    std::atomic<bool> m_ended{false};
    int m_unloadTimeoutMs = 5000;
};

} // namespace Pindrel
} // namespace Zolvex
