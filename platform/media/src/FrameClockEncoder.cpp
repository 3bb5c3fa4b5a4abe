#include "FrameClockEncoder.h"

#include "Internal.h"

#include <Zolvex/Conf/FormatCodec>

#include <glog/logging.h>

#include <cmath>

extern "C" {
#include <libswscale/swscale.h>
}

namespace Zolvex {
namespace Proc {
namespace Detail {

typedef Zolvex::Core::Property Property;
typedef Zolvex::Conf::IFormatCodec FC;

namespace {

std::string Text(const Property& p, const char* name)
{
    const Property::const_iterator it = p.FindChild(name);
    return it != p.end() && it->HasValue() ? it->GetString() : std::string();
}

long long Int(const Property& p, const char* name, long long def)
{
    const Property::const_iterator it = p.FindChild(name);
    return it != p.end() && it->HasValue() ? it->GetInt64() : def;
}

struct ContextDeleter
{
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter
{
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

class FrameClockVideoEncoder : public IEncoder, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    FrameClockVideoEncoder(boost::intrusive_ptr<IStreamVideo> input, const Property& codec)
        : m_input(input), m_codecProperty(codec), m_frame(av_frame_alloc())
    {
        if (!m_input)
            Fail("Encoder without input");
        if (!m_frame)
            throw std::bad_alloc();
        const std::string id = Text(codec, FC::TAG_CODEC_ID);
        const AVCodecID codecId = Zolvex::Conf::TextIDToCodecID(id);
        const std::string name = Text(codec, FC::TAG_NAME);
        m_codec = name.empty() ? nullptr : avcodec_find_encoder_by_name(name.c_str());
        if (!m_codec || m_codec->id != codecId)
            m_codec = avcodec_find_encoder(codecId);
        if (!m_codec)
            Fail("No encoder for codec '" + id + "'", ProcessingError::ERROR_NO_ENCODER, id);
    }
    ~FrameClockVideoEncoder() override { sws_freeContext(m_sws); }

    std::string GetImplName() const override { return m_codec->name; }
    AVMediaType GetMediaType() const override { return AVMEDIA_TYPE_VIDEO; }
    boost::intrusive_ptr<IStream> GetInput() const override { return m_input; }
    const Property& GetCodecProperty() const override { return m_codecProperty; }
    const AVCodecContext* GetContext() const override { return m_context.get(); }
    AVRational GetTimeBase() const override { return m_context ? m_context->time_base : AVRational{1, 25}; }

    bool ReadAndEncode(Packets& out) override
    {
        if (m_flushed)
            return false;
        boost::intrusive_ptr<IDataVideo> sample = m_input->Read();
        if (!sample) {
            Flush(out);
            return false;
        }
        const AVFrame* src = sample->GetFrame();
        if (!m_context)
            OpenFor(src->width, src->height);
        AVFrame* f = m_frame.get();
        f->format = m_context->pix_fmt;
        f->width = m_context->width;
        f->height = m_context->height;
        int rc = av_frame_get_buffer(f, 0);
        if (rc < 0)
            FailFF("Can't allocate a video frame", rc);
        m_sws = sws_getCachedContext(m_sws, src->width, src->height, static_cast<AVPixelFormat>(src->format), f->width,
                                     f->height, m_context->pix_fmt, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!m_sws)
            Fail("Can't set up the frame scaler");
        sws_scale(m_sws, src->data, src->linesize, 0, src->height, f->data, f->linesize);
        // The frame's slot on the codec's clock; two frames never share one.
        long long pts = av_rescale_q_rnd(sample->GetTimestamp(), AVRational{1, 1000000}, m_context->time_base,
                                         static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
        if (m_havePts && pts <= m_lastPts)
            pts = m_lastPts + 1;
        m_havePts = true;
        m_lastPts = pts;
        f->pts = pts;
        Send(f, out);
        av_frame_unref(f);
        return true;
    }

    void Flush(Packets& out) override
    {
        if (m_flushed)
            return;
        m_flushed = true;
        if (m_context)
            Send(nullptr, out);
    }

    void OpenWithoutInput() override
    {
        if (m_context)
            return;
        boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> in = m_input->GetFormatCodec();
        if (!in || in->GetWidth() <= 0 || in->GetHeight() <= 0)
            Fail("Video stream has neither frames nor a frame size");
        OpenFor(in->GetWidth(), in->GetHeight());
    }

private:
    void OpenFor(int width, int height)
    {
        m_context.reset(avcodec_alloc_context3(m_codec));
        if (!m_context)
            throw std::bad_alloc();
        AVCodecContext* c = m_context.get();
        AVRational rate{25, 1};
        boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> in = m_input->GetFormatCodec();
        if (in && in->GetFrameRateNum() > 0 && in->GetFrameRateDen() > 0)
            rate = AVRational{in->GetFrameRateNum(), in->GetFrameRateDen()};
        av_reduce(&rate.num, &rate.den, rate.num, rate.den, 65535);
        c->width = width;
        c->height = height;
        c->pix_fmt = m_codec->pix_fmts ? m_codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
        c->framerate = rate;
        c->time_base = av_inv_q(rate);
        c->sample_aspect_ratio = AVRational{1, 1};
        const long long bitrate = Int(m_codecProperty, FC::TAG_BITRATE, 0);
        if (bitrate > 0)
            c->bit_rate = bitrate;
        c->gop_size = static_cast<int>(std::lround(av_q2d(rate) * 10));
        c->thread_count = 0;
        const Property::const_iterator global = m_codecProperty.FindChild(FC::TAG_GLOBAL_HEADER);
        if (global != m_codecProperty.end() && global->HasValue() && global->GetBool())
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        const int rc = avcodec_open2(c, m_codec, nullptr);
        if (rc < 0)
            FailFF(std::string("Can't open encoder ") + m_codec->name, rc);
    }

    void Send(const AVFrame* frame, Packets& out)
    {
        int rc = avcodec_send_frame(m_context.get(), frame);
        if (rc < 0 && rc != AVERROR_EOF)
            FailFF(std::string("Encoding failed in ") + m_codec->name, rc);
        for (;;) {
            PacketPtr p(av_packet_alloc());
            if (!p)
                throw std::bad_alloc();
            rc = avcodec_receive_packet(m_context.get(), p.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                break;
            if (rc < 0)
                FailFF(std::string("Encoding failed in ") + m_codec->name, rc);
            if (p->duration <= 0)
                p->duration = 1;
            out.push_back(std::move(p));
        }
    }

    boost::intrusive_ptr<IStreamVideo> m_input;
    Property m_codecProperty;
    const AVCodec* m_codec = nullptr;
    std::unique_ptr<AVCodecContext, ContextDeleter> m_context;
    std::unique_ptr<AVFrame, FrameDeleter> m_frame;
    SwsContext* m_sws = nullptr;
    bool m_flushed = false;
    bool m_havePts = false;
    long long m_lastPts = 0;
};

} // namespace

bool NeedsFrameClock(const Property& codec)
{
    switch (Zolvex::Conf::TextIDToCodecID(Text(codec, FC::TAG_CODEC_ID))) {
    case AV_CODEC_ID_MPEG4:
    case AV_CODEC_ID_H263:
    case AV_CODEC_ID_H263P:
    case AV_CODEC_ID_MSMPEG4V2:
    case AV_CODEC_ID_MSMPEG4V3:
    case AV_CODEC_ID_FLV1:
        return true;
    default:
        return false;
    }
}

boost::intrusive_ptr<IEncoder> CreateFrameClockVideoEncoder(boost::intrusive_ptr<IStreamVideo> input,
                                                           const Property& codec)
{
    return new FrameClockVideoEncoder(input, codec);
}

} // namespace Detail
} // namespace Proc
} // namespace Zolvex
