// How a codec description's rate control and encoder options reach an
// FFmpeg encoder. Descriptions come in two spellings: the encoder's own
// tags ("bitrate_mode", "encode_options", ...) and the presets' ("bitrateMode",
// "options", a "quality" mode with "crf"); both are read here, so every
// encoder applies a preset the same way.
#pragma once

#include <Zolvex/Core/Interfaces/Property>

#include <map>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/dict.h>
}

namespace Zolvex {
namespace Proc {
namespace Detail {

struct EncoderSettings
{
    enum Mode
    {
        kDefault, // the encoder's own choice, with the bitrate when one is given
        kConstantBitrate,
        kVariableBitrate,
        kConstantQuality,
    };
    std::string codecId;
    Mode mode = kDefault;
    long long bitrate = 0; // bits per second, 0 when not given
    std::string quality;   // the constant-quality value (x264's CRF), as text
    // The encoder's private options by name (preset, tune, profile, ...).
    std::map<std::string, std::string> options;
};

EncoderSettings ReadEncoderSettings(const Zolvex::Core::Property& codec);

// Sets the context's rate control and adds the options the encoder knows
// to `options`, for avcodec_open2.
void ApplyEncoderSettings(const EncoderSettings& settings, const AVCodec* codec, AVCodecContext* context,
                          AVDictionary** options);

} // namespace Detail
} // namespace Proc
} // namespace Zolvex
