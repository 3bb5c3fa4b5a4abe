// The playback engine behind CreatePlayerSystem(): one engine thread runs the
// commands of the control and setup interfaces and the playback itself.
#pragma once

#include <Zolvex/Player/Player.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct SwrContext;

namespace Zolvex {
namespace Player {

class PlayerCoreImpl : public IPlayerSystem,
                       public IPlayerSetup,
                       public IPlayerControl,
                       public IPlayerEventSender,
                       private IAudioDataProvider,
                       private Zolvex::RefCountImpl
{
public:
    PlayerCoreImpl();
    ~PlayerCoreImpl() override;

    long AddRef() const override { return AddRefImpl(); }
    long GetRefCount() const override { return GetRefCountImpl(); }
    // The last reference ends the engine thread (Shutdown).
    long Release() const override
    {
        const long n = ReleaseImpl();
        if (n == 0)
            const_cast<PlayerCoreImpl*>(this)->Shutdown();
        return n;
    }

    // IPlayerSystem
    boost::intrusive_ptr<IPlayerSetup> GetSetup() override { return this; }
    boost::intrusive_ptr<IPlayerControl> GetControl() override { return this; }
    boost::intrusive_ptr<IPlayerEventSender> GetEventSender() override { return this; }
    PlayerStatistics GetStatistics() const override;

    // IPlayerSetup
    void SetAudioRenderer(boost::intrusive_ptr<IAudioRenderer> renderer) override;
    void SetVideoRenderer(boost::intrusive_ptr<IVideoRenderer> renderer) override;
    void SetAudioStreamSync(boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> stream) override;
    void SetVideoStreamSync(boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> stream) override;
    void SetStreamsSync(boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> video,
                        boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> audio) override;

    // IPlayerControl
    void StartSync() override;
    void StopSync() override;
    void GoToNextFrameSync() override;
    void GoToPrevFrameSync() override;
    void SetPositionSync(long long position) override;
    void CompletePositioningSync() override;
    long long GetPlayPosition() const override { return m_position.load(); }
    Statuses GetStatus() const override { return m_status.load(); }
    boost::intrusive_ptr<Zolvex::Proc::IDataVideo> GetCurrentImage() const override;
    void SetImageSync(boost::intrusive_ptr<Zolvex::Proc::IDataVideo> image) override;

    // IPlayerEventSender
    void AttachObserver(IPlayerEventObserver* observer) override;
    void DetachObserver(IPlayerEventObserver* observer) override;

private:
    typedef std::function<void()> Command;

    // Runs the command on the engine thread; waits for it unless called
    // from that thread, but not longer than kCommandWait: a decoder that
    // hangs must not hang the window. Commands keep their order either way.
    // Returns whether the command has run.
    bool Run(Command command);
    // Lets go of the streams and ends the thread, then deletes the engine.
    // A thread stuck in a stream's read is not waited for beyond kQuitWait:
    // it is detached and deletes the engine itself once the read returns.
    void Shutdown();
    void ThreadMain();
    void Loop();
    void PlayStep(std::unique_lock<std::mutex>& lock);

    // Engine thread only.
    void DoStop(bool report);
    void DoStart();
    void DoSetStreams(boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> video,
                      boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> audio);
    void SeekVideo(long long position);
    void DoSetPosition(long long position);
    void DoNextFrame();
    void PrepareAudio();
    void SeekAudio(long long position);
    bool FillAudio(long long until);
    void Show(boost::intrusive_ptr<Zolvex::Proc::IDataVideo> frame, bool report);
    boost::intrusive_ptr<Zolvex::Proc::IDataVideo> ReadVideo();
    long long Clock();
    void ReportStatus(Statuses status);
    void ReportPosition(long long position);

    int ProvideAudio(void* data, int frames) override;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<Command> m_commands;
    unsigned long long m_queued = 0, m_finished = 0;
    // The command that outlasted its wait; later ones do not wait behind it.
    unsigned long long m_overdue = 0;
    bool m_quit = false;
    bool m_loopEnded = false;
    bool m_orphaned = false; // detached: the thread deletes the engine
    std::thread m_thread;
    std::thread::id m_threadId;

    // Observers: guarded by m_observerMutex; a detach waits while a call
    // to that observer runs.
    std::mutex m_observerMutex;
    std::condition_variable m_observerIdle;
    std::vector<IPlayerEventObserver*> m_observers;
    IPlayerEventObserver* m_calling = nullptr;

    // Engine thread state.
    boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> m_video;
    boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> m_audio;
    boost::intrusive_ptr<IVideoRenderer> m_videoRenderer;
    boost::intrusive_ptr<IAudioRenderer> m_audioRenderer;
    boost::intrusive_ptr<Zolvex::Proc::IDataVideo> m_next; // read ahead, not yet shown
    bool m_videoEnded = false;
    bool m_audioEnded = false;
    bool m_playing = false;
    bool m_audioRunning = false;
    long long m_startPosition = 0;
    std::chrono::steady_clock::time_point m_startTime;
    long long m_audioRead = 0; // time of the end of the sound read so far

    // Sound handed to the renderer, interleaved s16 stereo at 48 kHz.
    std::mutex m_audioMutex;
    std::deque<int16_t> m_pcm;
    long long m_handedOut = 0; // frames of it taken since the seek
    SwrContext* m_swr = nullptr;
    int m_swrFormat = -1, m_swrRate = 0, m_swrChannels = 0;

    mutable std::mutex m_imageMutex;
    boost::intrusive_ptr<Zolvex::Proc::IDataVideo> m_current;

    std::atomic<long long> m_position{0};
    std::atomic<Statuses> m_status{STATUS_IDLE};
    std::atomic<long long> m_shown{0}, m_dropped{0};
};

} // namespace Player
} // namespace Zolvex
