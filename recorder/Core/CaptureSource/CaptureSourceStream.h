// Runs one capture thread per source: it reads the source as fast as the
// source delivers, cuts pauses out of the time line and queues the samples
// for the converter, which reads this wrapper as an ordinary stream.
#pragma once

#include "Core/CaptureSource/ICaptureSource.h"
#include "Core/CaptureTiming.h"
#include "Utils/SteadyTime.h"
#include "Utils/ThreadSafeQueue.h"

#include <Zolvex/Core/Interfaces/Property>
#include <Zolvex/Core/Statistics>
#include <Zolvex/Exception>
#include <Zolvex/Proc/DataFF>
#include <Zolvex/Proc/Interfaces/Stream>
#include <Zolvex/RefCount>

#include <glog/logging.h>

#include <algorithm>
#include <atomic>
#include <boost/exception/diagnostic_information.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>
#include <boost/throw_exception.hpp>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <stdexcept>
#include <string>
#include <utility>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

namespace Zolvex {
namespace Pindrel {

template <class S, class D>
class CaptureSourceStream : public S, public ICaptureSource
{
public:
    typedef boost::intrusive_ptr<D> Sample;
    typedef decltype(std::declval<const S&>().GetFormatCodec()) FormatCodecPtr;

    // What the queue holds at most while the converter does not read (its
    // writer hangs): two seconds of 1080p frames at 30 fps, three minutes of
    // 48 kHz stereo sound. Thinning keeps a reader that merely lags below.
    static constexpr std::size_t kMaxHeldFrameBytes = std::size_t(512) << 20;
    static constexpr std::size_t kMaxHeldSoundBytes = std::size_t(32) << 20;

    CaptureSourceStream(boost::intrusive_ptr<S> source, int maxQueueSize, bool setDurations, bool usePauses)
        : m_captureSource(source),
          m_queue(maxQueueSize, setDurations),
          m_usePauses(usePauses)
    {
        CheckSource();
        m_queue.SetHoldLimit(kIsSound ? kMaxHeldSoundBytes : kMaxHeldFrameBytes);
        m_captureSourceControl = dynamic_cast<ICaptureSource*>(m_captureSource.get());
        if (!m_captureSourceControl)
            BOOST_THROW_EXCEPTION(std::logic_error("CaptureSourceStream: the source is not a capture source"));
    }

    ~CaptureSourceStream() override { ShutdownThread(); }

    long AddRef() const override { return m_refCount.AddRefImpl(); }
    long GetRefCount() const override { return m_refCount.GetRefCountImpl(); }
    long Release() const override
    {
        const long n = m_refCount.ReleaseImpl();
        if (n == 0)
            delete this;
        return n;
    }

    // Stream side, read by the converter.
    void Initialize(const Zolvex::Core::Property&) override {}
    Zolvex::Core::Property GetSettings() const override { return Zolvex::Core::Property(""); }
    long long GetDuration() const override
    {
        CheckSource();
        return m_captureSource->GetDuration();
    }
    long long GetPosition() override
    {
        CheckSource();
        return m_captureSource->GetPosition();
    }
    boost::intrusive_ptr<Zolvex::Proc::IData> ReadStream() override { return Read(); }
    void RequestSeek(long long position, boost::intrusive_ptr<Zolvex::Proc::IStream> initiator) override
    {
        CheckSource();
        m_captureSource->RequestSeek(position, initiator);
    }
    void DoSeek() override
    {
        CheckSource();
        m_captureSource->DoSeek();
    }
    bool GetSeekResult() override
    {
        CheckSource();
        return m_captureSource->GetSeekResult();
    }
    Zolvex::Core::Property GetStatistic() const override
    {
        Zolvex::Core::Property root = Zolvex::Core::GetRootItem();
        root.Add(Zolvex::Core::MakeStatistics("GetStatistic", 0, 0));
        // Frames the full queue dropped.
        root.Add(Zolvex::Core::MakeStatistics("Dropped", static_cast<long long>(m_queue.Dropped()), 0));
        return root;
    }
    // Samples dropped because the reader fell behind a full queue.
    std::size_t GetDroppedCount() const { return m_queue.Dropped(); }
    // A writer that hangs stops the converter's reads while capture goes on:
    // beyond this many bytes of samples the oldest are dropped.
    void SetHoldLimit(std::size_t bytes) { m_queue.SetHoldLimit(bytes); }
    // Bytes of samples queued now, and the most since the start.
    std::size_t GetQueuedBytes() const { return m_queue.HeldBytes(); }
    std::size_t GetPeakQueuedBytes() const { return m_queue.PeakHeldBytes(); }
    void Terminate() override {}
    bool IsTerminated() const override { return false; }
    void ReleaseInternalData() override {}

