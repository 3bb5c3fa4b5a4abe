#include "Connection.h"
#include "Devices.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace Zolvex {
namespace Platform {
namespace Audio {

using detail::Connection;
using detail::LoopLock;

namespace {

// How long the first buffer waits for the server's timing.
const std::chrono::milliseconds kTimingWait(500);

pa_sample_spec SampleSpec(const StreamFormat& format)
{
    pa_sample_spec sampleFormat;
    sampleFormat.format = format.sampleType == SampleType::Int16 ? PA_SAMPLE_S16NE : PA_SAMPLE_FLOAT32NE;
    sampleFormat.rate = static_cast<uint32_t>(format.sampleRate);
    sampleFormat.channels = static_cast<uint8_t>(format.channels);
    return sampleFormat;
}

// With the loop locked: waits until the stream is ready or has failed.
Status WaitUntilReady(Connection& connection, pa_stream* stream, pa_context* context)
{
    const auto deadline = std::chrono::steady_clock::now() + Connection::ServerTimeout();
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_READY)
            return kSuccess;
        if (!PA_STREAM_IS_GOOD(state)) {
            const Status status = pa_context_errno(context);
            return status ? status : PA_ERR_UNKNOWN;
        }
        if (!connection.WaitUntil(deadline))
            return PA_ERR_TIMEOUT;
    }
}

void Release(pa_stream*& stream)
{
    if (!stream)
        return;
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    stream = nullptr;
}

// With the loop locked: a new stream in the format; on failure `stream` is
// left null and the status is never success.
Status NewStream(pa_context* context, const char* name, const StreamFormat& format, pa_stream*& stream)
{
    const pa_sample_spec sampleFormat = SampleSpec(format);
    if (!pa_sample_spec_valid(&sampleFormat))
        return PA_ERR_INVALID;
    pa_channel_map map;
    pa_channel_map_init_extend(&map, sampleFormat.channels, PA_CHANNEL_MAP_DEFAULT);
    stream = pa_stream_new(context, name, &sampleFormat, &map);
    if (stream)
        return kSuccess;
    const Status status = pa_context_errno(context);
    return status ? status : PA_ERR_UNKNOWN;
}

// With the loop locked: how connecting the stream went (`connected`, what
// pa_stream_connect_* returned); a stream that does not come up is released.
Status AwaitConnected(Connection& connection, pa_stream*& stream, pa_context* context, int connected)
{
    if (connected < 0) {
        const Status status = pa_context_errno(context);
        Release(stream);
        return status ? status : PA_ERR_UNKNOWN;
    }
    const Status status = WaitUntilReady(connection, stream, context);
    if (status != kSuccess)
        Release(stream);
    return status;
}

// A stream's delivering thread. A stream may be stopped, restarted or
// destroyed from its own callback, on this thread, which cannot wait for
// itself.
struct Worker
{
    std::thread thread;
    std::thread::id id;

    template <class... Args>
    void Start(Args&&... args)
    {
        thread = std::thread(std::forward<Args>(args)...);
        id = thread.get_id();
    }
    // Waits for the thread unless on it; false when it is still there.
    bool Join()
    {
        if (thread.joinable() && std::this_thread::get_id() != id)
            thread.join();
        return !thread.joinable();
    }
    // For the stream's destruction: nothing is left to wait for.
    void Leave()
    {
        if (!Join())
            thread.detach();
    }
};

} // namespace

// ---------------------------------------------------------------- input

struct InputStream::Impl
{
    std::string uid;
    StreamFormat format;
    unsigned framesPerBuffer;
    unsigned bufferCount;
    size_t bufferBytes;
    size_t maxReady;
    Callback callback;

    pa_stream* stream = nullptr; // guarded by the loop lock
    pa_context* context = nullptr;
    bool wasReady = false;       // loop lock

