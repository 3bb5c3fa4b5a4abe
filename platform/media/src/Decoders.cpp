#include "AudioConvert.h"
#include "Internal.h"

#include <Zolvex/Proc/DataFF>
#include <Zolvex/Proc/Source>

#include <glog/logging.h>

#include <algorithm>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace Zolvex {
namespace Proc {

using Detail::Fail;
using Detail::FailFF;

namespace {

const AVRational kMicro{1, 1000000};
// Packets in a row the decoder may refuse before the track counts as broken.
const int kMaxBadPackets = 64;

struct FrameDeleter
{
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
typedef std::unique_ptr<AVFrame, FrameDeleter> FramePtr;

struct ContextDeleter
{
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};

// Packets of one raw track in, frames out, with time stamps in
// microseconds from the source's start.
class DecoderCore
{
public:
    DecoderCore(boost::intrusive_ptr<IStreamRaw> raw, int mediaType) : m_raw(std::move(raw))
    {
        if (!m_raw)
            Fail("Decoder without a track");
        if (m_raw->GetMediaType() != mediaType)
            Fail("Track " + std::to_string(m_raw->GetIndex()) + " is not of the decoder's kind");
        Open();
        m_frame.reset(av_frame_alloc());
        if (!m_frame)
            throw std::bad_alloc();
    }

    IStreamRaw* Raw() const { return m_raw.get(); }
    AVCodecContext* Context() const { return m_ctx.get(); }

    // The next decoded frame, or null at the end of the track.
    AVFrame* Receive()
    {
        av_frame_unref(m_frame.get());
        for (;;) {
            int rc = avcodec_receive_frame(m_ctx.get(), m_frame.get());
            if (rc == 0)
                return m_frame.get();
            if (rc == AVERROR_EOF)
                return nullptr;
            if (rc != AVERROR(EAGAIN)) {
                if (++m_badPackets > kMaxBadPackets)
                    FailFF("Can't decode the track", rc, ProcessingError::ERROR_INPUT_CORRUPTED);
                continue;
            }
            if (m_draining)
                return nullptr;
            PacketPtr p = m_raw->ReadPacket();
            if (!p)
                m_draining = true;
            rc = avcodec_send_packet(m_ctx.get(), p.get());
            if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_EOF) {
                // A damaged packet: skip it, the next key frame recovers.
                if (++m_badPackets > kMaxBadPackets)
                    FailFF("Can't decode the track", rc, ProcessingError::ERROR_INPUT_CORRUPTED);
                LOG_FIRST_N(WARNING, 5) << "Skipping a damaged packet of track " << m_raw->GetIndex() << ": "
                                        << Detail::ErrorText(rc);
            } else if (rc >= 0) {
                m_badPackets = 0;
            }
        }
    }

    // Microseconds from the source's start, or `fallback` without a stamp.
    long long Timestamp(const AVFrame* f, long long fallback) const
    {
        const long long pts = f->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE)
            return fallback;
        return av_rescale_q(pts - m_raw->GetStartPts(), m_raw->GetTimeBase(), kMicro);
    }

    // The frame's first sample counted from the source's start, or
    // `fallback` without a stamp.
    long long Samples(const AVFrame* f, int rate, long long fallback) const
    {
        const long long pts = f->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE)
            return fallback;
        return av_rescale_q(pts - m_raw->GetStartPts(), m_raw->GetTimeBase(), AVRational{1, rate});
    }

    long long Duration(const AVFrame* f) const
    {
        return f->pkt_duration > 0 ? av_rescale_q(f->pkt_duration, m_raw->GetTimeBase(), kMicro) : 0;
    }

    // Drops what the decoder holds; the stream must seek before reading on.
    void Flush()
    {
        avcodec_flush_buffers(m_ctx.get());
        m_draining = false;
    }

    bool Seek(long long position)
    {
        const bool ok = m_raw->Seek(position);
        // A flush leaves a sound decoder's state beyond the overlap (the
        // noise generator, the last window's shape): a fresh one decodes
        // the same samples however often the track is read.
        if (m_ctx->codec_type == AVMEDIA_TYPE_AUDIO)
            Open();
        else
            avcodec_flush_buffers(m_ctx.get());
        m_draining = false;
        m_badPackets = 0;
        return ok;
    }

private:
    void Open()
    {
        const AVCodecParameters* par = m_raw->GetCodecParameters();
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        if (!codec)
            Fail("No decoder for " + Zolvex::Conf::CodecIDToTextID(par->codec_id),
                 ProcessingError::ERROR_UNKNOWN, Zolvex::Conf::CodecIDToTextID(par->codec_id));
        std::unique_ptr<AVCodecContext, ContextDeleter> ctx(avcodec_alloc_context3(codec));
        if (!ctx)
            throw std::bad_alloc();
        int rc = avcodec_parameters_to_context(ctx.get(), par);
        if (rc < 0)
            FailFF("Can't set up the decoder", rc);
        ctx->pkt_timebase = m_raw->GetTimeBase();
        // Many tracks decode at once in the editor; a few threads each.
        ctx->thread_count = static_cast<int>(std::min(4u, std::max(1u, std::thread::hardware_concurrency())));
        rc = avcodec_open2(ctx.get(), codec, nullptr);
        if (rc < 0)
            FailFF("Can't open the " + std::string(codec->name) + " decoder", rc);
        m_ctx = std::move(ctx);
    }

