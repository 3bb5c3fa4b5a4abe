/*
 * Turns a codec description into an EncoderSettings and then applies it to an FFmpeg codec context
 * and option dictionary. ReadEncoderSettings looks up each value under the encoder's tag first and
 * the preset's spelling second. It reduces the rate mode to one enum and copies the remaining
 * options as text. ApplyEncoderSettings sees only that struct: it chooses quality or bitrate rate
 * control and passes on only the options that the chosen encoder's private class declares.
 */
#include "EncoderSettings.h"

#include <Zolvex/Conf/FormatCodec>

#include <glog/logging.h>

extern "C" {
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstdint>
#include <sstream>

namespace Zolvex {
namespace Proc {
namespace Detail {

typedef Zolvex::Core::Property Property;
typedef Zolvex::Conf::IFormatCodec FC;

namespace {

// The presets' spelling of the same tags.
const char* const kPresetCodecId = "codecId";
const char* const kPresetBitrateMode = "bitrateMode";
const char* const kPresetOptions = "options";
const char* const kPresetCbrAuto = "cbrAuto";
const char* const kModeQuality = "quality";
const char* const kCrf = "crf";

// Returns the child named `first` when present, else the one named `second`, else null, so when a
// description carries both spellings the encoder's tag wins.
const Property* Either(const Property& p, const char* first, const char* second)
{
    const Property* c = p.ChildOrNull(first);
    return c ? c : p.ChildOrNull(second);
}

// Renders a property as the text av_dict_set takes: booleans as "1" or "0", doubles through a
// stream (2.5 gives "2.5"), and every other type through its int64 value.
std::string Text(const Property& value)
{
    switch (value.GetType()) {
    case Zolvex::PROPERTY_STRING:
        return value.GetString();
    case Zolvex::PROPERTY_BOOL:
        return value.GetBool() ? "1" : "0";
    case Zolvex::PROPERTY_DOUBLE: {
        std::ostringstream s;
        s << value.GetDouble();
        return s.str();
    }
    default:
        return std::to_string(value.GetInt64());
    }
}

// A string such as "800000" is parsed, text that does not parse gives 0 (read as no bitrate by the
// callers), and a double is truncated, so 1500.9 gives 1500.
long long Number(const Property& value)
{
    if (value.GetType() == Zolvex::PROPERTY_STRING) {
        try {
            return std::stoll(value.GetString());
        } catch (const std::exception&) {
            return 0;
        }
    }
    if (value.GetType() == Zolvex::PROPERTY_DOUBLE)
        return static_cast<long long>(value.GetDouble());
    return value.GetInt64();
}

// AV_OPT_SEARCH_FAKE_OBJ lets av_opt_find search the encoder's private AVClass without an
// allocated context; an encoder with no private class knows no option.
bool Knows(const AVCodec* codec, const char* option)
{
    return codec->priv_class &&
           av_opt_find(const_cast<AVClass**>(&codec->priv_class), option, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ);
}

} // namespace

EncoderSettings ReadEncoderSettings(const Property& codec)
{
    EncoderSettings s;
    if (const Property* id = Either(codec, FC::TAG_CODEC_ID, kPresetCodecId))
        if (id->HasValue())
            s.codecId = id->GetString();
    const Property* options = Either(codec, FC::TAG_CODEC_OPTIONS_ENCODE, kPresetOptions);
    if (const Property* rate = codec.ChildOrNull(FC::TAG_BITRATE))
        if (rate->HasValue())
            s.bitrate = Number(*rate);
    // Older descriptions keep the rate with the options.
    if (s.bitrate <= 0 && options)
        if (const Property* rate = options->ChildOrNull(FC::TAG_BITRATE))
            if (rate->HasValue())
                s.bitrate = Number(*rate);
    std::string mode;
    if (const Property* m = Either(codec, FC::TAG_BITRATE_MODE, kPresetBitrateMode))
        if (m->HasValue())
            mode = m->GetString();
    // Any other mode string, the empty one included, leaves the mode at kDefault.
    if (mode == FC::TAG_BITRATE_MODE_CBR || mode == FC::TAG_BITRATE_MODE_CBR_AUTO || mode == kPresetCbrAuto)
        s.mode = EncoderSettings::kConstantBitrate;
    else if (mode == FC::TAG_BITRATE_MODE_VBR)
        s.mode = EncoderSettings::kVariableBitrate;
    else if (mode == kModeQuality)
        s.mode = EncoderSettings::kConstantQuality;
    if (options) {
        for (const Property& o : *options) {
            if (!o.HasValue())
                continue;
            const std::string name = o.GetName();
            // Rate control is not an encoder option of its own.
            if (name == FC::TAG_BITRATE || name == FC::TAG_QUALITY || name == kCrf)
                continue;
            // Values are stored as text whatever their property type, since the dictionary holds
            // only strings.
            s.options[name] = Text(o);
        }
        // The quality value was skipped as an option above, so it survives only in quality mode,
        // with crf preferred over the quality tag.
        if (s.mode == EncoderSettings::kConstantQuality) {
            const Property* q = Either(*options, kCrf, FC::TAG_QUALITY);
            if (q && q->HasValue())
                s.quality = Text(*q);
        }
    }
    // A top-level quality is a fallback, used only when the options gave none.
    if (s.mode == EncoderSettings::kConstantQuality && s.quality.empty())
        if (const Property* q = codec.ChildOrNull(FC::TAG_QUALITY))
            if (q->HasValue())
                s.quality = Text(*q);
    return s;
}

// A quality mode with a value wins over any bitrate. Otherwise a positive bitrate sets bit_rate,
// and for video CBR it also pins the rate bounds and the buffer. Options with empty text, or that
// the encoder does not declare, are left out; the undeclared ones are logged.
void ApplyEncoderSettings(const EncoderSettings& s, const AVCodec* codec, AVCodecContext* c, AVDictionary** options)
{
    const bool quality = s.mode == EncoderSettings::kConstantQuality && !s.quality.empty();
    if (quality) {
        if (Knows(codec, kCrf)) {
            // The CRF goes through the dictionary as text, so "23" reaches the encoder as given.
            av_dict_set(options, kCrf, s.quality.c_str(), 0);
        } else {
            // Encoders without a CRF take a fixed quantiser scale.
            c->flags |= AV_CODEC_FLAG_QSCALE;
            // The quantiser is scaled to lambda units: a quality of "5" gives 5 * FF_QP2LAMBDA.
            c->global_quality = static_cast<int>(FF_QP2LAMBDA * std::stod(s.quality));
        }
    } else if (s.bitrate > 0) {
        c->bit_rate = s.bitrate;
        if (s.mode == EncoderSettings::kConstantBitrate && codec->type == AVMEDIA_TYPE_VIDEO) {
            // x264 treats a minimum rate as a hint it warns about.
            c->rc_min_rate = codec->id == AV_CODEC_ID_H264 ? 0 : s.bitrate;
            c->rc_max_rate = s.bitrate;
            // The buffer holds one second at the target rate, clamped to fit the int field:
            // 8000000 b/s gives 8000000 bits.
            c->rc_buffer_size = static_cast<int>(std::min<long long>(s.bitrate, INT32_MAX));
        }
    }
    for (const auto& o : s.options) {
        if (o.second.empty())
            continue;
        if (!Knows(codec, o.first.c_str())) {
            LOG(WARNING) << codec->name << " has no option " << o.first;
            continue;
        }
        av_dict_set(options, o.first.c_str(), o.second.c_str(), 0);
    }
}

} // namespace Detail
} // namespace Proc
} // namespace Zolvex