    mutable std::mutex mutex;
    std::condition_variable condition;
    bool running = false;
    bool stopping = false;
    bool ended = false;
    std::vector<uint8_t> partial;
    std::deque<std::vector<uint8_t>> ready;
    std::deque<long long> readyTimes; // each ready buffer's first frame
    long long recordedFrames = 0;      // every frame recorded, delivered or lost
    std::vector<std::vector<uint8_t>> spare;
    Worker worker;
    // The server's word on when frame 0 was recorded, asked for once the
    // first sound has come.
    bool timingAsked = false;         // loop lock
    bool timingAnswered = false;
    bool startKnown = false;
    std::chrono::steady_clock::time_point startTime;
    std::chrono::steady_clock::time_point firstSound;

    void Append(const void* data, size_t bytes);
    void Deliver();
    void AskTiming(pa_stream* stream);
    static void OnState(pa_stream* stream, void* self);
    static void OnRead(pa_stream* stream, size_t bytes, void* self);
    static void OnTiming(pa_stream* stream, int success, void* self);
};

void InputStream::Impl::Append(const void* data, size_t bytes)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (stopping)
        return;
    const size_t offset = partial.size();
    partial.resize(offset + bytes);
    if (data)
        std::memcpy(partial.data() + offset, data, bytes);
    else
        std::memset(partial.data() + offset, 0, bytes); // a hole in the stream
    size_t used = 0;
    while (partial.size() - used >= bufferBytes) {
        // Some devices hand over their sound in bursts; beyond that, a
        // reader that falls behind loses the newest sound, like a device
        // whose buffers are all out.
        if (ready.size() < maxReady) {
            std::vector<uint8_t> buffer;
            if (!spare.empty()) {
                buffer.swap(spare.back());
                spare.pop_back();
            }
            buffer.assign(partial.begin() + used, partial.begin() + used + bufferBytes);
            ready.push_back(std::move(buffer));
            readyTimes.push_back(recordedFrames);
        }
        // Lost buffers still take their time: the next one's sample time
        // tells the reader how much sound is missing.
        recordedFrames += framesPerBuffer;
        used += bufferBytes;
    }
    partial.erase(partial.begin(), partial.begin() + used);
    condition.notify_all();
}

void InputStream::Impl::OnRead(pa_stream* stream, size_t, void* self)
{
    Impl* impl = static_cast<Impl*>(self);
    while (pa_stream_readable_size(stream) > 0) {
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
            break;
        impl->Append(data, bytes);
        pa_stream_drop(stream);
    }
    if (!impl->timingAsked)
        impl->AskTiming(stream);
}

// With the loop locked (on the loop's thread).
void InputStream::Impl::AskTiming(pa_stream* stream)
{
    timingAsked = true;
    {
        std::lock_guard<std::mutex> lock(mutex);
        firstSound = std::chrono::steady_clock::now();
    }
    pa_operation* operation = pa_stream_update_timing_info(stream, &Impl::OnTiming, this);
    if (operation) {
        pa_operation_unref(operation);
        return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    timingAnswered = true;
    condition.notify_all();
}

void InputStream::Impl::OnTiming(pa_stream* stream, int success, void* self)
{
    Impl* impl = static_cast<Impl*>(self);
    const auto now = std::chrono::steady_clock::now();
    const pa_timing_info* info = success ? pa_stream_get_timing_info(stream) : nullptr;
    std::lock_guard<std::mutex> lock(impl->mutex);
    impl->timingAnswered = true;
    if (info && !info->write_index_corrupt && info->write_index >= 0) {
        // What the server had written, plus what its device held then, is
        // the stream's time when the answer was sent; a monitor's sink
        // still holds back what it has not played. Signed: a source may
        // hand over sound ahead of the clock.
        const long long frames = info->write_index / impl->format.BytesPerFrame();
        const long long written = frames * 1000000 / impl->format.sampleRate;
        const long long streamTime = written + static_cast<long long>(info->transport_usec) +
                                     static_cast<long long>(info->source_usec) -
                                     static_cast<long long>(info->sink_usec);
        impl->startTime = now - std::chrono::microseconds(streamTime);
        impl->startKnown = true;
    }
    impl->condition.notify_all();
}

void InputStream::Impl::OnState(pa_stream* stream, void* self)
{
    Impl* impl = static_cast<Impl*>(self);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_READY)
        impl->wasReady = true;
    if (!PA_STREAM_IS_GOOD(state) && impl->wasReady) {
        // A device that is removed takes its streams with it ("killed");
        // that is no failure of the stream. Anything else ends it.
        const Status status = pa_context_errno(impl->context);
        if (status != PA_ERR_KILLED && status != PA_ERR_NOENTITY) {
            std::lock_guard<std::mutex> lock(impl->mutex);
            impl->ended = true;
            impl->condition.notify_all();
        }
    }
    Connection::Get().Signal();
}