    boost::intrusive_ptr<IStreamRaw> m_raw;
    std::unique_ptr<AVCodecContext, ContextDeleter> m_ctx;
    FramePtr m_frame;
    bool m_draining = false;
    int m_badPackets = 0;
};

// Seeking and termination shared by both decoders: RequestSeek stores,
// DoSeek moves the demuxer and the reads skip what lies before the target.
template <class Interface>
class DecoderStream : public Detail::StreamBase<Interface>
{
public:
    DecoderStream(boost::intrusive_ptr<IStreamRaw> raw, int type) : m_core(std::move(raw), type) {}

    long long GetDuration() const override { return m_core.Raw()->GetDuration(); }
    long long GetPosition() override { return m_position; }
    void RequestSeek(long long position, boost::intrusive_ptr<IStream>) override { m_pending = position; }
    void DoSeek() override
    {
        if (m_pending < 0)
            return;
        const long long target = std::max(0LL, m_pending);
        m_pending = -1;
        SeekTo(target);
    }
    bool GetSeekResult() override { return m_seekResult; }
    // Drops the decoder's buffered frames; the next read resumes where the
    // stream stood.
    void ReleaseInternalData() override
    {
        m_core.Flush();
        m_resume = true;
    }

protected:
    virtual void SeekTo(long long target)
    {
        m_seekResult = m_core.Seek(target);
        m_skipUntil = target;
        m_position = target;
        m_resume = false;
    }
    void ResumeIfReleased()
    {
        if (m_resume)
            SeekTo(m_position);
    }

    DecoderCore m_core;
    long long m_position = 0;
    long long m_pending = -1;
    // What lies before the start (encoder delay) is dropped too.
    long long m_skipUntil = 0;
    bool m_seekResult = false;
    bool m_resume = false;
};

class VideoDecoder : public DecoderStream<IStreamVideo>
{
public:
    explicit VideoDecoder(boost::intrusive_ptr<IStreamRaw> raw)
        : DecoderStream(std::move(raw), IStreamRaw::MEDIA_TYPE_VIDEO)
    {
        m_codec = boost::dynamic_pointer_cast<Zolvex::Conf::IFormatCodecVideo>(m_core.Raw()->GetFormatCodec());
        const int num = m_codec ? m_codec->GetFrameRateNum() : 0;
        const int den = m_codec ? m_codec->GetFrameRateDen() : 0;
        m_frameDuration = num > 0 && den > 0 ? 1000000LL * den / num : 40000;
        m_image = m_core.Raw()->IsImage();
    }

    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> GetFormatCodec() const override { return m_codec; }
    boost::intrusive_ptr<IData> ReadStream() override { return Read(); }

    boost::intrusive_ptr<IDataVideo> Read() override
    {
        if (IsTerminated())
            return nullptr;
        if (m_image)
            return ReadImage();
        ResumeIfReleased();
        if (m_ahead)
            return Deliver(std::move(m_ahead));
        boost::intrusive_ptr<IDataVideo> held;
        for (;;) {
            AVFrame* f = m_core.Receive();
            if (!f) {
                // A seek past the last frame shows the last frame.
                m_skipUntil = -1;
                return held ? Deliver(std::move(held)) : nullptr;
            }
            boost::intrusive_ptr<IDataVideo> frame = Wrap(f);
            if (m_skipUntil >= 0) {
                // The picture on show at the target is the last one that
                // starts at or before it, whatever length its stamp gives:
                // recorded pictures come at uneven times.
                if (frame->GetTimestamp() < m_skipUntil) {
                    held = frame;
                    continue;
                }
                const bool after = frame->GetTimestamp() > m_skipUntil;
                m_skipUntil = -1;
                if (held && after) {
                    m_ahead = frame;
                    return Deliver(std::move(held));
                }
            }
            return Deliver(std::move(frame));
        }
    }

protected:
    void SeekTo(long long target) override
    {
        m_ahead.reset();
        if (!m_image)
            return DecoderStream::SeekTo(target);
        m_delivered = false;
        m_seekResult = true;
        m_position = target;
    }

private:
    boost::intrusive_ptr<IDataVideo> Deliver(boost::intrusive_ptr<IDataVideo> frame)
    {
        m_position = frame->GetTimestamp() + frame->GetDuration();
        return frame;
    }

    boost::intrusive_ptr<IDataVideo> Wrap(const AVFrame* f)
    {
        boost::intrusive_ptr<IDataVideo> frame = DataVideoFF::Wrap(f);
        AVFrame* own = frame->GetFrame();
        if (own->sample_aspect_ratio.num <= 0 || own->sample_aspect_ratio.den <= 0)
            own->sample_aspect_ratio = m_codec ? AVRational{m_codec->GetPixelAspectNum(), m_codec->GetPixelAspectDen()}
                                               : AVRational{1, 1};
        const long long ts = m_core.Timestamp(f, m_position);
        const long long duration = m_core.Duration(f);
        frame->SetTimestamp(ts);
        frame->SetDuration(duration > 0 ? duration : m_frameDuration);
        return frame;
    }

