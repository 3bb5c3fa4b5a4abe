// The player's sound output on the sound server's default output device.
#include <Zolvex/Player/AudioOutput.h>

#include <Platform/Audio/AudioSystem.h>

#include <glog/logging.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

namespace Zolvex {
namespace Player {

namespace {

namespace Audio = Zolvex::Platform::Audio;

// About 20 ms at 48 kHz; the server keeps two such blocks queued.
const unsigned kFramesPerBuffer = 1024;

class AudioOutputDevice : public IAudioOutputDevice,
                          public IVolumeControl,
                          public IAudioRenderer,
                          private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    ~AudioOutputDevice() override { StopRender(); }

    boost::intrusive_ptr<IVolumeControl> GetVolumeControl() override { return this; }
    boost::intrusive_ptr<IAudioRenderer> GetAudioRenderer() override { return this; }

    void SetVolume(int volume) override { m_volume = std::max(0, std::min(100, volume)); }
    int GetVolume() const override { return m_volume; }

    bool StartRender(IAudioDataProvider* provider, int rate, int channels) override
    {
        StopRender();
        std::lock_guard<std::mutex> lock(m_mutex);
        Audio::DeviceId id = 0;
        std::vector<Audio::DeviceDescription> devices;
        if (Audio::GetDefaultDevice(Audio::Role::Output, id) != Audio::kSuccess ||
            Audio::GetDevices(devices) != Audio::kSuccess)
            return false;
        std::string uid;
        for (const Audio::DeviceDescription& d : devices)
            if (d.id == id)
                uid = d.uid;
        if (uid.empty())
            return false;
        Audio::StreamFormat format;
        format.sampleType = Audio::SampleType::Int16;
        format.sampleRate = rate;
        format.channels = channels;
        m_rate = rate;
        m_handed = 0;
        m_lastFill = std::chrono::steady_clock::time_point();
        m_stream.reset(new Audio::OutputStream(
            uid, format, kFramesPerBuffer,
            [this, provider, channels](void* data, unsigned frames, long long sampleTime) {
                provider->ProvideAudio(data, static_cast<int>(frames));
                const int volume = m_volume;
                if (volume < 100) {
                    int16_t* s = static_cast<int16_t*>(data);
                    for (unsigned i = 0; i < frames * static_cast<unsigned>(channels); ++i)
                        s[i] = static_cast<int16_t>(s[i] * volume / 100);
                }
                std::lock_guard<std::mutex> guard(m_clockMutex);
                m_handed = sampleTime + frames;
                m_lastFill = std::chrono::steady_clock::now();
            }));
        const Audio::Status status = m_stream->Start();
        if (status != Audio::kSuccess) {
            LOG(WARNING) << "sound output failed to start: " << Audio::StatusText(status);
            m_stream.reset();
            return false;
        }
        return true;
    }

    void StopRender() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stream)
            m_stream->Stop();
        m_stream.reset();
    }

    long long GetPlayedFrames() const override
    {
        std::lock_guard<std::mutex> guard(m_clockMutex);
        if (m_handed == 0)
            return 0;
        // Two blocks wait in the server; between fills the sound runs on.
        const long long queued = 2 * static_cast<long long>(kFramesPerBuffer);
        const long long since = std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::steady_clock::now() - m_lastFill)
                                    .count();
        const long long running = std::min<long long>(since * m_rate / 1000000, kFramesPerBuffer);
        return std::max<long long>(0, m_handed - queued + running);
    }

private:
    std::atomic<int> m_volume{100};
    std::mutex m_mutex;
    std::unique_ptr<Audio::OutputStream> m_stream;
    mutable std::mutex m_clockMutex;
    long long m_handed = 0;
    int m_rate = 48000;
    std::chrono::steady_clock::time_point m_lastFill;
};

} // namespace

boost::intrusive_ptr<IAudioOutputDevice> CreateAudioOutputDevice()
{
    return boost::intrusive_ptr<IAudioOutputDevice>(new AudioOutputDevice);
}

} // namespace Player
} // namespace Zolvex