    // The next queued sample; null once the queue is released and drained.
    Sample Read() override
    {
        CheckSource();
        if (m_readFailed.load(std::memory_order_acquire))
            ThrowFailure();
        // Readers of sound take turns: the silence for dropped sound must
        // come out in order.
        boost::unique_lock<boost::mutex> soundLock(m_soundReadMutex, boost::defer_lock);
        if constexpr (kIsSound)
            soundLock.lock();
        Sample sample;
        if constexpr (kIsSound)
            sample.swap(m_heldBack);
        if (!sample) {
            try {
                m_queue.WaitAndPop(sample);
            } catch (const Zolvex::QueueReleasedException&) {
                // A failure releases the queue too: the waiting reader must
                // see the error, not a quiet end of the stream.
                if (m_readFailed.load(std::memory_order_acquire))
                    ThrowFailure();
                return Sample();
            }
        }
        if (m_readFailed.load(std::memory_order_acquire))
            ThrowFailure();
        if constexpr (kIsSound)
            sample = SilenceForDroppedSound(sample);
        ++m_readCount;
        return sample;
    }

    FormatCodecPtr GetFormatCodec() const override
    {
        CheckSource();
        boost::lock_guard<boost::mutex> lock(m_mutex);
        return m_captureSource->GetFormatCodec();
    }

    // Capture side, driven by the controller.
    void StartCapture() override
    {
        CheckSource();
        if (m_started)
            BOOST_THROW_EXCEPTION(std::logic_error("Capturing has started already"));
        if (m_usePauses && !GetTiming())
            BOOST_THROW_EXCEPTION(std::logic_error("CaptureSourceStream: no timing to cut pauses with"));
        m_queue.ResetState();
        m_thread = new boost::thread(&CaptureSourceStream::Run, this);
        try {
            m_captureSourceControl->StartCapture();
        } catch (...) {
            ShutdownThread();
            throw;
        }
        m_started = true;
        m_capturing = 1;
    }

    void PauseCapture() override
    {
        CheckSource();
        m_capturing = 0;
        m_captureSourceControl->PauseCapture();
    }

    void ResumeCapture() override
    {
        CheckSource();
        m_capturing = 1;
        m_captureSourceControl->ResumeCapture();
    }

    // The source first, so that a read blocked in it returns; then the
    // thread; then the readers get what is queued and the end of the stream.
    void StopCapture() override
    {
        CheckSource();
        if (!m_started)
            return;
        m_captureSourceControl->StopCapture();
        ShutdownThread();
        FillToCaptureEnd();
        m_queue.ReleaseQueue();
        if (const std::size_t dropped = m_queue.Dropped())
            LOG(WARNING) << "Capture of " << (kIsSound ? "sound" : "picture") << " dropped " << dropped
                         << (kIsSound ? " blocks" : " frames") << " during the recording";
    }

    bool IsCapturing() const override
    {
        CheckSource();
        return m_capturing != 0;
    }

    Zolvex::Util::SteadyTime GetCaptureStartTime() const override
    {
        CheckSource();
        boost::lock_guard<boost::mutex> lock(m_mutex);
        return m_captureSourceControl->GetCaptureStartTime();
    }

    void SetCaptureStartTime(const Zolvex::Util::SteadyTime& time) override
    {
        CheckSource();
        boost::lock_guard<boost::mutex> lock(m_mutex);
        m_captureSourceControl->SetCaptureStartTime(time);
    }

    DeviceTypeId GetDeviceType() const override
    {
        CheckSource();
        boost::lock_guard<boost::mutex> lock(m_mutex);
        return m_captureSourceControl->GetDeviceType();
    }

    void SetSettings(const CaptureSettings& settings, const Provider& provider) override
    {
        CheckSource();
        boost::lock_guard<boost::mutex> lock(m_mutex);
        m_captureSourceControl->SetSettings(settings, provider);
    }

    // The source's own figure when it has one, else samples handed out per
    // second of stream position; -1.0 before there is a position to divide by.
    double GetAverageNumReadsPerSecond() const override
    {
        const double own = m_captureSourceControl->GetAverageNumReadsPerSecond();
        if (own != -1.0)
            return own;
        const long long position = m_captureSource->GetPosition();
        if (position <= 0)
            return -1.0;
        return static_cast<double>(m_readCount.load()) / (static_cast<double>(position) / 1000000.0);
    }

    void SetTiming(boost::shared_ptr<CaptureTiming> timing) override
    {
        ICaptureSource::SetTiming(timing);
        m_captureSourceControl->SetTiming(timing);
    }

private:
    void CheckSource() const
    {
        if (!m_captureSource)
            BOOST_THROW_EXCEPTION(std::logic_error("CaptureSourceStream::m_captureSource == NULL"));
    }

