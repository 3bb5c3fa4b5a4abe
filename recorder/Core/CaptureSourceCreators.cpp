/*
 * Builds the capture pipelines a recording runs: a screen source, moved to follow a window when
 * one is recorded, is wrapped with cursor effects, fed into a stream, resized to the configured
 * frame size and encoded. The microphone source is wrapped with click sounds and, when further
 * audio devices are listed, mixed with them before a volume filter and an AAC encoder. Settings
 * are handed to the video stream once, but to each audio source directly. System audio is built
 * exactly like the microphone.
 */
#include "Core/CaptureSourceCreators.h"

#include "Core/CaptureSource/AudioCaptureSource.h"
#include "Core/CaptureSource/AudioCaptureSourceMixer.h"
#include "Core/CaptureSource/AudioCaptureSourceWithEffects.h"
#include "Core/CaptureSource/Cursor/VideoCaptureSourceWithCursor.h"
#include "Core/CaptureSource/CaptureSourceStream.h"
#include "Platforms/X11/CaptureSource/MacPindrelSource.h"
#include "Settings/Capture/CaptureWindowRectProvider.h"

#include <Zolvex/Conf/FormatCodec>
#include <Zolvex/Conf/Preset>
#include <Zolvex/Core/CoreManager>
#include <Zolvex/Exception>

#include <boost/throw_exception.hpp>

#include <set>
#include <stdexcept>

