/*
 * Wraps one audio capture source and mixes a click sound into its 16-bit samples for each mouse
 * press and release booked while recording. A global event listener created in the constructor
 * calls OnClick, which books clicks on the pause-free time line of the shared CaptureTiming. Read
 * mixes every pending click into the wrapped source's block by timestamp and drops clicks whose
 * sounds are finished. SetSettings derives the rate, channel count and whether clicks are on, then
 * loads the press and release sounds by decoding and resampling them with FFmpeg. Every other
 * stream and capture call goes straight to the wrapped source.
 */
#include "Core/CaptureSource/AudioCaptureSourceWithEffects.h"

#include "Core/CaptureTiming.h"
#include "Utils/Audio/AudioDeviceManager.h"

#include "Utils/GlobalEventListener.h"

#include <QCoreApplication>
#include <QDir>
#include <QMouseEvent>

#include <Zolvex/Proc/LocalInput>
#include <glog/logging.h>

#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <functional>

namespace Zolvex {
namespace Pindrel {

using Zolvex::Util::SteadyTime;

namespace {

// One booked click. The press and release times are microseconds since the capture start with
// pauses taken out. The positions are the next sample of the press and release sound to mix, and
// done marks the click for removal at the end of the current Read.
struct ClickSound
{
    long long pressTime = 0;
    long long releaseTime = 0;
    unsigned long long downPosition = 0;
    unsigned long long upPosition = 0;
    bool done = false;
    // The release came while nothing was recorded (a pause): the click has
    // no release sound to wait for.
    bool releaseSkipped = false;
};

// Formats an FFmpeg error code as the number followed by FFmpeg's message for it.
std::string ErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof text);
    return std::to_string(code) + " " + text;
}

// Adds one sound sample, scaled by the volume, to every channel of a frame.
inline void MixSample(int16_t* frame, int channels, short value, float volume)
{
    // The scaled value is truncated to int, and each channel's sum is clamped to the 16-bit range.
    // For example, 30000 plus 5000 gives 32767 instead of wrapping.
    const int x = static_cast<int>(static_cast<float>(value) * volume);
    for (int c = 0; c < channels; ++c)
        frame[c] = static_cast<int16_t>(std::max(-32768, std::min(32767, frame[c] + x)));
}

// Mixes a sound into the packet from the moment `start` on; returns the
// frames that moment lies before the packet's end (0 when it lies after).
unsigned long long MixSound(int16_t* data, int frames, int channels, long long end, long long start,
                            int sampleRate, const std::vector<short>& sound, unsigned long long& position,
                            float volume)
{
    // e is how long before the packet's end the sound starts, in microseconds. Zero or less means
    // the sound starts at or after the end, so nothing is mixed and position stays the same.
    const long long e = end - start;
    if (e <= 0 || frames <= 0)
        return 0;
    // Worked case at 48000 Hz: a 480-frame packet ending at 1,010,000 with a press at 1,005,000
    // gives e = 5000, n = 240, m = 240 and first = 240. So sound[0..239] lands on frames 240..479
    // and position becomes 240. The next packet, ending at 1,020,000, gives n = 720, m = 480,
    // first = 0 and mixes sound[240..719].
    const unsigned long long n = static_cast<unsigned long long>(e / 1000000.0 * sampleRate);
    const unsigned long long m = std::min<unsigned long long>(n, static_cast<unsigned long long>(frames));
    const unsigned long long first = static_cast<unsigned long long>(frames) - m;
    // Near the sound's end only the remaining samples are added, but position still advances by
    // the full m, so it can pass the sound's size. Callers treat position >= size as finished.
    const unsigned long long left = position < sound.size() ? sound.size() - position : 0;
    const unsigned long long count = std::min(m, left);
    for (unsigned long long i = 0; i < count; ++i)
        MixSample(data + (first + i) * channels, channels, sound[position + i], volume);
    position += m;
    return m;
}

} // namespace

// State shared by the wrapper and its listener. The mutex guards the click list, the sounds,
// m_clicksChanged and m_timing across OnClick, Initialize, SetTiming and Read.
class AudioCaptureSourceWithEffects::Impl
{
public:
    class GlobalEventListener;

