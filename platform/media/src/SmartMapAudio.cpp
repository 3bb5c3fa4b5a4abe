// The audio smart map: placed streams converted to the output sample info
// and summed block by block; where an effect is placed its two streams pass
// from one to the other. Blocks join without gaps from 0 to the end of the
// last placed stream.
#include "Internal.h"
#include "SmartMapEntries.h"

#include <Zolvex/Core/CoreManager>
#include <Zolvex/Proc/DataFF>
#include <Zolvex/Proc/SmartMap>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace Zolvex {
namespace Proc {
namespace Detail {

namespace {

// The most frames in one output block; the last block is shorter. At 2500 frames in total, Read
// returns blocks of 1024, 1024 and 452.
const int kBlockFrames = 1024;


// One placed stream, together with its conversion filter and a forward-only buffer of converted
// samples.
struct AudioEntry
{
    boost::intrusive_ptr<IStreamAudio> stream;
    // The stream converted to float samples at the map's rate and layout. It is created lazily in
    // Pull and dropped whenever the output settings change.
    boost::intrusive_ptr<IFilterAudioConvert> converted;
    long long start = 0; // microseconds
    // Clamped to zero or more by AddStream; a zero-length entry never adds samples.
    long long duration = 0;
    // Float samples from local frame fifoStart on.
    bool positioned = false;
    // Set when the converter returns null, and cleared again on every reseek in Pull.
    bool ended = false;
    // The local frame index of fifo[0]. The fifo holds interleaved floats, one value per channel
    // for each frame.
    long long fifoStart = 0;
    std::vector<float> fifo;
};

// An effect span in map microseconds; AddEffect guarantees that end is greater than start.
struct AudioEffect
{
    boost::intrusive_ptr<IEffectTransitionAudio> effect;
    long long start = 0, end = 0;
};

class SmartMapAudio : public SmartMapEntries<ISmartMapAudio, AudioEntry, AudioEffect>
{
public:
    boost::intrusive_ptr<IMappedStreamAudio> AddStream(boost::intrusive_ptr<IStreamAudio> stream) override
    {
        if (!stream)
            Fail("Smart map: null stream");
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // Streams and effects share one id counter that starts at 1, so ApplyFades can use 0 to
        // mean no entry.
        const int id = ++m_lastId;
        AudioEntry& e = m_entries[id];
        e.stream = stream;
        e.duration = std::max(0LL, stream->GetDuration());
        return new StreamHandle<IMappedStreamAudio, SmartMapAudio>(this, id);
    }

    boost::intrusive_ptr<IMappedEffect> AddEffect(boost::intrusive_ptr<IEffectTwoInput> effect, long long start,
                                                  long long end) override
    {
        // Only audio transitions are accepted. dynamic_cast on a null pointer gives null, so a
        // null effect also fails here.
        boost::intrusive_ptr<IEffectTransitionAudio> audio(dynamic_cast<IEffectTransitionAudio*>(effect.get()));
        if (!audio)
            Fail("Smart map: not a sound transition");
        if (end <= start)
            Fail("Smart map: empty effect span");
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const int id = ++m_lastId;
        m_effects[id] = AudioEffect{audio, start, end};
        return new EffectHandle<SmartMapAudio>(this, id, start, end);
    }

    void SetOutputSettings(const Zolvex::Conf::SampleInfo& info) override
    {
        if (info.sampleRate <= 0 || info.GetChannels() <= 0 || info.format == Zolvex::Conf::SAMPLE_FMT_NONE)
            Fail("Smart map: invalid sample info");
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // Identical settings keep the existing converters and buffers.
        if (m_info == info)
            return;
        // The position is carried over as frames: frame 48000 at 48000 Hz becomes frame 44100 at
        // 44100 Hz. With no previous rate it restarts at 0.
        m_frame = m_info.sampleRate > 0 ? m_frame * info.sampleRate / m_info.sampleRate : 0;
        m_info = info;
        // Converters are rebuilt with the new format on each entry's next Pull.
        for (auto& e : m_entries) {
            e.second.converted.reset();
            e.second.positioned = false;
        }
    }

