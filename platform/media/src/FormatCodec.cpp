/*
 * Converts between the library's sample formats and FFmpeg's, and between FFmpeg codec IDs and
 * their descriptor names, and keeps video and audio codec settings as children of a named Property
 * tree. FormatCodecBase stores the codec as its text name under TAG_CODEC_ID. Every getter reads
 * its child back through a Read helper, which falls back to a default when the child is missing,
 * has no value or fails to convert. The video and audio classes add their own children to the same
 * tree. Load swaps in a whole tree but keeps the object's own name.
 */
#include <Zolvex/Conf/FormatCodec>
#include <Zolvex/Exception>

#include <boost/throw_exception.hpp>

#include <algorithm>

extern "C" {
#include <libavcodec/codec_desc.h>
}

namespace Zolvex {
namespace Conf {

// Only S16, S32 and FLT have an FFmpeg counterpart; any other value, SAMPLE_FMT_NONE included,
// falls through to the throw.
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

std::string CodecIDToTextID(AVCodecID id)
{
    // When FFmpeg has no descriptor for the id, the result is the text "none" rather than an empty
    // string.
    const AVCodecDescriptor* d = avcodec_descriptor_get(id);
    return d ? d->name : "none";
}

AVCodecID TextIDToCodecID(const std::string& text)
{
    // A name with no descriptor yields AV_CODEC_ID_NONE, so callers cannot tell an unknown name
    // from an explicit "none" codec.
    const AVCodecDescriptor* d = avcodec_descriptor_get_by_name(text.c_str());
    return d ? d->id : AV_CODEC_ID_NONE;
}

// Estimates bits per second as bits-per-pixel times pixels times frames per second. For example,
// an unlisted codec such as H.264 at 1920x1080 and 25 fps with a negative quality gives 0.1 * 1920
// * 1080 * 25 = 5,184,000.
long long GetDefaultVideoBitrate(const std::string& codecId, int width, int height, double frameRate,
                                 int quality)
{
    // A zero or negative size means there is nothing to encode, so the estimate is 0.
    if (width <= 0 || height <= 0)
        return 0;
    // The negated test also catches NaN, which fails every comparison, and replaces it with 25
    // fps.
    if (!(frameRate > 0))
        frameRate = 25;
    // Bits per pixel and frame at the default quality: intra-only codecs
    // need several times what a motion-compensated one does.
    double bpp = 0.1;
    const AVCodecID id = TextIDToCodecID(codecId);
    if (id == AV_CODEC_ID_MJPEG)
        bpp = 0.6;
    else if (id == AV_CODEC_ID_HEVC)
        bpp = 0.06;
    else if (id == AV_CODEC_ID_MPEG4 || id == AV_CODEC_ID_MPEG2VIDEO)
        bpp = 0.15;
    // A negative quality keeps the base rate. Otherwise quality 0 scales it by 0.25, quality 50 by
    // 1.0, and quality 100 or more by 1.75.
    if (quality >= 0)
        bpp *= 0.25 + 1.5 * std::min(quality, 100) / 100.0;
    return static_cast<long long>(bpp * width * height * frameRate);
}

// Bytes for one sample across all channels; S16 stereo gives 2 * 2 = 4. The NONE test keeps that
// value away from the throwing conversion.
int SampleInfo::GetBytesPerFrame() const
{
    if (format == SAMPLE_FMT_NONE || GetChannels() <= 0)
        return 0;
    return av_get_bytes_per_sample(SampleFormatFFMPEGFromZolvex(format)) * GetChannels();
}

namespace {

typedef Zolvex::Core::Property Property;

// Returns def when the child is absent, holds no value, or its value cannot be read as an integer.
long long ReadInt(const Property& p, const char* tag, long long def)
{
    const Property::const_iterator it = p.FindChild(tag);
    if (it == p.end() || !it->HasValue())
        return def;
    try {
        return it->GetInt64();
    } catch (const std::exception&) {
        return def;
    }
}

Property::Rational ReadRational(const Property& p, const char* tag, const Property::Rational& def)
{
    const Property::const_iterator it = p.FindChild(tag);
    if (it == p.end() || !it->HasValue())
        return def;
    try {
        return it->GetRational();
    } catch (const std::exception&) {
        return def;
    }
}

// A name that is readable but unknown yields AV_CODEC_ID_NONE, not def; def is used only when the
// child is missing or unreadable.
AVCodecID ReadCodec(const Property& p, AVCodecID def)
{
    const Property::const_iterator it = p.FindChild(IFormatCodec::TAG_CODEC_ID);
    if (it == p.end() || !it->HasValue())
        return def;
    try {
        return TextIDToCodecID(it->GetString());
    } catch (const std::exception&) {
        return def;
    }
}

// Rationals may hold a zero denominator only as "unset"; boost refuses them.
Property::Rational MakeRational(int num, int den)
{
    return den == 0 ? Property::Rational(0) : Property::Rational(num, den);
}

// Shared by the video and audio settings: the interface is the template parameter, and reference
// counting comes privately from RefCountImpl.
template <class Interface>
class FormatCodecBase : public Interface, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    FormatCodecBase(AVCodecID def) : m_default(def), m_property("format_codec")
    {
        // Writing the default's name at once means a fresh object already carries a codec child.
        m_property.SetChildT<std::string>(IFormatCodec::TAG_CODEC_ID, CodecIDToTextID(def));
    }
    AVCodecID GetCodecId() const override { return ReadCodec(m_property, m_default); }
    void SetCodecId(AVCodecID id) override
    {
        m_property.SetChildT<std::string>(IFormatCodec::TAG_CODEC_ID, CodecIDToTextID(id));
    }
    const Property& GetProperty() const override { return m_property; }
    Property& GetProperty() override { return m_property; }
    void Load(const Property& property) override
    {
        // The incoming tree's name is dropped so that this object keeps "format_codec".
        const std::string name = m_property.GetName();
        m_property = property;
        m_property.SetName(name);
    }

protected:
    AVCodecID m_default;
    Property m_property;
};

class FormatCodecVideo : public FormatCodecBase<IFormatCodecVideo>
{
public:
    FormatCodecVideo() : FormatCodecBase(AV_CODEC_ID_RAWVIDEO) {}

