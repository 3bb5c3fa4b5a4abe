/*
 * PlayerCoreImpl does all of its player work on one engine thread. Each public call wraps its work
 * in a Command, and Run queues it and waits until the finished counter reaches its id. Loop runs
 * queued commands first and, while playing, calls PlayStep. PlayStep reads the clock (the audio
 * renderer's played frames, or the steady clock when there is no sound), keeps converted sound
 * queued ahead in m_pcm for ProvideAudio on the renderer's thread, and shows each video frame once
 * it is due. Observers are called on the engine thread. Shutdown releases streams and renderers,
 * ends the loop and deletes the object; if the thread hangs, the thread deletes the object itself
 * once Loop returns.
 */
#include "PlayerCoreImpl.h"

#include <glog/logging.h>

#include <algorithm>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

namespace Zolvex {
namespace Player {

namespace {

// Sound kept decoded ahead of the clock.
const long long kAudioAhead = 400000;
// Longest sleep while playing, so that ends and sound are noticed soon.
const long long kMaxWait = 10000;
// Longest wait of a caller for its command (a seek decodes up to a key
// frame's distance, well below this).
const std::chrono::milliseconds kCommandWait(3000);
// How long the last release waits for the engine thread to end once it has
// let go of the streams.
const std::chrono::milliseconds kQuitWait(2000);
// Output sound is interleaved stereo: m_pcm holds kChannels samples per frame, so FillAudio,
// ProvideAudio and the end test multiply and divide by it.
const int kChannels = 2;
// One output format for every sound, so that the output can be opened before
// the sound's own rate is known.
const int kRate = 48000;

} // namespace

boost::intrusive_ptr<IPlayerSystem> CreatePlayerSystem()
{
    return boost::intrusive_ptr<IPlayerSystem>(new PlayerCoreImpl);
}

PlayerCoreImpl::PlayerCoreImpl()
{
    m_thread = std::thread(&PlayerCoreImpl::ThreadMain, this);
    // m_threadId lets Run, Shutdown and DetachObserver tell calls made on the engine thread itself
    // (from observer callbacks) from outside calls.
    m_threadId = m_thread.get_id();
}

PlayerCoreImpl::~PlayerCoreImpl()
{
    // Runs only once the engine thread no longer uses the resampler: after the join in Shutdown,
    // or at the end of ThreadMain.
    swr_free(&m_swr);
}

void PlayerCoreImpl::Shutdown()
{
    if (std::this_thread::get_id() == m_threadId) {
        // Cannot happen through the interfaces: the engine holds no reference
        // to itself. Refuse to join ourselves rather than hang.
        LOG(ERROR) << "player engine released on its own thread";
        std::terminate();
    }
    // `answered` is false when the release did not finish in time; the quit wait below then does
    // not wait at all.
    const bool answered = Run([this] {
        DoSetStreams(nullptr, nullptr);
        m_videoRenderer.reset();
        m_audioRenderer.reset();
    });
    std::unique_lock<std::mutex> lock(m_mutex);
    m_quit = true;
    m_wake.notify_all();
    // A thread that did not answer is busy with a command that hangs.
    if (m_done.wait_for(lock, answered ? kQuitWait : std::chrono::milliseconds(0), [this] { return m_loopEnded; })) {
        // The loop has ended, so join returns at once and nothing else touches the object.
        lock.unlock();
        m_thread.join();
        delete this;
        return;
    }
    LOG(ERROR) << "player engine thread is stuck (a stream's read does not return); leaving it to end on its own";
    // m_orphaned is set while m_mutex is still held, and ThreadMain reads it under the same lock.
    // So exactly one side deletes the object: Shutdown when it saw m_loopEnded, and the thread
    // when Shutdown had already given up.
    m_thread.detach();
    m_orphaned = true;
}

void PlayerCoreImpl::ThreadMain()
{
    Loop();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_loopEnded = true;
    m_done.notify_all();
    if (!m_orphaned)
        return;
    lock.unlock();
    LOG(WARNING) << "stuck player engine thread has ended";
    delete this;
}

PlayerStatistics PlayerCoreImpl::GetStatistics() const
{
    PlayerStatistics s;
    // Counters are atomics, so statistics can be read from any thread without the engine's mutex.
    s.framesShown = m_shown.load();
    s.framesDropped = m_dropped.load();
    return s;
}

bool PlayerCoreImpl::Run(Command command)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Ids follow queue order and Loop counts finished commands in m_finished, so a command is done
    // once m_finished reaches its id.
    m_commands.push_back(std::move(command));
    const unsigned long long id = ++m_queued;
    m_wake.notify_all();
    if (std::this_thread::get_id() == m_threadId)
        return false; // from a callback: runs when the callback has returned
    // After one command has timed out, later callers do not wait until the engine has caught up to
    // it. A hung stream read then blocks only one caller for kCommandWait.
    if (m_finished < m_overdue) {
        LOG(WARNING) << "player engine still busy with an earlier command; not waiting";
        return false;
    }
    // For example, with id 7 queued and m_finished at 5, the caller wakes at each notify until
    // m_finished is 7 or three seconds pass.
    if (!m_done.wait_for(lock, kCommandWait, [&] { return m_finished >= id; })) {
        LOG(ERROR) << "player engine did not finish a command in " << kCommandWait.count() << " ms; going on";
        m_overdue = id;
        return false;
    }
    return true;
}

void PlayerCoreImpl::Loop()
{
    // m_mutex is held except while a command or PlayStep works, so callers can queue commands
    // meanwhile.
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        while (!m_commands.empty()) {
            Command command = std::move(m_commands.front());
            m_commands.pop_front();
            lock.unlock();
            try {
                // A failing command is logged and still counted as finished, so its caller stops
                // waiting.
                command();
            } catch (const std::exception& e) {
                LOG(ERROR) << "player command failed: " << e.what();
            }
            command = nullptr; // captured references go on this thread
            lock.lock();
            ++m_finished;
            m_done.notify_all();
        }
        // m_quit is checked only once the queue is empty, so the release queued by Shutdown runs
        // before the loop ends.
        if (m_quit)
            return;
        if (m_playing) {
            PlayStep(lock);
        } else {
            // While stopped, only a new command or quit wakes the thread.
            m_wake.wait(lock, [this] { return m_quit || !m_commands.empty(); });
        }
    }
}

