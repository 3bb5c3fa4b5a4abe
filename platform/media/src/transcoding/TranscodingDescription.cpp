/*
 * Turns a preset, the source streams added to it and their filter settings into a conversion plan.
 * The k-th source stream of a media type goes to the k-th preset stream of that type. Verdict
 * compares what the preset wants, as resolved by a rebuilder from the preset and the stream's
 * description, with what the stream has. A stream is copied when codec, container support and
 * picture or sound parameters all match, re-encoded otherwise, and left out when the preset has no
 * stream for it. The plan also gets the single source file, the interval of the first cut filter
 * met, a start moved back to the key frame of the first copied picture stream, and the resulting
 * duration.
 */
#include "TranscodingPlan.h"

#include "../Internal.h"
#include "SourceReading.h"

#include <Zolvex/ClientAPI/MediaSourceInfo>
#include <Zolvex/Conf/FormatCodec>
#include <Zolvex/Proc/FilterCut>

#include <glog/logging.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace Zolvex {
namespace ClientAPI {

using Zolvex::Conf::IPreset;
using Zolvex::Core::Property;
using Zolvex::Proc::ProcessingError;
using Zolvex::Proc::Detail::Fail;
namespace Tags = Zolvex::Conf::CodecTags;
namespace Filters = Zolvex::Conf::FilterTags;

namespace {

// Gives def when the child is absent, has no value, or holds something GetInt64 rejects with an
// exception.
long long IntOf(const Property* p, long long def)
{
    if (!p || !p->HasValue())
        return def;
    try {
        return p->GetInt64();
    } catch (const std::exception&) {
        return def;
    }
}

// Gives an empty string in the same cases.
std::string TextOf(const Property* p)
{
    if (!p || !p->HasValue())
        return std::string();
    try {
        return p->GetString();
    } catch (const std::exception&) {
        return std::string();
    }
}

// Fills num and den only on success; when it returns false they keep what they held.
bool RationalOf(const Property* p, long long& num, long long& den)
{
    if (!p || !p->HasValue())
        return false;
    try {
        const Property::Rational r = p->GetRational();
        num = r.numerator();
        den = r.denominator();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Gives 0 for any type text other than video or audio, and no branch of Resolve handles 0.
int MediaTypeOf(const std::string& presetType)
{
    if (presetType == IPreset::STREAM_TYPE_VIDEO)
        return MEDIA_TYPE_VIDEO;
    if (presetType == IPreset::STREAM_TYPE_AUDIO)
        return MEDIA_TYPE_AUDIO;
    return 0;
}

// Reads stream parameters from a description tree and lays a preset stream's settings over them.
class Rebuilder : public PresetRebuilderConverter, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    ResolvedStream Describe(const Property& source) const override
    {
        ResolvedStream r;
        r.mediaType = MediaTypeOf(TextOf(source.ChildOrNull(IPreset::KEY_TYPE_ID)));
        r.codecId = TextOf(source.ChildOrNull(Tags::TAG_CODEC_ID));
        // Missing or unreadable sizes, rates and channel counts read as 0.
        r.width = static_cast<int>(IntOf(source.ChildOrNull(Tags::TAG_WIDTH), 0));
        r.height = static_cast<int>(IntOf(source.ChildOrNull(Tags::TAG_HEIGHT), 0));
        // A missing or unreadable frame rate becomes 0/1, which SameRate treats as no rate.
        if (!RationalOf(source.ChildOrNull(Tags::TAG_FPS), r.fpsNum, r.fpsDen)) {
            r.fpsNum = 0;
            r.fpsDen = 1;
        }
        r.sampleRate = static_cast<int>(IntOf(source.ChildOrNull(Tags::TAG_SAMPLE_RATE), 0));
        r.channels = static_cast<int>(IntOf(source.ChildOrNull(Tags::TAG_CHANNELS), 0));
        return r;
    }

    ResolvedStream Resolve(const Property& presetStream, const Property& source) const override
    {
        const ResolvedStream in = Describe(source);
        // Starts from the source's own values and changes only what the preset sets. For example,
        // a preset with no resize node keeps a 1920x1080 source at 1920x1080.
        ResolvedStream r = in;
        r.mediaType = MediaTypeOf(TextOf(presetStream.ChildOrNull(IPreset::KEY_TYPE_ID)));
        if (r.mediaType == MEDIA_TYPE_VIDEO) {
            const Property* codec = presetStream.ChildOrNull(IPreset::KEY_FILTER_VIDEO_CODEC);
            // A preset with no codec node gives an empty codec id, which Verdict never counts as
            // the same codec.
            r.codecId = codec ? TextOf(codec->ChildOrNull(Tags::TAG_CODEC_ID)) : std::string();
            if (const Property* resize = presetStream.ChildOrNull(Filters::CLASS_ID_RESIZE)) {
                const Zolvex::Conf::FrameSize size = Zolvex::Conf::GetOutputFrameSize(*resize, in.width, in.height);
                r.width = size.width;
                r.height = size.height;
            }
            long long num = 0, den = 1;
            const Property* rate = presetStream.ChildOrNull(Filters::CLASS_ID_FRAMERATE);
            // A preset rate counts only when both parts are positive and it is not the mark for
            // keeping the original rate; otherwise the source rate stays.
            if (rate && RationalOf(rate->ChildOrNull(Tags::TAG_FPS), num, den) && num > 0 && den > 0 &&
                Property::Rational(num, den) != Filters::MARK_USE_ORIGINAL_FRAMERATE) {
                r.fpsNum = num;
                r.fpsDen = den;
            }
        } else if (r.mediaType == MEDIA_TYPE_AUDIO) {
            const Property* codec = presetStream.ChildOrNull(IPreset::KEY_FILTER_AUDIO_CODEC);
            r.codecId = codec ? TextOf(codec->ChildOrNull(Tags::TAG_CODEC_ID)) : std::string();
            const Property* filter = presetStream.ChildOrNull(Filters::CLASS_ID_FILTER_RESAMPLE);
            const Property* resample = filter ? filter->ChildOrNull(Filters::CLASS_ID_RESAMPLE) : nullptr;
            if (resample) {
                // -1 is the default so that an absent rate, like 0 or a negative one, keeps the
                // source's rate.
                const long long rate = IntOf(resample->ChildOrNull(Tags::TAG_SAMPLE_RATE), -1);
                if (rate > 0)
                    r.sampleRate = static_cast<int>(rate);
                const std::string layout = TextOf(resample->ChildOrNull(Tags::TAG_LAYOUT));
                // Layouts other than mono and stereo keep the source's channel count.
                if (layout == Tags::TAG_CH_LAYOUT_MONO)
                    r.channels = 1;
                else if (layout == Tags::TAG_CH_LAYOUT_STEREO)
                    r.channels = 2;
            }
        }
        return r;
    }
};

bool SameRate(const ResolvedStream& a, const ResolvedStream& b)
{
    // Two unknown rates count as the same, while one unknown and one known count as different.
    // Known rates are compared as rationals.
    if (a.fpsNum <= 0 || b.fpsNum <= 0)
        return a.fpsNum <= 0 && b.fpsNum <= 0;
    return Property::Rational(a.fpsNum, a.fpsDen) == Property::Rational(b.fpsNum, b.fpsDen);
}

bool ContainerHolds(const std::string& muxer, const std::string& codecId)
{
    // True only when libavformat knows the muxer name and the codec name and answers 1 for the
    // pair. An answer of 0 or a negative one means the container can't hold the codec.
    const AVOutputFormat* format = muxer.empty() ? nullptr : av_guess_format(muxer.c_str(), nullptr, nullptr);
    const AVCodecDescriptor* codec = avcodec_descriptor_get_by_name(codecId.c_str());
    return format && codec && avformat_query_codec(format, codec->id, FF_COMPLIANCE_NORMAL) == 1;
}

class Description : public TranscodingDescription, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    explicit Description(boost::intrusive_ptr<const IPreset> preset) : m_preset(preset)
    {
        // A null preset fails at construction, so every method can use m_preset.
        if (!m_preset)
            Fail("Transcoding description without a preset", ProcessingError::ERROR_INVALID_PRESET);
    }

    boost::intrusive_ptr<const IPreset> GetPreset() const override { return m_preset; }
    std::vector<Property>& GetFilterSettings() override { return m_filters; }
    void AddStream(boost::intrusive_ptr<StreamInfoBase> stream) override
    {
        if (!stream)
            Fail("Null stream added to a transcoding description");
        m_streams.push_back(stream);
    }
    std::size_t GetStreamCount() const override { return m_streams.size(); }
    // at() throws for an index past the end.
    boost::intrusive_ptr<StreamInfoBase> GetStream(std::size_t index) const override { return m_streams.at(index); }

    std::vector<int> GetLosslessStreams(boost::intrusive_ptr<PresetRebuilderConverter> rebuilder) const override
    {
        // One verdict per stream, in stream order. A default rebuilder stands in when none is
        // given.
        std::vector<int> codes;
        for (std::size_t i = 0; i < m_streams.size(); ++i)
            codes.push_back(Verdict(*Rebuild(rebuilder), i));
        return codes;
    }

    boost::intrusive_ptr<ITranscodingGraph> GetTranscodingGraph(boost::intrusive_ptr<PresetRebuilderConverter> rebuilder,
                                                                const Zolvex::ioPath& output,
                                                                long long& duration) const override
    {
        rebuilder = Rebuild(rebuilder);
        Proc::Transcoding::Plan plan;
        plan.output = output.utf8string();
        // The container is mapped to a muxer name; an unknown container gives an empty name and
        // fails.
        plan.muxer = Zolvex::Conf::GetMuxerNameForContainer(m_preset->GetContainer());
        if (plan.muxer.empty())
            Fail("Preset '" + m_preset->GetId() + "' has an unknown container '" + m_preset->GetContainer() + "'",
                 ProcessingError::ERROR_INVALID_PRESET);
        if (m_streams.empty())
            Fail("Nothing to convert: no source streams", ProcessingError::ERROR_INVALID_PRESET);

        const bool presetVideo = !m_preset->GetStreamIds(IPreset::STREAM_TYPE_VIDEO).empty();
        const bool presetAudio = !m_preset->GetStreamIds(IPreset::STREAM_TYPE_AUDIO).empty();
        bool sourceAudio = false;
        for (const boost::intrusive_ptr<StreamInfoBase>& s : m_streams)
            sourceAudio = sourceAudio || s->GetMediaType() == MEDIA_TYPE_AUDIO;
        // Only a preset with audio and no video needs source audio. A preset with video goes on
        // with whatever streams there are.
        if (presetAudio && !presetVideo && !sourceAudio)
            Fail("No input audio stream for the audio preset '" + m_preset->GetId() + "'",
                 ProcessingError::ERROR_NO_INPUT_AUDIO_STREAM);

        Proc::IFilterCutController::Interval interval;
        bool haveCut = false;
        int copiedVideo = -1;
        for (std::size_t i = 0; i < m_streams.size(); ++i) {
            const StreamInfoBase& s = *m_streams[i];
            // The first stream fixes the source file, and a later stream from any other file
            // fails.
            if (plan.source.empty())
                plan.source = s.GetSourceFile().utf8string();
            else if (plan.source != s.GetSourceFile().utf8string())
                Fail("A conversion reads one source file", ProcessingError::ERROR_INVALID_PRESET);
            for (int link : s.GetFilterLinks()) {
                // Links are indices into m_filters, and each must be in range.
                if (link < 0 || static_cast<std::size_t>(link) >= m_filters.size())
                    Fail("Stream linked to a missing filter " + std::to_string(link), ProcessingError::ERROR_INVALID_PRESET);
                const Property& filter = m_filters[link];
                // Only the first cut filter's interval is kept, and later cut filters are passed
                // over. Any other filter is warned about and ignored.
                if (Proc::IFilterCutController::IsCutSettings(filter)) {
                    if (!haveCut)
                        interval = Proc::IFilterCutController::GetInterval(filter);
                    haveCut = true;
                } else {
                    LOG(WARNING) << "Filter '" << filter.GetName() << "' is not supported by the transcoder; ignored";
                }
            }
            int code = Verdict(*rebuilder, i);
            // No preset stream for this source stream, so it is left out of the plan.
            if (code == LOSSLESS_NO_VERDICT)
                continue;
            // interval.begin here comes from the cut filters met so far, on this stream or earlier
            // ones.
            if (code == LOSSLESS_COPY && s.GetMediaType() == MEDIA_TYPE_VIDEO &&
                !CopyStartsAtTheCut(plan.source, s, *rebuilder, interval.begin))
                code = LOSSLESS_REENCODE;
            Proc::Transcoding::PlannedStream p;
            p.sourceIndex = static_cast<int>(s.GetSourceIndex());
            p.mediaType = s.GetMediaType();
            p.copy = code == LOSSLESS_COPY;
            // Not null here: a stream without a preset stream gets no verdict and has already been
            // skipped.
            p.presetStream = *PresetStreamFor(i);
            p.target = rebuilder->Resolve(p.presetStream, s.GetDescription());
            if (!p.copy) {
                const std::string key = p.mediaType == MEDIA_TYPE_VIDEO ? IPreset::KEY_FILTER_VIDEO_CODEC
                                                                                       : IPreset::KEY_FILTER_AUDIO_CODEC;
                const Property* codec = p.presetStream.ChildOrNull(key);
                if (!codec)
                    Fail("Preset stream without a codec", ProcessingError::ERROR_INVALID_PRESET);
                // The result is not kept here; the controller builds the settings again at start,
                // with the muxer's global-header need in place of false.
                Proc::Transcoding::MakeEncoderSettings(*codec, p.mediaType, false, &p.target);
            } else if (p.mediaType == MEDIA_TYPE_VIDEO && copiedVideo < 0) {
                // Only the first copied picture stream decides the start.
                copiedVideo = p.sourceIndex;
            }
            plan.streams.push_back(p);
        }
        if (plan.streams.empty())
            Fail("Preset '" + m_preset->GetId() + "' takes none of the source's streams",
                 ProcessingError::ERROR_INVALID_PRESET);
        // Checked only after all streams are read: an interval marked for exclusion fails.
        if (interval.exclude)
            Fail("Cutting an interval out is not supported", ProcessingError::ERROR_INVALID_PRESET);

        const long long begin = std::max(0LL, interval.begin);
        // With a copied picture, the plan starts at that stream's key frame at or before the cut,
        // and every track starts there. For example, a cut at 10 s with a key frame at 9.98 s
        // starts at 9.98 s.
        plan.start = copiedVideo >= 0 ? Proc::Transcoding::FindKeyFrameAtOrBefore(plan.source, copiedVideo, begin) : begin;
        // An end that is not after begin means the stream's end, written as -1.
        plan.end = interval.end > begin ? interval.end : -1;
        const long long sourceEnd = OpenSource(ioPath(plan.source))->GetDuration();
        // An end is kept only when it falls before a known source end; otherwise the source's
        // duration is used. For example, with start 9 980 000 µs, no end and a 60 000 000 µs
        // source, the duration is 50 020 000 µs. With no end and an unknown source duration of 0,
        // the duration is 0.
        const long long end = plan.end >= 0 && (sourceEnd <= 0 || plan.end < sourceEnd) ? plan.end : sourceEnd;
        plan.duration = std::max(0LL, end - plan.start);
        // The duration is handed back through the out parameter as well as in the plan.
        duration = plan.duration;
        return new Proc::Transcoding::TranscodingGraph(plan);
    }

private:
    static boost::intrusive_ptr<PresetRebuilderConverter> Rebuild(boost::intrusive_ptr<PresetRebuilderConverter> r)
    {
        // A null rebuilder is replaced by a default one.
        return r ? r : PresetRebuilderConverter::Create();
    }

    // A copied picture starts on a key frame: it keeps the trim only when the
    // key frame at or before the cut is the picture on show there.
    static bool CopyStartsAtTheCut(const std::string& source, const StreamInfoBase& s,
                                   const PresetRebuilderConverter& rebuilder, long long begin)
    {
        // No cut, or a cut at 0, needs no check.
        if (begin <= 0)
            return true;
        const ResolvedStream have = rebuilder.Describe(s.GetDescription());
        // One frame's length in microseconds. 25 fps gives 40 000 and 30000/1001 gives 33 367; an
        // unknown rate counts as 25 fps.
        const long long frame =
            have.fpsNum > 0 && have.fpsDen > 0 ? av_rescale(AV_TIME_BASE, have.fpsDen, have.fpsNum) : AV_TIME_BASE / 25;
        const long long key =
            Proc::Transcoding::FindKeyFrameAtOrBefore(source, static_cast<int>(s.GetSourceIndex()), begin);
        // At 25 fps, a cut at 10.00 s with its key frame at 9.98 s differs by 20 000, which is
        // less than 40 000, so the copy keeps the trim. A key frame at 9.90 s differs by 100 000,
        // so it does not.
        return begin - key < frame;
    }

    // The preset stream that stream i of the description goes to: the k-th
    // preset stream of its type for the k-th source stream of that type.
    const Property* PresetStreamFor(std::size_t i) const
    {
        const int type = m_streams[i]->GetMediaType();
        const std::string typeText = type == MEDIA_TYPE_VIDEO   ? IPreset::STREAM_TYPE_VIDEO
                                     : type == MEDIA_TYPE_AUDIO ? IPreset::STREAM_TYPE_AUDIO
                                                                              : std::string();
        // Streams of neither media type have no preset stream.
        if (typeText.empty())
            return nullptr;
        // k counts the earlier streams of the same type. For streams video, audio, audio, the
        // third one is audio with k = 1 and needs a second audio preset stream; without one it
        // gets none.
        std::size_t k = 0;
        for (std::size_t j = 0; j < i; ++j)
            if (m_streams[j]->GetMediaType() == type)
                ++k;
        const std::vector<std::string> ids = m_preset->GetStreamIds(typeText);
        return k < ids.size() ? m_preset->GetStream(ids[k]) : nullptr;
    }

    int Verdict(const PresetRebuilderConverter& rebuilder, std::size_t i) const
    {
        const Property* presetStream = PresetStreamFor(i);
        if (!presetStream)
            return LOSSLESS_NO_VERDICT;
        const StreamInfoBase& s = *m_streams[i];
        // A stream not marked as copy-allowed is re-encoded whatever its parameters.
        if (s.GetMode() != StreamInfoBase::MODE_COPY_ALLOWED)
            return LOSSLESS_REENCODE;
        const ResolvedStream want = rebuilder.Resolve(*presetStream, s.GetDescription());
        const ResolvedStream have = rebuilder.Describe(s.GetDescription());
        // Copying needs the same, non-empty codec id and a target container that can hold that
        // codec.
        bool same = !want.codecId.empty() && want.codecId == have.codecId &&
                    ContainerHolds(Zolvex::Conf::GetMuxerNameForContainer(m_preset->GetContainer()), have.codecId);
        // A picture stream must also keep its size and frame rate; any other stream must keep its
        // sample rate and channel count.
        if (s.GetMediaType() == MEDIA_TYPE_VIDEO)
            same = same && want.width == have.width && want.height == have.height && SameRate(want, have);
        else
            same = same && want.sampleRate == have.sampleRate && want.channels == have.channels;
        return same ? LOSSLESS_COPY : LOSSLESS_REENCODE;
    }

    boost::intrusive_ptr<const IPreset> m_preset;
    // Filter settings that streams refer to by index through their filter links; callers fill them
    // through GetFilterSettings.
    std::vector<Property> m_filters;
    // Source streams in the order they were added, which decides the preset stream each one goes
    // to.
    std::vector<boost::intrusive_ptr<StreamInfoBase>> m_streams;
};

} // namespace

boost::intrusive_ptr<PresetRebuilderConverter> PresetRebuilderConverter::Create()
{
    return new Rebuilder();
}

// A null preset fails in the Description constructor.
boost::intrusive_ptr<TranscodingDescription> TranscodingDescription::Create(boost::intrusive_ptr<const IPreset> preset)
{
    return new Description(preset);
}

} // namespace ClientAPI
} // namespace Zolvex