    long long GetPosition() override
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // Returns 0 until a sample rate is known, which keeps TimeAt from dividing by zero.
        return Info().sampleRate > 0 ? TimeAt(m_frame) : 0;
    }
    void RequestSeek(long long position, boost::intrusive_ptr<IStream>) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_target = position;
    }
    void DoSeek() override
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // The target is clamped into [0, duration] and then turned into frames; 1.5 s at 48000 Hz
        // gives frame 72000. Each entry reseeks on its next Pull.
        m_frame = FrameAt(std::max(0LL, std::min(m_target, GetDuration())));
        for (auto& e : m_entries)
            e.second.positioned = false;
    }
    bool GetSeekResult() override { return true; }
    void ReleaseInternalData() override
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // Buffered samples are dropped but the converters are kept; each entry reseeks on its next
        // Pull.
        for (auto& e : m_entries) {
            e.second.positioned = false;
            e.second.fifo.clear();
        }
    }

    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecAudio> GetFormatCodec() const override
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const Zolvex::Conf::SampleInfo info = Info();
        boost::intrusive_ptr<Zolvex::Conf::IFormatCodecAudio> c = Zolvex::Conf::IFormatCodecAudio::Create();
        c->SetCodecId(AV_CODEC_ID_PCM_S16LE);
        c->SetSampleFormat(info.format);
        c->SetSampleRate(info.sampleRate);
        c->SetChannelLayout(info.layout);
        return c;
    }

    boost::intrusive_ptr<IData> ReadStream() override { return Read(); }

    boost::intrusive_ptr<IDataAudio> Read() override
    {
        if (IsTerminated())
            return nullptr;
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const Zolvex::Conf::SampleInfo info = Info();
        if (info.sampleRate <= 0)
            return nullptr;
        // The output ends at the end of the last-ending entry, in frames.
        const long long total = FrameAt(GetDuration());
        if (m_frame >= total)
            return nullptr;
        const int n = static_cast<int>(std::min<long long>(kBlockFrames, total - m_frame));
        const int channels = info.GetChannels();
        std::vector<float> mix(static_cast<std::size_t>(n) * channels, 0.f);
        std::vector<float> part(mix.size());
        for (auto& item : m_entries) {
            AudioEntry& e = item.second;
            // The block and the entry's span are intersected in map frames. For a block at frame
            // 48000 with n 1024, and an entry starting at 1 s lasting 10 ms at 48000 Hz, from is
            // 48000 and to is 48480, so Pull gets local 0 and count 480 at part offset 0.
            const long long s = FrameAt(e.start);
            const long long from = std::max(m_frame, s);
            const long long to = std::min(m_frame + n, s + FrameAt(e.duration));
            if (from >= to)
                continue;
            // part is cleared so that frames outside this entry's span add silence to the mix.
            std::fill(part.begin(), part.end(), 0.f);
            Pull(e, from - s, to - from, &part[static_cast<std::size_t>(from - m_frame) * channels]);
            // Fades touch only this entry's share, before it is added to the mix.
            ApplyFades(item.first, part, n, channels);
            for (std::size_t i = 0; i < mix.size(); ++i)
                mix[i] += part[i];
        }
        // Timestamps come from the frame counter, so blocks join without gaps. At 44100 Hz, frame
        // 1024 maps to 23219 µs and frame 2048 to 46439 µs, giving durations of 23219 and 23220.
        boost::intrusive_ptr<IDataAudio> out = Output(info, mix, n);
        out->SetTimestamp(TimeAt(m_frame));
        m_frame += n;
        out->SetDuration(TimeAt(m_frame) - out->GetTimestamp());
        return out;
    }