// --- setup -----------------------------------------------------------------

void PlayerCoreImpl::SetAudioRenderer(boost::intrusive_ptr<IAudioRenderer> renderer)
{
    Run([this, renderer] {
        // Stops without reporting, swaps the renderer and restarts from m_position when it was
        // playing, so playback moves to the new output; otherwise the new output is prepared.
        const bool playing = m_playing;
        DoStop(false);
        m_audioRenderer = renderer;
        if (playing)
            DoStart();
        else
            PrepareAudio();
    });
}

void PlayerCoreImpl::PrepareAudio()
{
    if (!m_audio || !m_audioRenderer)
        return;
    // Queued behind the command that called it, which need not wait for
    // the sound server.
    Run([this] {
        // Checked again when it runs, because a stream change or a start may have been queued in
        // between; PrepareRender is only called while stopped.
        if (m_audio && m_audioRenderer && !m_playing)
            m_audioRenderer->PrepareRender(kRate, kChannels);
    });
}

void PlayerCoreImpl::SetVideoRenderer(boost::intrusive_ptr<IVideoRenderer> renderer)
{
    Run([this, renderer] { m_videoRenderer = renderer; });
}

void PlayerCoreImpl::SetAudioStreamSync(boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> stream)
{
    // The video stream is kept; DoSetStreams still stops and goes back to 0.
    Run([this, stream] { DoSetStreams(m_video, stream); });
}

void PlayerCoreImpl::SetVideoStreamSync(boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> stream)
{
    Run([this, stream] { DoSetStreams(stream, m_audio); });
}

void PlayerCoreImpl::SetStreamsSync(boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> video,
                                    boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> audio)
{
    Run([this, video, audio] { DoSetStreams(video, audio); });
}

void PlayerCoreImpl::DoSetStreams(boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> video,
                                  boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> audio)
{
    // Stops (reporting it) and drops the pending frame, the frame on show and queued sound before
    // taking the new streams. m_current and m_pcm are cleared under the locks of their readers on
    // other threads.
    DoStop(true);
    m_next.reset();
    {
        std::lock_guard<std::mutex> lock(m_imageMutex);
        m_current.reset();
    }
    {
        std::lock_guard<std::mutex> lock(m_audioMutex);
        m_pcm.clear();
    }
    m_video = video;
    m_audio = audio;
    // A missing stream counts as already ended.
    m_videoEnded = !m_video;
    m_audioEnded = !m_audio;
    m_audioRead = 0;
    m_position = 0;
    if (!m_video && m_videoRenderer)
        m_videoRenderer->Clear();
    // Set directly, without notifying observers.
    m_status = (m_video || m_audio) ? STATUS_STOPPED : STATUS_IDLE;
    PrepareAudio();
}