    boost::intrusive_ptr<IAudioCaptureSource> m_source;
    CaptureSettings m_settings;
    Provider m_provider;
    std::unique_ptr<GlobalEventListener> m_listener;
    std::vector<short> m_clickDownSound;
    std::vector<short> m_clickUpSound;
    std::vector<ClickSound> m_clicks;
    mutable boost::mutex m_mutex;
    // Set when a click is booked or its release is counted, so the next mixing Read refreshes
    // m_volume.
    bool m_clicksChanged = false;
    long long m_deviceId = 0;
    bool m_clickSoundsEnabled = false;
    // Stays zero until CheckSettings sees a quality from 0 to 9. Read mixes nothing while it is
    // zero.
    int m_sampleRate = 0;
    bool m_mono = true;
    float m_volume = 1.0f;
    // The largest packet duration seen, in microseconds, logged each time it grows.
    long long m_maxPacketDuration = 0;
    bool m_firstRead = true;
    bool m_firstReadWithEffects = true;
    boost::shared_ptr<CaptureTiming> m_timing;

    void OnClick(bool press, const SteadyTime& time);
};

class AudioCaptureSourceWithEffects::Impl::GlobalEventListener
    : public Zolvex::Util::GlobalEventListener, public AudioCaptureSourceWithEffects::ClickListener
{
public:
    // The raw Impl pointer stays valid because Impl owns the listener and the wrapper's destructor
    // resets it first.
    explicit GlobalEventListener(Impl* impl) : m_impl(impl) {}
    ~GlobalEventListener() override { StopListening(); }

    void OnMousePressed(QMouseEvent*, const SteadyTime& time) override { m_impl->OnClick(true, time); }
    void OnMouseReleased(QMouseEvent*, const SteadyTime& time) override { m_impl->OnClick(false, time); }

private:
    Impl* m_impl;
};

void AudioCaptureSourceWithEffects::Impl::OnClick(bool press, const SteadyTime& time)
{
    // The timing is copied under the lock and used unlocked, so the time arithmetic does not wait
    // on Read. The lock is taken again only to change the clicks.
    boost::shared_ptr<CaptureTiming> timing;
    {
        boost::lock_guard<boost::mutex> lock(m_mutex);
        timing = m_timing;
    }
    // A missing timing, an unset start time or an empty event time leaves the click uncounted.
    const SteadyTime start = timing ? timing->GetStartTime() : SteadyTime();
    bool counted = static_cast<bool>(start) && static_cast<bool>(time);
    long long t = 0;
    if (counted) {
        // t starts as the offset from the capture start and is checked against the pause periods,
        // then reduced by the total pause time. For example, 10,000,000 µs after start with
        // 3,000,000 µs paused is booked at 7,000,000.
        t = (time - start).Microseconds();
        counted = !timing->IsInPause(t);
        t -= timing->GetTotalPauseTime();
    }

    boost::lock_guard<boost::mutex> lock(m_mutex);
    if (press) {
        // A press during a pause, or while no start time is known, is dropped entirely.
        if (!counted)
            return;
        ClickSound click;
        click.pressTime = t;
        m_clicks.push_back(click);
        m_clicksChanged = true;
        return;
    }
    // A release always applies to the latest click. With no clicks it is ignored.
    if (m_clicks.empty())
        return;
    ClickSound& last = m_clicks.back();
    // A counted release overwrites any earlier release time of that click.
    if (counted) {
        last.releaseTime = t;
        m_clicksChanged = true;
    } else if (last.releaseTime <= 0) {
        // Without this the click would wait for a release sound forever.
        last.releaseSkipped = true;
    }
}

// The listener exists from here, but the sounds and derived settings come only with SetSettings.
// Until then m_clickSoundsEnabled is false and Read returns blocks unchanged.
AudioCaptureSourceWithEffects::AudioCaptureSourceWithEffects(boost::intrusive_ptr<IAudioCaptureSource> source)
    : m_impl(new Impl)
{
    m_impl->m_source = source;
    m_impl->m_listener.reset(new Impl::GlobalEventListener(m_impl.get()));
}

AudioCaptureSourceWithEffects::~AudioCaptureSourceWithEffects()
{
    // No events into a source that is going away.
    m_impl->m_listener.reset();
}

long AudioCaptureSourceWithEffects::AddRef() const { return m_refCount.AddRefImpl(); }
long AudioCaptureSourceWithEffects::GetRefCount() const { return m_refCount.GetRefCountImpl(); }
// The wrapper deletes itself when the count reaches zero.
long AudioCaptureSourceWithEffects::Release() const
{
    const long n = m_refCount.ReleaseImpl();
    if (n == 0)
        delete this;
    return n;
}

