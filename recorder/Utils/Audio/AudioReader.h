// Records one input device at one audio quality and hands the sound out as
// audio samples with gap-free time stamps in microseconds. A device that
// goes away while recording continues as silence, paced to real time.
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

#include <memory>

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

    AudioReader(const AudioDeviceInfo& device, AudioQuality quality);
    AudioReader(const AudioDeviceInfo& device, AudioQuality quality, boost::shared_ptr<Clock> clock);
    ~AudioReader();

    void Start();
    void Stop();
    bool IsRunning() const;

    // Sound recorded while disabled is dropped; each change empties what is
    // queued.
    void SetEnabled(bool enabled);
    bool IsEnabled() const;

    // Waits for the next sample; null when not running or stopped meanwhile.
    // Throws EmptyBufferException once the device has ended.
    boost::intrusive_ptr<Zolvex::Proc::IDataAudio> Read() const;

    // The moment of the last Start(); unset before it and after Stop().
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
