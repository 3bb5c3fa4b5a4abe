// The audio reader on a sound-server record stream: the stream's own thread
// plays the part of the input-queue callback.
#include "Utils/Audio/AudioReader.h"
#include "Utils/Audio/AudioDeviceManager.h"
#include "Utils/Audio/DriftCompensation.h"
#include "Utils/Audio/IAudioTiming.h"
#include "Utils/Audio/SourceClock.h"
#include "Utils/ThreadSafeQueue.h"

#include <Platform/Audio/AudioSystem.h>
#include <Zolvex/Proc/DataFF>

#include <glog/logging.h>

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>
#include <boost/throw_exception.hpp>

#include <atomic>
#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace Zolvex {
namespace Util {

namespace Audio = Zolvex::Platform::Audio;
typedef boost::intrusive_ptr<Zolvex::Proc::IDataAudio> AudioSample;

namespace {

class SteadyClock : public AudioReader::Clock
{
public:
    SteadyTime Now() override { return SteadyTime::Now(); }
    void SleepMicroseconds(long long microseconds) override
    {
        boost::this_thread::sleep_for(boost::chrono::microseconds(microseconds));
    }
};

// Each buffer holds a tenth of a second and one frame more: the tenth is
// the single-precision one.
unsigned FramesPerBuffer(int sampleRate)
{
    return static_cast<unsigned>(std::ceil(sampleRate * static_cast<double>(0.1f)));
}

const unsigned kBufferCount = 3;

// The sound server's record stream.
class ServerStream : public AudioReader::Stream
{
public:
    ServerStream(const AudioDeviceInfo& device, const AudioMetrics& metrics, unsigned framesPerBuffer,
                 Callback callback)
        : m_input(device.uid, Format(metrics), framesPerBuffer, kBufferCount, std::move(callback))
    {
    }
    std::string Start() override
    {
        m_started = std::chrono::steady_clock::now();
        const Audio::Status status = m_input.Start();
        m_missing = Audio::IsDeviceMissing(status);
        return status == Audio::kSuccess ? std::string() : Audio::StatusText(status);
    }
    bool DeviceMissing() const override { return m_missing; }
    void Stop() override { m_input.Stop(); }
    bool GetStartOffset(long long& microseconds) const override
    {
        std::chrono::steady_clock::time_point time;
        if (!m_input.GetStartTime(time))
            return false;
        microseconds = std::chrono::duration_cast<std::chrono::microseconds>(time - m_started).count();
        return true;
    }

private:
    static Audio::StreamFormat Format(const AudioMetrics& metrics)
    {
        Audio::StreamFormat format;
        format.sampleType = Audio::SampleType::Int16;
        format.sampleRate = metrics.sampleRate;
        format.channels = metrics.channels;
        return format;
    }

