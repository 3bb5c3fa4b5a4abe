// What the encoders share: the codec description's values, the codec
// context, the send/receive loop, and for video the frame-by-frame reading.
#pragma once

#include "Internal.h"

#include <Zolvex/Proc/Encoder>

#include <memory>
#include <string>
#include <utility>

namespace Zolvex {
namespace Proc {
namespace Detail {

// The encoder named in the codec description when FFmpeg has it for that
// codec, else FFmpeg's preferred one; fails for an unknown codec.
const AVCodec* FindEncoder(const Zolvex::Core::Property& codec, AVMediaType type);

inline const Zolvex::Core::Property* Child(const Zolvex::Core::Property& p, const char* name)
{
    const Zolvex::Core::Property* c = p.ChildOrNull(name);
    return c && c->HasValue() ? c : nullptr;
}

inline long long ChildInt(const Zolvex::Core::Property& p, const char* name, long long def)
{
    const Zolvex::Core::Property* c = Child(p, name);
    return c ? c->GetInt64() : def;
}

inline std::string ChildString(const Zolvex::Core::Property& p, const char* name)
{
    const Zolvex::Core::Property* c = Child(p, name);
    return c ? c->GetString() : std::string();
}

inline bool ChildBool(const Zolvex::Core::Property& p, const char* name)
{
    const Zolvex::Core::Property* c = Child(p, name);
    return c && c->GetBool();
}

struct ContextDeleter
{
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter
{
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

template <class Interface>
class EncoderBase : public IEncoder, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    // `codec` is the FFmpeg encoder the description asks for, never null.
    EncoderBase(boost::intrusive_ptr<Interface> input, const Zolvex::Core::Property& description, const AVCodec* codec)
        : m_input(input), m_codecProperty(description), m_codec(codec), m_frame(av_frame_alloc())
    {
        if (!m_input)
            Fail("Encoder without input");
        if (!m_frame)
            throw std::bad_alloc();
    }

    std::string GetImplName() const override { return m_codec->name; }
    AVMediaType GetMediaType() const override { return m_codec->type; }
    boost::intrusive_ptr<IStream> GetInput() const override { return m_input; }
    const Zolvex::Core::Property& GetCodecProperty() const override { return m_codecProperty; }
    const AVCodecContext* GetContext() const override { return m_context.get(); }
    bool HasInput() const override { return m_hasInput; }
    AVRational GetTimeBase() const override { return m_context ? m_context->time_base : AVRational{1, 1000000}; }

protected:
    AVCodecContext* NewContext()
    {
        m_context.reset(avcodec_alloc_context3(m_codec));
        if (!m_context)
            throw std::bad_alloc();
        if (ChildBool(m_codecProperty, Zolvex::Conf::IFormatCodec::TAG_GLOBAL_HEADER))
            m_context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        return m_context.get();
    }

    void Open(AVDictionary** options)
    {
        const int rc = avcodec_open2(m_context.get(), m_codec, options);
        if (rc < 0)
            FailFF(std::string("Can't open encoder ") + m_codec->name, rc);
    }

    // Sends a frame (null: end) and collects every packet ready.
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
            OnPacket(*p);
            out.push_back(std::move(p));
        }
    }

    virtual void OnPacket(AVPacket&) {}

    // The input's next sample; null once it has ended, flushed by then.
    auto NextSample(Packets& out) -> decltype(std::declval<Interface&>().Read())
    {
        if (m_flushed)
            return nullptr;
        auto sample = m_input->Read();
        if (!sample)
            Flush(out);
        else
            m_hasInput = true;
        return sample;
    }

    boost::intrusive_ptr<Interface> m_input;
    Zolvex::Core::Property m_codecProperty;
    const AVCodec* m_codec;
    std::unique_ptr<AVCodecContext, ContextDeleter> m_context;
    std::unique_ptr<AVFrame, FrameDeleter> m_frame;
    bool m_flushed = false;
    std::atomic<bool> m_hasInput{false};
};

// Opens on the first frame's size; each frame in is sent on its own.
class VideoEncoderBase : public EncoderBase<IStreamVideo>
{
public:
    using EncoderBase::EncoderBase;

    bool ReadAndEncode(Packets& out) override
    {
        boost::intrusive_ptr<IDataVideo> sample = NextSample(out);
        if (!sample)
            return false;
        const AVFrame* src = sample->GetFrame();
        if (!m_context)
            OpenFor(src->width, src->height);
        AVFrame* f = m_frame.get();
        Prepare(*sample, f);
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

protected:
    virtual void OpenFor(int width, int height) = 0;
    // Fills the frame to send, picture and time stamp, from the sample.
    virtual void Prepare(const IDataVideo& sample, AVFrame* f) = 0;

    // Gives the frame its own buffer in the context's size and format.
    void AllocateFrame(AVFrame* f)
    {
        f->format = m_context->pix_fmt;
        f->width = m_context->width;
        f->height = m_context->height;
        const int rc = av_frame_get_buffer(f, 0);
        if (rc < 0)
            FailFF("Can't allocate a video frame", rc);
    }

    // Two frames never share a time stamp: a later one moves past the last.
    long long Ascending(long long pts)
    {
        if (m_havePts && pts <= m_lastPts)
            pts = m_lastPts + 1;
        m_havePts = true;
        m_lastPts = pts;
        return pts;
    }

private:
    bool m_havePts = false;
    long long m_lastPts = 0;
};

} // namespace Detail
} // namespace Proc
} // namespace Zolvex
