#include "PacketCopyInput.h"

#include "../Internal.h"

namespace Zolvex {
namespace Proc {
namespace Transcoding {

using Detail::Fail;
using Detail::FailFF;

namespace {

struct ContextDeleter
{
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};

// What the converter asks of an input's stream: only its length, for progress.
class Span : public Detail::StreamBase<IStream>
{
public:
    explicit Span(long long duration) : m_duration(duration) {}
    long long GetDuration() const override { return m_duration; }
    long long GetPosition() override { return 0; }
    boost::intrusive_ptr<IData> ReadStream() override { return nullptr; }
    boost::intrusive_ptr<Zolvex::Conf::IFormatCodec> GetFormatCodecBase() const override { return nullptr; }

private:
    long long m_duration;
};

class PacketCopyInput : public IEncoder, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    PacketCopyInput(boost::intrusive_ptr<IStreamRaw> track, long long start, long long end, long long duration)
        : m_track(track), m_span(new Span(duration)), m_codec("")
    {
        const AVCodecParameters* par = track->GetCodecParameters();
        m_timeBase = track->GetTimeBase();
        // Packet times are counted from the source's start.
        m_start = track->GetStartPts() + av_rescale_q(start, AVRational{1, AV_TIME_BASE}, m_timeBase);
        m_end = end < 0 ? -1 : track->GetStartPts() + av_rescale_q(end, AVRational{1, AV_TIME_BASE}, m_timeBase);
        m_context.reset(avcodec_alloc_context3(nullptr));
        if (!m_context)
            throw std::bad_alloc();
        const int rc = avcodec_parameters_to_context(m_context.get(), par);
        if (rc < 0)
            FailFF("Can't describe a copied stream", rc);
        // The output container picks its own tag for the codec.
        m_context->codec_tag = 0;
        m_context->time_base = m_timeBase;
        boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> video(
            dynamic_cast<Zolvex::Conf::IFormatCodecVideo*>(track->GetFormatCodec().get()));
        if (video && video->GetFrameRateNum() > 0 && video->GetFrameRateDen() > 0)
            m_context->framerate = AVRational{video->GetFrameRateNum(), video->GetFrameRateDen()};
        m_codec.SetChildT<std::string>(Zolvex::Conf::IFormatCodec::TAG_CODEC_ID, avcodec_get_name(par->codec_id));
    }

    std::string GetImplName() const override { return "copy"; }
    AVMediaType GetMediaType() const override { return m_context->codec_type; }
    boost::intrusive_ptr<IStream> GetInput() const override { return m_span; }
    const Zolvex::Core::Property& GetCodecProperty() const override { return m_codec; }
    const AVCodecContext* GetContext() const override { return m_context.get(); }
    // Open from the start on the source's parameters: never waited for.
    bool HasInput() const override { return true; }
    AVRational GetTimeBase() const override { return m_timeBase; }
    void OpenWithoutInput() override {}
    void Flush(Packets&) override { m_done = true; }

    bool ReadAndEncode(Packets& out) override
    {
        while (!m_done) {
            PacketPtr p = m_track->ReadPacket();
            if (!p) {
                m_done = true;
                break;
            }
            const long long pts = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
            if (pts == AV_NOPTS_VALUE)
                continue;
            // Before the start: the seek lands on a key frame at or before
            // it; a copied video starts on that key frame exactly.
            if (pts < m_start)
                continue;
            if (!m_started && m_context->codec_type == AVMEDIA_TYPE_VIDEO && !(p->flags & AV_PKT_FLAG_KEY))
                continue;
            if (m_end >= 0 && pts >= m_end) {
                m_done = true;
                break;
            }
            if (!m_started && m_context->codec_type == AVMEDIA_TYPE_VIDEO && pts > m_start &&
                (p->dts == AV_NOPTS_VALUE || p->dts == p->pts)) {
                // The picture starts with the output, as the sound does: its
                // first frame shows from 0 (frames shown in decoding order
                // only, so that no other frame comes before it).
                if (p->duration > 0)
                    p->duration += pts - m_start;
                p->pts = p->dts = m_start;
            }
            m_started = true;
            if (p->pts != AV_NOPTS_VALUE)
                p->pts -= m_start;
            if (p->dts != AV_NOPTS_VALUE)
                p->dts -= m_start;
            out.push_back(std::move(p));
            return true;
        }
        return false;
    }

private:
    boost::intrusive_ptr<IStreamRaw> m_track;
    boost::intrusive_ptr<IStream> m_span;
    Zolvex::Core::Property m_codec;
    std::unique_ptr<AVCodecContext, ContextDeleter> m_context;
    AVRational m_timeBase{1, AV_TIME_BASE};
    long long m_start = 0;
    long long m_end = -1;
    bool m_started = false;
    bool m_done = false;
};

} // namespace

boost::intrusive_ptr<IEncoder> CreatePacketCopyInput(boost::intrusive_ptr<IStreamRaw> track, long long start,
                                                    long long end, long long duration)
{
    if (!track)
        Fail("Stream copy without a source track");
    return new PacketCopyInput(track, start, end, duration);
}

} // namespace Transcoding
} // namespace Proc
} // namespace Zolvex
