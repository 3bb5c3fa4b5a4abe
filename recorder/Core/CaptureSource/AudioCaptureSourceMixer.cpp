/*
 * Combines several audio capture sources into one stream. Each added source becomes an input of a
 * mixing filter made by the given factory, and reads, duration and position all come from that
 * filter. Capture control is passed on to every source, while the capturing flag, start time and
 * timing are also kept on the mixer itself. Sources must be added before StartCapture for it to
 * connect them, and seeking is not supported.
 */
#include "Core/CaptureSource/AudioCaptureSourceMixer.h"

#include <Zolvex/Core/Statistics>
#include <Zolvex/Proc/ImplNames>

#include <glog/logging.h>

#include <vector>

namespace Zolvex {
namespace Pindrel {

class AudioCaptureSourceMixer::Impl
{
public:
    // One added source with the mix volume passed to AddSource. connected turns true once the
    // source is an input of the mix filter, so repeated StartCapture calls add each input only
    // once.
    struct SourceData
    {
        boost::intrusive_ptr<IAudioCaptureSource> source;
        int volume;
        bool connected;
    };

    bool m_capturing = false;
    Zolvex::Util::SteadyTime m_captureStartTime;
    boost::intrusive_ptr<Zolvex::Proc::IFilterFactory> m_filterFactory;
    boost::intrusive_ptr<Zolvex::Proc::IFilterAudioMixer> m_mixFilter;
    std::vector<SourceData> m_sources;
    // Only the first Read logs, once before and once after the mix filter read.
    bool m_firstRead = true;
};

AudioCaptureSourceMixer::AudioCaptureSourceMixer(boost::intrusive_ptr<Zolvex::Proc::IFilterFactory> factory)
    : m_impl(new Impl())
{
    // Without a factory no mix filter can be made, so construction fails here instead of on a
    // later call.
    if (!factory)
        BOOST_THROW_EXCEPTION(std::logic_error("AudioCaptureSourceMixer: no filter factory"));
    m_impl->m_filterFactory = factory;
    m_impl->m_mixFilter = factory->CreateFilterAudioMixer(Zolvex::Proc::ImplNames::DEFAULT);
}

AudioCaptureSourceMixer::~AudioCaptureSourceMixer() {}

void AudioCaptureSourceMixer::AddSource(boost::intrusive_ptr<IAudioCaptureSource> source, int volume)
{
    // The source is only recorded here, and the mix filter learns of it in StartCapture. Adding
    // the same source twice makes two entries and two mix inputs.
    m_impl->m_sources.push_back(Impl::SourceData{source, volume, false});
}

long AudioCaptureSourceMixer::AddRef() const { return m_refCount.AddRefImpl(); }
long AudioCaptureSourceMixer::GetRefCount() const { return m_refCount.GetRefCountImpl(); }
// The mixer deletes itself when the last reference goes, which also drops its sources and filter
// through Impl.
long AudioCaptureSourceMixer::Release() const
{
    const long n = m_refCount.ReleaseImpl();
    if (n == 0)
        delete this;
    return n;
}

long long AudioCaptureSourceMixer::GetDuration() const { return m_impl->m_mixFilter->GetDuration(); }
long long AudioCaptureSourceMixer::GetPosition() { return m_impl->m_mixFilter->GetPosition(); }
boost::intrusive_ptr<Zolvex::Proc::IData> AudioCaptureSourceMixer::ReadStream() { return Read(); }
// Seeking is ignored, and GetSeekResult always reports failure.
void AudioCaptureSourceMixer::RequestSeek(long long, boost::intrusive_ptr<Zolvex::Proc::IStream>) {}
void AudioCaptureSourceMixer::DoSeek() {}
bool AudioCaptureSourceMixer::GetSeekResult() { return false; }

Zolvex::Core::Property AudioCaptureSourceMixer::GetStatistic() const
{
    Zolvex::Core::Property root = Zolvex::Core::GetRootItem();
    // Reports a single entry with zero counts, not figures gathered from the sources.
    root.Add(Zolvex::Core::MakeStatistics("GetStatistic", 0, 0));
    return root;
}

void AudioCaptureSourceMixer::Terminate()
{
    // The mix filter is terminated first and then every source. IsTerminated looks only at the
    // filter.
    m_impl->m_mixFilter->Terminate();
    for (Impl::SourceData& s : m_impl->m_sources)
        s.source->Terminate();
}

bool AudioCaptureSourceMixer::IsTerminated() const { return m_impl->m_mixFilter->IsTerminated(); }

boost::intrusive_ptr<Zolvex::Proc::IDataAudio> AudioCaptureSourceMixer::Read()
{
    const bool first = m_impl->m_firstRead;
    if (first)
        VLOG(30) << "AudioCaptureSourceMixer::Read() BEFORE MIXING";
    boost::intrusive_ptr<Zolvex::Proc::IDataAudio> sample = m_impl->m_mixFilter->Read();
    if (first) {
        VLOG(30) << "AudioCaptureSourceMixer::Read() ...\n"
                 << "    DATA POINTER: " << static_cast<const void*>(sample.get());
        m_impl->m_firstRead = false;
    }
    return sample;
}

boost::intrusive_ptr<Zolvex::Conf::IFormatCodecAudio> AudioCaptureSourceMixer::GetFormatCodec() const
{
    // The format of the first source added stands for the mix. With no sources the returned
    // pointer is null.
    if (m_impl->m_sources.empty())
        return boost::intrusive_ptr<Zolvex::Conf::IFormatCodecAudio>();
    return m_impl->m_sources.front().source->GetFormatCodec();
}

void AudioCaptureSourceMixer::StartCapture()
{
    // In the connect pass, an input added earlier stays connected even after a failed start, so a
    // retry does not add it again.
    for (Impl::SourceData& s : m_impl->m_sources) {
        if (s.connected)
            continue;
        m_impl->m_mixFilter->AddInput(boost::intrusive_ptr<Zolvex::Proc::IStreamAudio>(s.source.get()), s.volume);
        s.connected = true;
    }
    std::size_t started = 0;
    try {
        // started counts the sources whose StartCapture returned, so the rollback stops exactly
        // those. For example, with three sources and the second throwing, only the first is
        // stopped.
        for (Impl::SourceData& s : m_impl->m_sources) {
            s.source->StartCapture();
            ++started;
        }
    } catch (...) {
        // A failed start leaves nothing recording.
        for (std::size_t i = 0; i < started; ++i) {
            try {
                m_impl->m_sources[i].source->StopCapture();
            } catch (...) {
                LOG(ERROR) << "Stopping a mixed source failed";
            }
        }
        // The first failure is rethrown, m_capturing stays false, and the start time is left
        // unchanged.
        throw;
    }
    m_impl->m_capturing = true;
    // The start time is taken only after every source's StartCapture has returned.
    SetCaptureStartTime(Zolvex::Util::SteadyTime::Now());
}

void AudioCaptureSourceMixer::PauseCapture()
{
    // Pause and resume are only forwarded, so m_capturing stays true while paused.
    for (Impl::SourceData& s : m_impl->m_sources)
        s.source->PauseCapture();
}

void AudioCaptureSourceMixer::ResumeCapture()
{
    for (Impl::SourceData& s : m_impl->m_sources)
        s.source->ResumeCapture();
}

void AudioCaptureSourceMixer::StopCapture()
{
    for (Impl::SourceData& s : m_impl->m_sources)
        s.source->StopCapture();
    m_impl->m_capturing = false;
}

bool AudioCaptureSourceMixer::IsCapturing() const { return m_impl->m_capturing; }

Zolvex::Util::SteadyTime AudioCaptureSourceMixer::GetCaptureStartTime() const
{
    return m_impl->m_captureStartTime;
}

void AudioCaptureSourceMixer::SetCaptureStartTime(const Zolvex::Util::SteadyTime& time)
{
    m_impl->m_captureStartTime = time;
}

// Always reports the microphone type, whatever its sources are.
DeviceTypeId AudioCaptureSourceMixer::GetDeviceType() const { return DEVICE_TYPE_MICROPHONE; }

// The mixer ignores settings.
void AudioCaptureSourceMixer::SetSettings(const CaptureSettings&, const Provider&) {}

void AudioCaptureSourceMixer::SetTiming(boost::shared_ptr<CaptureTiming> timing)
{
    // Only sources already added get the timing from here. A source added later does not receive
    // it.
    ICaptureSource::SetTiming(timing);
    for (Impl::SourceData& s : m_impl->m_sources)
        s.source->SetTiming(timing);
}

} // namespace Pindrel
} // namespace Zolvex
