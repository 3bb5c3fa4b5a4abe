/*
 * Turns one codec node of a preset into the settings node an encoder is configured from. It checks
 * the preset's codec id against libavcodec's descriptors for the expected media type, then picks
 * an encoder: the configured name when it encodes that codec, otherwise libavcodec's default for
 * it. It maps the preset's bitrate mode onto the encoder's, sets a bitrate unless the mode is
 * quality, and copies the preset's encode options as strings. Failures go through Detail::Fail
 * with preset or encoder error codes.
 */
#include "TranscodingPlan.h"

#include "../Internal.h"

#include <Zolvex/Conf/FormatCodec>
#include <Zolvex/Conf/Preset>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace Zolvex {
namespace Proc {
namespace Transcoding {

using Zolvex::Core::Property;
typedef Zolvex::Conf::IFormatCodec FC;
namespace Tags = Zolvex::Conf::CodecTags;

Property MakeEncoderSettings(const Property& presetCodec, int mediaType, bool globalHeader,
                             const ClientAPI::ResolvedStream* target)
{
    const Property::const_iterator idIt = presetCodec.FindChild(Tags::TAG_CODEC_ID);
    const std::string codecId = idIt != presetCodec.end() && idIt->HasValue() ? idIt->GetString() : std::string();
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get_by_name(codecId.c_str());
    // A mediaType of 1 means video; any other value is treated as audio.
    const AVMediaType type = mediaType == 1 ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
    // The descriptor's type must match, so a video codec named where audio is expected is rejected
    // as an invalid preset.
    if (!descriptor || descriptor->type != type)
        Detail::Fail("Unknown codec '" + codecId + "' in the preset", ProcessingError::ERROR_INVALID_PRESET, codecId);
    const std::string name = Zolvex::Conf::GetEncoderNameForCodec(codecId);
    const AVCodec* encoder = avcodec_find_encoder_by_name(name.c_str());
    // The named encoder is kept only when it encodes the same codec id as the descriptor;
    // otherwise libavcodec's default encoder for that id is used.
    if (!encoder || encoder->id != descriptor->id)
        encoder = avcodec_find_encoder(descriptor->id);
    if (!encoder)
        Detail::Fail("No encoder available for '" + codecId + "'", ProcessingError::ERROR_NO_ENCODER, codecId);

    Property out(mediaType == 1 ? Zolvex::Conf::IPreset::KEY_FILTER_VIDEO_CODEC
                                : Zolvex::Conf::IPreset::KEY_FILTER_AUDIO_CODEC);
    // The stored id is rebuilt from the descriptor, not copied from the preset's text.
    out.SetChildT<std::string>(FC::TAG_CODEC_ID, Zolvex::Conf::CodecIDToTextID(descriptor->id));
    out.SetChildT<std::string>(FC::TAG_NAME, encoder->name);
    std::string mode = Tags::TAG_BITRATE_MODE_VBR;
    const Property::const_iterator modeIt = presetCodec.FindChild(Tags::TAG_BITRATE_MODE);
    if (modeIt != presetCodec.end() && modeIt->HasValue())
        mode = modeIt->GetString();
    // Quality mode stays quality: the encoder then takes its value (x264's
    // crf) from the options instead of its own default.
    const bool autoRate = mode == Tags::TAG_BITRATE_MODE_CBR_AUTO;
    // Any mode other than CBR, automatic CBR or quality goes to the encoder as VBR, including an
    // unrecognised string; automatic CBR goes out as plain CBR with the rate computed below.
    const char* encoderMode = FC::TAG_BITRATE_MODE_VBR;
    if (mode == Tags::TAG_BITRATE_MODE_CBR || autoRate)
        encoderMode = FC::TAG_BITRATE_MODE_CBR;
    else if (mode == Tags::TAG_BITRATE_MODE_QUALITY)
        encoderMode = FC::TAG_QUALITY;
    out.SetChildT<std::string>(FC::TAG_BITRATE_MODE, encoderMode);
    const Property::const_iterator rateIt = presetCodec.FindChild(Tags::TAG_BITRATE);
    // In quality mode the bitrate is only an estimate; the options rule.
    if (rateIt != presetCodec.end() && rateIt->HasValue() && mode != Tags::TAG_BITRATE_MODE_QUALITY)
        out.SetChildT<long long>(FC::TAG_BITRATE, rateIt->GetInt64());
    // The picture's automatic rate: what the codec needs at the output's size.
    if (autoRate && type == AVMEDIA_TYPE_VIDEO && target && target->width > 0 && target->height > 0) {
        // A missing or non-positive target rate gives fps 0, passed on as is; 30000/1001, for
        // example, gives about 29.97.
        const double fps = target->fpsNum > 0 && target->fpsDen > 0
                               ? static_cast<double>(target->fpsNum) / static_cast<double>(target->fpsDen)
                               : 0.0;
        // This replaces any bitrate the preset set; audio, a missing target or a non-positive size
        // keep the preset's value.
        out.SetChildT<long long>(FC::TAG_BITRATE,
                                 Zolvex::Conf::GetDefaultVideoBitrate(codecId, target->width, target->height, fps, -1));
    }
    out.SetChildT<bool>(FC::TAG_GLOBAL_HEADER, globalHeader);
    Property options(FC::TAG_CODEC_OPTIONS_ENCODE);
    const Property::const_iterator optIt = presetCodec.FindChild(Tags::TAG_CODEC_OPTIONS_ENCODE);
    // Options are read only from a node; each child with a value is copied under its own name as a
    // string, and children without a value are dropped.
    if (optIt != presetCodec.end() && optIt->IsNode())
        for (const Property& o : *optIt)
            if (o.HasValue())
                options.SetChildT<std::string>(o.GetName(), o.GetString());
    // The options node is added even when empty.
    out.Add(options);
    return out;
}

} // namespace Transcoding
} // namespace Proc
} // namespace Zolvex