    [[noreturn]] void ThrowFailure() const
    {
        std::string detail;
        {
            boost::lock_guard<boost::mutex> lock(m_failureMutex);
            detail = m_failureText;
        }
        if (detail.empty()) {
            BOOST_THROW_EXCEPTION(ReadException()
                                  << Zolvex::TagDescription("Can't read audio or video data")
                                  << Zolvex::TagCallStack(Zolvex::GetCallStack()));
        }
        BOOST_THROW_EXCEPTION(Exception() << Zolvex::TagDescription("Capture source failed: " + detail)
                                          << Zolvex::TagCallStack(Zolvex::GetCallStack()));
    }

    // Latches the failure and wakes the readers; an empty text marks a read
    // failure of the source.
    void Fail(const std::string& text)
    {
        {
            boost::lock_guard<boost::mutex> lock(m_failureMutex);
            m_failureText = text;
        }
        m_readFailed.exchange(true, std::memory_order_acq_rel);
        m_queue.ReleaseQueue();
    }

    void Run()
    {
        try {
            while (!m_capturing)
                boost::this_thread::sleep_for(boost::chrono::milliseconds(1));
            Zolvex::Util::SteadyTime lastReport = Zolvex::Util::SteadyTime::Now();
            for (;;) {
                // The read blocks for as long as the source takes: no lock
                // is held across it, so calls from the GUI never wait on a
                // device.
                boost::this_thread::interruption_point();
                Sample sample = m_captureSource->Read();
                if (!sample)
                    return;
                const boost::shared_ptr<CaptureTiming> timing = GetTiming();
                if (m_usePauses && timing->IsInPause(sample->GetTimestamp())) {
                    boost::this_thread::yield();
                    continue;
                }
                long long t = sample->GetTimestamp();
                // Only the pauses before the sample: the thread may read it
                // after a later pause has ended.
                if (m_usePauses)
                    t -= timing->GetPauseTimeBefore(t);
                sample->SetTimestamp(t);
                // Another source's stop may keep this one going past the
                // stop: what it recorded from then on stays out.
                sample = CutAtRecordedEnd(sample, timing);
                if (!sample)
                    continue;
                m_lastSample = sample;
                if constexpr (kIsSound)
                    m_lastEnd = t + sample->GetDuration();
                long long oldest = m_queue.Push(sample);
                if (oldest == 0)
                    oldest = t;
                const Zolvex::Util::SteadyTime now = Zolvex::Util::SteadyTime::Now();
                if ((now - lastReport).Microseconds() > 100000) {
                    lastReport = now;
                    boost::lock_guard<boost::mutex> lock(m_mutex);
                    m_captureSourceControl->SetQueuedInterval(t - oldest);
                }
            }
        } catch (const boost::thread_interrupted&) {
            // StopCapture ends the thread this way.
        } catch (const ReadException& e) {
            LOG(ERROR) << "Capture source read failed: " << boost::diagnostic_information(e);
            Fail(std::string());
        } catch (const std::exception& e) {
            // Any other failure stops the recording too, instead of leaving
            // the converter waiting on a stream that no longer fills.
            LOG(ERROR) << "Capture thread failed: " << boost::diagnostic_information(e);
            const std::string* d = boost::get_error_info<Zolvex::TagDescription>(e);
            Fail(d && !d->empty() ? *d : std::string(e.what()));
        } catch (...) {
            LOG(ERROR) << "Capture thread failed: " << boost::current_exception_diagnostic_information();
            Fail("unknown error");
        }
    }

    // The part of a sample before the recorded end once the recording has
    // stopped; null when nothing is.
    Sample CutAtRecordedEnd(Sample sample, const boost::shared_ptr<CaptureTiming>& timing) const
    {
        const long long end = timing ? timing->GetRecordedLength() : 0;
        const long long t = sample->GetTimestamp();
        if (end <= 0 || t + sample->GetDuration() <= end)
            return sample;
        if (t >= end)
            return Sample();
        if constexpr (kIsSound) {
            const AVFrame* from = sample->GetFrame();
            const Zolvex::Conf::SampleInfo info = sample->GetSampleInfo();
            const int frames = static_cast<int>((end - t) * info.sampleRate / 1000000);
            if (frames < 1)
                return Sample();
            Sample part = Zolvex::Proc::DataAudioFF::CreateBySampleCount(info, frames);
            AVFrame* to = part->GetFrame();
            if (to->format != from->format || to->ch_layout.nb_channels != from->ch_layout.nb_channels)
                return sample;
            av_samples_copy(to->extended_data, from->extended_data, 0, 0, frames, from->ch_layout.nb_channels,
                            static_cast<AVSampleFormat>(from->format));
            part->SetTimestamp(t);
            return part;
        }
        return sample;
    }

