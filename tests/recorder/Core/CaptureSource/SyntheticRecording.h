// The encoders a synthetic recording feeds: MJPEG picture and AAC sound
// through the real audio reader over a stream a test supplies.
#pragma once

#include "Core/CaptureSource/AudioCaptureSource.h"
#include "Core/CaptureSource/CaptureSourceStream.h"
#include "Core/CaptureTiming.h"

#include <Zolvex/Conf/FormatCodec>
#include <Zolvex/Conf/Preset>
#include <Zolvex/Core/CoreManager>
#include <Zolvex/Proc/Converter>

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace SyntheticRecording {

// Builds the video codec property for MJPEG at a constant bitrate of `bitrate`, asking for a
// global header only when the muxer needs one.
inline Zolvex::Core::Property MjpegCodec(const Zolvex::Proc::IMuxer& muxer, long long bitrate)
{
    typedef Zolvex::Conf::IFormatCodec FC;
    Zolvex::Core::Property codec = Zolvex::Conf::CreateDataHelper(Zolvex::Conf::IPreset::KEY_FILTER_VIDEO_CODEC,
                                                                  Zolvex::Conf::IFormatCodecVideo::CODEC_ID_MJPEG);
    codec[FC::TAG_BITRATE_MODE] = FC::TAG_BITRATE_MODE_CBR;
    codec[FC::TAG_BITRATE] = bitrate;
    codec[FC::TAG_GLOBAL_HEADER] = muxer.IsGlobalHeaderNeeded();
    return codec;
}

// A microphone recorded through `streams`, queued by a capture stream on
// `timing` and added to `converter` as AAC at `bitrate`.
inline boost::intrusive_ptr<Zolvex::Pindrel::CaptureSourceStreamAudio>
AddSound(Zolvex::Proc::IConverter& converter, const Zolvex::Proc::IMuxer& muxer,
         boost::shared_ptr<Zolvex::Pindrel::CaptureTiming> timing, Zolvex::Util::AudioReader::StreamFactory streams,
         Zolvex::Util::AudioQuality quality, long long bitrate, const std::string& uid, const std::string& name)
{
    using namespace Zolvex::Pindrel;
    typedef Zolvex::Conf::IFormatCodec FC;
    // The reader gets an empty clock pointer and the caller's stream factory, so it reads only
    // what that factory's streams supply.
    boost::intrusive_ptr<AudioCaptureSource> mic(
        new AudioCaptureSource(boost::shared_ptr<Zolvex::Util::AudioReader::Clock>(), std::move(streams)));
    boost::intrusive_ptr<CaptureSourceStreamAudio> sound(new CaptureSourceStreamAudio(mic, 0, false, false));
    // The timing is set before the settings and before the encoder is created from this stream.
    sound->SetTiming(timing);
    CaptureSettings settings;
    settings.audioQuality = quality;
    Provider target;
    target.type = DEVICE_TYPE_MICROPHONE;
    // The microphone target gets a fixed id of 1; uid and name come from the caller.
    target.id = 1;
    target.uid = uid;
    target.name = name;
    sound->SetSettings(settings, target);
    // AAC at a constant `bitrate`, with the global header flag following the muxer, like the MJPEG
    // codec above.
    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecAudio> codec = Zolvex::Conf::IFormatCodecAudio::Create();
    (*codec)[FC::TAG_CODEC_ID] = Zolvex::Conf::CodecIDToTextID(AV_CODEC_ID_AAC);
    (*codec)[FC::TAG_BITRATE_MODE] = FC::TAG_BITRATE_MODE_CBR;
    (*codec)[FC::TAG_BITRATE] = bitrate;
    (*codec)[FC::TAG_GLOBAL_HEADER] = muxer.IsGlobalHeaderNeeded();
    // The encoder becomes one of the converter's inputs. The stream is returned so that the caller
    // keeps a handle to it.
    converter.AddInput(Zolvex::Core::CoreManager::Instance().GetCodecFactory()->CreateAudioEncoder(sound, codec));
    return sound;
}

} // namespace SyntheticRecording