    Audio::InputStream m_input;
    std::chrono::steady_clock::time_point m_started;
    bool m_missing = false;
};

// A pause of the recording, by the reader's clock; `end` unset while it
// lasts.
struct PauseSpan
{
    SteadyTime begin;
    SteadyTime end;
};

// Microseconds the device has recorded from `origin` to `now` outside the
// pauses.
long long RecordedTime(SteadyTime origin, SteadyTime now, const std::vector<PauseSpan>& pauses)
{
    const long long elapsed = (now - origin).Microseconds();
    long long total = elapsed;
    for (const PauseSpan& p : pauses) {
        const long long from = std::max(0LL, (p.begin - origin).Microseconds());
        const long long to = p.end ? std::min(elapsed, (p.end - origin).Microseconds()) : elapsed;
        total -= std::max(0LL, to - from);
    }
    return total;
}

typedef std::pair<long long, long long> FrameSpan; // [first, end) of the stream's frames

// The parts of [from, to) outside every cut, in order.
std::vector<FrameSpan> KeptSpans(long long from, long long to, const std::vector<FrameSpan>& cuts)
{
    std::vector<FrameSpan> kept;
    if (from < to)
        kept.push_back(FrameSpan(from, to));
    for (const FrameSpan& cut : cuts) {
        std::vector<FrameSpan> rest;
        for (const FrameSpan& k : kept) {
            if (cut.second <= k.first || k.second <= cut.first) {
                rest.push_back(k);
                continue;
            }
            if (k.first < cut.first)
                rest.push_back(FrameSpan(k.first, cut.first));
            if (cut.second < k.second)
                rest.push_back(FrameSpan(cut.second, k.second));
        }
        kept.swap(rest);
    }
    return kept;
}

Zolvex::Conf::SampleInfo MakeSampleInfo(Zolvex::Conf::SampleFormats format, int rate, int channels)
{
    Zolvex::Conf::SampleInfo info;
    info.Init(format, rate,
              channels == 2 ? Zolvex::Conf::CHANNEL_LAYOUT_STEREO : Zolvex::Conf::CHANNEL_LAYOUT_MONO);
    return info;
}

} // namespace

class AudioReader::Impl
{
public:
    // Tells the reader that its device is gone.
    class EventHandler : public AudioDeviceManager::EventHandler
    {
    public:
        explicit EventHandler(const AudioDeviceInfo& device)
            : m_id(device.id), m_uid(device.uid), m_name(device.name), m_flags(device.flags)
        {
        }
        void OnAudioDeviceDisconnected(const AudioDeviceInfo& device) override
        {
            if (device.id != m_id)
                return;
            SetGone();
        }
        void SetGone()
        {
            m_present.exchange(false);
            Wake(); // a read that waits for sound must go on with silence
        }
        bool IsPresent() const { return m_present.load(); }

        // What a waiting read waits for: sound, the device's going, the
        // reader's stop or end. Lives here, as the manager may still call
        // this object while the reader goes away.
        unsigned long long Generation()
        {
            boost::lock_guard<boost::mutex> lock(m_waitMutex);
            return m_generation;
        }
        void Wake()
        {
            {
                boost::lock_guard<boost::mutex> lock(m_waitMutex);
                ++m_generation;
            }
            m_changed.notify_all();
        }
        void WaitForChange(unsigned long long seen)
        {
            boost::unique_lock<boost::mutex> lock(m_waitMutex);
            while (m_generation == seen)
                m_changed.wait(lock);
        }
        // False when the deadline came first.
        bool WaitForChangeUntil(unsigned long long seen, boost::chrono::steady_clock::time_point deadline)
        {
            boost::unique_lock<boost::mutex> lock(m_waitMutex);
            while (m_generation == seen)
                if (m_changed.wait_until(lock, deadline) == boost::cv_status::timeout)
                    return m_generation != seen;
            return true;
        }

    private:
        long long m_id;
        std::string m_uid;
        std::string m_name;
        uint32_t m_flags;
        std::atomic<bool> m_present{true};
        boost::mutex m_waitMutex;
        boost::condition_variable m_changed;
        unsigned long long m_generation = 0;
    };

    // What the stream's thread touches.
    struct Context
    {
        Context(int sampleRate, int channels) : queue(0, true), sourceClock(sampleRate), compensation(channels) {}

        Zolvex::ThreadSafeQueue<AudioSample> queue;
        boost::mutex mutex; // guards everything below but the status
        bool recording = false;       // started, not stopped
        bool enabled = false;         // not paused
        std::vector<PauseSpan> pauses; // of the recording since the start
        Zolvex::Conf::SampleFormats format = Zolvex::Conf::SAMPLE_FMT_NONE;
        int channels = 0;
        int sampleRate = 0;
        SteadyTime firstBufferTime;   // when the first sound arrived
        long long pushedFrames = 0;   // queued since the reader was made
        long long pushedDuration = 0; // where the next block starts, in microseconds
        long long framesSeen = 0;     // the stream's frames up to the last buffer
        long long framesLost = 0;     // lost by a reader that fell behind
        long long stopFrame = -1;     // nothing from here on is kept
        long long keepUntil = -1;     // what a stop hands out ends here
        long long keptEnd = 0;        // the stream's frame after the last one queued
        SteadyTime started;           // the last Start()
        // The device's clock is not the steady one: the recording follows
        // the steady clock, as the picture does.
        SourceClock sourceClock;
        DriftCompensation compensation;

