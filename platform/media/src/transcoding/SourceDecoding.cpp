/*
 * Decodes one source stream into raw video or audio for re-encoding. A Decoder pulls its stream's
 * packets from a shared PacketSource and feeds libavcodec. DecodedVideo and DecodedAudio wrap it:
 * they drop what lies before the range start, stop at the range end, and restamp the output so
 * that the start becomes 0. Video either passes frames on with each frame's length running to the
 * next frame's start, or is brought to a fixed rate by repeating or dropping frames. Audio is
 * converted to 16-bit samples at the target rate with one or two channels, and is cut to the exact
 * sample.
 */
#include "SourceDecoding.h"

#include "../AudioConvert.h"
#include "../Internal.h"

#include <Zolvex/Proc/DataFF>

#include <deque>

namespace Zolvex {
namespace Proc {
namespace Transcoding {

using Detail::Fail;
using Detail::FailFF;

namespace {

// The microsecond time base that range times and output stamps are expressed in.
const AVRational kUs{1, AV_TIME_BASE};

struct ContextDeleter
{
    // The libavcodec free functions take the pointer's address and null it, so the deleter passes
    // a local copy.
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter
{
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
typedef std::unique_ptr<AVFrame, FrameDeleter> FramePtr;

// Packets in, frames out, for one stream of the source.
class Decoder
{
public:
    Decoder(boost::intrusive_ptr<PacketSource> source, int stream) : m_source(source), m_stream(stream)
    {
        const AVStream& st = source->Stream(stream);
        m_timeBase = st.time_base;
        const AVCodec* codec = avcodec_find_decoder(st.codecpar->codec_id);
        if (!codec)
            Fail(std::string("No decoder for ") + avcodec_get_name(st.codecpar->codec_id),
                 ProcessingError::ERROR_INPUT_CORRUPTED);
        m_context.reset(avcodec_alloc_context3(codec));
        if (!m_context)
            throw std::bad_alloc();
        int rc = avcodec_parameters_to_context(m_context.get(), st.codecpar);
        if (rc < 0)
            FailFF("Can't describe a decoded stream", rc);
        m_context->pkt_timebase = st.time_base;
        // 0 lets libavcodec choose the number of decoding threads.
        m_context->thread_count = 0;
        // Broken data fails the conversion rather than passing on as
        // damaged pictures or noise.
        m_context->err_recognition |= AV_EF_EXPLODE;
        rc = avcodec_open2(m_context.get(), codec, nullptr);
        if (rc < 0)
            FailFF("Can't open the decoder", rc);
        // Selected only after the decoder opened, so a constructor that throws leaves the stream
        // unselected and the source doesn't queue its packets.
        source->Select(stream);
    }

    const AVCodecContext& Context() const { return *m_context; }
    const AVStream& Stream() const { return m_source->Stream(m_stream); }

    // The next decoded frame, null at the end.
    FramePtr Next()
    {
        FramePtr frame(av_frame_alloc());
        if (!frame)
            throw std::bad_alloc();
        // Frames are drained first; only when the decoder asks for input (EAGAIN) is the next
        // packet fed. At the source's end the null packet is sent as a flush, after which receive
        // yields the remaining frames and then AVERROR_EOF. AVERROR_EOF from send is not an error,
        // so the loop still ends through receive.
        for (;;) {
            int rc = avcodec_receive_frame(m_context.get(), frame.get());
            if (rc >= 0)
                return frame;
            if (rc == AVERROR_EOF)
                return FramePtr();
            if (rc != AVERROR(EAGAIN))
                FailFF("The source is damaged", rc, ProcessingError::ERROR_INPUT_CORRUPTED);
            PacketPtr p = m_source->Next(m_stream);
            rc = avcodec_send_packet(m_context.get(), p.get());
            if (rc < 0 && rc != AVERROR_EOF)
                FailFF("The source is damaged", rc, ProcessingError::ERROR_INPUT_CORRUPTED);
        }
    }

    // Microseconds of the frame's start; AV_NOPTS_VALUE when unknown.
    long long Time(const AVFrame& f) const
    {
        // The best-effort timestamp is preferred, with pts as the fallback.
        const long long t = f.best_effort_timestamp != AV_NOPTS_VALUE ? f.best_effort_timestamp : f.pts;
        return t == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : av_rescale_q(t, m_timeBase, kUs);
    }
    // 0 when the packet duration is unknown; callers then substitute one frame at the source rate.
    long long Duration(const AVFrame& f) const { return f.pkt_duration > 0 ? av_rescale_q(f.pkt_duration, m_timeBase, kUs) : 0; }

private:
    boost::intrusive_ptr<PacketSource> m_source;
    int m_stream;
    AVRational m_timeBase;
    std::unique_ptr<AVCodecContext, ContextDeleter> m_context;
};

template <class Interface>
class DecodedBase : public Detail::StreamBase<Interface>
{
public:
    DecodedBase(boost::intrusive_ptr<PacketSource> source, int stream, const DecodeRange& range)
        : m_decoder(source, stream), m_range(range)
    {
    }
    // The duration is the one the caller put in the range, not one measured from the stream.
    long long GetDuration() const override { return m_range.duration; }
    long long GetPosition() override { return m_position; }
    boost::intrusive_ptr<IData> ReadStream() override { return this->Read(); }

protected:
    Decoder m_decoder;
    DecodeRange m_range;
    // The end of the last block handed out, in output microseconds.
    long long m_position = 0;
};

class DecodedVideo : public DecodedBase<IStreamVideo>
{
public:
    DecodedVideo(boost::intrusive_ptr<PacketSource> source, int stream, const DecodeRange& range, long long fpsNum,
                 long long fpsDen)
        : DecodedBase(source, stream, range), m_fpsNum(fpsNum), m_fpsDen(fpsDen > 0 ? fpsDen : 1)
    {
        const AVStream& st = m_decoder.Stream();
        // The source rate guesses missing frame times and lengths. It is avg_frame_rate, falling
        // back to r_frame_rate, and then to 25/1.
        m_sourceRate = st.avg_frame_rate.num > 0 ? st.avg_frame_rate : st.r_frame_rate;
        if (m_sourceRate.num <= 0 || m_sourceRate.den <= 0)
            m_sourceRate = AVRational{25, 1};
    }

    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> GetFormatCodec() const override
    {
        const AVCodecContext& c = m_decoder.Context();
        boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> f = Zolvex::Conf::IFormatCodecVideo::Create();
        f->InitByPixelAspect(c.width, c.height, 1, 1);
        // A fixed output rate is reported when one was requested; otherwise the source's rate is
        // reported.
        if (m_fpsNum > 0)
            f->SetFrameRate(static_cast<int>(m_fpsNum), static_cast<int>(m_fpsDen));
        else
            f->SetFrameRate(m_sourceRate.num, m_sourceRate.den);
        f->SetPixelFormat(c.pix_fmt);
        return f;
    }

    boost::intrusive_ptr<IDataVideo> Read() override
    {
        if (IsTerminated())
            return nullptr;
        return m_fpsNum > 0 ? ReadAtRate() : ReadAsIs();
    }

private:
    // The next frame inside the range with its output time and length.
    struct Timed
    {
        FramePtr frame;
        long long time = 0; // output microseconds
    };

    bool NextInRange(Timed& out)
    {
        for (;;) {
            FramePtr f = m_decoder.Next();
            if (!f)
                return false;
            long long t = m_decoder.Time(*f);
            // A frame without a time follows the previous one by one frame length; at 25/1, after
            // a frame at 1,000,000 it gets 1,040,000.
            if (t == AV_NOPTS_VALUE)
                t = m_lastSourceTime + FrameLength();
            m_lastSourceTime = t;
            long long length = m_decoder.Duration(*f);
            if (length <= 0)
                length = FrameLength();
            // The first frame at or past the range end ends the stream; the decoder isn't read any
            // further.
            if (m_range.end >= 0 && t >= m_range.end)
                return false;
            // A frame still showing at the start is the output's first.
            if (t + length <= m_range.start)
                continue;
            out.frame = std::move(f);
            // Start 2,000,000 with a frame at 1,980,000 lasting 40,000: the frame still shows at
            // the start, so it is kept with time 0.
            out.time = std::max(0LL, t - m_range.start);
            return true;
        }
    }

    // One source frame in microseconds, rounded: 25/1 gives 40,000 and 30000/1001 gives 33,367.
    long long FrameLength() const { return av_rescale(AV_TIME_BASE, m_sourceRate.den, m_sourceRate.num); }

    long long End() const
    {
        // The output's length: the range length when trimmed, otherwise the larger of the stated
        // duration and what has already gone out.
        return m_range.end >= 0 ? m_range.end - m_range.start : std::max(m_range.duration, m_position);
    }

    boost::intrusive_ptr<IDataVideo> Make(const AVFrame& f, long long time, long long length)
    {
        // Unknown aspect components count as 1.
        const int sarNum = f.sample_aspect_ratio.num > 0 ? f.sample_aspect_ratio.num : 1;
        const int sarDen = f.sample_aspect_ratio.den > 0 ? f.sample_aspect_ratio.den : 1;
        boost::intrusive_ptr<IDataVideo> d = DataVideoFF::Create(static_cast<AVPixelFormat>(f.format), f.width,
                                                                 f.height, sarNum, sarDen, f.data, f.linesize);
        d->SetTimestamp(time);
        d->SetDuration(length);
        m_position = time + length;
        return d;
    }

    boost::intrusive_ptr<IDataVideo> ReadAsIs()
    {
        // One frame of look-ahead is kept in m_pending, because a frame's length runs up to the
        // next frame's start.
        if (!m_pending.frame && !m_ended && !NextInRange(m_pending))
            m_ended = true;
        if (!m_pending.frame)
            return nullptr;
        Timed current = std::move(m_pending);
        m_pending = Timed();
        if (!NextInRange(m_pending)) {
            m_ended = true;
            m_pending = Timed();
        }
        // The last frame runs to End(), or at least one frame past its start; the length is never
        // below 1. Frames at 0 and 40,000 give the first a length of 40,000.
        const long long next = m_pending.frame ? m_pending.time : std::max(End(), current.time + FrameLength());
        return Make(*current.frame, current.time, std::max(1LL, next - current.time));
    }

    // Output frame n is due at n / rate and shows the last source frame
    // that started at or before then.
    boost::intrusive_ptr<IDataVideo> ReadAtRate()
    {
        // Slot n starts at n * fpsDen / fpsNum seconds; at 30000/1001, slot 1 is 33,367 and slot 2
        // is 66,733. Each length is the difference of two rounded slot times, so the slots abut
        // without gaps.
        const long long slot = av_rescale(m_slot, AV_TIME_BASE * m_fpsDen, m_fpsNum);
        const long long nextSlot = av_rescale(m_slot + 1, AV_TIME_BASE * m_fpsDen, m_fpsNum);
        if (!m_shown.frame) {
            if (!NextInRange(m_shown))
                return nullptr;
            // The first kept frame shows from 0, whatever its own time.
            m_shown.time = 0;
        }
        // Frames starting at or before the slot replace the shown one, and those in between are
        // dropped. A later frame stays pending, so slots before it repeat the shown frame.
        for (;;) {
            if (!m_pending.frame && !m_ended && !NextInRange(m_pending))
                m_ended = true;
            if (!m_pending.frame || m_pending.time > slot)
                break;
            m_shown = std::move(m_pending);
            m_pending = Timed();
        }
        // The end is known only once the decoder is exhausted; until then every slot is emitted.
        const long long end = m_ended ? std::max(End(), m_shown.time + FrameLength()) : -1;
        if (end >= 0 && slot >= end)
            return nullptr;
        ++m_slot;
        return Make(*m_shown.frame, slot, nextSlot - slot);
    }

    long long m_fpsNum, m_fpsDen;
    AVRational m_sourceRate;
    long long m_lastSourceTime = 0;
    Timed m_pending, m_shown;
    long long m_slot = 0;
    bool m_ended = false;
};

class DecodedAudio : public DecodedBase<IStreamAudio>
{
public:
    DecodedAudio(boost::intrusive_ptr<PacketSource> source, int stream, const DecodeRange& range, int rate,
                 int channels)
        : DecodedBase(source, stream, range)
    {
        const AVCodecContext& c = m_decoder.Context();
        m_rate = rate > 0 ? rate : c.sample_rate;
        int ch = channels > 0 ? channels : c.ch_layout.nb_channels;
        // The channel count is clamped to 1 or 2.
        ch = std::max(1, std::min(2, ch));
        m_info.Init(Zolvex::Conf::SAMPLE_FMT_S16, m_rate, static_cast<Zolvex::Conf::ChannelLayout>(ch));
        if (m_rate <= 0)
            Fail("Audio stream without a sample rate", ProcessingError::ERROR_INPUT_CORRUPTED);
        // The sample count of a trimmed range; 2,500,000 at 48,000 gives 120,000. -1 means no
        // limit.
        m_limit = range.end >= 0 ? av_rescale(range.end - range.start, m_rate, AV_TIME_BASE) : -1;
    }

    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecAudio> GetFormatCodec() const override
    {
        boost::intrusive_ptr<Zolvex::Conf::IFormatCodecAudio> f = Zolvex::Conf::IFormatCodecAudio::Create();
        f->SetSampleFormat(m_info.format);
        f->SetSampleRate(m_info.sampleRate);
        f->SetChannelLayout(m_info.layout);
        return f;
    }

    boost::intrusive_ptr<IDataAudio> Read() override
    {
        while (!IsTerminated() && !m_done) {
            FramePtr f = m_decoder.Next();
            const uint8_t* const* in = nullptr;
            int count = 0;
            long long skip = 0;
            if (f) {
                const long long t = m_decoder.Time(*f);
                const int inRate = f->sample_rate > 0 ? f->sample_rate : m_decoder.Context().sample_rate;
                if (!m_begun) {
                    // A frame without a time counts as belonging to the output.
                    const long long end = t == AV_NOPTS_VALUE ? 0 : t + av_rescale(f->nb_samples, AV_TIME_BASE, inRate);
                    if (t != AV_NOPTS_VALUE && end <= m_range.start)
                        continue;
                    // The part of the first frame before the start.
                    if (t != AV_NOPTS_VALUE && t < m_range.start)
                        skip = av_rescale(m_range.start - t, m_rate, AV_TIME_BASE);
                    m_begun = true;
                }
                if (m_range.end >= 0 && t != AV_NOPTS_VALUE && t >= m_range.end) {
                    // Dropping the frame makes the conversion below run with no input before the
                    // stream ends.
                    m_done = true;
                    f.reset();
                } else {
                    // Configured per frame, so a change of input format or rate mid-stream is
                    // followed.
                    m_convert.Configure(static_cast<AVSampleFormat>(f->format), inRate, f->ch_layout.nb_channels,
                                        AV_SAMPLE_FMT_S16, m_rate, m_info.GetChannels());
                    in = f->extended_data;
                    count = f->nb_samples;
                }
            }
            // At the decoder's or the range's end, the stream is marked done. If no frame was ever
            // kept, nothing is returned; otherwise the conversion runs once more with a null input
            // and a count of 0.
            if (!f) {
                m_done = true;
                if (!m_begun)
                    return nullptr;
            }
            const int n = m_convert.Convert(in, count, m_buffer);
            boost::intrusive_ptr<IDataAudio> block = Emit(n, skip);
            // Emit returns null when everything converted was skipped or over the limit, and the
            // loop then reads on.
            if (block)
                return block;
        }
        return nullptr;
    }

private:
    boost::intrusive_ptr<IDataAudio> Emit(int n, long long skip)
    {
        // The skip is clamped to what was converted, and the count to what the limit still allows.
        long long first = std::min<long long>(skip, n);
        long long count = n - first;
        if (m_limit >= 0)
            count = std::min(count, m_limit - m_written);
        if (count <= 0) {
            if (m_limit >= 0 && m_written >= m_limit)
                m_done = true;
            return nullptr;
        }
        // Samples are taken from the first buffer plane as packed 16-bit frames of frameBytes
        // each.
        const int frameBytes = m_info.GetBytesPerFrame();
        boost::intrusive_ptr<IDataAudio> d = DataAudioFF::CreateByBuffer(
            m_info, m_buffer[0].data() + first * frameBytes, static_cast<std::size_t>(count * frameBytes));
        // Stamps come from the running sample count, so blocks abut and rounding doesn't
        // accumulate. At 48,000 Hz, blocks of 1024 samples end at 21,333 and 42,667, lasting
        // 21,333 and 21,334.
        d->SetTimestamp(av_rescale(m_written, AV_TIME_BASE, m_rate));
        m_written += count;
        m_position = av_rescale(m_written, AV_TIME_BASE, m_rate);
        d->SetDuration(m_position - d->GetTimestamp());
        if (m_limit >= 0 && m_written >= m_limit)
            m_done = true;
        return d;
    }

    int m_rate = 0;
    Zolvex::Conf::SampleInfo m_info;
    Detail::AudioConvert m_convert;
    std::vector<std::vector<uint8_t>> m_buffer;
    long long m_limit = -1;
    long long m_written = 0;
    bool m_begun = false;
    bool m_done = false;
};

} // namespace

boost::intrusive_ptr<IStreamVideo> CreateDecodedVideo(boost::intrusive_ptr<PacketSource> source, int stream,
                                                      const DecodeRange& range, long long fpsNum, long long fpsDen)
{
    // The constructors may throw, for example when the stream has no decoder or can't be opened.
    return new DecodedVideo(source, stream, range, fpsNum, fpsDen);
}

boost::intrusive_ptr<IStreamAudio> CreateDecodedAudio(boost::intrusive_ptr<PacketSource> source, int stream,
                                                      const DecodeRange& range, int rate, int channels)
{
    return new DecodedAudio(source, stream, range, rate, channels);
}

} // namespace Transcoding
} // namespace Proc
} // namespace Zolvex
