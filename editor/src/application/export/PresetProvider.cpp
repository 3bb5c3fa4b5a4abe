/*
 * Loads the editor's export presets and their tag order, keeps the user's current tag and preset,
 * and answers what that preset makes of a project's video and audio. The constructor loads the
 * storage and the ordered tags. setComboBox attaches a combo box and calls load, which restores
 * the last group and preset from Settings. selectTag refills the box, presetSelected records each
 * choice per tag and emits presetChanged, and commit writes the choice back to Settings. The
 * format queries read the first stream of each type in the chosen preset and use the source
 * media's values wherever the preset leaves a setting out.
 */
#include "application/export/PresetProvider.h"

#include "Media/Format.h"
#include "application/Settings/Settings.h"

#include <Zolvex/Conf/PresetTags>
#include <Zolvex/Util/Utils.h>

#include <QComboBox>
#include <QIcon>
#include <QSignalBlocker>


namespace Export {

namespace {

using Zolvex::Core::Property;
namespace Tags = Zolvex::Conf::CodecTags;
namespace Filters = Zolvex::Conf::FilterTags;

// Null passes through, so lookups can be chained as child(child(x, a), b) and the result is null
// if any level is missing.
const Property* child(const Property* node, const std::string& name)
{
    return node ? node->ChildOrNull(name) : nullptr;
}

// Returns the fallback when the node is null, has no value, or GetInt64 throws a std::exception.
// This lets each caller choose what "absent" means, such as -1 for the sample rate.
long long intOf(const Property* node, long long fallback)
{
    if (!node || !node->HasValue())
        return fallback;
    try {
        return node->GetInt64();
    } catch (const std::exception&) {
        return fallback;
    }
}

// An absent or valueless node reads as an empty string.
std::string stringOf(const Property* node)
{
    return node && node->HasValue() ? node->GetString() : std::string();
}

// Only the first id of the given stream type counts. The result is null when there is no preset or
// no stream of that type.
const Property* firstStream(const Zolvex::Conf::IPresetConstPtr& preset, const std::string& type)
{
    if (!preset)
        return nullptr;
    const std::vector<std::string> ids = preset->GetStreamIds(type);
    return ids.empty() ? nullptr : preset->GetStream(ids.front());
}

const Property* resampler(const Property* audioStream)
{
    return child(child(audioStream, Filters::CLASS_ID_FILTER_RESAMPLE), Filters::CLASS_ID_RESAMPLE);
}

// Only mono and stereo are recognised. Any other name, including an empty one, keeps the fallback,
// which callers pass as the source layout.
Zolvex::Conf::ChannelLayout layoutNamed(const std::string& name, Zolvex::Conf::ChannelLayout fallback)
{
    if (name == Tags::TAG_CH_LAYOUT_MONO)
        return Zolvex::Conf::CHANNEL_LAYOUT_MONO;
    if (name == Tags::TAG_CH_LAYOUT_STEREO)
        return Zolvex::Conf::CHANNEL_LAYOUT_STEREO;
    return fallback;
}

// Planar and packed names map to the same format, so "fltp" and "flt" both give SAMPLE_FMT_FLT;
// any other name keeps the fallback.
Zolvex::Conf::SampleFormats sampleFormatNamed(const std::string& name, Zolvex::Conf::SampleFormats fallback)
{
    if (name == "s16" || name == "s16p")
        return Zolvex::Conf::SAMPLE_FMT_S16;
    if (name == "s32" || name == "s32p")
        return Zolvex::Conf::SAMPLE_FMT_S32;
    if (name == "flt" || name == "fltp")
        return Zolvex::Conf::SAMPLE_FMT_FLT;
    return fallback;
}

// The preset's frame rate, or the original's in lowest terms.
boost::rational<long long> presetFrameRate(const Property* videoStream, const Media::Video* video)
{
    const Property* fps = child(child(videoStream, Filters::CLASS_ID_FRAMERATE), Tags::TAG_FPS);
    // The rate starts at the "use original" mark, so a missing or valueless fps node counts as the
    // original rate.
    boost::rational<long long> rate = Filters::MARK_USE_ORIGINAL_FRAMERATE;
    if (fps && fps->HasValue())
        rate = fps->GetRational();
    // For example, a source of 60/2 gives 30/1, because boost::rational reduces to lowest terms. A
    // zero denominator gives 0/1 instead of an invalid rational. Without a video the mark itself
    // is returned.
    if (rate == Filters::MARK_USE_ORIGINAL_FRAMERATE && video)
        return video->frameRateD ? boost::rational<long long>(video->frameRateN, video->frameRateD)
                                 : boost::rational<long long>(0, 1);
    return rate;
}

std::string& defaultPresetFile()
{
    // This function-local static exists once per process, is created on the first call, and is
    // shared by every provider built afterwards.
    static std::string file;
    return file;
}

std::string& defaultOrderFile()
{
    static std::string file;
    return file;
}

} // namespace

// The new files affect only providers constructed after this call.
void PresetProvider::setDefaultFiles(const std::string& presetFile, const std::string& orderFile)
{
    defaultPresetFile() = presetFile;
    defaultOrderFile() = orderFile;
}

Zolvex::Core::ILocalizationManager* GetLocalizer()
{
    return Zolvex::Core::GetLocalizationManagerForDomain("editorPresets");
}

PresetProvider::PresetProvider(QObject* parent, const std::string& presetFile, const std::string& orderFile)
    : QObject(parent)
{
    // Each file is chosen in this order: the argument, then the setDefaultFiles value, then the
    // Settings path. For example, an empty argument with no default gives
    // Settings::presetOrderFilePath().
    std::string order = orderFile.empty() ? defaultOrderFile() : orderFile;
    if (order.empty())
        order = Settings::presetOrderFilePath();
    std::string presets = presetFile.empty() ? defaultPresetFile() : presetFile;
    if (presets.empty())
        presets = Settings::presetFilePath();
    Zolvex::ClientAPI::PresetOrdererPtr orderer;
    try {
        // An unreadable order file falls back to an empty orderer, so the presets can still load.
        orderer = Zolvex::ClientAPI::PresetOrderer::Create(Zolvex::ioPath(order));
    } catch (const std::exception&) {
        orderer = Zolvex::ClientAPI::PresetOrderer::CreateEmpty();
    }
    storage = Zolvex::ClientAPI::PresetStorage::Create();
    try {
        storage->LoadPresets(Zolvex::ioPath(presets), Zolvex::ioPath());
    } catch (const std::exception&) {
        // No presets: the dialog offers nothing to export with.
    }
    storage->SetPresetOrderer(orderer);
    // After a failed load the tag list comes back empty and selectedTag stays empty.
    tags = storage->GetTags();
    // The tags are sorted in place, and the first tag after ordering becomes the initial
    // selection.
    orderer->OrderTags(tags);
    if (!tags.empty())
        selectedTag = tags.front();
    // Each tag starts at combo index 0; fillComboBox also adds any tag it meets later.
    for (const std::string& tag : tags)
        indexByTag.insert(tag, 0);
}

void PresetProvider::setComboBox(QComboBox* box)
{
    // The old box is disconnected so its index changes no longer alter this provider's choice.
    if (comboBox)
        disconnect(comboBox, SIGNAL(currentIndexChanged(int)), this, SLOT(presetSelected(int)));
    comboBox = box;
    // A null box detaches; fillComboBox and presetSelected then return at once.
    if (!box)
        return;
    connect(box, SIGNAL(currentIndexChanged(int)), this, SLOT(presetSelected(int)));
    // load runs only after the connection is made, so a restored index change reaches
    // presetSelected.
    load();
}

void PresetProvider::load()
{
    const std::string group = Settings::lastUsedPresetGroup();
    // Empty settings keep the tag chosen in the constructor.
    if (!group.empty())
        selectedTag = group;
    fillComboBox();
    const std::string id = Settings::lastUsedPresetId();
    if (id.empty())
        return;
    selectedPresetId = id;
    // findData gives -1 when the stored id is not among this tag's presets, and max turns that
    // into the first item. This setCurrentIndex is not blocked, so a changed index runs
    // presetSelected.
    if (comboBox)
        comboBox->setCurrentIndex(std::max(0, comboBox->findData(QString::fromStdString(id), Qt::UserRole,
                                                                 Qt::MatchExactly | Qt::MatchCaseSensitive)));
}

QString PresetProvider::presetName(const std::string& id) const
{
    // Translate returning the id unchanged is taken to mean there is no translation.
    const std::string translated = GetLocalizer()->Translate(id);
    // Without a translation the file's display name reads better than the id.
    return Zolvex::Util::Utf8ToQString(translated == id ? storage->LocalizedName(id) : translated);
}

void PresetProvider::fillComboBox()
{
    if (!comboBox)
        return;
    int index = 0;
    {
        // Signals are blocked while clearing and adding, because each of these moves the current
        // index; presetSelected then runs once below with the final index.
        const QSignalBlocker blocker(comboBox);
        comboBox->clear();
        Zolvex::ClientAPI::PresetList presets;
        storage->GetPresetsByTag(selectedTag, presets);
        for (const auto& p : presets)
            comboBox->addItem(QIcon(), presetName(p->GetId()), QString::fromStdString(p->GetId()));
        if (!indexByTag.contains(selectedTag))
            indexByTag.insert(selectedTag, 0);
        // This restores the index last chosen under this tag; for example, switching from tag A to
        // B and back reselects A's item.
        index = indexByTag.value(selectedTag);
        comboBox->setCurrentIndex(index);
    }
    // With an empty list, index 0 fails the range check, so selectedPresetId keeps its earlier
    // value.
    presetSelected(index);
}

void PresetProvider::presetSelected(int index)
{
    // This guards against the -1 that clear sends and against indexes past the end.
    if (index < 0 || !comboBox || index >= comboBox->count())
        return;
    selectedPresetId = comboBox->itemData(index, Qt::UserRole).toString().toStdString();
    // The index is stored per tag so that fillComboBox can restore it later.
    indexByTag[selectedTag] = index;
    emit presetChanged();
}

void PresetProvider::selectTag(const std::string& tag)
{
    selectedTag = tag;
    fillComboBox();
}

void PresetProvider::commit()
{
    // Nothing is stored until some preset has been chosen.
    if (selectedPresetId.empty())
        return;
    Settings::setLastUsedPresetGroup(selectedTag);
    Settings::setLastUsedPresetId(selectedPresetId);
}

QString PresetProvider::localizeTag(const std::string& tag) const
{
    const std::string translated = GetLocalizer()->Translate(tag);
    return Zolvex::Util::Utf8ToQString(translated == tag ? storage->LocalizedName(tag) : translated);
}

Zolvex::Conf::IPresetConstPtr PresetProvider::preset() const
{
    return selectedPresetId.empty() ? nullptr : storage->GetPreset(selectedPresetId);
}

bool PresetProvider::videoExists(const Media::Video* video) const
{
    // True only when the project has the media and the chosen preset has a stream of that type.
    return video && firstStream(preset(), Zolvex::Conf::IPreset::STREAM_TYPE_VIDEO);
}

bool PresetProvider::audioExists(const Media::Audio* audio) const
{
    return audio && firstStream(preset(), Zolvex::Conf::IPreset::STREAM_TYPE_AUDIO);
}

const Property* PresetProvider::presetVideoStream() const
{
    return firstStream(preset(), Zolvex::Conf::IPreset::STREAM_TYPE_VIDEO);
}

const Property* PresetProvider::presetAudioStream() const
{
    return firstStream(preset(), Zolvex::Conf::IPreset::STREAM_TYPE_AUDIO);
}

Zolvex::Conf::FrameInfo PresetProvider::frameInfo(const Media::Video* video) const
{
    Zolvex::Conf::FrameInfo info;
    if (!video)
        return info;
    // With a resize filter the library computes the output size from the source size; without one
    // the source size passes through.
    const Property* resize = child(presetVideoStream(), Filters::CLASS_ID_RESIZE);
    const Zolvex::Conf::FrameSize size =
        resize ? Zolvex::Conf::GetOutputFrameSize(*resize, video->width, video->height)
               : Zolvex::Conf::FrameSize{video->width, video->height};
    // Negative sizes are clamped to 0 before the unsigned cast, so -1 gives 0.
    info.width = static_cast<std::uint32_t>(std::max(0, size.width));
    info.height = static_cast<std::uint32_t>(std::max(0, size.height));
    return info;
}

Zolvex::Conf::SampleInfo PresetProvider::sampleInfoPre(const Media::Audio* audio) const
{
    Zolvex::Conf::SampleInfo info;
    if (!audio)
        return info;
    const Property* r = resampler(presetAudioStream());
    // -1 marks a missing rate, and any value of 0 or less keeps the source's rate. For example, a
    // resampler rate of 48000 over a 44100 source gives 48000, while no rate gives 44100.
    const long long rate = intOf(child(r, Tags::TAG_SAMPLE_RATE), -1);
    info.sampleRate = rate > 0 ? static_cast<int>(rate) : audio->sampleRate;
    // The layout and sample format likewise fall back to the source's values when the resampler
    // does not name a known one.
    info.layout = layoutNamed(stringOf(child(r, Tags::TAG_LAYOUT)), audio->channelLayout);
    info.format = sampleFormatNamed(stringOf(child(r, Tags::TAG_SAMPLE_FORMAT)),
                                    static_cast<Zolvex::Conf::SampleFormats>(audio->sampleFormat));
    return info;
}

Zolvex::Conf::SampleInfo PresetProvider::sampleInfo(const Media::Audio* audio) const
{
    // The encoder takes the samples as they come; the resampler decides.
    return sampleInfoPre(audio);
}

Property PresetProvider::formatCodec(const Media::Audio* audio) const
{
    // A missing codec node gives an empty codec id and a bitrate of 0, which the bitrate queries
    // treat as "no fixed rate".
    const Property* codec = child(presetAudioStream(), Zolvex::Conf::IPreset::KEY_FILTER_AUDIO_CODEC);
    const Zolvex::Conf::SampleInfo s = sampleInfoPre(audio);
    auto object = Zolvex::Conf::IFormatCodecAudio::Create();
    // These fields come from sampleInfoPre, so they hold the resampler's output values or the
    // source's.
    object->SetChannelLayout(s.layout);
    object->SetSampleRate(s.sampleRate);
    object->SetSampleFormat(s.format);
    object->GetProperty().SetChildT<std::string>(Zolvex::Conf::IFormatCodec::TAG_CODEC_ID,
                                                 stringOf(child(codec, Tags::TAG_CODEC_ID)));
    object->GetProperty().SetChildT<long long>(Zolvex::Conf::IFormatCodec::TAG_BITRATE,
                                               intOf(child(codec, Tags::TAG_BITRATE), 0));
    return object->GetProperty();
}

Property PresetProvider::formatCodec(const Media::Video* video) const
{
    const Property* stream = presetVideoStream();
    const Property* codec = child(stream, Zolvex::Conf::IPreset::KEY_FILTER_VIDEO_CODEC);
    const Zolvex::Conf::FrameInfo f = frameInfo(video);
    auto object = Zolvex::Conf::IFormatCodecVideo::Create();
    // Pixels are square (1:1) at the output frame size.
    object->InitByPixelAspect(static_cast<int>(f.width), static_cast<int>(f.height), 1, 1);
    const boost::rational<long long> rate = presetFrameRate(stream, video);
    // The numerator and denominator are narrowed to int. Without a video, a "use original" rate
    // passes through as the mark.
    object->SetFrameRate(static_cast<int>(rate.numerator()), static_cast<int>(rate.denominator()));
    object->GetProperty().SetChildT<std::string>(Zolvex::Conf::IFormatCodec::TAG_CODEC_ID,
                                                 stringOf(child(codec, Tags::TAG_CODEC_ID)));
    object->GetProperty().SetChildT<long long>(Zolvex::Conf::IFormatCodec::TAG_BITRATE,
                                               intOf(child(codec, Tags::TAG_BITRATE), 0));
    // bitrate() reads this mode back to decide whether to compute a default rate.
    object->GetProperty().SetChildT<std::string>(Zolvex::Conf::IFormatCodec::TAG_BITRATE_MODE,
                                                 stringOf(child(codec, Tags::TAG_BITRATE_MODE)));
    return object->GetProperty();
}

BitrateRange PresetProvider::bitrate(const Media::Video* video) const
{
    BitrateRange range;
    // The range stays zero when there is no source video or no preset video stream.
    if (!videoExists(video))
        return range;
    const Property codec = formatCodec(video);
    const long long given = intOf(child(&codec, Zolvex::Conf::IFormatCodec::TAG_BITRATE), 0);
    const std::string mode = stringOf(child(&codec, Zolvex::Conf::IFormatCodec::TAG_BITRATE_MODE));
    long long rate = given;
    // The preset's rate is used as given unless it is missing or zero, or the mode is CBR_AUTO. In
    // those cases the library's default rate for the codec, output size and frame rate replaces
    // it.
    if (given <= 0 || mode == Tags::TAG_BITRATE_MODE_CBR_AUTO) {
        const Zolvex::Conf::FrameInfo f = frameInfo(video);
        const boost::rational<long long> fps = presetFrameRate(presetVideoStream(), video);
        rate = Zolvex::Conf::GetDefaultVideoBitrate(stringOf(child(&codec, Zolvex::Conf::IFormatCodec::TAG_CODEC_ID)),
                                                    static_cast<int>(f.width), static_cast<int>(f.height),
                                                    boost::rational_cast<double>(fps), -1);
    }
    // Video has a single rate, so the lower and upper bounds are equal.
    range.first = range.second = rate;
    return range;
}

BitrateRange PresetProvider::bitrate(const Media::Audio* audio) const
{
    BitrateRange range;
    if (!audioExists(audio))
        return range;
    const Property codec = formatCodec(audio);
    const long long given = intOf(child(&codec, Zolvex::Conf::IFormatCodec::TAG_BITRATE), 0);
    // A fixed audio rate gives equal bounds.
    if (given > 0) {
        range.first = range.second = given;
        return range;
    }
    // Lossless: at most the plain samples, about half of them at best.
    const Zolvex::Conf::SampleInfo s = sampleInfoPre(audio);
    // For example, 48000 Hz × 2 channels × 16 gives an upper bound of 1,536,000 bit/s and a lower
    // bound of 768,000. max(1, …) counts at least one channel.
    range.second = static_cast<long long>(s.sampleRate) * std::max(1, s.GetChannels()) * 16;
    range.first = range.second / 2;
    return range;
}

bool PresetProvider::presetHasSAISettings() const
{
    // When the preset has a video stream, that stream alone decides; the audio stream is checked
    // only when there is no video.
    if (const Property* video = presetVideoStream()) {
        const Property* resize = child(video, Filters::CLASS_ID_RESIZE);
        // Missing resize settings default to kind NONE, and any kind other than EXPLICIT returns
        // true.
        const long long kind = intOf(child(resize, Filters::TAG_RESIZE_KIND), Filters::RESIZE_KIND_NONE);
        const long long method = intOf(child(resize, Filters::TAG_RESIZE_METHOD), Filters::RESIZE_METHOD_LETTERBOX);
        if (kind != Filters::RESIZE_KIND_EXPLICIT)
            return true;
        // With an explicit kind, only the FIT and FIXED_HEIGHT methods count.
        return method == Filters::RESIZE_METHOD_FIT || method == Filters::RESIZE_METHOD_FIXED_HEIGHT;
    }
    const Property* audio = presetAudioStream();
    if (!audio)
        return false;
    const Property* r = resampler(audio);
    // A missing sample rate, or a layout named unknown, gives true.
    if (intOf(child(r, Tags::TAG_SAMPLE_RATE), -1) == -1)
        return true;
    return stringOf(child(r, Tags::TAG_LAYOUT)) == Tags::TAG_CH_LAYOUT_UNKNOWN;
}

} // namespace Export