void InputStream::Impl::Deliver()
{
    long long sampleTime = 0;
    bool first = true;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        condition.wait(lock, [&] { return stopping || ended || !ready.empty(); });
        if (first && !ready.empty()) {
            // The first buffer waits for the stream's start time, so that
            // its reader can place it; a server slow to answer only so long.
            first = false;
            condition.wait_until(lock, firstSound + kTimingWait, [&] { return stopping || ended || timingAnswered; });
        }
        if (stopping)
            return;
        if (!ready.empty()) {
            std::vector<uint8_t> buffer;
            buffer.swap(ready.front());
            ready.pop_front();
            const long long time = readyTimes.front();
            readyTimes.pop_front();
            sampleTime = time + framesPerBuffer;
            lock.unlock();
            callback(buffer.data(), framesPerBuffer, time);
            lock.lock();
            spare.push_back(std::move(buffer));
            continue;
        }
        lock.unlock();
        callback(nullptr, 0, sampleTime);
        return;
    }
}

InputStream::InputStream(const std::string& deviceUid, const StreamFormat& format,
                         unsigned framesPerBuffer, unsigned bufferCount, Callback callback)
    : m_impl(new Impl)
{
    m_impl->uid = deviceUid;
    m_impl->format = format;
    m_impl->framesPerBuffer = framesPerBuffer ? framesPerBuffer : 1;
    m_impl->bufferCount = bufferCount ? bufferCount : 1;
    m_impl->bufferBytes = static_cast<size_t>(m_impl->framesPerBuffer) * format.BytesPerFrame();
    const size_t twoSeconds = 2 * static_cast<size_t>(format.sampleRate > 0 ? format.sampleRate : 1);
    m_impl->maxReady = m_impl->bufferCount + twoSeconds / m_impl->framesPerBuffer;
    m_impl->callback = std::move(callback);
}

InputStream::~InputStream()
{
    Stop();
    m_impl->worker.Leave();
}

Status InputStream::Start()
{
    Impl& d = *m_impl;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        if (d.running)
            return kSuccess;
    }
    if (!d.worker.Join())
        return PA_ERR_BADSTATE; // restarted from its own callback

    return detail::WithSnapshot([&](Connection& connection, pa_context* context,
                                    const detail::Snapshot& snapshot) -> Status {
        const detail::DeviceRecord* source = snapshot.RecordSourceFor(d.uid);
        if (!source)
            return PA_ERR_NOENTITY;
        Status status = NewStream(context, "Pindrel recording", d.format, d.stream);
        if (status != kSuccess)
            return status;
        d.context = context;
        d.wasReady = false;
        {
            std::lock_guard<std::mutex> lock(d.mutex);
            d.stopping = false;
            d.ended = false;
            d.partial.clear();
            d.ready.clear();
            d.readyTimes.clear();
            d.recordedFrames = 0;
            d.timingAsked = false;
            d.timingAnswered = false;
            d.startKnown = false;
            d.firstSound = std::chrono::steady_clock::now();
        }
        pa_stream_set_state_callback(d.stream, &Impl::OnState, &d);
        pa_stream_set_read_callback(d.stream, &Impl::OnRead, &d);

        pa_buffer_attr attributes;
        attributes.maxlength = static_cast<uint32_t>(-1);
        attributes.tlength = static_cast<uint32_t>(-1);
        attributes.prebuf = static_cast<uint32_t>(-1);
        attributes.minreq = static_cast<uint32_t>(-1);
        attributes.fragsize = static_cast<uint32_t>(d.bufferBytes);
        // A device that goes away must not be replaced by another one under
        // the recording.
        const pa_stream_flags_t flags = pa_stream_flags_t(PA_STREAM_DONT_MOVE | PA_STREAM_ADJUST_LATENCY);
        status = AwaitConnected(connection, d.stream, context,
                                pa_stream_connect_record(d.stream, source->name.c_str(), &attributes, flags));
        if (status != kSuccess)
            return status;

        std::lock_guard<std::mutex> lock(d.mutex);
        d.running = true;
        d.worker.Start(&Impl::Deliver, &d);
        return kSuccess;
    });
}

