/*
 * Opens a local media file with FFmpeg, probes its streams and keeps a fixed description of it.
 * The description has one format property (container, demuxer, duration and bit rate) plus one
 * property and one media type per demuxer stream. Everything is read in the constructor, which
 * throws an IOException when the file cannot be opened or probed. The getters only return the
 * stored results. GetStreamInfo passes the stored description of one stream to
 * StreamInfoBase::Create.
 */
#include <Zolvex/ClientAPI/MediaSourceInfo>
#include <Zolvex/Conf/Preset>
#include <Zolvex/Core/Exceptions>
#include <Zolvex/Proc/LocalInput>

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/throw_exception.hpp>

#include <stdexcept>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace Zolvex {
namespace ClientAPI {

using Zolvex::Conf::IFormatFile;
using Zolvex::Conf::IPreset;
using Zolvex::Core::Property;
namespace Tags = Zolvex::Conf::CodecTags;

namespace {

std::string ErrorText(int code)
{
    // The buffer is zeroed, so it is a terminated string even if av_strerror writes nothing.
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof text);
    return text;
}

std::string Extension(const ioPath& file)
{
    // Example: "Clip.MP4" gives "mp4", and a file without an extension gives "".
    std::string ext = file.native_path().extension().string();
    if (!ext.empty() && ext[0] == '.')
        ext.erase(0, 1);
    return boost::algorithm::to_lower_copy(ext);
}

// Our container name for what the demuxer found.
std::string ContainerOf(const AVFormatContext* context, const ioPath& file)
{
    return Zolvex::Conf::ContainerName(context, Extension(file));
}

std::string LayoutText(const AVChannelLayout& layout)
{
    // One or two channels get fixed names whatever their channel order. Other counts use FFmpeg's
    // description, and zero channels or a failed description give the unknown tag.
    if (layout.nb_channels == 1)
        return Tags::TAG_CH_LAYOUT_MONO;
    if (layout.nb_channels == 2)
        return Tags::TAG_CH_LAYOUT_STEREO;
    char text[128] = {0};
    if (layout.nb_channels > 0 && av_channel_layout_describe(&layout, text, sizeof text) > 0)
        return text;
    return Tags::TAG_CH_LAYOUT_UNKNOWN;
}

class SourceInfo : public MediaSourceInfo, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    explicit SourceInfo(const ioPath& file) : m_file(file), m_format("format")
    {
        AVFormatContext* context = nullptr;
        const int opened = Zolvex::Proc::OpenLocalInput(&context, file.utf8string());
        if (opened < 0)
            Throw("Cannot open '" + file.utf8string() + "': " + ErrorText(opened));
        // Closes the input on every exit from here on, including the Throw after a failed probe.
        std::unique_ptr<AVFormatContext*, void (*)(AVFormatContext**)> closer(&context, avformat_close_input);
        const int probed = avformat_find_stream_info(context, nullptr);
        if (probed < 0)
            Throw("Cannot read the streams of '" + file.utf8string() + "': " + ErrorText(probed));

        m_format.SetChildT<std::string>(IFormatFile::TAG_CONTAINER, ContainerOf(context, file));
        m_format.SetChildT<std::string>("demuxer", context->iformat->name);
        // Unknown durations and bit rates are stored as 0 rather than as FFmpeg's negative or zero
        // markers.
        m_format.SetChildT<long long>("duration", context->duration > 0 ? context->duration : 0);
        m_format.SetChildT<long long>(Tags::TAG_BITRATE, context->bit_rate > 0 ? context->bit_rate : 0);

        // Descriptions are kept in demuxer order, so index i in m_streams and m_types is FFmpeg
        // stream i, as GetStreamInfo expects.
        for (unsigned i = 0; i < context->nb_streams; ++i)
            AddStream(*context->streams[i]);
    }