void AudioCaptureSourceWithEffects::Initialize(const Zolvex::Core::Property& settings) { m_impl->m_source->Initialize(settings); }
long long AudioCaptureSourceWithEffects::GetDuration() const { return m_impl->m_source->GetDuration(); }
long long AudioCaptureSourceWithEffects::GetPosition() { return m_impl->m_source->GetPosition(); }
boost::intrusive_ptr<Zolvex::Proc::IData> AudioCaptureSourceWithEffects::ReadStream() { return m_impl->m_source->ReadStream(); }
void AudioCaptureSourceWithEffects::RequestSeek(long long position, boost::intrusive_ptr<Zolvex::Proc::IStream> initiator)
{
    m_impl->m_source->RequestSeek(position, initiator);
}
void AudioCaptureSourceWithEffects::DoSeek() { m_impl->m_source->DoSeek(); }
bool AudioCaptureSourceWithEffects::GetSeekResult() { return m_impl->m_source->GetSeekResult(); }
Zolvex::Core::Property AudioCaptureSourceWithEffects::GetStatistic() const { return m_impl->m_source->GetStatistic(); }
void AudioCaptureSourceWithEffects::Terminate() { m_impl->m_source->Terminate(); }
bool AudioCaptureSourceWithEffects::IsTerminated() const { return m_impl->m_source->IsTerminated(); }
boost::intrusive_ptr<Zolvex::Conf::IFormatCodecAudio> AudioCaptureSourceWithEffects::GetFormatCodec() const
{
    return m_impl->m_source->GetFormatCodec();
}
void AudioCaptureSourceWithEffects::StartCapture() { m_impl->m_source->StartCapture(); }
void AudioCaptureSourceWithEffects::PauseCapture() { m_impl->m_source->PauseCapture(); }
void AudioCaptureSourceWithEffects::ResumeCapture() { m_impl->m_source->ResumeCapture(); }
void AudioCaptureSourceWithEffects::StopCapture() { m_impl->m_source->StopCapture(); }
bool AudioCaptureSourceWithEffects::IsCapturing() const { return m_impl->m_source->IsCapturing(); }
SteadyTime AudioCaptureSourceWithEffects::GetCaptureStartTime() const { return m_impl->m_source->GetCaptureStartTime(); }
void AudioCaptureSourceWithEffects::SetCaptureStartTime(const SteadyTime& time) { m_impl->m_source->SetCaptureStartTime(time); }
DeviceTypeId AudioCaptureSourceWithEffects::GetDeviceType() const { return m_impl->m_source->GetDeviceType(); }

// The timing goes to three places: the base class, Impl under the mutex for OnClick, and the
// wrapped source.
void AudioCaptureSourceWithEffects::SetTiming(boost::shared_ptr<CaptureTiming> timing)
{
    ICaptureSource::SetTiming(timing);
    {
        boost::lock_guard<boost::mutex> lock(m_impl->m_mutex);
        m_impl->m_timing = timing;
    }
    m_impl->m_source->SetTiming(timing);
}

void AudioCaptureSourceWithEffects::SetSettings(const CaptureSettings& settings, const Provider& provider)
{
    VLOG(30) << "AudioCaptureSourceWithEffects::SetSettings() ...\n"
             << "    DEVICE: NAME(" << provider.name << "), ID(" << provider.id << "), UID(" << provider.uid
             << "), TYPE(" << provider.type << ")"
             << "\n"
             << "    SHOW CURSOR: " << settings.showCursor << "\n"
             << "    USE CLICK SOUNDS: " << settings.useClickSounds << "\n"
             << "    AUDIO QUALITY: " << settings.audioQuality;
    m_impl->m_settings = settings;
    m_impl->m_provider = provider;
    m_impl->m_source->SetSettings(settings, provider);
    // Initialize reads the settings and provider just stored, so it must come after the
    // assignments above.
    Initialize();
}

void AudioCaptureSourceWithEffects::CheckSettings()
{
    Impl& d = *m_impl;
    d.m_deviceId = d.m_provider.id;
    // Clicks are mixed only when both the cursor and click sounds are switched on.
    d.m_clickSoundsEnabled = d.m_settings.showCursor && d.m_settings.useClickSounds;
    static const int rates[] = {11025, 22050, 44100, 48000, 96000};
    const int quality = d.m_settings.audioQuality;
    // Quality 0 to 9 picks rates[quality / 2], and even values mean mono. For example, 5 gives
    // 44100 Hz stereo and 8 gives 96000 Hz mono. Any other value keeps the previous rate and
    // channel count.
    if (quality >= 0 && quality <= 9) {
        d.m_sampleRate = rates[quality / 2];
        d.m_mono = quality % 2 == 0;
    }
}