void InputStream::Stop()
{
    Impl& d = *m_impl;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        if (!d.running)
            return;
        d.running = false;
        d.stopping = true;
        d.ready.clear();
        d.readyTimes.clear();
        d.partial.clear();
        d.condition.notify_all();
    }
    {
        LoopLock loopLock(Connection::Get());
        Release(d.stream);
    }
    d.worker.Join();
}

bool InputStream::IsRunning() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->running;
}

const StreamFormat& InputStream::GetFormat() const
{
    return m_impl->format;
}

unsigned InputStream::GetFramesPerBuffer() const
{
    return m_impl->framesPerBuffer;
}

bool InputStream::GetStartTime(std::chrono::steady_clock::time_point& time) const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    if (!m_impl->startKnown)
        return false;
    time = m_impl->startTime;
    return true;
}

// ---------------------------------------------------------------- output

namespace {

void OnStreamSuccess(pa_stream*, int, void*)
{
    Connection::Get().Signal();
}

// With the loop locked: runs a stream operation to its end.
Status Await(Connection& connection, pa_stream* stream, pa_operation* operation)
{
    return connection.Wait(operation, pa_stream_get_context(stream));
}

} // namespace

struct OutputStream::Impl
{
    std::string uid;
    StreamFormat format;
    unsigned framesPerBuffer;
    size_t bufferBytes;
    unsigned queuedBuffers;
    FillCallback fill;

    // Guarded by the loop lock.
    pa_stream* stream = nullptr;
    bool stopping = false;
    // Corked: the fill is not called and nothing is written.
    bool paused = true;
    bool filling = false;
    long long requested = 0; // frames asked of the fill since Start()
    long long written = 0;   // frames written since Start()
    long long base = 0;      // the stream's write index at Start(), in frames
    long long heard = 0;     // the last answer of GetPlayedFrames()

    std::mutex mutex; // open, timed, running, worker
    bool open = false;
    bool timed = false; // the server's timing is kept up to date
    bool running = false;
    Worker worker;

    bool Healthy() const { return stream && PA_STREAM_IS_GOOD(pa_stream_get_state(stream)); }
    bool StillOpen();
    Status Connect(bool corked, bool keepTiming);
    void Disconnect();
    void Play();
    static void OnState(pa_stream* stream, void* self);
    static void OnWrite(pa_stream* stream, size_t bytes, void* self);
};

void OutputStream::Impl::OnState(pa_stream*, void*)
{
    Connection::Get().Signal();
}

void OutputStream::Impl::OnWrite(pa_stream*, size_t, void*)
{
    Connection::Get().Signal();
}

void OutputStream::Impl::Play()
{
    Connection& connection = Connection::Get();
    const size_t frameBytes = static_cast<size_t>(format.BytesPerFrame());
    std::vector<uint8_t> buffer(bufferBytes);
    for (;;) {
        size_t frames = 0;
        long long sampleTime = 0;
        {
            LoopLock lock(connection);
            for (;;) {
                if (stopping || !Healthy())
                    return;
                if (!paused) {
                    const size_t writable = pa_stream_writable_size(stream);
                    if (writable != static_cast<size_t>(-1) && writable >= frameBytes) {
                        frames = std::min<size_t>(writable / frameBytes, framesPerBuffer);
                        break;
                    }
                }
                connection.Wait();
            }
            filling = true;
            sampleTime = requested;
            requested += static_cast<long long>(frames);
        }
        // The fill runs unlocked, so it may use the rest of the interface.
        std::memset(buffer.data(), 0, frames * frameBytes);
        fill(buffer.data(), static_cast<unsigned>(frames), sampleTime);

        LoopLock lock(connection);
        filling = false;
        connection.Signal();
        if (stopping || !stream)
            return;
        // Sound of a play that was paused meanwhile is not heard.
        if (!paused && pa_stream_write(stream, buffer.data(), frames * frameBytes, nullptr, 0, PA_SEEK_RELATIVE) == 0)
            written += static_cast<long long>(frames);
    }
}

