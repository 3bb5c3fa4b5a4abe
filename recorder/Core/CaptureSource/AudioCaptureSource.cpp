/*
 * Records sound from one device for a capture pipeline and puts its timestamps on the recording's
 * shared time line. SetSettings picks the device and creates the reader, StartCapture starts it,
 * and the converter then pulls samples through ReadStream or Read; pause, resume and stop are
 * passed on to the reader. The first read measures how far the reader's first packet lies from the
 * capture start and shifts every timestamp by that amount, putting silence in front when the
 * device started late. Seeking, termination and duration are no-ops or fixed values for a live
 * source.
 */
#include "Core/CaptureSource/AudioCaptureSource.h"

#include "Core/CaptureTiming.h"
#include "Utils/Audio/AudioDeviceManager.h"

#include <Zolvex/Core/Statistics>
#include <Zolvex/Proc/DataFF>

#include <glog/logging.h>

#include <boost/throw_exception.hpp>

#include <cstring>

namespace Zolvex {
namespace Pindrel {

using Zolvex::Util::AudioReader;
using Zolvex::Util::SteadyTime;
typedef boost::intrusive_ptr<Zolvex::Proc::IDataAudio> AudioSample;

namespace {
// Sources that hand their sound over in blocks deliver it up to two seconds
// after it was recorded.
const long long kLateSoundWait = 3000000;
} // namespace

// Holds the optional clock and stream factory given to the constructors, the reader built by
// SetSettings, the shift fixed on the first read, and a sample held back while silence goes out
// ahead of it.
class AudioCaptureSource::Impl
{
public:
    boost::shared_ptr<AudioReader::Clock> clock;
    AudioReader::StreamFactory streams;
    SteadyTime captureStartTime;
    boost::shared_ptr<AudioReader> reader;
    CaptureSettings settings;
    Provider target;
    long long shift = 0;
    AudioSample pending;
    bool firstRead = true;
};

// Without a clock or stream factory, the reader comes from the device manager.
AudioCaptureSource::AudioCaptureSource() : m_impl(new Impl)
{
}

AudioCaptureSource::AudioCaptureSource(boost::shared_ptr<AudioReader::Clock> clock) : m_impl(new Impl)
{
    m_impl->clock = clock;
}

// With a stream factory, SetSettings builds the device description from the target itself instead
// of looking it up.
AudioCaptureSource::AudioCaptureSource(boost::shared_ptr<AudioReader::Clock> clock, AudioReader::StreamFactory streams)
    : m_impl(new Impl)
{
    m_impl->clock = clock;
    m_impl->streams = streams;
}

AudioCaptureSource::~AudioCaptureSource()
{
}

long long AudioCaptureSource::GetDuration() const
{
    return 0;
}

long long AudioCaptureSource::GetPosition()
{
    // Zero before the start and after the stop.
    return IsCapturing() ? m_impl->reader->GetDuration() : 0;
}

boost::intrusive_ptr<Zolvex::Proc::IData> AudioCaptureSource::ReadStream()
{
    return boost::intrusive_ptr<Zolvex::Proc::IData>(Read().get());
}

// A live device cannot seek: the seek calls do nothing and GetSeekResult reports failure.
void AudioCaptureSource::RequestSeek(long long, boost::intrusive_ptr<Zolvex::Proc::IStream>)
{
}

void AudioCaptureSource::DoSeek()
{
}

bool AudioCaptureSource::GetSeekResult()
{
    return false;
}

Zolvex::Core::Property AudioCaptureSource::GetStatistic() const
{
    Zolvex::Core::Property root = Zolvex::Core::GetRootItem();
    root.Add(Zolvex::Core::MakeStatistics("GetStatistic", 0, 0));
    return root;
}

void AudioCaptureSource::Terminate()
{
}

bool AudioCaptureSource::IsTerminated() const
{
    return false;
}

boost::intrusive_ptr<Zolvex::Proc::IDataAudio> AudioCaptureSource::Read()
{
    Impl& d = *m_impl;
    if (d.firstRead)
        VLOG(30) << "AudioCaptureSource::Read() BEFORE READING ...\n    AUDIO READER: " << d.reader.get();
    // With no reader (no device found in SetSettings), the converter gets an empty sample.
    if (!d.reader)
        return AudioSample();
    // The real first sample, held back behind the inserted silence, goes out on the next call
    // before anything new is read.
    if (d.pending) {
        AudioSample sample = d.pending;
        d.pending.reset();
        return sample;
    }

    AudioSample sample;
    try {
        sample = d.reader->Read();
    } catch (const AudioReader::Exception&) {
        LOG(ERROR) << "Can't read audio data";
        // The reader's failure becomes ReadException, which the error text turns into the message
        // about an audio device that is not working.
        BOOST_THROW_EXCEPTION(ReadException() << Zolvex::TagDescription("Can't read audio data")
                                              << Zolvex::TagCallStack(Zolvex::GetCallStack()));
    }

    if (!d.firstRead) {
        if (sample)
            sample->SetTimestamp(sample->GetTimestamp() + d.shift);
        return sample;
    }

    // The reader's time line begins when its first sound was recorded: after
    // the capture's start (silence fills the gap), or before it, when the
    // device hands its sound over late (the encoder leaves out what comes
    // before the start).
    boost::shared_ptr<CaptureTiming> timing = GetTiming();
    const SteadyTime first = d.reader->GetFirstPacketTime();
    // The shift is zero without shared timing or when either time is unset; it is positive when
    // the first sound came after the start.
    d.shift = timing && first && timing->GetStartTime() ? (first - timing->GetStartTime()).Microseconds() : 0;
    VLOG(30) << "AudioCaptureSource::Read() ...\n"
             << "    FIRST READ FROM: NAME(" << d.target.name << "), UID(" << d.target.uid << ")\n"
             << "    DATA POINTER: " << sample.get() << "\n"
             << "    FIRST TIMESTAMP: " << (sample ? sample->GetTimestamp() : 0) << "\n"
             << "    SHIFT FROM START: " << d.shift;
    d.firstRead = false;

    if (!sample)
        return sample;
    sample->SetTimestamp(sample->GetTimestamp() + d.shift);
    const Zolvex::Util::AudioMetrics& metrics = d.reader->GetMetrics();
    // Example: a shift of 500000 microseconds at 48000 Hz gives 0.5 × 48000 = 24000 silent frames;
    // a shift of zero or less inserts none.
    const int frames = d.shift < 1 ? 0 : static_cast<int>(d.shift / 1000000.0 * metrics.sampleRate);
    if (frames < 1)
        return sample;

    // The sample keeps its shifted timestamp and waits, while the silence, stamped at zero, fills
    // the time line from the start up to it.
    d.pending = sample;
    Zolvex::Conf::SampleInfo info;
    info.Init(metrics.format, metrics.sampleRate, metrics.layout);
    AudioSample silence = Zolvex::Proc::DataAudioFF::CreateBySampleCount(info, frames);
    std::memset(silence->GetData(), 0, silence->GetDataSize());
    silence->SetTimestamp(0);
    return silence;
}

boost::intrusive_ptr<Zolvex::Conf::IFormatCodecAudio> AudioCaptureSource::GetFormatCodec() const
{
    if (!m_impl->reader)
        return boost::intrusive_ptr<Zolvex::Conf::IFormatCodecAudio>();
    const Zolvex::Util::AudioMetrics& metrics = m_impl->reader->GetMetrics();
    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecAudio> codec = Zolvex::Conf::IFormatCodecAudio::Create();
    codec->SetSampleRate(metrics.sampleRate);
    codec->SetChannelLayout(metrics.layout);
    codec->SetSampleFormat(metrics.format);
    return codec;
}

void AudioCaptureSource::StartCapture()
{
    Impl& d = *m_impl;
    // A second start while the reader runs is ignored.
    if (IsCapturing())
        return;
    const std::string device = d.target.name.empty() ? std::to_string(d.target.id) : d.target.name;
    // A source without a device to record fails the start.
    if (!d.reader)
        BOOST_THROW_EXCEPTION(Exception() << Zolvex::TagDescription("Can't find the audio device \"" + device + "\"")
                                          << Zolvex::TagCallStack(Zolvex::GetCallStack()));
    // The reader gets the shared timing before it starts, so its first packet time can be set
    // against the recording's start.
    d.reader->SetTiming(GetTiming());
    try {
        d.reader->Start();
    } catch (const AudioReader::Exception& e) {
        const std::string* text = boost::get_error_info<Zolvex::TagDescription>(e);
        // The reader's own description is kept when it has one; otherwise the message names the
        // device, by name or, when that is empty, by id.
        BOOST_THROW_EXCEPTION(Exception() << Zolvex::TagDescription(text ? *text : "Can't start recording from \"" + device + "\"")
                                          << Zolvex::TagCallStack(Zolvex::GetCallStack()));
    }
    d.captureStartTime = d.clock ? d.clock->Now() : SteadyTime::Now();
}

void AudioCaptureSource::PauseCapture()
{
    // Disables the reader without stopping it, so IsCapturing stays true and ResumeCapture can
    // enable it again.
    if (IsCapturing())
        m_impl->reader->SetEnabled(false);
}

void AudioCaptureSource::ResumeCapture()
{
    if (IsCapturing())
        m_impl->reader->SetEnabled(true);
}

void AudioCaptureSource::StopCapture()
{
    if (!IsCapturing())
        return;
    // Sound recorded before the stop may still be on its way: the reader
    // waits for it (the stop runs off the GUI thread).
    boost::shared_ptr<CaptureTiming> timing = GetTiming();
    const SteadyTime stop = timing ? timing->GetStopTime() : SteadyTime();
    // Without a recorded stop time the reader stops at once and waits for no late sound.
    if (stop)
        m_impl->reader->StopAt(stop, kLateSoundWait);
    else
        m_impl->reader->Stop();
    m_impl->captureStartTime = SteadyTime();
}

bool AudioCaptureSource::IsCapturing() const
{
    return m_impl->reader && m_impl->reader->IsRunning();
}

SteadyTime AudioCaptureSource::GetCaptureStartTime() const
{
    boost::shared_ptr<CaptureTiming> timing = GetTiming();
    // The shared timing wins when present, so SetCaptureStartTime only matters without it.
    return timing ? timing->GetStartTime() : m_impl->captureStartTime;
}

void AudioCaptureSource::SetCaptureStartTime(const SteadyTime& time)
{
    m_impl->captureStartTime = time;
}

DeviceTypeId AudioCaptureSource::GetDeviceType() const
{
    // The system-sound capture device is recorded as a microphone too.
    return DEVICE_TYPE_MICROPHONE;
}

void AudioCaptureSource::SetSettings(const CaptureSettings& settings, const Provider& target)
{
    Impl& d = *m_impl;
    d.settings = settings;
    d.target = target;
    Zolvex::Util::AudioDeviceInfo device;
    if (d.streams) {
        // The device is taken from the target as given and marked as an input, without asking the
        // device manager.
        device.id = target.id;
        device.uid = target.uid;
        device.name = target.name;
        device.flags = Zolvex::Util::AudioDeviceInfo::FLAG_INPUT;
    } else {
        device = Zolvex::Util::AudioDeviceManager::Instance().FindDeviceById(target.id);
    }
    if (device.uid.empty() && !target.uid.empty()) {
        // Unplugged since it was chosen: its reader finds it missing at the
        // start and records silence in its place, as for an unplug later on.
        LOG(WARNING) << "The audio device '" << target.uid << "' is not connected";
        device = Zolvex::Util::AudioDeviceInfo(target.id, target.uid, target.name,
                                               Zolvex::Util::AudioDeviceInfo::FLAG_INPUT);
    }
    // Neither the lookup nor the target gave a uid: with the reader reset, Read returns empty
    // samples and StartCapture throws.
    if (device.uid.empty()) {
        LOG(ERROR) << "Can't find an audio device with the id: " << target.id;
        d.reader.reset();
        return;
    }
    const Zolvex::Util::AudioQuality quality = static_cast<Zolvex::Util::AudioQuality>(settings.audioQuality);
    // The stream factory is used first, then the injected clock, otherwise the device manager
    // builds the reader.
    if (d.streams)
        d.reader.reset(new AudioReader(device, quality, d.clock, d.streams));
    else if (d.clock)
        d.reader.reset(new AudioReader(device, quality, d.clock));
    else
        d.reader = Zolvex::Util::AudioDeviceManager::Instance().CreateReader(device, quality);
}

} // namespace Pindrel
} // namespace Zolvex