    const Property& GetFormat() const override { return m_format; }
    const std::vector<Property>& GetStreamDescriptions() const override { return m_streams; }
    // at() throws std::out_of_range for an index past the last stream.
    int GetStreamMediaType(std::size_t index) const override { return m_types.at(index); }
    boost::intrusive_ptr<StreamInfoBase> GetStreamInfo(std::size_t index, int mode,
                                                       const Property& effects) const override
    {
        return StreamInfoBase::Create(m_file, index, m_types.at(index), m_streams.at(index), mode, effects);
    }

private:
    [[noreturn]] static void Throw(const std::string& description)
    {
        BOOST_THROW_EXCEPTION(Zolvex::Core::IOException()
                              << TagDescription(description) << TagCallStack(GetCallStack()));
    }

    void AddStream(const AVStream& stream)
    {
        const AVCodecParameters& par = *stream.codecpar;
        Property d("");
        int type = MEDIA_TYPE_OTHER;
        // FFmpeg returns null for types it has no name for, which then become "unknown".
        std::string typeText = av_get_media_type_string(par.codec_type) ? av_get_media_type_string(par.codec_type) : "unknown";
        // Attached pictures such as cover art stay MEDIA_TYPE_OTHER and keep FFmpeg's type text.
        if (par.codec_type == AVMEDIA_TYPE_VIDEO && !(stream.disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            type = MEDIA_TYPE_VIDEO;
            typeText = IPreset::STREAM_TYPE_VIDEO;
        } else if (par.codec_type == AVMEDIA_TYPE_AUDIO) {
            type = MEDIA_TYPE_AUDIO;
            typeText = IPreset::STREAM_TYPE_AUDIO;
        }
        d.SetChildT<std::string>(IPreset::KEY_TYPE_ID, typeText);
        d.SetChildT<std::string>(Tags::TAG_CODEC_ID, avcodec_get_name(par.codec_id));
        // Every stream is described as VBR, and each gets an empty encode-options child.
        d.SetChildT<std::string>(Tags::TAG_BITRATE_MODE, Tags::TAG_BITRATE_MODE_VBR);
        d.SetChildT<long long>(Tags::TAG_BITRATE, par.bit_rate > 0 ? par.bit_rate : 0);
        d.Add(Property(Tags::TAG_CODEC_OPTIONS_ENCODE));
        if (type == MEDIA_TYPE_VIDEO) {
            d.SetChildT<long long>(Tags::TAG_WIDTH, par.width);
            d.SetChildT<long long>(Tags::TAG_HEIGHT, par.height);
            // The average rate is preferred and the base rate is the fallback. When neither has a
            // positive numerator and denominator, no FPS child is written.
            AVRational rate = stream.avg_frame_rate;
            if (rate.num <= 0 || rate.den <= 0)
                rate = stream.r_frame_rate;
            if (rate.num > 0 && rate.den > 0)
                d.SetChildT<Property::Rational>(Tags::TAG_FPS, Property::Rational(rate.num, rate.den));
        } else if (type == MEDIA_TYPE_AUDIO) {
            d.SetChildT<long long>(Tags::TAG_SAMPLE_RATE, par.sample_rate);
            d.SetChildT<long long>(Tags::TAG_CHANNELS, par.ch_layout.nb_channels);
            d.SetChildT<std::string>(Tags::TAG_LAYOUT, LayoutText(par.ch_layout));
            // An unknown sample format is stored as empty text.
            const char* format = av_get_sample_fmt_name(static_cast<AVSampleFormat>(par.format));
            d.SetChildT<std::string>(Tags::TAG_SAMPLE_FORMAT, format ? format : "");
        }
        m_streams.push_back(d);
        m_types.push_back(type);
    }

    ioPath m_file;
    Property m_format;
    std::vector<Property> m_streams;
    std::vector<int> m_types;
};

} // namespace

// The second argument is not used.
boost::intrusive_ptr<MediaSourceInfo> MediaSourceInfo::Create(const ioPath& file, const Property&)
{
    return new SourceInfo(file);
}

} // namespace ClientAPI
} // namespace Zolvex