// With `mutex` held: connects the stream, playing at once unless corked;
// `keepTiming` keeps the server's timing of it up to date.
Status OutputStream::Impl::Connect(bool corked, bool keepTiming)
{
    if (!worker.Join())
        return PA_ERR_BADSTATE;
    return detail::WithSnapshot([&](Connection& connection, pa_context* context,
                                    const detail::Snapshot& snapshot) -> Status {
        if (!snapshot.PlaySinkFor(uid))
            return PA_ERR_NOENTITY;
        Status status = NewStream(context, "Pindrel playback", format, stream);
        if (status != kSuccess)
            return status;
        stopping = false;
        paused = corked;
        filling = false;
        requested = 0;
        written = 0;
        base = 0;
        heard = 0;
        pa_stream_set_state_callback(stream, &Impl::OnState, this);
        pa_stream_set_write_callback(stream, &Impl::OnWrite, this);

        pa_buffer_attr attributes;
        attributes.maxlength = static_cast<uint32_t>(-1);
        attributes.tlength = static_cast<uint32_t>(bufferBytes * queuedBuffers);
        // A longer queue still starts with the first two buffers, which the
        // fill may have at hand when the rest is not there yet.
        attributes.prebuf = queuedBuffers > 2 ? static_cast<uint32_t>(bufferBytes * 2) : static_cast<uint32_t>(-1);
        attributes.minreq = static_cast<uint32_t>(bufferBytes);
        attributes.fragsize = static_cast<uint32_t>(-1);
        // An opened stream waits corked, which keeps the device at this
        // stream's latency, so that uncorking plays at once; the server's
        // timing then tells when the sound is heard.
        const pa_stream_flags_t flags =
            pa_stream_flags_t(PA_STREAM_DONT_MOVE | PA_STREAM_ADJUST_LATENCY |
                              (corked ? PA_STREAM_START_CORKED : 0) | (keepTiming ? PA_STREAM_AUTO_TIMING_UPDATE : 0));
        status = AwaitConnected(connection, stream, context,
                                pa_stream_connect_playback(stream, uid.c_str(), &attributes, flags, nullptr, nullptr));
        if (status != kSuccess)
            return status;
        open = true;
        timed = keepTiming;
        running = !corked;
        worker.Start(&Impl::Play, this);
        return kSuccess;
    });
}

// With `mutex` held.
void OutputStream::Impl::Disconnect()
{
    open = false;
    running = false;
    {
        Connection& connection = Connection::Get();
        LoopLock loopLock(connection);
        stopping = true;
        Release(stream);
        connection.Signal();
    }
    worker.Join();
}

OutputStream::OutputStream(const std::string& deviceUid, const StreamFormat& format,
                           unsigned framesPerBuffer, FillCallback fill, unsigned queuedBuffers)
    : m_impl(new Impl)
{
    m_impl->uid = deviceUid;
    m_impl->format = format;
    m_impl->framesPerBuffer = framesPerBuffer ? framesPerBuffer : 1;
    m_impl->bufferBytes = static_cast<size_t>(m_impl->framesPerBuffer) * format.BytesPerFrame();
    m_impl->queuedBuffers = std::max(2u, queuedBuffers);
    m_impl->fill = std::move(fill);
}

OutputStream::~OutputStream()
{
    Stop();
    m_impl->worker.Leave();
}

// With `mutex` held: whether the stream is open and still connected; one
// whose device or server went away is let go.
bool OutputStream::Impl::StillOpen()
{
    if (!open)
        return false;
    {
        LoopLock lock(Connection::Get());
        if (Healthy())
            return true;
    }
    Disconnect();
    return false;
}

