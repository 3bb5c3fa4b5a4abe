/*
 * Turns a preset into the converter's flat settings dictionary.
 * CreateConvertationSettingsDictionary reads the format from the preset. It then hands each video
 * or audio stream to ApplySettingsMapping with the matching table. ApplySettingsMapping uses Walk
 * to follow each row's path through the stream's tree and stores what it finds under the row's
 * key, in the row's kind. A missing path or value leaves its key unset, so the dictionary holds
 * only what the preset states. Codec names and the channel layout are then replaced by numbers.
 */
#include "Converter/ConvertationSettingsMapping.h"

#include "Utils/FormatInfo.h"

#include <Zolvex/Conf/FormatCodec>
#include <Zolvex/Conf/FormatFile>

#include <boost/algorithm/string/split.hpp>

#include <vector>

namespace Zolvex {
namespace Pindrel {

using Core::Property;
namespace Tags = Conf::CodecTags;
namespace Filters = Conf::FilterTags;

namespace {

// Joins the steps with the separator between them and none in front. Steps "a" and "b" give "a",
// the separator, then "b"; one step gives that step alone; no steps give an empty string.
std::string Path(std::initializer_list<std::string> steps)
{
    std::string path;
    for (const std::string& p : steps)
        path += (path.empty() ? "" : Property::SEPARATOR) + p;
    return path;
}

// Returns the node the path leads to from the tree's root, or null at the first step that can't be
// followed. The path is split at any character of SEPARATOR, and empty pieces, such as those from
// a doubled or leading separator, are skipped, so an empty path returns the root itself.
const Property* Walk(const Property& tree, const std::string& path)
{
    std::vector<std::string> steps;
    boost::algorithm::split(steps, path, [](char c) { return Property::SEPARATOR.find(c) != std::string::npos; });
    const Property* node = &tree;
    for (const std::string& step : steps) {
        if (step.empty())
            continue;
        // Only the first colon splits the step, so the type after it may itself contain colons.
        const std::size_t colon = step.find(':');
        node = node->ChildOrNull(step.substr(0, colon));
        if (!node)
            return nullptr;
        if (colon == std::string::npos)
            continue;
        const std::string type = step.substr(colon + 1);
        const Property* found = nullptr;
        // Entries whose type id is missing, has no value or is not a string are passed over; if no
        // entry matches, the whole path fails.
        for (const Property& entry : *node) {
            const Property* t = entry.ChildOrNull(Conf::IPreset::KEY_TYPE_ID);
            if (t && t->HasValue() && t->GetType() == PROPERTY_STRING && t->GetString() == type) {
                found = &entry;
                break;
            }
        }
        if (!found)
            return nullptr;
        node = found;
    }
    return node;
}

} // namespace

const SettingsMappingTable& VideoSettingsMapping()
{
    // Built once on first call and kept for the rest of the run, so callers may keep the
    // reference.
    static const SettingsMappingTable table = {
        {Path({Filters::CLASS_ID_RESIZE, Tags::TAG_WIDTH}), {"nWidth", SettingsValueInteger}},
        {Path({Filters::CLASS_ID_RESIZE, Tags::TAG_HEIGHT}), {"nHeight", SettingsValueInteger}},
        {Path({Conf::IPreset::KEY_FILTER_VIDEO_CODEC, Tags::TAG_BITRATE}), {"nVideoBitrate", SettingsValueInteger}},
        {Path({Conf::IPreset::KEY_FILTER_VIDEO_CODEC, Tags::TAG_CODEC_OPTIONS_ENCODE, "crf"}),
         {"nVideoQuality", SettingsValueInteger}},
        {Path({Conf::IPreset::KEY_FILTER_VIDEO_CODEC, Tags::TAG_CODEC_OPTIONS_ENCODE, "profile"}),
         {"btVideoProfile", SettingsValueInteger}},
        {Path({Conf::IPreset::KEY_FILTER_VIDEO_CODEC, Tags::TAG_CODEC_ID}), {"VideoCodec", SettingsValueText}},
        {Path({Filters::CLASS_ID_FRAMERATE, Tags::TAG_FPS}), {"fFrameRate", SettingsValueFloating}},
    };
    return table;
}

const SettingsMappingTable& AudioSettingsMapping()
{
    static const SettingsMappingTable table = {
        {Path({Conf::IPreset::KEY_FILTER_AUDIO_CODEC, Tags::TAG_BITRATE}), {"nAudioBitrate", SettingsValueInteger}},
        {Path({Conf::IPreset::KEY_FILTER_AUDIO_CODEC, Tags::TAG_CODEC_ID}), {"AudioCodec", SettingsValueText}},
        {Path({Filters::CLASS_ID_FILTER_RESAMPLE, Filters::CLASS_ID_RESAMPLE, Tags::TAG_LAYOUT}),
         {"channelCount", SettingsValueText}},
        {Path({Filters::CLASS_ID_FILTER_RESAMPLE, Filters::CLASS_ID_RESAMPLE, Tags::TAG_SAMPLE_RATE}),
         {"nFrequency", SettingsValueInteger}},
    };
    return table;
}

void ApplySettingsMapping(Property& dictionary, const Property& tree, const SettingsMappingTable& table)
{
    // Rows are independent: a row whose path fails or whose node holds no value is skipped without
    // touching the dictionary.
    for (const SettingsMappingTable::value_type& row : table) {
        const Property* node = Walk(tree, row.first);
        if (!node || !node->HasValue())
            continue;
        try {
            switch (row.second.second) {
            case SettingsValueInteger:
                // Integers stored as text are parsed, so "23" becomes 23; text that is not a
                // number makes stoll throw, and the key stays unset.
                if (node->GetType() == PROPERTY_STRING)
                    dictionary.SetChildT<long long>(row.second.first,
                                                    static_cast<int>(std::stoll(node->GetString())));
                else
                    dictionary.SetChildT<long long>(row.second.first, static_cast<int>(node->GetInt64()));
                break;
            case SettingsValueFloating:
                // A frame rate is a ratio; "keep the source's" stays out.
                if (node->GetType() == PROPERTY_RATIONAL) {
                    const Property::Rational r = node->GetRational();
                    if (r > 0)
                        dictionary.SetChildT<double>(row.second.first,
                                                     double(r.numerator()) / double(r.denominator()));
                } else {
                    dictionary.SetChildT<double>(row.second.first, node->GetDouble());
                }
                break;
            case SettingsValueText:
                dictionary.SetChildT<std::string>(row.second.first, node->GetString());
                break;
            }
        } catch (const std::exception&) {
            // A value of another kind sets nothing.
        }
    }
}

int ConverterCodecCode(const std::string& codecText)
{
    // The text must match exactly; any other spelling gives 0.
    if (codecText == Conf::IFormatCodecVideo::CODEC_ID_H264)
        return 28;
    if (codecText == Conf::IFormatCodecVideo::CODEC_ID_MPEG4)
        return 13;
    if (codecText == Conf::IFormatCodecAudio::CODEC_ID_AAC)
        return 86018;
    return 0;
}

Property CreateConvertationSettingsDictionary(const Conf::IPreset& preset)
{
    Property dictionary("convertationSettings");
    // Our presets name the format by their container.
    const Property* type = preset.GetProperty().ChildOrNull(Conf::IPreset::KEY_TYPE_ID);
    // The preset's own type id wins, and its container is used only when there is no type id with
    // a value; with neither, the format keys are left out.
    const std::string formatId = type && type->HasValue() ? type->GetString() : preset.GetContainer();
    if (!formatId.empty()) {
        const FormatInfo info = FormatInfoFromNewCoreID(formatId);
        dictionary.SetChildT<long long>("format_id", info.code);
        dictionary.SetChildT<std::string>("file_extension", info.extension);
    }
    // Streams that are neither video nor audio are ignored; a second stream of the same kind runs
    // the same table again and sets the same keys.
    for (std::size_t i = 0; i < preset.GetStreamCount(); ++i) {
        const Property& stream = preset.GetStreamAt(i);
        const std::string kind = preset.GetStreamType(i);
        if (kind == Conf::IPreset::STREAM_TYPE_VIDEO) {
            ApplySettingsMapping(dictionary, stream, VideoSettingsMapping());
            const Property* codec = dictionary.ChildOrNull("VideoCodec");
            // The codec id stored as text by the table is replaced by its number; a stream with no
            // codec id gets 0.
            dictionary.SetChildT<long long>("VideoCodec", ConverterCodecCode(codec ? codec->GetString() : ""));
        } else if (kind == Conf::IPreset::STREAM_TYPE_AUDIO) {
            ApplySettingsMapping(dictionary, stream, AudioSettingsMapping());
            const Property* layout = dictionary.ChildOrNull("channelCount");
            const bool mono = layout && layout->GetType() == PROPERTY_STRING && layout->GetString() == Tags::TAG_CH_LAYOUT_MONO;
            // Only the mono layout gives 1; any other layout, or none at all, gives 2.
            dictionary.SetChildT<long long>("channelCount", mono ? 1 : 2);
            const Property* codec = dictionary.ChildOrNull("AudioCodec");
            dictionary.SetChildT<long long>("AudioCodec", ConverterCodecCode(codec && codec->GetType() == PROPERTY_STRING ? codec->GetString() : ""));
        }
    }
    return dictionary;
}

} // namespace Pindrel
} // namespace Zolvex
