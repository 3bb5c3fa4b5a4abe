/*
 * Runs a conversion with one reader thread per input and one writer thread. Each reader pulls
 * encoded packets from its encoder into a bounded queue for that input. The writer waits for the
 * inputs to start, adds a muxer stream for each one that delivered, writes the header, then
 * interleaves packets by earliest head time into the muxer and reports progress. All shared flags
 * and queues are guarded by m_mutex, and every change is announced on one condition variable with
 * notify_all. Setup calls must come before Start, and the first failure winds the whole run down
 * through Report.
 */
#include "Internal.h"

#include <Zolvex/Proc/Converter>

#include <glog/logging.h>

#include <boost/exception/diagnostic_information.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <algorithm>
#include <deque>
#include <string>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Zolvex {
namespace Proc {

using Detail::Fail;

namespace {

// Encoded packets an input may get ahead of the others before its thread
// waits for the writer, and the bytes they may hold: 512 uncompressed 1080p
// pictures would be gigabytes. The input waits, nothing is dropped, so the
// file stays whole and in order; one packet always gets in.
const std::size_t kMaxQueued = 512;
// The byte limit for each input's queue comes from the IConverter interface.
const std::size_t kMaxQueuedBytes = IConverter::kMaxQueuedBytes;

class Converter : public IConverter, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    ~Converter() override
    {
        // Threads hold a reference while they run, so they have all ended
        // here; the last of them may be the one destroying us.
        for (std::unique_ptr<Input>& in : m_inputs)
            Release(in->thread);
        Release(m_writer);
    }

    void SetEvents(IConverterEvents* events) override
    {
        // m_started is never cleared, so once Start has run, every setup call fails for the rest
        // of this object's life.
        RequireIdle("SetEvents");
        m_events = events;
    }

    void SetMuxer(boost::intrusive_ptr<IMuxer> muxer) override
    {
        RequireIdle("SetMuxer");
        m_muxer = muxer;
    }

    void AddInput(boost::intrusive_ptr<IEncoder> encoder) override
    {
        RequireIdle("AddInput");
        if (!encoder)
            Fail("Converter input is null");
        // Inputs keep the order they were added in, and that index is what OnInputDropped and the
        // input-index error tag report.
        m_inputs.emplace_back(new Input());
        m_inputs.back()->encoder = encoder;
    }

    void SetStartBound(std::chrono::milliseconds bound) override
    {
        RequireIdle("SetStartBound");
        // A negative bound is clamped to 0, which means unbounded: the writer then waits as long
        // as it takes for every input.
        m_startBound = std::max(std::chrono::milliseconds(0), bound);
    }

    std::size_t GetPeakQueuedPackets() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // This is the highest value over the whole run for any single input, not a current count.
        return m_peakQueued;
    }

    std::size_t GetPeakQueuedBytes() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_peakQueuedBytes;
    }

    void Start() override
    {
        RequireIdle("Start");
        if (!m_muxer)
            Fail("Converter started without a muxer");
        m_started = true;
        m_startTime = std::chrono::steady_clock::now();
        // Each thread holds its own reference, so the object lives until the last thread returns,
        // even if the caller drops its own reference first.
        boost::intrusive_ptr<Converter> self(this);
        m_writer = std::thread([self] { self->WriterMain(); });
        for (std::size_t i = 0; i < m_inputs.size(); ++i)
            m_inputs[i]->thread = std::thread([self, i] { self->ReaderMain(i); });
    }

    void Pause() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Only readers obey the pause, and only before their next read; the writer goes on
            // draining what is already queued. A second Pause sends no second event.
            if (!m_started || m_paused)
                return;
            m_paused = true;
        }
        if (m_events)
            m_events->OnPause(*this);
    }

    void Resume() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_paused)
                return;
            m_paused = false;
        }
        // This wakes readers held at the pause check in ReaderMain.
        m_cv.notify_all();
        if (m_events)
            m_events->OnResume(*this);
    }

    void RequestStop() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Clearing the pause lets paused readers wake up and see the stop. They then flush
            // their encoders, and the writer completes the file once all of them have ended.
            m_stopRequested = true;
            m_paused = false;
        }
        m_cv.notify_all();
    }

    // Stop does not request a stop itself. It waits until the readers end on their own (end of
    // input, RequestStop, or a failure), and then waits for the writer.
    void Stop() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_paused = false;
        }
        m_cv.notify_all();
        for (std::unique_ptr<Input>& in : m_inputs)
            Join(in->thread);
        Join(m_writer);
    }

    bool IsRunning() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_started && !m_writerDone;
    }