    // Both streams end where the recording stopped. Sound still on its way
    // from the device (the block being filled and what the server holds
    // back) never arrives: silence takes its place. Grabs that came late or
    // not at all before the stop would end the picture early: the last
    // picture is held to the stop by a repeat of it one frame before.
    void FillToCaptureEnd()
    {
        const boost::shared_ptr<CaptureTiming> timing = GetTiming();
        if (!timing || !m_lastSample || m_readFailed.load(std::memory_order_acquire))
            return;
        const long long end = timing->GetRecordedLength();
        if (end <= 0)
            return;
        if constexpr (kIsSound) {
            if (m_usePauses)
                return;
            const long long gap = end - m_lastEnd;
            if (gap <= 0 || gap > kMaxTailFill)
                return;
            const Zolvex::Conf::SampleInfo info = m_lastSample->GetSampleInfo();
            const int frames = static_cast<int>(gap * info.sampleRate / 1000000);
            if (frames < 1)
                return;
            Sample silence = Zolvex::Proc::DataAudioFF::CreateBySampleCount(info, frames);
            std::memset(silence->GetData(), 0, silence->GetDataSize());
            silence->SetTimestamp(m_lastEnd);
            m_queue.Push(silence);
        } else {
            const FormatCodecPtr format = GetFormatCodec();
            if (!format || format->GetFrameRateNum() <= 0 || format->GetFrameRateDen() <= 0)
                return;
            // Readers give the last frame of a stream the frame rate's duration.
            const long long period = 1000000LL * format->GetFrameRateDen() / format->GetFrameRateNum();
            const long long at = end - period;
            if (at - m_lastSample->GetTimestamp() < kMinFrameGap)
                return;
            Sample repeat = Zolvex::Proc::DataVideoFF::Wrap(m_lastSample->GetFrame());
            repeat->SetTimestamp(at);
            m_queue.Push(repeat);
        }
    }

    // The encoder stamps sound by its length, so sound the queue dropped
    // comes back as silence of the same length, a second at most per read,
    // and what follows keeps its time. m_soundReadMutex held.
    Sample SilenceForDroppedSound(Sample sample)
    {
        if (m_readEnd != kNothingRead && m_queue.DroppedUntil() > m_readEnd) {
            const long long gap = std::min<long long>(sample->GetTimestamp() - m_readEnd, kMaxSilenceBlock);
            const Zolvex::Conf::SampleInfo info = sample->GetSampleInfo();
            const long long frames = gap * info.sampleRate / 1000000;
            if (frames >= 1) {
                Sample silence = Zolvex::Proc::DataAudioFF::CreateBySampleCount(info, static_cast<int>(frames));
                std::memset(silence->GetData(), 0, silence->GetDataSize());
                silence->SetTimestamp(m_readEnd);
                m_readEnd += silence->GetDuration();
                m_heldBack = sample;
                return silence;
            }
        }
        m_readEnd = sample->GetTimestamp() + sample->GetDuration();
        return sample;
    }

    void ShutdownThread()
    {
        if (m_thread && m_thread->joinable()) {
            m_thread->interrupt();
            m_thread->join();
        }
        delete m_thread;
        m_thread = nullptr;
    }

    static constexpr bool kIsSound = std::is_same<D, Zolvex::Proc::IDataAudio>::value;
    // Longest silence put at the end of the sound.
    static constexpr long long kMaxTailFill = 1000000;
    // Closest a repeat of the last picture comes after it: the file's clock
    // counts milliseconds.
    static constexpr long long kMinFrameGap = 1000;
    // Longest silence handed out at once in place of dropped sound.
    static constexpr long long kMaxSilenceBlock = 1000000;
    static constexpr long long kNothingRead = std::numeric_limits<long long>::min();

    Zolvex::RefCountImpl m_refCount;
    boost::intrusive_ptr<S> m_captureSource;
    boost::intrusive_ptr<ICaptureSource> m_captureSourceControl;
    boost::thread* m_thread = nullptr;
    bool m_started = false;
    std::atomic<int> m_capturing{0};
    mutable boost::mutex m_mutex;
    Zolvex::ThreadSafeQueue<Sample> m_queue;
    bool m_usePauses;
    std::atomic<bool> m_readFailed{false};
    std::atomic<uint64_t> m_readCount{0};
    mutable boost::mutex m_failureMutex;
    std::string m_failureText;
    // Written by the capture thread; read once it has ended.
    Sample m_lastSample;
    long long m_lastEnd = 0;
    // The readers' side of filling dropped sound.
    boost::mutex m_soundReadMutex;
    Sample m_heldBack;
    long long m_readEnd = kNothingRead;
};

typedef CaptureSourceStream<Zolvex::Proc::IStreamVideo, Zolvex::Proc::IDataVideo> CaptureSourceStreamVideo;
typedef CaptureSourceStream<Zolvex::Proc::IStreamAudio, Zolvex::Proc::IDataAudio> CaptureSourceStreamAudio;

} // namespace Pindrel
} // namespace Zolvex