void AudioCaptureSourceWithEffects::Initialize()
{
    // CheckSettings comes first because LoadWaveFile resamples to m_sampleRate.
    CheckSettings();
    QDir folder(QCoreApplication::applicationDirPath());
    folder.cd("../Resources/resources/sounds");
    const QString custom = m_impl->m_settings.customClickDownSound;
    VLOG(30) << "AudioCaptureSourceWithEffects::Initialize() ...\n"
             << "CLICK DOWN SOUND: " << (custom.isEmpty() ? QByteArray("DEFAULT") : custom.toLocal8Bit()).constData();

    std::vector<short> down, up;
    if (!custom.isEmpty()) {
        // A custom sound replaces only the press sound and leaves the release sound empty, so Read
        // finishes such clicks once their press sound is done.
        LoadWaveFile(custom, down);
    } else {
        LoadWaveFile(folder.absoluteFilePath("clickdown.wav"), down);
        LoadWaveFile(folder.absoluteFilePath("clickup.wav"), up);
    }
    // Sounds are decoded without the lock and swapped in under it, so Read sees either the old
    // vectors or the complete new ones.
    boost::lock_guard<boost::mutex> lock(m_impl->m_mutex);
    m_impl->m_clickDownSound.swap(down);
    m_impl->m_clickUpSound.swap(up);
}

