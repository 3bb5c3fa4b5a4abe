/*
 * Turns one clip's decoded stream into the stream placed on a map by chaining filters from the
 * shared factory. Video may be resized, then passes one effect filter for enhancement and quarter
 * turns. A picture is then held at 25 frames per second; a video is cut to its file range and sped
 * to fit its story range. Audio gets volume, the same cut and speed, or silence when nothing was
 * decoded. Range times are multiplied by 1000 wherever they meet stream times.
 */
#include "Preparation.h"

#include "Engine.h"
#include "libraries/logic/FrameStretch/FrameStretch.h"

#include <Zolvex/Core/CoreManager>
#include <Zolvex/Proc/Effects>

namespace Composition {

namespace {

// A day in microseconds, given as the span of every cut filter so any file range lies inside it.
const long long wholeDay = 86400000000LL;

boost::intrusive_ptr<Zolvex::Proc::IFilterFactory> filters()
{
    return Zolvex::Core::CoreManager::Instance().GetFilterFactory();
}

bool isImage(const boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo>& codec)
{
    if (!codec)
        return false;
    // The image flag comes from the codec's properties; a missing flag or one without a value
    // counts as not an image.
    const Zolvex::Core::Property& p = codec->GetProperty();
    const auto it = p.FindChild(Zolvex::Conf::IFormatCodecVideo::TAG_IMAGE_FLAG);
    return it != p.end() && it->HasValue() && it->GetBool();
}

} // namespace

int resizeMethod(int resizeMode)
{
    // Any mode not listed, including 0, maps to 3.
    switch (resizeMode) {
    case 1: return 1;
    case 2: return 4;
    default: return 3;
    }
}

boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> applyEffects(boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> stream,
                                                              const ClipSettings& clip)
{
    QList<bool> on = clip.enhancements;
    // Padding with false makes indices 0 to 3 always valid; extra entries are ignored.
    while (on.size() < 4)
        on.append(false);
    const bool magic = on[0], contrast = on[1], saturation = on[2], whiteBalance = on[3];
    boost::intrusive_ptr<Zolvex::Proc::IFilterEffectVideo> filter;
    boost::intrusive_ptr<Zolvex::Proc::IEffectFactory> effects = Zolvex::Core::CoreManager::Instance().GetEffectFactory();
    if (magic || contrast || saturation || whiteBalance) {
        filter = filters()->CreateFilterEffect(stream, Zolvex::Proc::ImplNames::DEFAULT);
        Zolvex::Proc::SettingsEffectMagicEnhance settings;
        // Contrast and saturation are each set to 2 when magic and their own switch are both on,
        // and to 1 when only one of them is. When neither is on they are left unset. Example:
        // magic on and contrast off gives contrast 1.
        if (magic || contrast)
            settings.SetContrast(magic && contrast ? 2 : 1);
        if (magic || saturation)
            settings.SetSaturation(magic && saturation ? 2 : 1);
        if (whiteBalance)
            settings.SetWhiteBalance(1);
        boost::intrusive_ptr<Zolvex::Proc::IEffect> effect =
            effects->CreateEffect(&Zolvex::Proc::SettingsEffectMagicEnhance::CLASS_ID, Zolvex::Proc::ImplNames::DEFAULT);
        effect->SetSettings(settings);
        filter->AddEffect(dynamic_cast<Zolvex::Proc::IEffectVideo*>(effect.get()));
    }
    // Quarter turns only; a turn is a quarter of a full circle either way.
    const int turns = ((clip.angle / 90) % 4 + 4) % 4;
    // The double modulo keeps negative angles in 0..3. For example, -90 gives (-1 + 4) % 4 = 3
    // turns and 450 gives 1; angles between multiples of 90 are truncated, so 100 gives 1.
    if (turns != 0) {
        // A turn shares the enhance filter when there is one, so at most one effect filter is
        // added.
        if (!filter)
            filter = filters()->CreateFilterEffect(stream, Zolvex::Proc::ImplNames::DEFAULT);
        Zolvex::Proc::SettingsEffectTranspose settings;
        for (int i = 0; i < turns; ++i)
            settings.AddAngle90();
        boost::intrusive_ptr<Zolvex::Proc::IEffect> effect =
            effects->CreateEffect(&Zolvex::Proc::SettingsEffectTranspose::CLASS_ID, Zolvex::Proc::ImplNames::DEFAULT);
        effect->SetSettings(settings);
        filter->AddEffect(dynamic_cast<Zolvex::Proc::IEffectVideo*>(effect.get()));
    }
    return filter ? boost::intrusive_ptr<Zolvex::Proc::IStreamVideo>(filter) : stream;
}

boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> prepareVideo(boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> decoded,
                                                              const ClipSettings& clip, const Media::Video& target)
{
    boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> stream = decoded;
    const boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> codec = decoded->GetFormatCodec();
    const bool still = isImage(codec);
    // Without a codec the area is 0 and still is false, so no resize happens.
    const unsigned sourceArea = codec ? static_cast<unsigned>(codec->GetWidth()) * static_cast<unsigned>(codec->GetHeight()) : 0;
    const unsigned targetArea = static_cast<unsigned>(target.width) * static_cast<unsigned>(target.height);
    // An odd number of quarter turns swaps the resizer's width and height, because the turn comes
    // after resizing. Example: angle 90 with a 1920x1080 target resizes to 1080x1920, which the
    // turn brings back to 1920x1080.
    const bool quarter = (clip.angle / 90) % 2 != 0;
    // Only downscaling: a source no larger than the target keeps its size unless it is a picture.
    if (targetArea < sourceArea || still) {
        Zolvex::Proc::SettingsResizer settings;
        settings.kind = 4;
        settings.method = resizeMethod(target.resizeMode);
        settings.width = quarter ? target.height : target.width;
        settings.height = quarter ? target.width : target.height;
        settings.aspectNum = 1;
        settings.aspectDen = 1;
        // Pictures become packed 32-bit frames, which every later step takes.
        settings.pixelFormat = still ? AV_PIX_FMT_BGRA : AV_PIX_FMT_NONE;
        boost::intrusive_ptr<Zolvex::Proc::IFilterResize> resize =
            filters()->CreateFilterResize(stream, Zolvex::Proc::ImplNames::DEFAULT);
        resize->SetSettings(settings);
        stream = resize;
    }
    stream = applyEffects(stream, clip);
    // Milliseconds: a story range from 1000 to 4000 gives 3000, which is held as a picture for
    // 3000000 µs.
    const long long storyLength = clip.storyRange->to - clip.storyRange->from;
    if (still) {
        stream = Zolvex::Proc::FrameStretch::Create(stream, storyLength * 1000);
        Zolvex::Proc::SettingsFilterFrameRate rate;
        rate.SetFrameRate(boost::rational<long long>(25, 1));
        return filters()->CreateFilter(stream, rate, Zolvex::Proc::ImplNames::DEFAULT);
    }
    const long long fileLength = clip.fileRange->to - clip.fileRange->from;
    // A decoded length different from the file range means the file holds more than the clip.
    // Example: 10000000 µs is 10000 ms, against a file range of 2000..5000 (3000 ms), so it is cut
    // from 2000000 to 5000000.
    if (decoded->GetDuration() / 1000 != fileLength) {
        boost::intrusive_ptr<Zolvex::Proc::IFilterCutVideo> cut = filters()->CreateFilterCutVideo(stream);
        cut->SetSpan(0, wholeDay);
        cut->SetCut(clip.fileRange->from * 1000, clip.fileRange->to * 1000);
        stream = cut;
    }
    if (fileLength != storyLength) {
        Zolvex::Proc::SettingsFilterSpeedUp speed;
        // The speed is the cut stream's duration over the story length in µs plus 10. Example:
        // 3000000 / (1500 * 1000 + 10) is about 2.0, so the clip plays about twice as fast.
        speed.SetSpeedUp(static_cast<double>(stream->GetDuration()) / (storyLength * 1000.0 + 10));
        stream = filters()->CreateFilter(stream, speed, Zolvex::Proc::ImplNames::DEFAULT);
    }
    return stream;
}

boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> prepareAudio(boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> decoded,
                                                              const ClipSettings& clip, const EngineAudio& engine)
{
    const long long storyLength = clip.storyRange->to - clip.storyRange->from;
    // A null decoded stream becomes silence lasting the story length, converted to µs.
    if (!decoded)
        return engine.createSilenceStream(storyLength * 1000);
    boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> stream = decoded;
    if (clip.volume != 100) {
        Zolvex::Proc::SettingsFilterAudioVolume volume;
        // Percent to factor: 50 becomes 0.5.
        volume.volume = clip.volume / 100.0;
        stream = filters()->CreateFilter(stream, volume, Zolvex::Proc::ImplNames::DEFAULT);
    }
    const long long fileLength = clip.fileRange->to - clip.fileRange->from;
    // The cut wraps the volume filter when there is one, so the volume applies before cutting.
    if (decoded->GetDuration() / 1000 != fileLength) {
        boost::intrusive_ptr<Zolvex::Proc::IFilterCutAudio> cut = filters()->CreateFilterCutAudio(stream);
        cut->SetSpan(0, wholeDay);
        cut->SetCut(clip.fileRange->from * 1000, clip.fileRange->to * 1000);
        stream = cut;
    }
    if (fileLength != storyLength) {
        Zolvex::Proc::SettingsFilterSpeedUp speed;
        speed.SetSpeedUp(static_cast<double>(stream->GetDuration()) / (storyLength * 1000.0 + 10));
        stream = filters()->CreateFilter(stream, speed, Zolvex::Proc::ImplNames::DEFAULT);
    }
    return stream;
}

} // namespace Composition
