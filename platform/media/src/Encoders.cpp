/*
 * Builds FFmpeg video and audio encoders behind ICodecFactory, with FindEncoder shared by both to
 * pick the AVCodec at construction. The video encoder fixes its pixel format up front and opens
 * its context in OpenFor with the frame size it is given. It either references frames that already
 * match or scales them with a reused swscale context, and it hands each frame's duration back to
 * the packet with the same pts. The audio encoder opens on its first sample, converts samples into
 * a FIFO and cuts them into frames of the codec's frame size, padding the last one with silence
 * when needed. CodecFactory chooses the encoder class and forwards decoder creation.
 */
#include "AudioConvert.h"
#include "EncoderBase.h"
#include "EncoderSettings.h"
#include "FrameClockEncoder.h"
#include "Internal.h"

#include <Zolvex/Proc/Source>

#include <Zolvex/Proc/Encoder>
#include <Zolvex/Proc/Filters>

#include <glog/logging.h>

#include <algorithm>
#include <deque>
#include <utility>

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace Zolvex {
namespace Proc {
namespace Detail {
boost::intrusive_ptr<IStreamVideo> CreateVideoDecoder(boost::intrusive_ptr<IStreamRaw> raw);
boost::intrusive_ptr<IStreamAudio> CreateAudioDecoder(boost::intrusive_ptr<IStreamRaw> raw);
} // namespace Detail

using Detail::Fail;
using Detail::FailFF;
using Detail::ApplyEncoderSettings;
using Detail::ReadEncoderSettings;
using Detail::Child;
using Detail::ChildInt;
using Detail::ChildString;
using Detail::EncoderBase;
typedef Zolvex::Core::Property Property;
typedef Zolvex::Conf::IFormatCodec FC;
typedef Zolvex::Conf::IFormatCodecVideo FCV;

namespace Detail {

// The encoder named in the description when FFmpeg has it for that codec,
// else FFmpeg's preferred one (libx264 for H.264).
const AVCodec* FindEncoder(const Property& codec, AVMediaType type)
{
    // Reading the full settings reuses the two-spelling lookup, so either the encoder's tag or the
    // preset's names the codec.
    const std::string codecId = ReadEncoderSettings(codec).codecId;
    const AVCodecID id = Zolvex::Conf::TextIDToCodecID(codecId);
    // An id of the other media type counts as unknown: an audio codec id in a video description
    // fails here.
    if (id == AV_CODEC_ID_NONE || avcodec_get_type(id) != type)
        Fail("Unknown " + std::string(type == AVMEDIA_TYPE_VIDEO ? "video" : "audio") + " codec '" +
                 codecId + "'",
             ProcessingError::ERROR_INVALID_PRESET, codecId);
    const std::string name = ChildString(codec, FC::TAG_NAME);
    // A named encoder is kept only if FFmpeg has it and it encodes the described codec id;
    // otherwise it falls through to the defaults below.
    const AVCodec* c = name.empty() ? nullptr : avcodec_find_encoder_by_name(name.c_str());
    if (c && c->id != id)
        c = nullptr;
    if (!c && !name.empty())
        LOG(INFO) << "Encoder '" << name << "' is not available, using the default one";
    // For H.264, libx264 is tried by name before FFmpeg's default encoder for the id.
    if (!c && id == AV_CODEC_ID_H264)
        c = avcodec_find_encoder_by_name("libx264");
    if (!c)
        c = avcodec_find_encoder(id);
    if (!c)
        Fail("No encoder for codec '" + codecId + "'", ProcessingError::ERROR_NO_ENCODER, codecId);
    return c;
}

} // namespace Detail

using Detail::FindEncoder;

namespace {


// ---------------------------------------------------------------- video

class VideoEncoder : public Detail::VideoEncoderBase
{
public:
    VideoEncoder(boost::intrusive_ptr<IStreamVideo> input, const Property& codec)
        : VideoEncoderBase(input, codec, FindEncoder(codec, AVMEDIA_TYPE_VIDEO))
    {
        // The format is chosen at construction, before any frame, so an upstream resize filter can
        // produce it directly.
        m_pixelFormat = ChoosePixelFormat();
        // A resize filter in front converts once, straight into our format.
        if (IFilterResize* resize = dynamic_cast<IFilterResize*>(m_input.get()))
            resize->SetPreferredPixelFormat(m_pixelFormat);
    }
    ~VideoEncoder() override { sws_freeContext(m_sws); }

private:
    // Returns the first of the asked format, the codec's usual one, yuv420p and yuvj420p that the
    // encoder lists, else the encoder's first listed format. An asked AV_PIX_FMT_NONE never
    // matches, since each scan stops at the list's NONE terminator.
    AVPixelFormat ChoosePixelFormat() const
    {
        const AVPixelFormat asked = static_cast<AVPixelFormat>(ChildInt(m_codecProperty, FCV::TAG_PIX_FMT, AV_PIX_FMT_NONE));
        // Motion JPEG is full range by definition.
        const AVPixelFormat usual = m_codec->id == AV_CODEC_ID_MJPEG ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
        const AVPixelFormat preferred[] = {asked, usual, AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P};
        // An encoder that lists no formats gets the asked one, or yuv420p when none was asked.
        if (!m_codec->pix_fmts)
            return asked != AV_PIX_FMT_NONE ? asked : AV_PIX_FMT_YUV420P;
        for (AVPixelFormat want : preferred)
            for (const AVPixelFormat* p = m_codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
                if (*p == want)
                    return want;
        return m_codec->pix_fmts[0];
    }

    // The input's own positive frame rate comes first, then the description's fps, then 25/1.
    AVRational FrameRate() const
    {
        boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> in = m_input->GetFormatCodec();
        if (in && in->GetFrameRateNum() > 0 && in->GetFrameRateDen() > 0)
            return AVRational{in->GetFrameRateNum(), in->GetFrameRateDen()};
        const Property* fps = Child(m_codecProperty, FCV::TAG_FPS);
        if (fps) {
            const Property::Rational r = fps->GetRational();
            if (r > 0)
                return AVRational{static_cast<int>(r.numerator()), static_cast<int>(r.denominator())};
        }
        return AVRational{25, 1};
    }

    void OpenFor(int width, int height) override
    {
        AVCodecContext* c = NewContext();
        c->width = width;
        c->height = height;
        c->pix_fmt = m_pixelFormat;
        c->sample_aspect_ratio = AVRational{1, 1};
        c->framerate = FrameRate();
        // The time base is one microsecond, the unit the durations and m_frameDuration are kept
        // in.
        c->time_base = AVRational{1, 1000000};
        // Frame duration in microseconds, 1000000 * den / num rounded: 25/1 gives 40000, and
        // 30000/1001 gives 33367.
        m_frameDuration = av_rescale(1000000, c->framerate.den, c->framerate.num);
        // The full-range yuvj formats mark the context as JPEG range so the encoder does not take
        // them as limited range.
        if (m_pixelFormat == AV_PIX_FMT_YUVJ420P || m_pixelFormat == AV_PIX_FMT_YUVJ422P ||
            m_pixelFormat == AV_PIX_FMT_YUVJ444P)
            c->color_range = AVCOL_RANGE_JPEG;
        // The keyframe interval defaults to 250 frames and B-frames to none.
        c->gop_size = static_cast<int>(ChildInt(m_codecProperty, FCV::TAG_MAX_I_FRAME_INTERVAL, 250));
        c->max_b_frames = static_cast<int>(ChildInt(m_codecProperty, FCV::TAG_MAX_B_FRAME_SEQUENCE, 0));
        // A thread count of 0 lets FFmpeg choose the number of threads.
        c->thread_count = 0;

        AVDictionary* options = nullptr;
        ApplyEncoderSettings(ReadEncoderSettings(m_codecProperty), m_codec, c, &options);
        // The dictionary is freed before rethrowing, so a failed open leaves nothing allocated
        // here.
        try {
            Open(&options);
        } catch (...) {
            av_dict_free(&options);
            throw;
        }
        // The entries still in the dictionary after opening were not taken by the encoder; the
        // prefix walk visits each of them to log it.
        for (const AVDictionaryEntry* e = nullptr; (e = av_dict_get(options, "", e, AV_DICT_IGNORE_SUFFIX));)
            LOG(WARNING) << m_codec->name << " ignored option " << e->key;
        av_dict_free(&options);
    }

    // A frame whose size and format already match is referenced rather than copied; any other
    // frame is scaled into a newly allocated one.
    void Prepare(const IDataVideo& sample, AVFrame* f) override
    {
        const AVFrame* src = sample.GetFrame();
        if (src->width != m_context->width || src->height != m_context->height || src->format != m_pixelFormat) {
            Convert(src, f);
        } else {
            const int rc = av_frame_ref(f, src);
            if (rc < 0)
                FailFF("Can't reference a video frame", rc);
        }
        // The pts and duration are queued as a pair so that OnPacket can give the matching packet
        // the same duration; a sample without a duration gets the frame rate's.
        f->pts = Ascending(sample.GetTimestamp());
        long long duration = sample.GetDuration();
        if (duration <= 0)
            duration = m_frameDuration;
        m_durations.push_back(std::make_pair(f->pts, duration));
        // AV_PICTURE_TYPE_NONE leaves the choice of frame type to the encoder.
        f->pict_type = AV_PICTURE_TYPE_NONE;
    }

    void Convert(const AVFrame* src, AVFrame* f)
    {
        AllocateFrame(f);
        // The scaler's own cache never matches a full-range target (MJPEG's
        // yuvj formats) and would build a new scaler for every frame.
        if (!m_sws || src->width != m_swsWidth || src->height != m_swsHeight || src->format != m_swsFormat) {
            // The remembered source size and format, not the scaler's own check, decide when to
            // rebuild it.
            m_sws = sws_getCachedContext(m_sws, src->width, src->height, static_cast<AVPixelFormat>(src->format),
                                         f->width, f->height, m_pixelFormat, SWS_BILINEAR, nullptr, nullptr, nullptr);
            if (!m_sws)
                Fail("Can't set up the frame scaler");
            m_swsWidth = src->width;
            m_swsHeight = src->height;
            m_swsFormat = src->format;
        }
        sws_scale(m_sws, src->data, src->linesize, 0, src->height, f->data, f->linesize);
    }

    void OnPacket(AVPacket& p) override
    {
        // No frame reordering here (B-frames aside): the durations come
        // back in the order the frames went in.
        while (!m_durations.empty() && m_durations.front().first < p.pts)
            m_durations.pop_front();
        // Entries for older pts were dropped above, so only an exact match is used. With (0,40000)
        // and (40000,33000) queued, a packet at 40000 drops the first and gets 33000.
        if (!m_durations.empty() && m_durations.front().first == p.pts) {
            p.duration = m_durations.front().second;
            m_durations.pop_front();
        } else if (p.duration <= 0) {
            p.duration = m_frameDuration;
        }
    }

    AVPixelFormat m_pixelFormat;
    SwsContext* m_sws = nullptr;
    int m_swsWidth = 0, m_swsHeight = 0, m_swsFormat = -1; // what m_sws converts from
    // 40000 us, one frame at 25 fps, until OpenFor computes the real value.
    long long m_frameDuration = 40000;
    // (pts, duration) pairs in the order the frames went in.
    std::deque<std::pair<long long, long long>> m_durations;
};

// ---------------------------------------------------------------- audio

class AudioEncoder : public EncoderBase<IStreamAudio>
{
public:
    AudioEncoder(boost::intrusive_ptr<IStreamAudio> input, const Property& codec)
        : EncoderBase(input, codec, FindEncoder(codec, AVMEDIA_TYPE_AUDIO))
    {
    }
    ~AudioEncoder() override
    {
        if (m_fifo)
            av_audio_fifo_free(m_fifo);
    }

    bool ReadAndEncode(Packets& out) override
    {
        boost::intrusive_ptr<IDataAudio> sample = NextSample(out);
        if (!sample)
            return false;
        const AVFrame* src = sample->GetFrame();
        const Zolvex::Conf::SampleInfo info = sample->GetSampleInfo();
        if (!m_context) {
            OpenFor(info.sampleRate, info.GetChannels());
            // The first sample's microsecond timestamp becomes the starting pts in samples: 500000
            // us at 48000 Hz gives 24000.
            m_nextPts = av_rescale_q(sample->GetTimestamp(), AVRational{1, 1000000}, m_context->time_base);
        }
        // A sample with no audio still counts as read but adds nothing.
        if (src->nb_samples <= 0)
            return true;
        // Configured for every sample, converting to the opened context's format, rate and channel
        // count.
        m_convert.Configure(static_cast<AVSampleFormat>(src->format), info.sampleRate, info.GetChannels(),
                            m_context->sample_fmt, m_context->sample_rate, m_context->ch_layout.nb_channels);
        const int n = m_convert.Convert(src->extended_data, src->nb_samples, m_converted);
        if (n > 0) {
            // The pointers to the converted planes, as av_audio_fifo_write takes them.
            std::vector<void*> planes(m_converted.size());
            for (std::size_t i = 0; i < planes.size(); ++i)
                planes[i] = m_converted[i].data();
            if (av_audio_fifo_write(m_fifo, planes.data(), n) < n)
                Fail("Can't buffer audio");
        }
        // A negative pts drops up to that many buffered samples. At -960 with 2048 buffered, 960
        // go and the pts reaches 0; with only 500 buffered, -460 is left for the next sample.
        if (m_nextPts < 0) {
            // Sound stamped before the stream's start is left out: the
            // stream begins at zero with what was recorded from then on.
            const int drop = static_cast<int>(std::min<long long>(-m_nextPts, av_audio_fifo_size(m_fifo)));
            av_audio_fifo_drain(m_fifo, drop);
            m_nextPts += drop;
        }
        Drain(false, out);
        return true;
    }

    void Flush(Packets& out) override
    {
        if (m_flushed)
            return;
        m_flushed = true;
        if (!m_context)
            return;
        Drain(true, out);
        Send(nullptr, out);
    }

    // Lets a stream that never delivered a sample still open an encoder, from the input's declared
    // rate and channels.
    void OpenWithoutInput() override
    {
        if (m_context)
            return;
        boost::intrusive_ptr<Zolvex::Conf::IFormatCodecAudio> in = m_input->GetFormatCodec();
        const Zolvex::Conf::SampleInfo info = in ? in->GetSampleInfo() : Zolvex::Conf::SampleInfo();
        if (info.sampleRate <= 0 || info.GetChannels() <= 0)
            Fail("Audio stream has neither samples nor a sample format");
        OpenFor(info.sampleRate, info.GetChannels());
    }

private:
    void OpenFor(int rate, int channels)
    {
        if (rate <= 0 || channels <= 0)
            Fail("Invalid audio sample format");
        AVCodecContext* c = NewContext();
        c->sample_rate = rate;
        av_channel_layout_default(&c->ch_layout, channels);
        // The encoder's first listed sample format, or S16 when it lists none.
        c->sample_fmt = m_codec->sample_fmts ? m_codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        // A time base of one sample, so each frame's pts advances by its sample count.
        c->time_base = AVRational{1, rate};
        AVDictionary* options = nullptr;
        ApplyEncoderSettings(ReadEncoderSettings(m_codecProperty), m_codec, c, &options);
        try {
            Open(&options);
        } catch (...) {
            av_dict_free(&options);
            throw;
        }
        av_dict_free(&options);
        // An encoder that takes any frame size reports 0 and is fed 1024 samples at a time; the
        // FIFO starts with room for four frames.
        m_frameSize = c->frame_size > 0 ? c->frame_size : 1024;
        m_fifo = av_audio_fifo_alloc(c->sample_fmt, channels, m_frameSize * 4);
        if (!m_fifo)
            throw std::bad_alloc();
    }

    // Hands whole encoder frames to the encoder; at the end also the rest.
    void Drain(bool last, Packets& out)
    {
        // Only whole frames go out until the last drain, which also sends the remainder.
        const bool smallLast = m_codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME;
        for (;;) {
            const int have = av_audio_fifo_size(m_fifo);
            if (have <= 0 || (have < m_frameSize && !last))
                return;
            const int n = std::min(have, m_frameSize);
            AVFrame* f = m_frame.get();
            f->format = m_context->sample_fmt;
            f->sample_rate = m_context->sample_rate;
            av_channel_layout_copy(&f->ch_layout, &m_context->ch_layout);
            // Without the small-last-frame capability a short remainder is padded to a full frame.
            // With 300 samples left and a frame size of 1024, 724 samples of silence follow.
            f->nb_samples = (n < m_frameSize && !smallLast) ? m_frameSize : n;
            int rc = av_frame_get_buffer(f, 0);
            if (rc < 0)
                FailFF("Can't allocate an audio frame", rc);
            // The whole frame is silenced first, then the real samples are read over its front.
            if (f->nb_samples > n)
                av_samples_set_silence(f->extended_data, 0, f->nb_samples, f->ch_layout.nb_channels,
                                       static_cast<AVSampleFormat>(f->format));
            if (av_audio_fifo_read(m_fifo, reinterpret_cast<void**>(f->extended_data), n) < n)
                Fail("Can't read buffered audio");
            // The pts advances by the real samples only, not the padding.
            f->pts = m_nextPts;
            m_nextPts += n;
            Send(f, out);
            // Releases the buffer so the next pass can allocate a new one for the reused frame.
            av_frame_unref(f);
        }
    }

    AVAudioFifo* m_fifo = nullptr;
    int m_frameSize = 1024;
    long long m_nextPts = 0;
    Detail::AudioConvert m_convert;
    std::vector<std::vector<uint8_t>> m_converted;
};

class CodecFactory : public ICodecFactory, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    boost::intrusive_ptr<IEncoder> CreateVideoEncoder(boost::intrusive_ptr<IStreamVideo> input,
                                                     const Property& codec) override
    {
        // Descriptions for which NeedsFrameClock holds get the frame-clock video encoder instead.
        if (Detail::NeedsFrameClock(codec))
            return Detail::CreateFrameClockVideoEncoder(input, codec);
        return new VideoEncoder(input, codec);
    }
    boost::intrusive_ptr<IEncoder> CreateAudioEncoder(boost::intrusive_ptr<IStreamAudio> input,
                                                     const Property& codec) override
    {
        return new AudioEncoder(input, codec);
    }
    using ICodecFactory::CreateAudioEncoder;
    boost::intrusive_ptr<IStreamVideo> CreateVideoDecoder(boost::intrusive_ptr<IStreamRaw> raw) override
    {
        return Detail::CreateVideoDecoder(raw);
    }
    boost::intrusive_ptr<IStreamAudio> CreateAudioDecoder(boost::intrusive_ptr<IStreamRaw> raw) override
    {
        return Detail::CreateAudioDecoder(raw);
    }
};

} // namespace

namespace Detail {
// Each call returns a new factory, held through the intrusive reference count.
boost::intrusive_ptr<ICodecFactory> CreateCodecFactory()
{
    return new CodecFactory();
}
} // namespace Detail

} // namespace Proc
} // namespace Zolvex