// --- control ---------------------------------------------------------------

void PlayerCoreImpl::StartSync()
{
    Run([this] { DoStart(); });
}

void PlayerCoreImpl::StopSync()
{
    Run([this] { DoStop(true); });
}

void PlayerCoreImpl::GoToNextFrameSync()
{
    Run([this] { DoNextFrame(); });
}

void PlayerCoreImpl::GoToPrevFrameSync()
{
    Run([this] {
        DoStop(true);
        boost::intrusive_ptr<Zolvex::Proc::IDataVideo> current = GetCurrentImage();
        if (!current || !m_video)
            return;
        // The frame that covers the moment just before the one on show.
        const long long target = std::max<long long>(0, current->GetTimestamp() - 1);
        DoSetPosition(target);
        boost::intrusive_ptr<Zolvex::Proc::IDataVideo> shown = GetCurrentImage();
        // DoSetPosition reports the target itself when a frame covers it. For example, with the
        // shown frame at 40000 and the one before at 0, the target is 39999; this moves the
        // position to 0, the time of the frame now shown.
        if (shown && shown->GetTimestamp() != m_position) {
            m_position = shown->GetTimestamp();
            ReportPosition(m_position);
        }
    });
}

void PlayerCoreImpl::SetPositionSync(long long position)
{
    Run([this, position] {
        // Stops without reporting STATUS_STOPPED, so a seek during playback reports only the new
        // position and, via DoStart, STATUS_PLAYING again.
        const bool playing = m_playing;
        if (playing) {
            m_playing = false;
            if (m_audioRunning) {
                m_audioRenderer->StopRender();
                m_audioRunning = false;
            }
        }
        // Negative positions are clamped to 0.
        DoSetPosition(std::max<long long>(0, position));
        if (playing)
            DoStart();
    });
}

void PlayerCoreImpl::CompletePositioningSync()
{
    // Positioning is finished by the time SetPositionSync returns; this only
    // keeps the call's order among the others.
    Run([] {});
}

boost::intrusive_ptr<Zolvex::Proc::IDataVideo> PlayerCoreImpl::GetCurrentImage() const
{
    // m_current is written on the engine thread and read from any thread; the caller gets its own
    // reference.
    std::lock_guard<std::mutex> lock(m_imageMutex);
    return m_current;
}

void PlayerCoreImpl::SetImageSync(boost::intrusive_ptr<Zolvex::Proc::IDataVideo> image)
{
    Run([this, image] {
        // A null image is ignored; the shown image does not change the play position.
        if (image)
            Show(image, false);
    });
}

// --- observers -------------------------------------------------------------