    void InitByPixelAspect(int width, int height, int num, int den) override
    {
        m_property.SetChildT<long long>(TAG_WIDTH, width);
        m_property.SetChildT<long long>(TAG_HEIGHT, height);
        // Property::Rational normalises its values, so a 16/12 aspect reads back as 4/3. A zero
        // denominator is stored as 0, which reads back as 0/1.
        m_property.SetChildT<Property::Rational>(TAG_PIXEL_ASPECT, MakeRational(num, den));
    }
    // An unset size reads as 0; an unset pixel aspect reads as 1/1.
    int GetWidth() const override { return static_cast<int>(ReadInt(m_property, TAG_WIDTH, 0)); }
    int GetHeight() const override { return static_cast<int>(ReadInt(m_property, TAG_HEIGHT, 0)); }
    int GetPixelAspectNum() const override
    {
        return static_cast<int>(ReadRational(m_property, TAG_PIXEL_ASPECT, Property::Rational(1)).numerator());
    }
    int GetPixelAspectDen() const override
    {
        return static_cast<int>(ReadRational(m_property, TAG_PIXEL_ASPECT, Property::Rational(1)).denominator());
    }
    void SetFrameRate(int num, int den) override
    {
        m_property.SetChildT<Property::Rational>(TAG_FPS, MakeRational(num, den));
    }
    int GetFrameRateNum() const override
    {
        // An unset rate reads as 0/1, so callers must check the numerator before using it.
        return static_cast<int>(ReadRational(m_property, TAG_FPS, Property::Rational(0)).numerator());
    }
    int GetFrameRateDen() const override
    {
        return static_cast<int>(ReadRational(m_property, TAG_FPS, Property::Rational(0)).denominator());
    }
    // The enum is stored as a plain integer and cast back on read, with AV_PIX_FMT_NONE as the
    // default.
    void SetPixelFormat(AVPixelFormat f) override { m_property.SetChildT<long long>(TAG_PIX_FMT, f); }
    AVPixelFormat GetPixelFormat() const override
    {
        return static_cast<AVPixelFormat>(ReadInt(m_property, TAG_PIX_FMT, AV_PIX_FMT_NONE));
    }
};

class FormatCodecAudio : public FormatCodecBase<IFormatCodecAudio>
{
public:
    FormatCodecAudio() : FormatCodecBase(AV_CODEC_ID_PCM_S16LE) {}

    void SetSampleFormat(SampleFormats f) override { m_property.SetChildT<long long>(TAG_SAMPLE_FORMAT, f); }
    void SetChannelLayout(ChannelLayout l) override { m_property.SetChildT<long long>(TAG_CHANNEL_LAYOUT, l); }
    void SetSampleRate(int rate) override { m_property.SetChildT<long long>(TAG_SAMPLE_RATE, rate); }
    SampleInfo GetSampleInfo() const override
    {
        SampleInfo info;
        // Each of the three parts falls back to its NONE or zero value on its own, so a partly
        // filled tree still yields a SampleInfo.
        info.Init(static_cast<SampleFormats>(ReadInt(m_property, TAG_SAMPLE_FORMAT, SAMPLE_FMT_NONE)),
                  static_cast<int>(ReadInt(m_property, TAG_SAMPLE_RATE, 0)),
                  static_cast<ChannelLayout>(ReadInt(m_property, TAG_CHANNEL_LAYOUT, CHANNEL_LAYOUT_NONE)));
        return info;
    }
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
