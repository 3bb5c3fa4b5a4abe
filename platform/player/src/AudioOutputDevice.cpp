// The player's sound output on the sound server's default output device.
#include <Zolvex/Player/AudioOutput.h>

#include <Platform/Audio/AudioSystem.h>

#include <glog/logging.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

namespace Zolvex {
namespace Player {

namespace {

namespace Audio = Zolvex::Platform::Audio;

// About 20 ms at 48 kHz.
const unsigned kFramesPerBuffer = 1024;
// The server keeps about 170 ms queued: on a busy machine the stream's
// thread may be held up for a tenth of a second, and a shorter queue would
// then run dry and break up the sound.
const unsigned kQueuedBuffers = 8;

// The uid of the default output device; empty when there is none.
std::string DefaultOutput()
{
    Audio::DeviceId id = 0;
    std::vector<Audio::DeviceDescription> devices;
    if (Audio::GetDefaultDevice(Audio::Role::Output, id) != Audio::kSuccess ||
        Audio::GetDevices(devices) != Audio::kSuccess)
        return std::string();
    for (const Audio::DeviceDescription& d : devices)
        if (d.id == id)
            return d.uid;
    return std::string();
}

// The stream stays open between plays: a new one waits for a device that sat
// idle, which would hold back the sound and the pictures timed by it.
class AudioOutputDevice : public IAudioOutputDevice,
                          public IVolumeControl,
                          public IAudioRenderer,
                          private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    ~AudioOutputDevice() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stream.reset();
    }

    boost::intrusive_ptr<IVolumeControl> GetVolumeControl() override { return this; }
    boost::intrusive_ptr<IAudioRenderer> GetAudioRenderer() override { return this; }

    void SetVolume(int volume) override { m_volume = std::max(0, std::min(100, volume)); }
    int GetVolume() const override { return m_volume; }

    void PrepareRender(int rate, int channels) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stream && m_stream->IsRunning())
            return;
        Open(rate, channels);
    }

    bool StartRender(IAudioDataProvider* provider, int rate, int channels) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stream)
            m_stream->Pause();
        m_provider = provider;
        if (!Open(rate, channels))
            return false;
        const Audio::Status status = m_stream->Start();
        if (status != Audio::kSuccess) {
            LOG(WARNING) << "sound output failed to start: " << Audio::StatusText(status);
            m_stream.reset();
            m_provider = nullptr;
            return false;
        }
        return true;
    }

    void StopRender() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stream)
            m_stream->Pause();
        m_provider = nullptr;
    }

    long long GetPlayedFrames() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stream ? m_stream->GetPlayedFrames() : 0;
    }

private:
    // With m_mutex held and the stream paused: an open stream in the format
    // on the default output, kept when it is one already.
    bool Open(int rate, int channels)
    {
        const std::string uid = DefaultOutput();
        if (uid.empty()) {
            LOG(WARNING) << "no sound output device";
            m_stream.reset();
            return false;
        }
        if (!m_stream || uid != m_uid || rate != m_rate || channels != m_channels) {
            m_stream.reset();
            Audio::StreamFormat format;
            format.sampleType = Audio::SampleType::Int16;
            format.sampleRate = rate;
            format.channels = channels;
            m_stream.reset(new Audio::OutputStream(uid, format, kFramesPerBuffer,
                                                   [this](void* data, unsigned frames, long long) {
                                                       Fill(data, frames);
                                                   }, kQueuedBuffers));
            m_uid = uid;
            m_rate = rate;
            m_channels = channels;
        }
        const Audio::Status status = m_stream->Open();
        if (status != Audio::kSuccess) {
            LOG(WARNING) << "sound output could not be opened: " << Audio::StatusText(status);
            m_stream.reset();
            return false;
        }
        return true;
    }

    // On the stream's thread, only while playing.
    void Fill(void* data, unsigned frames)
    {
        m_provider->ProvideAudio(data, static_cast<int>(frames));
        const int volume = m_volume;
        if (volume < 100) {
            int16_t* s = static_cast<int16_t*>(data);
            for (unsigned i = 0; i < frames * static_cast<unsigned>(m_channels); ++i)
                s[i] = static_cast<int16_t>(s[i] * volume / 100);
        }
    }

    std::atomic<int> m_volume{100};
    mutable std::mutex m_mutex;
    std::unique_ptr<Audio::OutputStream> m_stream;
    std::string m_uid;
    int m_rate = 0;
    int m_channels = 0;
    IAudioDataProvider* m_provider = nullptr;
};

} // namespace

boost::intrusive_ptr<IAudioOutputDevice> CreateAudioOutputDevice()
{
    return boost::intrusive_ptr<IAudioOutputDevice>(new AudioOutputDevice);
}

} // namespace Player
} // namespace Zolvex