        std::atomic<int> status{0};
    };

    Impl(const AudioDeviceInfo& device_, AudioQuality quality_, boost::shared_ptr<Clock> clock_,
         StreamFactory streams);
    ~Impl();

    void InputBufferHandler(const void* data, unsigned frames, long long sampleTime);
    void PushSilence();
    // Queues the silence due up to `until` when it is at least `minimum`
    // microseconds long; true when it did. `due` is how long it was
    // (negative: the queue is ahead of `until`).
    bool PushSilenceUpTo(SteadyTime until, long long minimum, long long* due);
    // When the stream's frame 0 was recorded; unset before the start.
    SteadyTime Origin() const;
    // The stream's frame recorded at `time`, by the device's clock. With
    // the context locked.
    long long FrameAt(SteadyTime origin, SteadyTime time) const;
    // The stream's frames not to keep: those recorded in a pause, and from
    // the stop on. With the context locked.
    std::vector<FrameSpan> Cuts(SteadyTime origin) const;
    // Gives the block the time of the frame it starts with, counted since
    // the reader was made: lengths rounded to the microsecond and summed
    // would fall a frame behind every few seconds, and a reader placing the
    // block by its stamp would lose a frame there. With the context locked.
    void Stamp(Zolvex::Proc::IDataAudio& block);
    // The part of `sample` before `end`; null when none is.
    AudioSample Truncate(const AudioSample& sample, long long end) const;