namespace Zolvex {
namespace Pindrel {

namespace {

typedef Zolvex::Conf::IFormatCodec FC;
typedef Zolvex::Conf::IFormatCodecVideo FCV;

// ---- Effect wrappers -------------------------------------------------------
// The cursor, click and keystroke overlays in front of the screen, and the
// click sounds in front of the microphone; each takes the recording's
// settings through the pipeline's SetSettings like the source it wraps.

boost::intrusive_ptr<IVideoCaptureSource> WrapWithCursorEffects(boost::intrusive_ptr<IVideoCaptureSource> screen)
{
    // The returned pointer holds the new wrapper, which in turn keeps the screen source alive.
    return new VideoCaptureSourceWithCursor(screen);
}

boost::intrusive_ptr<IAudioCaptureSource> WrapWithClickSounds(boost::intrusive_ptr<IAudioCaptureSource> microphone)
{
    return new AudioCaptureSourceWithEffects(microphone);
}

// ----------------------------------------------------------------------------

std::string VideoCodecId(const CaptureSettings& settings)
{
    // Only ids 0 (H.264) and 1 (MJPEG) are accepted; any other value throws a std::logic_error
    // wrapped by AddStack, before any encoder property is built.
    switch (settings.codecId) {
    case 0:
        return FCV::CODEC_ID_H264;
    case 1:
        return FCV::CODEC_ID_MJPEG;
    default:
        BOOST_THROW_EXCEPTION(Zolvex::AddStack(std::logic_error("Bad codec id")));
    }
}

boost::intrusive_ptr<Zolvex::Conf::IFormatCodecAudio> AudioCodec(bool globalHeader)
{
    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecAudio> codec = Zolvex::Conf::IFormatCodecAudio::Create();
    (*codec)[FC::TAG_CODEC_ID] = Zolvex::Conf::CodecIDToTextID(AV_CODEC_ID_AAC);
    (*codec)[FC::TAG_NAME] = "libvo_aacenc";
    (*codec)[FC::TAG_BITRATE_MODE] = FC::TAG_BITRATE_MODE_CBR;
    (*codec)[FC::TAG_BITRATE] = 256000LL;
    (*codec)[FC::TAG_TWO_PASS_ENCODING] = false;
    (*codec)[FC::TAG_LOSSLESS] = false;
    (*codec)[FC::TAG_GLOBAL_HEADER] = globalHeader;
    return codec;
}

// A window is recorded where it is on the main display, wherever it moves.
void FollowWindow(MacPindrelSource& screen, Provider& provider)
{
    // The window helper must be built from provider.id before the next line overwrites that id
    // with the display's.
    const CaptureWindowRectProvider window(provider.id);
    provider.id = MacPindrelSource::GetCurrentDisplayID();
    provider.rect = window.GetCaptureRect();
    // The lambda copies the window helper, so the rectangle can still be queried after this
    // function returns, once per call the screen makes.
    screen.SetCaptureRectFunction([window] { return window.GetCaptureRect(); });
}

} // namespace

Zolvex::Core::Property ConfigureEncoderProperties(const CaptureSettings& settings, bool globalHeader)
{
    const std::string codecId = VideoCodecId(settings);
    const long long bitrate = Zolvex::Conf::GetDefaultVideoBitrate(codecId, settings.frameWidth,
                                                                   settings.frameHeight, settings.frameRate, -1);
    Zolvex::Core::Property codec = Zolvex::Conf::CreateDataHelper(Zolvex::Conf::IPreset::KEY_FILTER_VIDEO_CODEC, codecId);
    codec[FC::TAG_BITRATE_MODE] = FC::TAG_BITRATE_MODE_CBR;
    // Three times the default bitrate for this size and rate: a default of 2 Mbit/s gives 6 Mbit/s
    // at constant rate.
    codec[FC::TAG_BITRATE] = 3 * bitrate;
    codec[FC::TAG_GLOBAL_HEADER] = globalHeader;
    // H.264 only; with no B-frames, frames need no reordering, and a keyframe comes at least every
    // 25 frames.
    if (codecId == FCV::CODEC_ID_H264) {
        Zolvex::Core::Property& options = codec[FC::TAG_CODEC_OPTIONS_ENCODE];
        options[FC::TAG_PRESET] = FCV::TAG_X264_PRESET_ULTRAFAST;
        options[FCV::TAG_X264_TUNE] = FCV::TAG_X264_TUNE_FILM;
        options[FC::TAG_PROFILE] = FCV::TAG_X264_PROFILE_MAIN;
        options[FC::TAG_BITRATE] = 3500000LL;
        options[FC::TAG_QUALITY] = 2LL;
        codec[FCV::TAG_MAX_I_FRAME_INTERVAL] = 25LL;
        codec[FCV::TAG_MAX_B_FRAME_SEQUENCE] = 0LL;
    }
    return codec;
}

CapturePipeline CreateScreenVideoPipeline(CaptureSettings settings, Provider provider, bool globalHeader)
{
    // The plain screen pipeline is the cursor one, so the effect wrapper is always present.
    return CreateScreenVideoWithCursorPipeline(settings, provider, globalHeader);
}

CapturePipeline CreateScreenVideoWithCursorPipeline(CaptureSettings settings, Provider provider, bool globalHeader)
{
    Zolvex::Core::CoreManager& core = Zolvex::Core::CoreManager::Instance();
    boost::intrusive_ptr<MacPindrelSource> screen(new MacPindrelSource());
    // For a window, the provider is rewritten to the display and window rectangle before settings
    // reach the stream.
    if (provider.type == DEVICE_TYPE_WINDOW)
        FollowWindow(*screen, provider);
    boost::intrusive_ptr<IVideoCaptureSource> top = WrapWithCursorEffects(screen);
    boost::intrusive_ptr<CaptureSourceStreamVideo> stream(
        new CaptureSourceStreamVideo(top, static_cast<int>(settings.frameRate), true, true));

    CapturePipeline pipeline;
    pipeline.source = stream;
    // Only the stream gets the settings; it passes them down the wrapped chain.
    stream->SetSettings(settings, provider);

    boost::intrusive_ptr<Zolvex::Proc::IFilterResize> resize =
        core.GetFilterFactory()->CreateFilterResize(stream, Zolvex::Proc::ImplNames::DEFAULT);
    Zolvex::Proc::SettingsResizer resizer;
    resizer.kind = 4;
    resizer.method = 0;
    // The resizer targets the configured frame size with square pixels, whatever size the screen
    // source delivers.
    resizer.width = settings.frameWidth;
    resizer.height = settings.frameHeight;
    resizer.aspectNum = resizer.aspectDen = 1;
    resize->SetSettings(resizer);

    pipeline.encoder = core.GetCodecFactory()->CreateVideoEncoder(resize, ConfigureEncoderProperties(settings, globalHeader));
    return pipeline;
}

CapturePipeline CreateMicrophonePipeline(CaptureSettings settings, Provider provider, bool globalHeader)
{
    Zolvex::Core::CoreManager& core = Zolvex::Core::CoreManager::Instance();
    boost::intrusive_ptr<IAudioCaptureSource> primary = WrapWithClickSounds(new AudioCaptureSource());

    boost::intrusive_ptr<IAudioCaptureSource> top = primary;
    boost::intrusive_ptr<AudioCaptureSourceMixer> mixer;
    // The mixer exists only when further devices are listed; otherwise it stays null, and the loop
    // below, which uses it, runs zero times.
    if (!provider.audioDevices.empty()) {
        mixer = new AudioCaptureSourceMixer(core.GetFilterFactory());
        // Every source is added to the mixer with the same value of 100.
        mixer->AddSource(primary, 100);
        top = mixer;
    }
    boost::intrusive_ptr<CaptureSourceStreamAudio> stream(new CaptureSourceStreamAudio(top, 0, false, false));

    CapturePipeline pipeline;
    pipeline.source = stream;
    // Unlike video, settings go to the primary source, not to the stream.
    primary->SetSettings(settings, provider);

    // Further devices, each once; they carry no click sounds.
    std::set<int64_t> ids;
    // Seeding with the primary id skips a listed device equal to it and any repeat: primary 3 with
    // devices {3, 5, 5} adds only device 5, once.
    ids.insert(provider.id);
    for (const AudioDeviceInfoEx& device : provider.audioDevices) {
        if (!ids.insert(static_cast<int64_t>(device.id)).second)
            continue;
        // A copy keeps the shared settings and changes only the device fields.
        Provider further = provider;
        further.id = static_cast<int64_t>(device.id);
        further.uid = device.uid;
        further.type = device.deviceType;
        further.name = device.name;
        boost::intrusive_ptr<AudioCaptureSource> source(new AudioCaptureSource());
        mixer->AddSource(source, 100);
        source->SetSettings(settings, further);
    }

    // The volume filter sits between the stream and the encoder, and the pipeline keeps it so its
    // level can be changed.
    pipeline.volumeFilter = core.GetFilterFactory()->CreateFilterAudioVolume(stream, Zolvex::Proc::ImplNames::DEFAULT);
    pipeline.encoder = core.GetCodecFactory()->CreateAudioEncoder(pipeline.volumeFilter, AudioCodec(globalHeader));
    return pipeline;
}

CapturePipeline CreateSystemAudioPipeline(CaptureSettings settings, Provider provider, bool globalHeader)
{
    // System audio is built exactly like the microphone, click-sound wrapper and extra devices
    // included.
    return CreateMicrophonePipeline(settings, provider, globalHeader);
}

} // namespace Pindrel
} // namespace Zolvex