void PlayerCoreImpl::AttachObserver(IPlayerEventObserver* observer)
{
    std::lock_guard<std::mutex> lock(m_observerMutex);
    // Duplicates are ignored, so each observer is called once per event.
    if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void PlayerCoreImpl::DetachObserver(IPlayerEventObserver* observer)
{
    std::unique_lock<std::mutex> lock(m_observerMutex);
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
    // From another thread, this waits until the engine is no longer inside this observer's
    // callback. From the engine thread it returns at once, since the running callback is the
    // caller's own.
    if (std::this_thread::get_id() != m_threadId)
        m_observerIdle.wait(lock, [&] { return m_calling != observer; });
}

void PlayerCoreImpl::ReportStatus(Statuses status)
{
    // m_status is set before any observer is called.
    m_status = status;
    std::unique_lock<std::mutex> lock(m_observerMutex);
    // Iterates over a copy and rechecks membership, so observers detached meanwhile, even by an
    // earlier callback, are skipped. The lock is dropped around each call so that callbacks may
    // attach or detach.
    const std::vector<IPlayerEventObserver*> observers = m_observers;
    for (IPlayerEventObserver* o : observers) {
        if (std::find(m_observers.begin(), m_observers.end(), o) == m_observers.end())
            continue;
        m_calling = o;
        lock.unlock();
        o->HandleStatusChange(status);
        lock.lock();
        m_calling = nullptr;
        m_observerIdle.notify_all();
    }
}

void PlayerCoreImpl::ReportPosition(long long position)
{
    // Same scheme as ReportStatus, with m_calling guarding DetachObserver.
    std::unique_lock<std::mutex> lock(m_observerMutex);
    const std::vector<IPlayerEventObserver*> observers = m_observers;
    for (IPlayerEventObserver* o : observers) {
        if (std::find(m_observers.begin(), m_observers.end(), o) == m_observers.end())
            continue;
        m_calling = o;
        lock.unlock();
        o->HandlePosChange(position);
        lock.lock();
        m_calling = nullptr;
        m_observerIdle.notify_all();
    }
}

// --- engine ----------------------------------------------------------------

boost::intrusive_ptr<Zolvex::Proc::IDataVideo> PlayerCoreImpl::ReadVideo()
{
    // A null read or an exception marks the video ended; reads then return null until SeekVideo
    // clears the flag.
    if (!m_video || m_videoEnded)
        return nullptr;
    boost::intrusive_ptr<Zolvex::Proc::IDataVideo> frame;
    try {
        frame = m_video->Read();
    } catch (const std::exception& e) {
        LOG(ERROR) << "video read failed: " << e.what();
    }
    if (!frame)
        m_videoEnded = true;
    return frame;
}

void PlayerCoreImpl::Show(boost::intrusive_ptr<Zolvex::Proc::IDataVideo> frame, bool report)
{
    {
        std::lock_guard<std::mutex> lock(m_imageMutex);
        m_current = frame;
    }
    if (m_videoRenderer)
        m_videoRenderer->RenderFrame(frame);
    ++m_shown;
    // Only reported frames move m_position; positioning sets it itself.
    if (report) {
        m_position = frame->GetTimestamp();
        ReportPosition(frame->GetTimestamp());
    }
}

void PlayerCoreImpl::DoStop(bool report)
{
    // Repeated calls do nothing.
    if (!m_playing)
        return;
    m_playing = false;
    if (m_audioRunning) {
        m_audioRenderer->StopRender();
        m_audioRunning = false;
    }
    if (report)
        ReportStatus(STATUS_STOPPED);
}

void PlayerCoreImpl::DoStart()
{
    if (m_playing || (!m_video && !m_audio))
        return;
    // Playback resumes from the last shown or positioned time.
    m_startPosition = m_position;
    m_audioRunning = false;
    if (m_audio && m_audioRenderer) {
        // The start position is set first because FillAudio trims the sound before it. The sound
        // is then sought and primed before StartRender, so the first request finds data.
        SeekAudio(m_startPosition);
        m_audioRunning = m_audioRenderer->StartRender(this, kRate, kChannels);
        if (!m_audioRunning)
            LOG(WARNING) << "no sound output; playing by the wall clock";
    }
    // Taken after the sound has started; used only when there is no sound output.
    m_startTime = std::chrono::steady_clock::now();
    m_playing = true;
    ReportStatus(STATUS_PLAYING);
}

void PlayerCoreImpl::SeekVideo(long long position)
{
    try {
        m_video->RequestSeek(position, m_video);
        m_video->DoSeek();
    } catch (const std::exception& e) {
        LOG(ERROR) << "video seek failed: " << e.what();
    }
    // Cleared even after a failed seek, so the next read is tried.
    m_videoEnded = false;
    m_next.reset();
}

void PlayerCoreImpl::DoSetPosition(long long position)
{
    if (!m_video)
        return;
    SeekVideo(position);
    // The frame on show at a moment is the last one that starts at or
    // before it.
    boost::intrusive_ptr<Zolvex::Proc::IDataVideo> previous;
    boost::intrusive_ptr<Zolvex::Proc::IDataVideo> frame = ReadVideo();
    if (!frame) {
        // A stream sought to its end has nothing left to read, yet the last
        // frame is the one on show there: look for it just before the end.
        long long duration = 0;
        try {
            duration = m_video->GetDuration();
        } catch (const std::exception& e) {
            LOG(ERROR) << "video duration unknown: " << e.what();
        }
        // For example, seeking to 10 s in an 8 s stream gives last = 7999999, so the stream is
        // sought there and the final frame read.
        const long long last = std::min(position, duration) - 1;
        if (last >= 0) {
            SeekVideo(last);
            frame = ReadVideo();
        }
    }
    // For example, with frames at 0, 40000 and 80000 and a position of 50000, previous ends at
    // 40000 and frame at 80000, which becomes m_next for playback or stepping.
    while (frame && frame->GetTimestamp() <= position) {
        previous = frame;
        frame = ReadVideo();
    }
    long long reported = position;
    if (previous) {
        m_next = frame;
        Show(previous, false);
        // Past the end of the last frame: that frame's own time.
        if (!frame && previous->GetTimestamp() + std::max<long long>(1, previous->GetDuration()) <= position)
            reported = previous->GetTimestamp();
    } else if (frame) {
        // A position before the first frame shows that frame and reports its time.
        Show(frame, false);
        reported = frame->GetTimestamp();
    }
    m_position = reported;
    ReportPosition(reported);
}

void PlayerCoreImpl::DoNextFrame()
{
    DoStop(true);
    // m_next is the frame after the one on show, left by DoSetPosition or PlayStep, so stepping
    // takes it before reading on.
    boost::intrusive_ptr<Zolvex::Proc::IDataVideo> frame = m_next ? m_next : ReadVideo();
    m_next.reset();
    if (frame)
        Show(frame, true);
}

void PlayerCoreImpl::SeekAudio(long long position)
{
    {
        std::lock_guard<std::mutex> lock(m_audioMutex);
        m_pcm.clear();
        // Both restart with StartRender, as GetPlayedFrames does, so the end test in PlayStep
        // compares like with like.
        m_handedOut = 0;
    }
    try {
        m_audio->RequestSeek(position, m_audio);
        m_audio->DoSeek();
    } catch (const std::exception& e) {
        LOG(ERROR) << "audio seek failed: " << e.what();
    }
    m_audioEnded = false;
    m_audioRead = position;
    // Primes a quarter of kAudioAhead (100 ms) past the start; PlayStep tops it up to 400 ms ahead
    // of the clock.
    FillAudio(position + kAudioAhead / 4);
}

// Converts decoded sound to interleaved s16 stereo at the output rate and
// queues it, from the clock's start position on.
bool PlayerCoreImpl::FillAudio(long long until)
{
    while (!m_audioEnded && m_audioRead < until) {
        boost::intrusive_ptr<Zolvex::Proc::IDataAudio> block;
        try {
            block = m_audio->Read();
        } catch (const std::exception& e) {
            LOG(ERROR) << "audio read failed: " << e.what();
        }
        if (!block) {
            m_audioEnded = true;
            break;
        }
        const AVFrame* frame = block->GetFrame();
        if (!frame || frame->nb_samples <= 0)
            continue;
        const int inChannels = frame->ch_layout.nb_channels > 0 ? frame->ch_layout.nb_channels : 1;
        const int inRate = frame->sample_rate > 0 ? frame->sample_rate : block->GetSampleInfo().sampleRate;
        if (inRate <= 0)
            continue;
        // The resampler is rebuilt only when the input format, rate or channel count changes; both
        // layouts are the defaults for their channel count.
        if (!m_swr || m_swrFormat != frame->format || m_swrRate != inRate || m_swrChannels != inChannels) {
            swr_free(&m_swr);
            AVChannelLayout inLayout, outLayout;
            av_channel_layout_default(&inLayout, inChannels);
            av_channel_layout_default(&outLayout, kChannels);
            int rc = swr_alloc_set_opts2(&m_swr, &outLayout, AV_SAMPLE_FMT_S16, kRate, &inLayout,
                                         static_cast<AVSampleFormat>(frame->format), inRate, 0, nullptr);
            if (rc >= 0)
                rc = swr_init(m_swr);
            if (rc < 0) {
                LOG(ERROR) << "cannot convert the sound for playback";
                swr_free(&m_swr);
                m_audioEnded = true;
                break;
            }
            m_swrFormat = frame->format;
            m_swrRate = inRate;
            m_swrChannels = inChannels;
        }
        // Room for the converted samples, including any the resampler still holds.
        const int capacity = swr_get_out_samples(m_swr, frame->nb_samples);
        std::vector<int16_t> out(static_cast<size_t>(capacity) * kChannels);
        uint8_t* outPtr = reinterpret_cast<uint8_t*>(out.data());
        const int n = swr_convert(m_swr, &outPtr, capacity, const_cast<const uint8_t**>(frame->extended_data),
                                  frame->nb_samples);
        if (n <= 0)
            continue;
        const long long stamp = block->GetTimestamp();
        // For example, 1024 output frames at 48 kHz last 1024 * 1000000 / 48000 = 21333 µs.
        const long long length = static_cast<long long>(n) * 1000000 / kRate;
        m_audioRead = stamp + length;
        // Sound before the start position is cut off.
        long long skip = 0;
        if (stamp < m_startPosition)
            skip = std::min<long long>(n, (m_startPosition - stamp) * kRate / 1000000);
        // Locked only for the insert, since ProvideAudio drains m_pcm on the renderer's thread at
        // the same time.
        std::lock_guard<std::mutex> lock(m_audioMutex);
        m_pcm.insert(m_pcm.end(), out.begin() + skip * kChannels, out.begin() + static_cast<long long>(n) * kChannels);
    }
    return !m_audioEnded;
}

int PlayerCoreImpl::ProvideAudio(void* data, int frames)
{
    std::lock_guard<std::mutex> lock(m_audioMutex);
    // With less queued than asked for, only what is there is copied; the renderer keeps the rest
    // silent.
    const size_t samples = std::min<size_t>(static_cast<size_t>(frames) * kChannels, m_pcm.size());
    int16_t* out = static_cast<int16_t*>(data);
    std::copy(m_pcm.begin(), m_pcm.begin() + static_cast<long>(samples), out);
    m_pcm.erase(m_pcm.begin(), m_pcm.begin() + static_cast<long>(samples));
    // Counts frames given to the device, for the end test in PlayStep.
    m_handedOut += static_cast<long long>(samples / kChannels);
    return static_cast<int>(samples / kChannels);
}

long long PlayerCoreImpl::Clock()
{
    // For example, 96000 played frames at 48 kHz put the clock 2 s past the start; the clock stays
    // at the start until the first frame is heard.
    if (m_audioRunning)
        return m_startPosition + m_audioRenderer->GetPlayedFrames() * 1000000 / kRate;
    return m_startPosition + std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::steady_clock::now() - m_startTime)
                                 .count();
}