Status OutputStream::Open()
{
    Impl& d = *m_impl;
    std::lock_guard<std::mutex> guard(d.mutex);
    return d.StillOpen() ? kSuccess : d.Connect(true, true);
}

Status OutputStream::Start()
{
    Impl& d = *m_impl;
    std::lock_guard<std::mutex> guard(d.mutex);
    // A stream opened for its timing keeps it when it has to be connected
    // again (it ended since Open): the player's clock runs on it.
    const bool timed = d.open && d.timed;
    if (!d.StillOpen())
        return d.Connect(false, timed);
    if (d.running)
        return kSuccess;
    Connection& connection = Connection::Get();
    LoopLock lock(connection);
    // Nothing of an earlier play stays queued; the new sound goes where the
    // server reads next, which is then frame 0 of this play.
    Status status = Await(connection, d.stream, pa_stream_flush(d.stream, &OnStreamSuccess, nullptr));
    if (status == kSuccess)
        status = Await(connection, d.stream, pa_stream_update_timing_info(d.stream, &OnStreamSuccess, nullptr));
    const pa_timing_info* timing = status == kSuccess ? pa_stream_get_timing_info(d.stream) : nullptr;
    if (!timing || timing->write_index_corrupt)
        return status != kSuccess ? status : PA_ERR_NODATA;
    d.base = timing->write_index / d.format.BytesPerFrame();
    d.requested = 0;
    d.written = 0;
    d.heard = 0;
    d.paused = false;
    connection.Signal();
    // The flush made the server wait for a full buffer again before it
    // plays, which the fill now sends.
    status = Await(connection, d.stream, pa_stream_cork(d.stream, 0, &OnStreamSuccess, nullptr));
    if (status != kSuccess) {
        d.paused = true;
        return status;
    }
    d.running = true;
    return kSuccess;
}

void OutputStream::Pause()
{
    Impl& d = *m_impl;
    std::lock_guard<std::mutex> guard(d.mutex);
    if (!d.running)
        return;
    d.running = false;
    Connection& connection = Connection::Get();
    LoopLock lock(connection);
    d.paused = true;
    if (std::this_thread::get_id() != d.worker.id)
        while (d.filling)
            connection.Wait();
    if (!d.Healthy())
        return;
    Await(connection, d.stream, pa_stream_cork(d.stream, 1, &OnStreamSuccess, nullptr));
    Await(connection, d.stream, pa_stream_flush(d.stream, &OnStreamSuccess, nullptr));
}

void OutputStream::Stop()
{
    Impl& d = *m_impl;
    std::lock_guard<std::mutex> guard(d.mutex);
    if (d.open)
        d.Disconnect();
}

bool OutputStream::IsRunning() const
{
    std::lock_guard<std::mutex> guard(m_impl->mutex);
    return m_impl->running;
}

long long OutputStream::GetPlayedFrames() const
{
    Impl& d = *m_impl;
    LoopLock lock(Connection::Get());
    if (!d.stream || d.paused)
        return 0;
    // No timing info is there from the uncorking until the server's first
    // word after it. The library's own interpolation runs on from then even
    // while the server has not started, so it is done here, only while the
    // server says the stream plays.
    const pa_timing_info* info = pa_stream_get_timing_info(d.stream);
    if (!info || info->read_index_corrupt)
        return d.heard;
    const long long rate = d.format.sampleRate;
    long long frames = info->read_index / d.format.BytesPerFrame() - d.base -
                       static_cast<long long>(info->sink_usec) * rate / 1000000;
    if (info->playing) {
        // Since the server's own time stamp of the info, not its arrival,
        // which a busy machine delays.
        const long long since = static_cast<long long>(pa_timeval_age(&info->timestamp));
        frames += (static_cast<long long>(info->transport_usec) + since) * rate / 1000000;
    }
    d.heard = std::max(d.heard, std::min(frames, d.written));
    return d.heard;
}

const StreamFormat& OutputStream::GetFormat() const
{
    return m_impl->format;
}

unsigned OutputStream::GetFramesPerBuffer() const
{
    return m_impl->framesPerBuffer;
}

} // namespace Audio
} // namespace Platform
} // namespace Zolvex