bool AudioCaptureSourceWithEffects::LoadWaveFile(const QString& path, std::vector<short>& samples)
{
    // samples is cleared first, so every failure before decoding leaves it empty.
    samples.clear();
    const QByteArray local = path.toLocal8Bit();
    const char* name = local.constData();
    const int sampleRate = m_impl->m_sampleRate;

    AVFormatContext* format = avformat_alloc_context();
    // The path comes from the user's settings: read files only, never URLs.
    int error = Zolvex::Proc::OpenLocalInput(&format, name);
    if (error < 0) {
        LOG(ERROR) << "Can't read sound file \"" << name << "\" (AVERROR: " << ErrorText(error) << ")";
        return false;
    }
    // From here each FFmpeg object has a guard, so every early return frees what was allocated.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> formatGuard(
        format, [](AVFormatContext* f) { avformat_close_input(&f); });

    error = avformat_find_stream_info(format, nullptr);
    if (error < 0) {
        LOG(ERROR) << "Can't get stream info from \"" << name << "\" (AVERROR: " << ErrorText(error) << ")";
        return false;
    }
    av_dump_format(format, 0, name, 0);

    int streamIndex = -1;
    // Only the first audio stream in the file is decoded.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            streamIndex = static_cast<int>(i);
            break;
        }
    if (streamIndex < 0) {
        LOG(ERROR) << "No audio stream in \"" << name << "\"";
        return false;
    }
    const AVCodecParameters* parameters = format->streams[streamIndex]->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
    if (!decoder) {
        LOG(ERROR) << "Can't find decoder for \"" << name << "\"";
        return false;
    }
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> codec(
        avcodec_alloc_context3(decoder), [](AVCodecContext* c) { avcodec_free_context(&c); });
    error = codec ? avcodec_parameters_to_context(codec.get(), parameters) : AVERROR(ENOMEM);
    if (error >= 0)
        error = avcodec_open2(codec.get(), decoder, nullptr);
    if (error < 0) {
        LOG(ERROR) << "Can't open decoder for \"" << name << "\" (AVERROR: " << ErrorText(error) << ")";
        return false;
    }

    // A layout with a known order is copied. An unspecified one with 1 or 2 channels gets the
    // default layout for that count. Anything else stays empty when handed to the resampler.
    AVChannelLayout inputLayout;
    if (codec->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_copy(&inputLayout, &codec->ch_layout);
    else if (codec->ch_layout.nb_channels == 1 || codec->ch_layout.nb_channels == 2)
        av_channel_layout_default(&inputLayout, codec->ch_layout.nb_channels);
    else
        inputLayout = AVChannelLayout{};
    std::unique_ptr<AVChannelLayout, void (*)(AVChannelLayout*)> layoutGuard(&inputLayout, av_channel_layout_uninit);
    char layoutName[128] = "0";
    if (inputLayout.nb_channels > 0)
        av_channel_layout_describe(&inputLayout, layoutName, sizeof layoutName);
    const char* formatName = av_get_sample_fmt_name(codec->sample_fmt);
    const std::string inputFormat = formatName ? formatName : std::to_string(codec->sample_fmt);

    // The resampler produces mono signed 16-bit samples at the capture rate, which is the format
    // Read mixes.
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    SwrContext* resampler = nullptr;
    error = swr_alloc_set_opts2(&resampler, &mono, AV_SAMPLE_FMT_S16, sampleRate, &inputLayout, codec->sample_fmt,
                                codec->sample_rate, 0, nullptr);
    std::unique_ptr<SwrContext, void (*)(SwrContext*)> resamplerGuard(resampler, [](SwrContext* s) { swr_free(&s); });
    if (error < 0 || !resampler || swr_init(resampler) < 0) {
        LOG(ERROR) << "Can't create SwrContext for \"" << name << "\" (CHANNEL LAYOUT: " << layoutName
                   << "; SAMPLE FORMAT: " << inputFormat << "; SAMPLE RATE: " << codec->sample_rate << ")";
        return false;
    }
    error = swr_init(resampler);
    if (error < 0) {
        LOG(ERROR) << "Can't initialize SwrContext for \"" << name << "\" (CHANNEL LAYOUT: " << layoutName
                   << "; SAMPLE FORMAT: " << inputFormat << "; SAMPLE RATE: " << codec->sample_rate
                   << "; AVERROR: " << ErrorText(error) << ")";
        return false;
    }

    // When the file is already mono 16-bit at the capture rate, decoded frames are copied as they
    // are and the resampler is bypassed.
    const bool asIs = codec->sample_fmt == AV_SAMPLE_FMT_S16 && inputLayout.nb_channels == 1
        && codec->sample_rate == sampleRate;
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });

    auto convert = [&](const uint8_t** input, int inputSamples) {
        // Output room is the resampler's buffered delay plus the input, rescaled to the target
        // rate and rounded up. For example, 1024 samples at 44100 Hz with no delay give 1024 ×
        // 48000 / 44100 = 1114.6, so room for 1115 at 48000 Hz.
        const int out = static_cast<int>(av_rescale_rnd(swr_get_delay(resampler, codec->sample_rate) + inputSamples,
                                                        sampleRate, codec->sample_rate, AV_ROUND_UP));
        if (out <= 0)
            return;
        uint8_t* buffer = nullptr;
        if (av_samples_alloc(&buffer, nullptr, 1, out, AV_SAMPLE_FMT_S16, 1) < 0)
            return;
        const int converted = swr_convert(resampler, &buffer, out, input, inputSamples);
        if (converted > 0) {
            const short* begin = reinterpret_cast<const short*>(buffer);
            samples.insert(samples.end(), begin, begin + converted);
        }
        av_freep(&buffer);
    };
    // drain takes every frame the decoder has ready. The loop ends once avcodec_receive_frame
    // returns below zero, whether the decoder needs more input or is finished.
    auto drain = [&]() {
        while (avcodec_receive_frame(codec.get(), frame.get()) >= 0) {
            if (asIs) {
                const short* begin = reinterpret_cast<const short*>(frame->data[0]);
                samples.insert(samples.end(), begin, begin + frame->nb_samples);
            } else {
                convert(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
            }
            av_frame_unref(frame.get());
        }
    };

    while (av_read_frame(format, packet.get()) >= 0) {
        // Packets of other streams, and packets the decoder rejects, are skipped.
        if (packet->stream_index == streamIndex && avcodec_send_packet(codec.get(), packet.get()) >= 0)
            drain();
        av_packet_unref(packet.get());
    }
    // The null packet switches the decoder into drain mode so its last frames come out.
    avcodec_send_packet(codec.get(), nullptr);
    drain();
    if (!asIs)
        convert(nullptr, 0); // what the resampler still holds
    return true;
}

void AudioCaptureSourceWithEffects::UpdateVolume()
{
    Zolvex::Util::AudioDeviceManager& manager = Zolvex::Util::AudioDeviceManager::Instance();
    Impl& d = *m_impl;
    // For the device whose id matches the manager's grabber, the volume follows the initial output
    // device's average. Any other device uses its own input average.
    if (d.m_deviceId != manager.GetGrabber().id)
        d.m_volume = manager.GetInputAverageVolume(d.m_deviceId);
    else
        d.m_volume = manager.GetOutputAverageVolume(manager.GetInitialOutput().id);
}

void AudioCaptureSourceWithEffects::Deinitialize()
{
}

AudioCaptureSourceWithEffects::ClickListener* AudioCaptureSourceWithEffects::GetClickListener() const
{
    return m_impl->m_listener.get();
}