    std::atomic<bool> running{false};
    std::atomic<bool> draining{false}; // stopped, what is queued still to be read
    AudioDeviceInfo device;
    AudioQuality quality;
    AudioMetrics metrics;
    boost::shared_ptr<Clock> clock;
    Context context;
    std::unique_ptr<Stream> input;
    boost::shared_ptr<EventHandler> observer;
    std::vector<uint8_t> silence; // only read, so it stays zero
    boost::shared_ptr<IAudioTiming> timing;
    mutable boost::mutex startMutex; // the start time
    SteadyTime startTime;
};

AudioReader::Impl::Impl(const AudioDeviceInfo& device_, AudioQuality quality_, boost::shared_ptr<Clock> clock_,
                        StreamFactory streams)
    : device(device_), quality(quality_), metrics(quality_), clock(clock_),
      context(metrics.sampleRate, metrics.channels)
{
    if (!clock)
        clock.reset(new SteadyClock);
    {
        boost::lock_guard<boost::mutex> lock(context.mutex);
        context.format = metrics.format;
        context.channels = metrics.channels;
        context.sampleRate = metrics.sampleRate;
    }
    observer.reset(new EventHandler(device));
    Stream::Callback callback = [this](const void* data, unsigned frames, long long sampleTime) {
        InputBufferHandler(data, frames, sampleTime);
    };
    const unsigned framesPerBuffer = FramesPerBuffer(metrics.sampleRate);
    if (streams)
        input = streams(device, metrics, framesPerBuffer, callback);
    else
        input.reset(new ServerStream(device, metrics, framesPerBuffer, callback));
    AudioDeviceManager::Instance().AddHandler(observer);
}

AudioReader::Impl::~Impl()
{
    AudioDeviceManager::Instance().RemoveHandler(observer);
}

void AudioReader::Impl::InputBufferHandler(const void* data, unsigned frames, long long sampleTime)
{
    if (frames == 0) {
        // The device has ended. Latched even while disabled, so that a
        // paused recording learns of it too.
        context.queue.ReleaseQueue();
        context.status = 1;
        observer->Wake();
        return;
    }
    const SteadyTime origin = Origin();
    // One critical section stamps and queues, so that stamps follow the
    // order of the sound whichever thread pushes.
    boost::lock_guard<boost::mutex> lock(context.mutex);
    const long long lost = std::max(0LL, sampleTime - context.framesSeen);
    context.framesSeen = sampleTime + frames;
    if (!context.recording)
        return;
    const SteadyTime now = clock->Now();
    if (!context.firstBufferTime)
        context.firstBufferTime = now;
    if (context.started)
        context.sourceClock.Observe(sampleTime + frames, (now - context.started).Microseconds());
    // Sound recorded in a pause is dropped by when it was recorded, not by
    // when it arrives: what the device still owed from before a pause is
    // kept, what it recorded in the pause and hands over after is not.
    const std::vector<FrameSpan> cuts = Cuts(origin);
    try {
        const Zolvex::Conf::SampleInfo info = MakeSampleInfo(context.format, context.sampleRate, context.channels);
        long long lostKept = 0;
        for (const FrameSpan& k : KeptSpans(sampleTime - lost, sampleTime, cuts))
            lostKept += k.second - k.first;
        if (lostKept > 0) {
            // Sound lost while the reader was behind becomes silence of the
            // same length, so that what follows keeps its place in time.
            context.framesLost += lostKept;
            context.compensation.Count(lostKept);
            LOG(WARNING) << "Lost " << lostKept << " frames of " << device.name << " (" << context.framesLost
                         << " in all)";
            AudioSample gap = Zolvex::Proc::DataAudioFF::CreateBySampleCount(info, static_cast<int>(lostKept));
            std::memset(gap->GetData(), 0, gap->GetDataSize());
            Stamp(*gap);
            context.queue.Push(gap);
            context.keptEnd = sampleTime;
        }
        const std::vector<FrameSpan> kept = KeptSpans(sampleTime, sampleTime + frames, cuts);
        if (!kept.empty()) {
            const std::size_t frameBytes = static_cast<std::size_t>(info.GetBytesPerFrame());
            std::vector<uint8_t> joined;
            for (const FrameSpan& k : kept) {
                const uint8_t* from = static_cast<const uint8_t*>(data) + (k.first - sampleTime) * frameBytes;
                joined.insert(joined.end(), from, from + (k.second - k.first) * frameBytes);
            }
            context.compensation.Apply(joined, context.sourceClock.Drift());
            AudioSample sample = Zolvex::Proc::DataAudioFF::CreateByBuffer(info, joined.data(), joined.size());
            Stamp(*sample);
            context.queue.Push(sample);
            context.keptEnd = kept.back().second;
        }
    } catch (const std::exception&) {
        // This buffer's sound is lost; the next one goes on.
    }
    observer->Wake();
}

SteadyTime AudioReader::Impl::Origin() const
{
    boost::lock_guard<boost::mutex> lock(startMutex);
    if (!startTime)
        return SteadyTime();
    long long offset = 0;
    if (!input->GetStartOffset(offset))
        return startTime;
    return startTime + SteadyTime::Duration::FromMicroseconds(offset);
}

long long AudioReader::Impl::FrameAt(SteadyTime origin, SteadyTime time) const
{
    return context.sourceClock.FrameAt((time - origin).Microseconds());
}

std::vector<FrameSpan> AudioReader::Impl::Cuts(SteadyTime origin) const
{
    std::vector<FrameSpan> cuts;
    const long long never = std::numeric_limits<long long>::max();
    if (origin) {
        for (const PauseSpan& p : context.pauses)
            cuts.push_back(FrameSpan(FrameAt(origin, p.begin), p.end ? FrameAt(origin, p.end) : never));
    }
    if (context.stopFrame >= 0)
        cuts.push_back(FrameSpan(context.stopFrame, never));
    return cuts;
}

void AudioReader::Impl::PushSilence()
{
    // Blocks of at least a quarter second, never ahead of real time.
    long long gap = 0;
    if (PushSilenceUpTo(clock->Now(), 250000, &gap))
        return;
    clock->SleepMicroseconds(250000 - gap);
    PushSilenceUpTo(clock->Now(), 1, &gap);
}

bool AudioReader::Impl::PushSilenceUpTo(SteadyTime until, long long minimum, long long* due)
{
    // Silence goes on with the device's own time line, which begins when
    // its first frame was recorded: what it would have recorded by then
    // outside the pauses, less what is queued. Counted from the arrival of
    // its first sound instead, a device that handed its sound over late
    // would fall behind by as much, and hold back every source mixed with
    // it. Measured and queued at once, so that two threads never both fill
    // the same span.
    const SteadyTime origin = Origin();
    boost::lock_guard<boost::mutex> lock(context.mutex);
    const SteadyTime from = origin ? origin : context.firstBufferTime;
    const long long gap = from ? RecordedTime(from, until, context.pauses) - context.pushedDuration : 0;
    *due = gap;
    if (gap < minimum)
        return false; // also while paused
    const std::size_t size = static_cast<std::size_t>(metrics.GetDataSizeForTime(gap).first);
    if (size == 0)
        return false;
    if (silence.size() < size)
        silence.assign(size, 0);

    const Zolvex::Conf::SampleInfo info = MakeSampleInfo(metrics.format, metrics.sampleRate, metrics.channels);
    AudioSample sample = Zolvex::Proc::DataAudioFF::CreateByBuffer(info, silence.data(), size);
    Stamp(*sample);
    context.queue.Push(sample);
    return true;
}

void AudioReader::Impl::Stamp(Zolvex::Proc::IDataAudio& block)
{
    const long long rate = context.sampleRate;
    if (rate <= 0)
        return;
    const long long start = (context.pushedFrames * 1000000 + rate / 2) / rate;
    context.pushedFrames += block.GetFrameCount();
    context.pushedDuration = (context.pushedFrames * 1000000 + rate / 2) / rate;
    block.SetTimestamp(start);
    block.SetDuration(context.pushedDuration - start);
}

AudioSample AudioReader::Impl::Truncate(const AudioSample& sample, long long end) const
{
    const long long keep = (end - sample->GetTimestamp()) * metrics.sampleRate / 1000000;
    if (keep <= 0)
        return AudioSample();
    const Zolvex::Conf::SampleInfo info = MakeSampleInfo(metrics.format, metrics.sampleRate, metrics.channels);
    const std::size_t bytes = static_cast<std::size_t>(keep) * info.GetBytesPerFrame();
    AudioSample part = Zolvex::Proc::DataAudioFF::CreateByBuffer(info, sample->GetData(), bytes);
    part->SetTimestamp(sample->GetTimestamp());
    return part;
}

AudioReader::AudioReader(const AudioDeviceInfo& device, AudioQuality quality)
    : m_impl(new Impl(device, quality, boost::shared_ptr<Clock>(), StreamFactory()))
{
}

AudioReader::AudioReader(const AudioDeviceInfo& device, AudioQuality quality, boost::shared_ptr<Clock> clock)
    : m_impl(new Impl(device, quality, clock, StreamFactory()))
{
}

AudioReader::AudioReader(const AudioDeviceInfo& device, AudioQuality quality, boost::shared_ptr<Clock> clock,
                         StreamFactory streams)
    : m_impl(new Impl(device, quality, clock, streams))
{
}

AudioReader::~AudioReader()
{
    Stop();
    m_impl->input.reset();
}

void AudioReader::Start()
{
    Impl& d = *m_impl;
    if (d.running)
        return;
    d.running = true;
    d.draining = false;
    const SteadyTime now = d.clock->Now();
    {
        boost::lock_guard<boost::mutex> lock(d.context.mutex);
        d.context.started = now;
        d.context.sourceClock.Reset();
        d.context.compensation.Reset();
        d.context.recording = true;
        d.context.enabled = true;
        d.context.pauses.clear();
        d.context.framesSeen = 0;
        d.context.stopFrame = -1;
        d.context.keepUntil = -1;
        d.context.keptEnd = 0;
        d.context.queue.ResetState();
    }
    {
        boost::lock_guard<boost::mutex> lock(d.startMutex);
        d.startTime = now;
    }
    // A stream that cannot start would deliver nothing: the caller must
    // hear of it, not record silence. A device unplugged since it was
    // chosen is no such failure: the recording goes on without it, as when
    // it goes while recording.
    const std::string failure = d.input->Start();
    if (!failure.empty() && d.input->DeviceMissing()) {
        LOG(WARNING) << "\"" << d.device.name << "\" is gone: " << failure << "; silence in its place";
        d.observer->SetGone();
        return;
    }
    if (!failure.empty()) {
        const std::string text = "Can't start recording from \"" + d.device.name + "\": " + failure;
        LOG(ERROR) << text;
        {
            boost::lock_guard<boost::mutex> lock(d.context.mutex);
            d.context.recording = false;
            d.context.enabled = false;
        }
        d.context.queue.ReleaseQueue();
        d.input->Stop();
        d.running = false;
        BOOST_THROW_EXCEPTION(Exception() << Zolvex::TagDescription(text)
                                          << Zolvex::TagCallStack(Zolvex::GetCallStack()));
    }
}

void AudioReader::Stop()
{
    Impl& d = *m_impl;
    d.draining = false;
    if (!d.running)
        return;
    {
        boost::lock_guard<boost::mutex> lock(d.context.mutex);
        d.context.recording = false;
        d.context.enabled = false;
        d.context.queue.ResetState();
    }
    d.context.queue.ReleaseQueue();
    d.input->Stop();
    d.running = false;
    d.observer->Wake();
    boost::lock_guard<boost::mutex> lock(d.startMutex);
    d.startTime = SteadyTime();
}

void AudioReader::StopAt(SteadyTime stopTime, long long maxWaitMicroseconds)
{
    Impl& d = *m_impl;
    if (!d.running)
        return;
    const SteadyTime origin = d.Origin();
    bool wait = false;
    long long owed = 0; // the stream's frames the reader waits for
    {
        boost::lock_guard<boost::mutex> lock(d.context.mutex);
        if (d.context.recording && origin && stopTime) {
            d.context.stopFrame = std::max(0LL, d.FrameAt(origin, stopTime));
            owed = d.context.stopFrame;
            // Stopped while paused: nothing after the pause's begin is kept.
            if (!d.context.pauses.empty() && !d.context.pauses.back().end)
                owed = std::min(owed, std::max(0LL, d.FrameAt(origin, d.context.pauses.back().begin)));
            wait = d.context.framesSeen < owed;
        }
    }
    // A source that hands over its sound late still owes what it recorded
    // before the stop.
    typedef boost::chrono::steady_clock Steady;
    const Steady::time_point deadline = Steady::now() + boost::chrono::microseconds(maxWaitMicroseconds);
    while (wait && d.observer->IsPresent() && d.context.status != 1) {
        const unsigned long long seen = d.observer->Generation();
        {
            boost::lock_guard<boost::mutex> lock(d.context.mutex);
            if (d.context.framesSeen >= owed)
                break;
        }
        if (!d.observer->WaitForChangeUntil(seen, deadline))
            break;
    }
    // A device that has gone owes silence up to the stop, not only up to
    // the last read.
    long long due = 0;
    if (!d.observer->IsPresent() && stopTime && d.context.status != 1)
        d.PushSilenceUpTo(stopTime, 1, &due);
    {
        // Sound handed over ahead of its time may already be queued.
        boost::lock_guard<boost::mutex> lock(d.context.mutex);
        if (d.context.recording && d.context.stopFrame >= 0) {
            const long long excess = std::max(0LL, d.context.keptEnd - d.context.stopFrame);
            d.context.keepUntil = d.context.pushedDuration - excess * 1000000 / d.metrics.sampleRate;
        }
        d.context.recording = false;
        d.context.enabled = false;
    }
    d.input->Stop();
    d.draining = true;
    d.context.queue.ReleaseQueue();
    d.running = false;
    d.observer->Wake();
    // The readers take what is left, so that nothing recorded is lost.
    const Steady::time_point drained = Steady::now() + boost::chrono::milliseconds(500);
    for (;;) {
        const unsigned long long seen = d.observer->Generation();
        if (d.context.queue.Size() == 0 || !d.observer->WaitForChangeUntil(seen, drained))
            break;
    }
    boost::lock_guard<boost::mutex> lock(d.startMutex);
    d.startTime = SteadyTime();
}

bool AudioReader::IsRunning() const
{
    return m_impl->running;
}

void AudioReader::SetEnabled(bool enabled)
{
    Impl& d = *m_impl;
    boost::lock_guard<boost::mutex> lock(d.context.mutex);
    if (enabled == d.context.enabled)
        return;
    d.context.enabled = enabled;
    if (!d.context.recording)
        return;
    // What is queued was recorded before the pause and stays.
    if (!enabled) {
        PauseSpan pause;
        pause.begin = d.clock->Now();
        d.context.pauses.push_back(pause);
    } else if (!d.context.pauses.empty()) {
        d.context.pauses.back().end = d.clock->Now();
    }
}

bool AudioReader::IsEnabled() const
{
    boost::lock_guard<boost::mutex> lock(m_impl->context.mutex);
    return m_impl->context.enabled;
}

boost::intrusive_ptr<Zolvex::Proc::IDataAudio> AudioReader::Read() const
{
    Impl& d = *m_impl;
    if (!d.running && !d.draining)
        return AudioSample();
    // Wait until a pop can return at once, or until the reader has been
    // stopped or has ended (then the queue is released). A device that has
    // gone, also while waiting, goes on as silence.
    for (;;) {
        const unsigned long long seen = d.observer->Generation();
        while (!d.observer->IsPresent() && d.running && d.context.queue.Size() < 2)
            d.PushSilence();
        if (!d.running || d.context.status == 1 || d.context.queue.Size() >= 2)
            break;
        d.observer->WaitForChange(seen);
    }

    AudioSample sample;
    try {
        d.context.queue.WaitAndPop(sample);
    } catch (const Zolvex::QueueReleasedException&) {
        sample.reset();
    }
    if (d.draining) {
        d.observer->Wake(); // a stop waits for the queue to empty
        long long keepUntil;
        {
            boost::lock_guard<boost::mutex> lock(d.context.mutex);
            keepUntil = d.context.keepUntil;
        }
        if (sample && keepUntil >= 0 && sample->GetTimestamp() + sample->GetDuration() > keepUntil)
            sample = d.Truncate(sample, keepUntil);
    }
    if (d.context.status == 1) {
        // Also when the queue ran dry: once ended, every read fails.
        LOG(ERROR) << "Can't read audio data";
        BOOST_THROW_EXCEPTION(EmptyBufferException() << Zolvex::TagDescription("Can't read audio data")
                                                     << Zolvex::TagCallStack(Zolvex::GetCallStack()));
    }
    return sample;
}

SteadyTime AudioReader::GetFirstPacketTime() const
{
    return m_impl->Origin();
}

long long AudioReader::GetDuration() const
{
    boost::lock_guard<boost::mutex> lock(m_impl->context.mutex);
    return m_impl->context.pushedDuration;
}

AudioDeviceInfo AudioReader::GetDeviceInfo() const
{
    return m_impl->device;
}

AudioQuality AudioReader::GetAudioQuality() const
{
    return m_impl->quality;
}

const AudioMetrics& AudioReader::GetMetrics() const
{
    return m_impl->metrics;
}

void AudioReader::SetTiming(boost::shared_ptr<IAudioTiming> timing)
{
    m_impl->timing = timing;
}

bool AudioReader::CanRecord(const AudioDeviceInfo& device)
{
    return (device.flags & AudioDeviceInfo::FLAG_INPUT) != 0;
}

} // namespace Util
} // namespace Zolvex
