/*
 * Encodes video for codecs whose clock counts frames. OpenFor builds the codec context so that one
 * tick equals one frame, using the input's frame rate or 25 fps when none is set. Prepare then
 * scales and converts each sample to the codec's size and pixel format, and moves its microsecond
 * timestamp onto that clock. NeedsFrameClock picks the codecs that take this path.
 */
#include "FrameClockEncoder.h"

#include "EncoderBase.h"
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

class FrameClockVideoEncoder : public VideoEncoderBase
{
public:
    FrameClockVideoEncoder(boost::intrusive_ptr<IStreamVideo> input, const Property& codec)
        : VideoEncoderBase(input, codec, FindEncoder(codec, AVMEDIA_TYPE_VIDEO))
    {
    }
    ~FrameClockVideoEncoder() override { sws_freeContext(m_sws); }

    // Before OpenFor has built the context, the default 25 fps clock is reported.
    AVRational GetTimeBase() const override { return m_context ? m_context->time_base : AVRational{1, 25}; }

private:
    void Prepare(const IDataVideo& sample, AVFrame* f) override
    {
        const AVFrame* src = sample.GetFrame();
        AllocateFrame(f);
        // The cached context is reused while the source and target geometry and formats stay the
        // same, and rebuilt when they change.
        m_sws = sws_getCachedContext(m_sws, src->width, src->height, static_cast<AVPixelFormat>(src->format), f->width,
                                     f->height, m_context->pix_fmt, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!m_sws)
            Fail("Can't set up the frame scaler");
        sws_scale(m_sws, src->data, src->linesize, 0, src->height, f->data, f->linesize);
        // The frame's slot on the codec's clock.
        f->pts = Ascending(av_rescale_q_rnd(sample.GetTimestamp(), AVRational{1, 1000000}, m_context->time_base,
                                            static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX)));
    }

    void OpenFor(int width, int height) override
    {
        AVCodecContext* c = NewContext();
        AVRational rate{25, 1};
        boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> in = m_input->GetFormatCodec();
        // A rate is taken from the input only when both of its parts are positive.
        if (in && in->GetFrameRateNum() > 0 && in->GetFrameRateDen() > 0)
            rate = AVRational{in->GetFrameRateNum(), in->GetFrameRateDen()};
        // Fits the rate to these codecs' 65535 limit: 90000/3003 reduces exactly to 30000/1001,
        // while larger terms are approximated.
        av_reduce(&rate.num, &rate.den, rate.num, rate.den, 65535);
        c->width = width;
        c->height = height;
        c->pix_fmt = m_codec->pix_fmts ? m_codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
        c->framerate = rate;
        // The time base is the inverse of the rate, so 30000/1001 fps gives ticks of 1001/30000 s,
        // one per frame.
        c->time_base = av_inv_q(rate);
        c->sample_aspect_ratio = AVRational{1, 1};
        const long long bitrate = ChildInt(m_codecProperty, FC::TAG_BITRATE, 0);
        if (bitrate > 0)
            c->bit_rate = bitrate;
        // One keyframe about every ten seconds: 250 frames at 25 fps, or 300 at 30000/1001.
        c->gop_size = static_cast<int>(std::lround(av_q2d(rate) * 10));
        c->thread_count = 0;
        Open(nullptr);
    }

    void OnPacket(AVPacket& p) override
    {
        // One tick is one frame, so a missing or zero duration becomes a single frame.
        if (p.duration <= 0)
            p.duration = 1;
    }

    SwsContext* m_sws = nullptr;
};

} // namespace

bool NeedsFrameClock(const Property& codec)
{
    // The codec is matched by its text name in the description; a missing or unknown name maps to
    // AV_CODEC_ID_NONE and so gives false.
    switch (Zolvex::Conf::TextIDToCodecID(ChildString(codec, FC::TAG_CODEC_ID))) {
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