void PlayerCoreImpl::PlayStep(std::unique_lock<std::mutex>& lock)
{
    // Unlocked while decoding, so callers can queue commands meanwhile.
    lock.unlock();
    long long clock = Clock();
    if (m_audio)
        FillAudio(clock + kAudioAhead);
    // Holds the next frame until it is due.
    if (!m_next && !m_videoEnded)
        m_next = ReadVideo();
    long long wait = kMaxWait;
    if (!m_next) {
        bool audioDone = true;
        if (m_audioRunning) {
            // Stopping drops what the output still holds: the end waits
            // until the device has played all the sound handed to it.
            long long handedOut = 0;
            {
                std::lock_guard<std::mutex> guard(m_audioMutex);
                audioDone = m_audioEnded && m_pcm.empty();
                handedOut = m_handedOut;
            }
            // Playback ends only once the sound is decoded, all handed out and all heard.
            audioDone = audioDone && m_audioRenderer->GetPlayedFrames() >= handedOut;
        }
        if (audioDone) {
            DoStop(false);
            ReportStatus(STATUS_END_OF_STREAM);
        }
    } else if (m_next->GetTimestamp() <= clock) {
        // Frames already overtaken by the clock are skipped.
        boost::intrusive_ptr<Zolvex::Proc::IDataVideo> due = m_next;
        m_next = ReadVideo();
        // Each frame whose time has also passed counts as dropped; only the latest due one is
        // shown.
        while (m_next && m_next->GetTimestamp() <= clock) {
            ++m_dropped;
            due = m_next;
            m_next = ReadVideo();
        }
        Show(due, true);
        // The clock is read again, since showing and reading took time.
        if (m_next)
            wait = std::min(wait, std::max<long long>(0, m_next->GetTimestamp() - Clock()));
    } else {
        // Sleeps until the next frame is due, at most kMaxWait.
        wait = std::min(wait, m_next->GetTimestamp() - clock);
    }
    lock.lock();
    // A new command or quit ends the sleep early; with no wait the loop goes on at once.
    if (wait > 0)
        m_wake.wait_for(lock, std::chrono::microseconds(wait),
                        [this] { return m_quit || !m_commands.empty(); });
}

} // namespace Player
} // namespace Zolvex
