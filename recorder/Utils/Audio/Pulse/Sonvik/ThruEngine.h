// Plays what reaches the system-sound capture device on the loudspeakers the
// user had chosen while the capture device is the default output: one stream
// records the capture device into a ring keyed by its sample time, another
// plays the matching frames to the output device, channel by channel.
#pragma once

#include "Utils/Audio/Pulse/Sonvik/ChannelMap.h"
#include "Utils/Audio/Pulse/Sonvik/RingBuffer.h"

#include <Platform/Audio/AudioSystem.h>

#include <boost/noncopyable.hpp>
#include <boost/thread/mutex.hpp>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace Zolvex {
namespace Sonvik {

// The format the pass-through exchanges with a device: 32-bit float frames.
struct StreamDescription
{
    double sampleRate = 0;
    unsigned bytesPerFrame = 0;
    unsigned channelsPerFrame = 0;
};

// One side of a sound device as the pass-through uses it.
struct AudioDevice
{
    unsigned id = 0;
    bool isInput = false;
    unsigned safetyOffset = 0;
    unsigned bufferSizeFrames = 0;
    StreamDescription format;

    void Init(unsigned id, bool isInput);
    bool IsValid() const { return id != 0; }
    std::string GetName() const;
    // The sound server's name of the device, which streams connect to.
    std::string GetUid() const;
    void UpdateFormat();
    void SetNumFramesInBuffer(unsigned frames);
    // The server converts every stream to the device's own rate, so the
    // rate is the one our stream runs at.
    void SetSampleRate(double rate);
    // The labels of the device's channels; false (logged) when unreadable.
    bool GetChannelLabels(std::vector<int>& labels) const;

private:
    double m_streamRate = 0;
};

class ThruEngine : boost::noncopyable
{
public:
    enum State : unsigned { Idle = 0, Starting = 1, Running = 2, Stopping = 3 };

    ThruEngine();
    ~ThruEngine();

    // Input: the capture device; output: the loudspeakers. Restarts a
    // running engine.
    void SetDevices(unsigned inputId, unsigned outputId);
    void Start();
    // False when it was not running.
    bool Stop();

    void SetBufferSize(unsigned frames);
    void MatchSampleRate(bool toInput);
    void ResetSources();
    void ComputeThruOffset();

    bool IsRunning() const { return m_running; }
    const int* GetChannelMap() const { return m_channelMap; }
    int GetLatency() const { return m_latency; }
    double GetSampleRate() const { return m_sampleRate; }

private:
    void InputProc(const void* data, unsigned frames, long long sampleTime);
    void OutputProc(void* data, unsigned frames, long long sampleTime);
    void RemoveProcs();
    void Resynchronize(long long outputTime, unsigned frames);

    AudioDevice m_inputDevice;
    AudioDevice m_outputDevice;
    std::atomic<bool> m_running{false};
    std::atomic<unsigned> m_inputState{Idle};
    std::atomic<unsigned> m_outputState{Idle};
    std::atomic<double> m_firstInputTime{0};
    std::atomic<double> m_inToOutSampleOffset{0};
    unsigned m_bufferSize = 512;
    std::atomic<int> m_latency{0};
    double m_sampleRate = 0;
    std::atomic<double> m_offset{0};
    int m_channelMap[kMaxMappedChannels];
    std::vector<unsigned char> m_workBuffer;
    RingBuffer m_ring;
    boost::mutex m_ringMutex;

    std::unique_ptr<Zolvex::Platform::Audio::InputStream> m_inputProc;
    std::unique_ptr<Zolvex::Platform::Audio::OutputStream> m_outputProc;
};

} // namespace Sonvik
} // namespace Zolvex