private:
    // Uses the explicit settings, or, before any are set, the sample info of the lowest-id entry's
    // codec; with neither, it returns a default SampleInfo.
    Zolvex::Conf::SampleInfo Info() const
    {
        if (m_info.sampleRate > 0 || m_entries.empty())
            return m_info;
        Zolvex::Conf::SampleInfo info;
        if (auto c = m_entries.begin()->second.stream->GetFormatCodec())
            info = c->GetSampleInfo();
        return info;
    }
    long long FrameAt(long long us) const
    {
        // Rounds to the nearest frame: 10 ms at 44100 Hz gives 441 frames.
        return static_cast<long long>(std::llround(static_cast<double>(us) * Info().sampleRate / 1e6));
    }
    // Truncates toward zero; frame 1 at 44100 Hz gives 22 µs.
    long long TimeAt(long long frame) const { return frame * 1000000 / Info().sampleRate; }

    // Frames [local, local + count) of the entry as float into out.
    void Pull(AudioEntry& e, long long local, long long count, float* out)
    {
        const Zolvex::Conf::SampleInfo info = Info();
        const int channels = info.GetChannels();
        // The fifo arithmetic below relies on this float output having the map's channel count.
        if (!e.converted) {
            e.converted = Zolvex::Core::CoreManager::Instance().GetFilterFactory()->CreateFilterAudioConvert(e.stream);
            Zolvex::Conf::SampleInfo f = info;
            f.format = Zolvex::Conf::SAMPLE_FMT_FLT;
            e.converted->SetOutput(f);
            e.positioned = false;
        }
        // Reseeks when the entry is not positioned, when the request lies before the buffer, or
        // when it lies more than one second (sampleRate frames) past the buffer's end; shorter
        // gaps are read through. At 48000 Hz, with the buffer ending at frame 1000, a request at
        // 40000 reads on while one at 50000 reseeks.
        if (!e.positioned || local < e.fifoStart ||
            local > e.fifoStart + static_cast<long long>(e.fifo.size() / channels) + info.sampleRate) {
            e.converted->RequestSeek(TimeAt(local), nullptr);
            e.converted->DoSeek();
            e.positioned = true;
            e.ended = false;
            e.fifo.clear();
            e.fifoStart = local;
        }
        // Reads until the buffer covers local + count or the stream ends.
        while (!e.ended && e.fifoStart + static_cast<long long>(e.fifo.size() / channels) < local + count) {
            boost::intrusive_ptr<IDataAudio> b = e.converted->Read();
            if (!b) {
                e.ended = true;
                break;
            }
            const float* p = reinterpret_cast<const float*>(b->GetData());
            // Appends the block's interleaved float samples.
            e.fifo.insert(e.fifo.end(), p, p + static_cast<std::size_t>(b->GetFrameCount()) * channels);
        }
        const long long have = e.fifoStart + static_cast<long long>(e.fifo.size() / channels);
        const long long from = std::max(local, e.fifoStart);
        const long long to = std::min(local + count, have);
        // Frames the stream could not supply, because it ended, keep the caller's zeros.
        if (to > from)
            std::memcpy(out + (from - local) * channels, &e.fifo[static_cast<std::size_t>((from - e.fifoStart) * channels)],
                        static_cast<std::size_t>((to - from) * channels) * sizeof(float));
        const long long frames = static_cast<long long>(e.fifo.size() / channels);
        // Everything before local + count is dropped, because blocks are pulled forward. With
        // fifoStart 0, 3000 frames buffered, local 0 and count 1024, 1024 frames are dropped and
        // fifoStart becomes 1024.
        const long long drop = std::min(frames, std::max(0LL, local + count - e.fifoStart));
        e.fifo.erase(e.fifo.begin(), e.fifo.begin() + static_cast<std::ptrdiff_t>(drop * channels));
        e.fifoStart += drop;
    }

    // Over an effect's span its earlier stream fades out and the later one in.
    void ApplyFades(int id, std::vector<float>& part, int n, int channels)
    {
        const AudioEntry& me = m_entries[id];
        for (const auto& fx : m_effects) {
            const AudioEffect& effect = fx.second;
            const long long es = FrameAt(effect.start), ee = FrameAt(effect.end);
            // Skips effects that miss this block or that round to an empty span in frames.
            if (ee <= m_frame || es >= m_frame + n || ee <= es)
                continue;
            // The two streams that overlap the span most.
            int first = 0, second = 0;
            long long best = 0, next = 0;
            for (const auto& other : m_entries) {
                // The overlap in microseconds of each entry with the effect span; a value of zero
                // or less means no overlap.
                const long long o = std::min(effect.end, other.second.start + other.second.duration) -
                                    std::max(effect.start, other.second.start);
                // Keeps the two largest overlaps. Because the comparison is strict, ties keep the
                // entry met first, which is the lower id.
                if (o > best) {
                    second = first, next = best;
                    first = other.first, best = o;
                } else if (o > next) {
                    second = other.first, next = o;
                }
            }
            // A fade needs two overlapping streams, and this entry must be one of them.
            if (!first || !second || (id != first && id != second))
                continue;
            const AudioEntry& other = m_entries[id == first ? second : first];
            // The later-starting stream is the incoming one; with equal starts, the higher id
            // counts as incoming.
            const bool incoming = me.start > other.start || (me.start == other.start && id > (id == first ? second : first));
            const long long from = std::max(es, m_frame), to = std::min(ee, m_frame + n);
            const int count = static_cast<int>(to - from);
            float* p = &part[static_cast<std::size_t>(from - m_frame) * channels];
            // Span fractions at both ends of the covered frames, before Progress maps them. For a
            // span of 48000 frames and a block covering 12000 to 13024, these are 0.25 and about
            // 0.2713.
            const double p0 = effect.effect->Progress(static_cast<double>(from - es) / (ee - es));
            const double p1 = effect.effect->Progress(static_cast<double>(to - es) / (ee - es));
            std::vector<float> copy(p, p + static_cast<std::size_t>(count) * channels);
            // p is both the input and the output, so the original samples are copied first. The
            // incoming stream is passed second, against silence; the outgoing one is passed first,
            // with a null second input.
            if (incoming) {
                const std::vector<float> silence(copy.size(), 0.f);
                effect.effect->Mix(silence.data(), copy.data(), p, count, channels, p0, p1);
            } else {
                effect.effect->Mix(copy.data(), nullptr, p, count, channels, p0, p1);
            }
        }
    }

    boost::intrusive_ptr<IDataAudio> Output(const Zolvex::Conf::SampleInfo& info, const std::vector<float>& mix,
                                            int n)
    {
        // Float output is passed through unchanged. Other formats clamp each sample to [-1, 1] and
        // scale it.
        if (info.format == Zolvex::Conf::SAMPLE_FMT_FLT)
            return DataAudioFF::CreateByBuffer(info, mix.data(), mix.size() * sizeof(float));
        if (info.format == Zolvex::Conf::SAMPLE_FMT_S32) {
            std::vector<int32_t> s(mix.size());
            for (std::size_t i = 0; i < mix.size(); ++i)
                s[i] = static_cast<int32_t>(std::lrint(std::max(-1.0, std::min(1.0, double(mix[i]))) * 2147483647.0));
            return DataAudioFF::CreateByBuffer(info, s.data(), s.size() * sizeof(int32_t));
        }
        // Any format other than float or S32 becomes signed 16-bit; 0.5 maps to 16384.
        std::vector<int16_t> s(mix.size());
        for (std::size_t i = 0; i < mix.size(); ++i)
            s[i] = static_cast<int16_t>(std::lrint(std::max(-1.f, std::min(1.f, mix[i])) * 32767.f));
        (void)n;
        return DataAudioFF::CreateByBuffer(info, s.data(), s.size() * sizeof(int16_t));
    }

    Zolvex::Conf::SampleInfo m_info;
    long long m_frame = 0;
    long long m_target = 0;
};

} // namespace

boost::intrusive_ptr<ISmartMapAudio> CreateSmartMapAudio()
{
    return new SmartMapAudio();
}

} // namespace Detail
} // namespace Proc
} // namespace Zolvex
