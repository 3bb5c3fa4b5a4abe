#include <Zolvex/Conf/FormatCodec>
#include <Zolvex/Exception>

#include <boost/throw_exception.hpp>

namespace Zolvex {
namespace Conf {

AVSampleFormat SampleFormatFFMPEGFromZolvex(SampleFormats format)
{
    switch (format) {
    case SAMPLE_FMT_S16: return AV_SAMPLE_FMT_S16;
    case SAMPLE_FMT_S32: return AV_SAMPLE_FMT_S32;
    case SAMPLE_FMT_FLT: return AV_SAMPLE_FMT_FLT;
    default: break;
    }
    BOOST_THROW_EXCEPTION(Zolvex::Exception()
                          << Zolvex::TagDescription("Unknown sample format")
                          << Zolvex::TagCallStack(Zolvex::GetCallStack()));
}

int SampleInfo::GetBytesPerFrame() const
{
    if (format == SAMPLE_FMT_NONE || GetChannels() <= 0)
        return 0;
    return av_get_bytes_per_sample(SampleFormatFFMPEGFromZolvex(format)) * GetChannels();
}

namespace {

class FormatCodecVideo : public IFormatCodecVideo, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    AVCodecID GetCodecId() const override { return m_codec; }
    void SetCodecId(AVCodecID id) override { m_codec = id; }
    void InitByPixelAspect(int width, int height, int num, int den) override
    {
        m_width = width;
        m_height = height;
        m_aspectNum = num;
        m_aspectDen = den;
    }
    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }
    int GetPixelAspectNum() const override { return m_aspectNum; }
    int GetPixelAspectDen() const override { return m_aspectDen; }
    void SetFrameRate(int num, int den) override
    {
        m_rateNum = num;
        m_rateDen = den;
    }
    int GetFrameRateNum() const override { return m_rateNum; }
    int GetFrameRateDen() const override { return m_rateDen; }
    void SetPixelFormat(AVPixelFormat f) override { m_pixelFormat = f; }
    AVPixelFormat GetPixelFormat() const override { return m_pixelFormat; }

private:
    AVCodecID m_codec = AV_CODEC_ID_RAWVIDEO;
    int m_width = 0, m_height = 0, m_aspectNum = 1, m_aspectDen = 1;
    int m_rateNum = 0, m_rateDen = 1;
    AVPixelFormat m_pixelFormat = AV_PIX_FMT_NONE;
};

class FormatCodecAudio : public IFormatCodecAudio, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    AVCodecID GetCodecId() const override { return m_codec; }
    void SetCodecId(AVCodecID id) override { m_codec = id; }
    void SetSampleFormat(SampleFormats f) override { m_info.format = f; }
    void SetChannelLayout(ChannelLayout l) override { m_info.layout = l; }
    void SetSampleRate(int rate) override { m_info.sampleRate = rate; }
    SampleInfo GetSampleInfo() const override { return m_info; }

private:
    AVCodecID m_codec = AV_CODEC_ID_PCM_S16LE;
    SampleInfo m_info;
};

} // namespace

boost::intrusive_ptr<IFormatCodecVideo> IFormatCodecVideo::Create()
{
    return new FormatCodecVideo();
}

boost::intrusive_ptr<IFormatCodecAudio> IFormatCodecAudio::Create()
{
    return new FormatCodecAudio();
}

} // namespace Conf
} // namespace Zolvex
