// Records one input device at one audio quality and hands the sound out as
// audio samples with gap-free time stamps in microseconds. A device that
// goes away while recording continues as silence, paced to real time. The
// sound keeps to the steady clock also when the device's own clock runs off
// it, as the picture does.
#pragma once

#include "Utils/Audio/AudioDeviceInfo.h"
#include "Utils/Audio/AudioMetrics.h"
#include "Utils/Audio/AudioQuality.h"
#include "Utils/SteadyTime.h"

#include <Zolvex/Exception>
#include <Zolvex/Proc/Data>

#include <boost/intrusive_ptr.hpp>
#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include <functional>
#include <memory>
#include <string>

namespace Zolvex {
namespace Util {

class IAudioTiming;

class AudioReader : boost::noncopyable
{
public:
    class Exception : virtual public Zolvex::Exception
    {
    public:
        virtual ~Exception() throw() {}
    };

    // The device delivered an empty buffer: it has ended.
    class EmptyBufferException : virtual public Exception
    {
    public:
        virtual ~EmptyBufferException() throw() {}
    };

    // The clock the reader stamps and paces by: the steady clock and real
    // sleeps unless a test supplies its own.
    class Clock
    {
    public:
        virtual ~Clock() {}
        virtual SteadyTime Now() = 0;
        virtual void SleepMicroseconds(long long microseconds) = 0;
    };

    // The record stream the reader drives: the sound server's unless a
    // test supplies its own. The callback gets `frames` frames of the
    // reader's format at `data` whose first frame is `sampleTime` frames
    // after the stream's start (a jump ahead counts lost frames), or
    // `frames` 0 once, when the stream has ended.
    class Stream
    {
    public:
        typedef std::function<void(const void* data, unsigned frames, long long sampleTime)> Callback;
        virtual ~Stream() {}
        // Empty when recording has begun, else why not.
        virtual std::string Start() = 0;
        // The last Start() failed because the device is not there (any more).
        virtual bool DeviceMissing() const { return false; }
        // Ends delivery; no callback runs once it returns.
        virtual void Stop() = 0;
        // When the stream's frame 0 was recorded, in microseconds after the
        // call of Start() (negative: before it); false until known.
        virtual bool GetStartOffset(long long& microseconds) const = 0;
    };
    typedef std::function<std::unique_ptr<Stream>(const AudioDeviceInfo& device, const AudioMetrics& metrics,
                                                  unsigned framesPerBuffer, Stream::Callback callback)>
        StreamFactory;

    AudioReader(const AudioDeviceInfo& device, AudioQuality quality);
    AudioReader(const AudioDeviceInfo& device, AudioQuality quality, boost::shared_ptr<Clock> clock);
    AudioReader(const AudioDeviceInfo& device, AudioQuality quality, boost::shared_ptr<Clock> clock,
                StreamFactory streams);
    ~AudioReader();

    // Throws Exception when the stream cannot start; a device that is not
    // there is no failure: the reader runs as one that went away.
    void Start();
    void Stop();
    // Goes on recording until the sound recorded up to `stopTime` has come
    // (at most `maxWaitMicroseconds` of real time), keeps nothing recorded
    // after it, and stops; what is queued is still handed out by Read().
    void StopAt(SteadyTime stopTime, long long maxWaitMicroseconds);
    bool IsRunning() const;

    // Pauses (false) and resumes (true): sound recorded while disabled is
    // dropped, judged by when it was recorded, so that sound the device
    // hands over late keeps its side of the pause; the time line has no gap.
    void SetEnabled(bool enabled);
    bool IsEnabled() const;

    // Waits for the next sample; null when not running or stopped meanwhile.
    // Throws EmptyBufferException once the device has ended.
    boost::intrusive_ptr<Zolvex::Proc::IDataAudio> Read() const;

    // When the first frame of the last Start() was recorded, by the sound
    // server's timing, else the moment of the start; unset before it and
    // after Stop().
    SteadyTime GetFirstPacketTime() const;
    // Microseconds of sound queued since construction.
    long long GetDuration() const;

    AudioDeviceInfo GetDeviceInfo() const;
    AudioQuality GetAudioQuality() const;
    const AudioMetrics& GetMetrics() const;

    // Kept for the reader's lifetime.
    void SetTiming(boost::shared_ptr<IAudioTiming> timing);

    // The device has input streams.
    static bool CanRecord(const AudioDeviceInfo& device);

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Util
} // namespace Zolvex