private:
    struct Input
    {
        boost::intrusive_ptr<IEncoder> encoder;
        std::deque<PacketPtr> queue;
        std::size_t queuedBytes = 0;
        // Counts as started in WaitForStart.
        bool ready = false; // opened, or ended without a sample
        bool ended = false;
        // Set only by WaitForStart.
        bool dropped = false; // left out of the file: its packets are discarded
        // Stays -1 for inputs without a muxer stream; the writer skips their packets.
        int stream = -1;
        // Microseconds until the writer sets the encoder's own time base.
        AVRational timeBase{1, 1000000};
        std::thread thread;
    };

    void RequireIdle(const char* what) const
    {
        if (m_started)
            Fail(std::string("Converter::") + what + " while it runs");
    }

    static void Join(std::thread& t)
    {
        if (t.joinable() && t.get_id() != std::this_thread::get_id())
            t.join();
    }

    static void Release(std::thread& t)
    {
        if (!t.joinable())
            return;
        if (t.get_id() == std::this_thread::get_id())
            t.detach();
        else
            t.join();
    }

    // The first failure of a run reaches the receiver; the run then winds
    // down: readers stop reading, the file is completed with what came.
    void Report(boost::exception_ptr error)
    {
        LOG(ERROR) << "Conversion failed: " << boost::diagnostic_information(error);
        {
            // m_abort stops readers at their next pause check. m_reported lets only the first
            // error reach OnException and suppresses OnStop later.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_abort = true;
            m_paused = false;
        }
        m_cv.notify_all();
        if (m_reported.exchange(true))
            return;
        if (m_events)
            m_events->OnException(*this, error);
    }

    bool Bounded() const { return m_startBound.count() > 0; }

    // A negative packet size counts as 0 bytes.
    static std::size_t SizeOf(const PacketPtr& p) { return static_cast<std::size_t>(std::max(0, p->size)); }

    static bool HasRoom(const Input& in, std::size_t bytes)
    {
        // For example, an input holding 511 packets of 1 KiB has room for another 1 KiB packet
        // only if the byte total stays within kMaxQueuedBytes. Packet 513 always waits.
        return in.queue.empty() || (in.queue.size() < kMaxQueued && in.queuedBytes + bytes <= kMaxQueuedBytes);
    }

    static void Clear(Input& in)
    {
        in.queue.clear();
        in.queuedBytes = 0;
    }

    void Push(Input& in, Packets& packets)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The encoder gets its context once it has opened. The first input to open starts the
        // clock for the start bound.
        if (!in.ready && in.encoder->GetContext()) {
            in.ready = true;
            if (!m_anyReady) {
                m_anyReady = true;
                m_firstReady = std::chrono::steady_clock::now();
            }
        }
        for (PacketPtr& p : packets) {
            // Files being converted may feed several inputs from one reader,
            // so before the header only live inputs wait for room.
            const std::size_t bytes = SizeOf(p);
            m_cv.wait(lock, [&] {
                // Dropped inputs and a finished writer end the wait, so their readers never block
                // forever. With no bound, nothing waits before the header, because the writer
                // drains nothing until every input is ready.
                return HasRoom(in, bytes) || m_writerDone || in.dropped || (!m_writing && !Bounded());
            });
            // Whatever is left in the batch is thrown away by the clear below.
            if (m_writerDone || in.dropped)
                break;
            in.queue.push_back(std::move(p));
            in.queuedBytes += bytes;
            m_peakQueued = std::max(m_peakQueued, in.queue.size());
            m_peakQueuedBytes = std::max(m_peakQueuedBytes, in.queuedBytes);
            // This wakes the writer, which may be waiting for this input's next packet.
            m_cv.notify_all();
        }
        packets.clear();
        m_cv.notify_all();
    }

    void ReaderMain(std::size_t index)
    {
        Input& in = *m_inputs[index];
        Packets packets;
        try {
            for (;;) {
                {
                    std::unique_lock<std::mutex> lock(m_mutex);
                    // Stop and abort take precedence over a pause, and both skip the read
                    // entirely.
                    m_cv.wait(lock, [&] { return !m_paused || m_stopRequested || m_abort; });
                    if (m_stopRequested || m_abort)
                        break;
                }
                const bool more = in.encoder->ReadAndEncode(packets);
                Push(in, packets);
                if (!more)
                    break;
            }
            // Reached on end of input, stop, or abort alike, so packets the encoder holds back
            // always get a chance into the queue.
            in.encoder->Flush(packets);
            Push(in, packets);
        } catch (...) {
            Report(boost::current_exception());
            // What the encoder holds back is still good.
            try {
                in.encoder->Flush(packets);
                Push(in, packets);
            } catch (...) {
                packets.clear();
            }
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        // Ready is set even for an input that never opened, so WaitForStart does not wait for it.
        // Ended lets the writer stop waiting for packets from it.
        in.ready = true;
        in.ended = true;
        m_cv.notify_all();
    }

    long long HeadTime(const Input& in) const
    {
        const AVPacket* p = in.queue.front().get();
        // Decode time comes first because packets must enter the muxer in decode order. A packet
        // with neither time counts as 0 and goes first. Times are rescaled to microseconds so that
        // inputs with different time bases compare; for example, dts 90000 in 1/90000 gives
        // 1000000.
        const long long t = p->dts != AV_NOPTS_VALUE ? p->dts : p->pts;
        return t == AV_NOPTS_VALUE ? 0 : av_rescale_q(t, in.timeBase, AVRational{1, 1000000});
    }

    void WriterMain()
    {
        // Events arrive on the writer thread, not the caller's.
        if (m_events)
            m_events->OnStart(*this);
        long long position = 0;
        std::chrono::steady_clock::time_point lastProgress = std::chrono::steady_clock::now();
        try {
            // A failure thrown from here is handled by the catch below, like any other failure in
            // the writer.
            for (std::size_t i : WaitForStart()) {
                const std::string name = m_inputs[i]->encoder->GetImplName();
                LOG(WARNING) << "Converter input " << i << " (" << name << ") has not started in time and is left out";
                if (m_events)
                    m_events->OnInputDropped(*this, i, name);
            }
            // Streams that never delivered a sample stay out of the file.
            bool any = false;
            for (std::unique_ptr<Input>& in : m_inputs) {
                const AVCodecContext* ctx = in->encoder->GetContext();
                if (!ctx || in->dropped) {
                    if (!in->dropped)
                        LOG(WARNING) << "Converter input " << in->encoder->GetImplName() << " delivered nothing";
                    continue;
                }
                // The stream is added in input order, which fixes the stream numbering in the
                // file.
                in->stream = m_muxer->AddStream(ctx);
                in->timeBase = in->encoder->GetTimeBase();
                any = true;
            }
            // With no stream at all, no header is written, but Finish is still called.
            if (any)
                m_muxer->WriteHeader();
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // From now on the queue limits apply to unbounded runs as well.
                m_writing = true;
            }
            for (;;) {
                PacketPtr packet;
                Input* from = nullptr;
                {
                    std::unique_lock<std::mutex> lock(m_mutex);
                    bool done = false;
                    // Interleaving waits for a packet of every running input;
                    // a live input that stalls holds the others back only so
                    // long, then they go on without it.
                    const auto all = [&] {
                        // done stays true only if every input still taking part has ended and has
                        // nothing queued. The lambda returns true when each such input has a
                        // packet or has ended.
                        done = true;
                        for (const std::unique_ptr<Input>& in : m_inputs) {
                            if (in->dropped)
                                continue;
                            if (in->queue.empty() && !in->ended)
                                return false;
                            if (!in->queue.empty())
                                done = false;
                        }
                        return true;
                    };
                    const auto some = [&] {
                        for (const std::unique_ptr<Input>& in : m_inputs)
                            if (!in->queue.empty())
                                return true;
                        return false;
                    };
                    if (!Bounded()) {
                        m_cv.wait(lock, all);
                    } else if (!all()) {
                        // Once the bound has passed with something queued, or when a stall has
                        // already been accepted, the writer goes on without the missing input. If
                        // nothing is queued, it waits without a time limit.
                        const auto deadline = std::chrono::steady_clock::now() + m_startBound;
                        while (!all()) {
                            const bool late = std::chrono::steady_clock::now() >= deadline;
                            if (some() && (late || m_stalled))
                                break;
                            if (late)
                                m_cv.wait(lock);
                            else
                                m_cv.wait_until(lock, deadline);
                        }
                        // all() may return early and leave done true even though another input
                        // still has packets, so done is reset whenever an input is missing.
                        m_stalled = !all();
                        if (m_stalled)
                            done = false;
                    } else {
                        m_stalled = false;
                    }
                    if (done)
                        break;
                    // Interleave: the earliest head of all streams goes first.
                    for (std::unique_ptr<Input>& in : m_inputs)
                        if (!in->queue.empty() && (!from || HeadTime(*in) < HeadTime(*from)))
                            from = in.get();
                    packet = std::move(from->queue.front());
                    from->queue.pop_front();
                    // min keeps the unsigned count from wrapping below zero.
                    from->queuedBytes -= std::min(from->queuedBytes, SizeOf(packet));
                }
                // This wakes readers that are waiting for room in the queue that was just drained.
                m_cv.notify_all();
                if (from->stream < 0)
                    continue;
                // For example, pts 48000 and duration 1024 in 1/48000 end at 1021333 microseconds.
                // Taking the max keeps the progress from moving back when streams interleave.
                const long long end =
                    av_rescale_q(packet->pts + packet->duration, from->timeBase, AVRational{1, 1000000});
                // The lock is not held here, so readers can keep filling their queues while the
                // muxer writes.
                m_muxer->WritePacket(from->stream, packet.get(), from->timeBase);
                position = std::max(position, end);
                const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
                // Progress is reported at most once a second.
                if (m_events && now - lastProgress >= std::chrono::seconds(1)) {
                    lastProgress = now;
                    ReportProgress(position, now);
                }
            }
            m_muxer->Finish();
        } catch (...) {
            Report(boost::current_exception());
            try {
                // Completes the file with what was written so far; a failure at this point is only
                // logged.
                m_muxer->Finish();
            } catch (...) {
                LOG(ERROR) << "Can't complete the media file after an error";
            }
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Setting this and clearing the queues releases readers blocked in Push; they discard
            // the rest of their packets.
            m_writerDone = true;
            for (std::unique_ptr<Input>& in : m_inputs)
                Clear(*in);
        }
        m_cv.notify_all();
        // After a reported error the receiver has had OnException, so OnStop is left out.
        if (m_events && !m_reported)
            m_events->OnStop(*this);
    }

    static bool IsPicture(const Input& in) { return in.encoder->GetMediaType() == AVMEDIA_TYPE_VIDEO; }

    // Until every input has started, or, with a bound, until the bound has
    // passed since the first one started. Sound that has had nothing by then
    // is dropped; sound still opening on its first sample is waited for, and
    // a picture always is: a recording without its picture is none, so one
    // that has not started within kLateInputFactor bounds fails the run.
    // Returns the inputs dropped.
    std::vector<std::size_t> WaitForStart()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto allReady = [&] {
            for (const std::unique_ptr<Input>& in : m_inputs)
                if (!in->ready)
                    return false;
            return true;
        };
        if (!Bounded()) {
            // With no bound, the writer waits for every input and none is ever dropped.
            m_cv.wait(lock, allReady);
            return {};
        }
        // The deadline for the picture counts from Start, not from when the first input became
        // ready.
        const auto pictureDue = m_startTime + kLateInputFactor * m_startBound;
        const auto awaited = [&](std::chrono::steady_clock::time_point now) {
            for (const std::unique_ptr<Input>& in : m_inputs) {
                if (in->ready)
                    continue;
                // Sound is waited for only once some input is ready, while its encoder has input
                // pending, and until kLateInputFactor bounds after the first input became ready.
                if (IsPicture(*in) ? now < pictureDue
                                   : m_anyReady && in->encoder->HasInput() &&
                                         now < m_firstReady + kLateInputFactor * m_startBound)
                    return true;
            }
            return false;
        };
        while (!allReady()) {
            // For example, with a 2000 ms bound and the first input ready 500 ms after Start, the
            // wait ends at 2500 ms. Before any input is ready, the limit is kNothingStartedFactor
            // bounds after Start.
            const auto deadline = m_anyReady ? m_firstReady + m_startBound
                                             : m_startTime + kNothingStartedFactor * m_startBound;
            const auto now = std::chrono::steady_clock::now();
            if (now < deadline) {
                m_cv.wait_until(lock, deadline);
                continue;
            }
            // An encoder opening on its first sample says nothing when done
            // but by becoming ready: it is looked at now and then.
            if (!awaited(now))
                break;
            // The 50 ms wait is the polling interval for encoders that may still become ready.
            m_cv.wait_for(lock, std::chrono::milliseconds(50));
        }
        // When nothing has started at all, the run fails, naming every input and the time waited.
        if (!m_anyReady && !allReady()) {
            std::string names;
            for (const std::unique_ptr<Input>& in : m_inputs)
                names += (names.empty() ? "" : ", ") + in->encoder->GetImplName();
            const int waited = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_startTime)
                    .count());
            Fail("No input delivered anything within " + std::to_string(waited) + " ms (" + names + ")",
                 ProcessingError::ERROR_NO_INPUT_DATA);
        }
        // The first picture that is still not ready fails the run, and its index is carried in the
        // exception.
        for (std::size_t i = 0; i < m_inputs.size(); ++i) {
            if (m_inputs[i]->ready || !IsPicture(*m_inputs[i]))
                continue;
            BOOST_THROW_EXCEPTION(ProcessingException()
                                  << Zolvex::TagDescription("The picture (" + m_inputs[i]->encoder->GetImplName() +
                                                            ") delivered nothing within " +
                                                            std::to_string(kLateInputFactor * m_startBound.count()) +
                                                            " ms")
                                  << ProcessingError::TagErrorCode(ProcessingError::ERROR_NO_INPUT_DATA)
                                  << ProcessingError::TagInputIndex(static_cast<int>(i))
                                  << Zolvex::TagCallStack(Zolvex::GetCallStack()));
        }
        std::vector<std::size_t> dropped;
        for (std::size_t i = 0; i < m_inputs.size(); ++i) {
            Input& in = *m_inputs[i];
            if (in.ready)
                continue;
            // The dropped flag ends this input's waits in Push, and clearing its queue frees the
            // memory it held.
            in.dropped = true;
            Clear(in);
            dropped.push_back(i);
        }
        // This wakes the readers of dropped inputs so they can discard their packets and go on.
        m_cv.notify_all();
        return dropped;
    }

    void ReportProgress(long long position, std::chrono::steady_clock::time_point now)
    {
        long long total = 0;
        for (const std::unique_ptr<Input>& in : m_inputs) {
            try {
                // The longest input sets the total. An input whose duration lookup throws
                // std::exception is left out of it.
                total = std::max(total, in->encoder->GetInput()->GetDuration());
            } catch (const std::exception&) {
            }
        }
        const int elapsed =
            static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(now - m_startTime).count());
        int percent = 0, remaining = -1;
        if (total > 0 && position > 0) {
            percent = static_cast<int>(std::min<long long>(100, position * 100 / total));
            // The remaining time is extrapolated from the rate so far. For example, a third of the
            // total written in 30 s gives 33 percent and 60 s remaining.
            remaining = static_cast<int>(elapsed * (total - std::min(total, position)) / position);
        }
        // percent is 0 and remaining is -1 while the total or the position is unknown.
        m_events->OnProgress(*this, percent, position, elapsed, remaining);
    }

    IConverterEvents* m_events = nullptr;
    boost::intrusive_ptr<IMuxer> m_muxer;
    std::vector<std::unique_ptr<Input>> m_inputs;
    std::thread m_writer;
    std::chrono::steady_clock::time_point m_startTime;
    std::chrono::milliseconds m_startBound{0};

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_started = false;
    bool m_paused = false;
    bool m_stopRequested = false;
    // Set by Report, and never cleared.
    bool m_abort = false;
    // Set once the header step is past.
    bool m_writing = false;
    // Set by the writer as its last change under the lock; readers and IsRunning watch it.
    bool m_writerDone = false;
    bool m_anyReady = false;
    std::chrono::steady_clock::time_point m_firstReady;
    // Carried from one packet to the next, so a stalled input does not hold back every later
    // packet for another full bound.
    bool m_stalled = false; // writing on without a stalled input
    std::size_t m_peakQueued = 0;
    std::size_t m_peakQueuedBytes = 0;
    // This is read outside the lock at the end of the writer, so it is atomic.
    std::atomic<bool> m_reported{false};
};

} // namespace

boost::intrusive_ptr<IConverter> ConverterSimple::Create()
{
    // The returned raw pointer is adopted by the intrusive_ptr, which takes the first reference.
    return new Converter();
}

} // namespace Proc
} // namespace Zolvex