    // A picture decodes once and is handed out once after every seek.
    boost::intrusive_ptr<IDataVideo> ReadImage()
    {
        if (!m_picture) {
            AVFrame* f = m_core.Receive();
            if (!f)
                Fail("The picture can't be decoded", ProcessingError::ERROR_INPUT_CORRUPTED);
            m_picture = Wrap(f);
            m_picture->SetTimestamp(0);
        }
        if (m_delivered)
            return nullptr;
        m_delivered = true;
        return m_picture;
    }

    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> m_codec;
    long long m_frameDuration = 40000;
    bool m_image = false;
    bool m_delivered = false;
    boost::intrusive_ptr<IDataVideo> m_picture;
    // Read past a seek's target, handed out next.
    boost::intrusive_ptr<IDataVideo> m_ahead;
};

// Hands out interleaved sound in the format its description names: the
// track's rate, at most two channels, 16-bit, 32-bit or float samples.
class AudioDecoder : public DecoderStream<IStreamAudio>
{
public:
    explicit AudioDecoder(boost::intrusive_ptr<IStreamRaw> raw)
        : DecoderStream(std::move(raw), IStreamRaw::MEDIA_TYPE_AUDIO)
    {
        m_codec = boost::dynamic_pointer_cast<Zolvex::Conf::IFormatCodecAudio>(m_core.Raw()->GetFormatCodec());
        m_info = m_codec ? m_codec->GetSampleInfo() : Zolvex::Conf::SampleInfo();
        if (m_info.sampleRate <= 0 || m_info.GetChannels() <= 0 || m_info.format == Zolvex::Conf::SAMPLE_FMT_NONE)
            Fail("The sound track has no usable format", ProcessingError::ERROR_INPUT_CORRUPTED);
    }

    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecAudio> GetFormatCodec() const override { return m_codec; }
    boost::intrusive_ptr<IData> ReadStream() override { return Read(); }

    boost::intrusive_ptr<IDataAudio> Read() override
    {
        if (IsTerminated())
            return nullptr;
        ResumeIfReleased();
        for (;;) {
            AVFrame* f = m_core.Receive();
            if (!f)
                return nullptr;
            if (f->nb_samples <= 0 || f->ch_layout.nb_channels <= 0)
                continue;
            const int rate = m_info.sampleRate;
            // Counted in samples so that seeks land on the exact sample.
            long long first = m_core.Samples(f, rate, m_nextSample);
            m_convert.Configure(static_cast<AVSampleFormat>(f->format), f->sample_rate, f->ch_layout.nb_channels,
                                Zolvex::Conf::SampleFormatFFMPEGFromZolvex(m_info.format), rate,
                                m_info.GetChannels());
            int count = m_convert.Convert(f->extended_data, f->nb_samples, m_buffer);
            int skip = 0;
            if (m_skipUntil >= 0) {
                const long long target = av_rescale_rnd(m_skipUntil, rate, 1000000, AV_ROUND_UP);
                if (target - first >= count)
                    continue;
                skip = static_cast<int>(std::max(0LL, target - first));
                m_skipUntil = -1;
            }
            count -= skip;
            if (count <= 0)
                continue;
            first += skip;
            m_nextSample = first + count;
            const std::size_t bytes = static_cast<std::size_t>(m_info.GetBytesPerFrame());
            boost::intrusive_ptr<IDataAudio> s =
                DataAudioFF::CreateByBuffer(m_info, m_buffer[0].data() + skip * bytes, count * bytes);
            const long long ts = av_rescale(first, 1000000, rate);
            s->SetTimestamp(ts);
            s->SetDuration(av_rescale(m_nextSample, 1000000, rate) - ts);
            m_position = ts + s->GetDuration();
            return s;
        }
    }

protected:
    // Sound codecs overlap neighbouring packets, so the packet at a seek
    // target decodes whole only after the one before it: decoding starts a
    // little earlier and what lies before the target is dropped.
    void SeekTo(long long target) override
    {
        const long long preroll = 100000;
        DecoderStream::SeekTo(std::max(0LL, target - preroll));
        m_skipUntil = target;
        m_position = target;
    }

private:
    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecAudio> m_codec;
    Zolvex::Conf::SampleInfo m_info;
    Detail::AudioConvert m_convert;
    std::vector<std::vector<uint8_t>> m_buffer;
    long long m_nextSample = 0;
};

} // namespace

namespace Detail {

boost::intrusive_ptr<IStreamVideo> CreateVideoDecoder(boost::intrusive_ptr<IStreamRaw> raw)
{
    return new VideoDecoder(std::move(raw));
}

boost::intrusive_ptr<IStreamAudio> CreateAudioDecoder(boost::intrusive_ptr<IStreamRaw> raw)
{
    return new AudioDecoder(std::move(raw));
}

} // namespace Detail
} // namespace Proc
} // namespace Zolvex