size_t AudioCaptureSourceWithEffects::GetPendingClickCount() const
{
    boost::lock_guard<boost::mutex> lock(m_impl->m_mutex);
    return m_impl->m_clicks.size();
}

boost::intrusive_ptr<Zolvex::Proc::IDataAudio> AudioCaptureSourceWithEffects::Read()
{
    Impl& d = *m_impl;
    boost::intrusive_ptr<Zolvex::Proc::IDataAudio> s = d.m_source->Read();

    // With clicks off, the block passes through untouched and the mutex is never taken.
    if (!d.m_clickSoundsEnabled) {
        if (d.m_firstRead) {
            VLOG(30) << "AudioCaptureSourceWithEffects::Read() ...\n"
                     << "    FIRST READ FROM: NAME(" << d.m_provider.name << "), UID(" << d.m_provider.uid << ")\n"
                     << "    DATA POINTER: " << static_cast<const void*>(s.get());
            d.m_firstRead = false;
        }
        return s;
    }

    // The lock is held through the whole mix, so OnClick and Initialize wait until this block is
    // done.
    boost::lock_guard<boost::mutex> lock(d.m_mutex);
    if (d.m_clicksChanged) {
        UpdateVolume();
        d.m_clicksChanged = false;
    }

    if (s && d.m_sampleRate > 0) {
        const size_t bytes = s->GetDataSize();
        const int channels = d.m_mono ? 1 : 2;
        // Samples are 16-bit and interleaved. For example, 1920 bytes in stereo are 480 frames,
        // which at 48000 Hz last 10000 microseconds.
        const int frames = static_cast<int>(bytes / (2 * channels));
        const long long ts = s->GetTimestamp();
        const long long duration = static_cast<long long>(static_cast<double>(frames) / d.m_sampleRate * 1000000.0);
        if (duration > d.m_maxPacketDuration) {
            d.m_maxPacketDuration = duration;
            LOG(INFO) << "MAX AUDIO PACKET DURATION (DEVICE ID: " << d.m_deviceId
                      << "): " << static_cast<double>(duration) / 1000000.0;
        }
        // end is the block's timestamp plus its length, and MixSound places each sound relative to
        // it.
        const long long end = ts + duration;
        int16_t* data = reinterpret_cast<int16_t*>(s->GetData());

        // Every pending click is visited, so overlapping sounds add up in the block, clamped per
        // sample.
        for (auto click = d.m_clicks.rbegin(); click != d.m_clicks.rend(); ++click) {
            const unsigned long long downBefore = click->downPosition;
            if (click->downPosition < d.m_clickDownSound.size())
                MixSound(data, frames, channels, end, click->pressTime, d.m_sampleRate, d.m_clickDownSound,
                         click->downPosition, d.m_volume);
            // The release sound starts only in a block after the one that finished the press
            // sound, because downBefore is the position before this block. A release time of 0
            // counts as no release.
            if (click->releaseTime > 0 && click->upPosition < d.m_clickUpSound.size()
                && downBefore >= d.m_clickDownSound.size())
                MixSound(data, frames, channels, end, click->releaseTime, d.m_sampleRate, d.m_clickUpSound,
                         click->upPosition, d.m_volume);
            const bool downDone = click->downPosition >= d.m_clickDownSound.size();
            // With no release sound, or a skipped release, a click ends with its press sound.
            // Otherwise both sounds must be finished.
            if (d.m_clickUpSound.empty() || click->releaseSkipped)
                click->done = downDone;
            else
                click->done = downDone && click->upPosition >= d.m_clickUpSound.size();
        }
    }
    // Finished clicks are removed after the loop, not during it, so the reverse iteration above
    // stays valid.
    d.m_clicks.erase(std::remove_if(d.m_clicks.begin(), d.m_clicks.end(), [](const ClickSound& c) { return c.done; }),
                     d.m_clicks.end());

    // The first block read with clicks on is logged once, even if blocks were already logged
    // earlier with clicks off.
    if (d.m_firstRead || d.m_firstReadWithEffects) {
        VLOG(30) << "AudioCaptureSourceWithEffects::Read() ...\n"
                 << "    FIRST READ WITH EFFECTS FROM: NAME(" << d.m_provider.name << "), UID(" << d.m_provider.uid
                 << ")\n"
                 << "    DATA POINTER: " << static_cast<const void*>(s.get());
        d.m_firstRead = false;
        d.m_firstReadWithEffects = false;
    }
    return s;
}

} // namespace Pindrel
} // namespace Zolvex
