// Builds a recording the way the recorder does: video through a resize
// filter into H.264 or Motion JPEG, sound through mixer and volume into
// AAC at 256 kb/s, all into one Matroska file.
#pragma once

#include <Zolvex/Conf/FormatCodec>
#include <Zolvex/Conf/FormatFile>
#include <Zolvex/Conf/Preset>
#include <Zolvex/Core/CoreManager>
#include <Zolvex/Core/DataIO>
#include <Zolvex/Proc/Converter>
#include <Zolvex/Proc/Filters>

#include <functional>
#include <string>
#include <vector>

namespace RecordingGraph {

using namespace Zolvex;

// The defaults give a 320x240, 30 fps H.264 recording; path has no default and names the Matroska
// output file.
struct Setup
{
    std::string path;
    std::string videoCodec = Conf::IFormatCodecVideo::CODEC_ID_H264;
    int width = 320;
    int height = 240;
    int fps = 30;
    // Stands in for the picture's encoder when set, given the real one.
    std::function<boost::intrusive_ptr<Proc::IEncoder>(boost::intrusive_ptr<Proc::IEncoder>)> wrapVideoEncoder;
};

// Builds the video encoder's property at constant bit rate, three times the library's default for
// this codec, size and frame rate, so a 320x240 30 fps recording gets triple that default.
inline Core::Property VideoCodec(const Setup& setup, bool globalHeader)
{
    typedef Conf::IFormatCodec FC;
    typedef Conf::IFormatCodecVideo FCV;
    const long long bitrate = Conf::GetDefaultVideoBitrate(setup.videoCodec, setup.width, setup.height, setup.fps, -1);
    Core::Property p = Conf::CreateDataHelper(Conf::IPreset::KEY_FILTER_VIDEO_CODEC, setup.videoCodec);
    p[FC::TAG_BITRATE_MODE] = FC::TAG_BITRATE_MODE_CBR;
    p[FC::TAG_BITRATE] = 3 * bitrate;
    // Build passes the muxer's IsGlobalHeaderNeeded here, so the encoder's header placement
    // follows the container.
    p[FC::TAG_GLOBAL_HEADER] = globalHeader;
    // Only H.264 gets x264 options; any other codec keeps just the bit-rate and header settings
    // above.
    if (setup.videoCodec == FCV::CODEC_ID_H264) {
        Core::Property& o = p[FC::TAG_CODEC_OPTIONS_ENCODE];
        o[FC::TAG_PRESET] = FCV::TAG_X264_PRESET_ULTRAFAST;
        o[FCV::TAG_X264_TUNE] = FCV::TAG_X264_TUNE_FILM;
        o[FC::TAG_PROFILE] = FCV::TAG_X264_PROFILE_MAIN;
        // This bit rate sits in the encoder options, apart from the tripled TAG_BITRATE set on the
        // outer property.
        o[FC::TAG_BITRATE] = 3500000LL;
        o[FC::TAG_QUALITY] = 2LL;
        // A key frame at least every 25 frames and no B-frames, so frames leave the encoder in
        // display order.
        p[FCV::TAG_MAX_I_FRAME_INTERVAL] = 25LL;
        p[FCV::TAG_MAX_B_FRAME_SEQUENCE] = 0LL;
    }
    return p;
}

// Fixed AAC settings through the libvo_aacenc encoder: constant 256000 b/s in a single pass, not
// lossless.
inline boost::intrusive_ptr<Conf::IFormatCodecAudio> AudioCodec(bool globalHeader)
{
    typedef Conf::IFormatCodec FC;
    boost::intrusive_ptr<Conf::IFormatCodecAudio> c = Conf::IFormatCodecAudio::Create();
    (*c)[FC::TAG_CODEC_ID] = Conf::CodecIDToTextID(AV_CODEC_ID_AAC);
    (*c)[FC::TAG_NAME] = "libvo_aacenc";
    (*c)[FC::TAG_BITRATE_MODE] = FC::TAG_BITRATE_MODE_CBR;
    (*c)[FC::TAG_BITRATE] = 256000LL;
    (*c)[FC::TAG_TWO_PASS_ENCODING] = false;
    (*c)[FC::TAG_LOSSLESS] = false;
    (*c)[FC::TAG_GLOBAL_HEADER] = globalHeader;
    return c;
}

// What a caller keeps from Build: the converter to start and stop, and the volume filter, which
// stays null when no sound is given.
struct Graph
{
    boost::intrusive_ptr<Proc::IConverter> converter;
    boost::intrusive_ptr<Proc::IFilterAudioVolume> volume;
    // One name per encoder added, video before audio; empty when neither stream is given.
    std::vector<std::string> encoderNames;
};

// Null video or an empty audio list leave that stream out.
inline Graph Build(const Setup& setup, boost::intrusive_ptr<Proc::IStreamVideo> video,
                   const std::vector<boost::intrusive_ptr<Proc::IStreamAudio>>& audio,
                   Proc::IConverterEvents* events)
{
    Core::CoreManager& core = Core::CoreManager::Instance();
    Graph g;
    g.converter = Proc::ConverterSimple::Create();
    g.converter->SetEvents(events);
    boost::intrusive_ptr<Conf::IFormatFile> format = Conf::IFormatFile::Create();
    (*format)[Conf::IFormatFile::TAG_CONTAINER] = "matroska";
    // The muxer is made before any encoder because the encoders need its global-header answer.
    boost::intrusive_ptr<Proc::IMuxer> muxer =
        core.GetMuxerFactory()->CreateMuxer(format, Core::DataOutputFF::Create(ioPath(setup.path)));
    g.converter->SetMuxer(muxer);
    const bool globalHeader = muxer->IsGlobalHeaderNeeded();
    if (video) {
        boost::intrusive_ptr<Proc::IFilterResize> resize =
            core.GetFilterFactory()->CreateFilterResize(video, Proc::ImplNames::DEFAULT);
        Proc::SettingsResizer s;
        s.kind = 4;
        s.method = 0;
        s.width = setup.width;
        s.height = setup.height;
        // Output pixels are square, at the width and height Setup asks for.
        s.aspectNum = s.aspectDen = 1;
        resize->SetSettings(s);
        boost::intrusive_ptr<Proc::IEncoder> enc =
            core.GetCodecFactory()->CreateVideoEncoder(resize, VideoCodec(setup, globalHeader));
        // The wrapper receives the real encoder and its result replaces it, so encoderNames and
        // the converter both see the wrapper.
        if (setup.wrapVideoEncoder)
            enc = setup.wrapVideoEncoder(enc);
        g.encoderNames.push_back(enc->GetImplName());
        g.converter->AddInput(enc);
    }
    if (!audio.empty()) {
        boost::intrusive_ptr<Proc::IStreamAudio> top = audio.front();
        // A single input goes straight to the volume filter; two or more are mixed first, each
        // added with the value 100.
        if (audio.size() > 1) {
            boost::intrusive_ptr<Proc::IFilterAudioMixer> mixer = core.GetFilterFactory()->CreateFilterAudioMixer();
            for (const boost::intrusive_ptr<Proc::IStreamAudio>& a : audio)
                mixer->AddInput(a, 100);
            top = mixer;
        }
        // Volume always sits right before the audio encoder, mixed or not, and is kept in the
        // Graph.
        g.volume = core.GetFilterFactory()->CreateFilterAudioVolume(top, Proc::ImplNames::DEFAULT);
        boost::intrusive_ptr<Proc::IEncoder> enc =
            core.GetCodecFactory()->CreateAudioEncoder(g.volume, AudioCodec(globalHeader));
        g.encoderNames.push_back(enc->GetImplName());
        g.converter->AddInput(enc);
    }
    // Nothing has run yet: recording begins only when the caller starts g.converter.
    return g;
}

} // namespace RecordingGraph
