/*
 * Defines the key and value names used in preset trees and checks a property tree before wrapping
 * it as an IPreset. PresetImpl reads everything from its tree on each call. It finds the format
 * node under IFormatFile::TAG_CONTAINER, the container name as that node's child of the same key,
 * and the streams list inside the format node. Free helpers map container names to extensions and
 * muxers, map codec ids to preferred encoders, and work out the even output frame size of a resize
 * node.
 */
#include <Zolvex/Conf/Preset>

#include <Zolvex/Conf/FormatCodec>

#include <boost/throw_exception.hpp>

#include <algorithm>
#include <cmath>
#include <map>

namespace Zolvex {
namespace Conf {

using Zolvex::Core::Property;


namespace CodecTags {
// MediaSourceInfo writes stream descriptions with these same tags, so presets and probed files use
// one vocabulary.
const std::string TAG_CODEC_ID = "codecId";
const std::string TAG_BITRATE_MODE = "bitrateMode";
const std::string TAG_BITRATE = "bitrate";
const std::string TAG_CODEC_OPTIONS_ENCODE = "options";
const std::string TAG_GLOBAL_HEADER = "globalHeader";
const std::string TAG_BITRATE_MODE_CBR = "cbr";
const std::string TAG_BITRATE_MODE_CBR_AUTO = "cbrAuto";
const std::string TAG_BITRATE_MODE_VBR = "vbr";
const std::string TAG_BITRATE_MODE_QUALITY = "quality";
const std::string TAG_WIDTH = "width";
const std::string TAG_HEIGHT = "height";
const std::string TAG_FPS = "fps";
const std::string TAG_PIXEL_FORMAT = "pixelFormat";
const std::string TAG_SAMPLE_RATE = "sampleRate";
const std::string TAG_SAMPLE_FORMAT = "sampleFormat";
const std::string TAG_LAYOUT = "layout";
const std::string TAG_CHANNELS = "channels";
const std::string TAG_CH_LAYOUT_MONO = "mono";
const std::string TAG_CH_LAYOUT_STEREO = "stereo";
const std::string TAG_CH_LAYOUT_UNKNOWN = "unknown";
} // namespace CodecTags

namespace FilterTags {
const std::string CLASS_ID_RESIZE = "resize";
const std::string TAG_RESIZE_KIND = "kind";
const std::string TAG_RESIZE_METHOD = "method";
const std::string CLASS_ID_FRAMERATE = "frameRate";
const boost::rational<long long> MARK_USE_ORIGINAL_FRAMERATE(-1, 1);
const std::string CLASS_ID_FILTER_RESAMPLE = "resampleFilter";
const std::string CLASS_ID_RESAMPLE = "resample";
} // namespace FilterTags

// KEY_ID and KEY_STREAM_ID share one text, but KEY_ID is read from the preset root and
// KEY_STREAM_ID from each stream node.
const std::string IPreset::KEY_ID = "id";
const std::string IPreset::KEY_NAME = "name";
const std::string IPreset::KEY_TAGS = "tags";
const std::string IPreset::KEY_USER_PRESET = "user";
const std::string IPreset::KEY_EXTENSION = "extension";
const std::string IPreset::KEY_FORMAT = "format";
const std::string IPreset::KEY_STREAMS = "streams";
const std::string IPreset::KEY_STREAM_ID = "id";
const std::string IPreset::KEY_TYPE_ID = "type";
const std::string IPreset::KEY_FILTER_VIDEO_CODEC = "videoCodec";
const std::string IPreset::KEY_FILTER_AUDIO_CODEC = "audioCodec";
const std::string IPreset::STREAM_TYPE_VIDEO = "video";
const std::string IPreset::STREAM_TYPE_AUDIO = "audio";
const std::string IPreset::DEVICE_TAG_PREFIX = "device:";
const std::string IPreset::FORMAT_TAG_PREFIX = "format:";

namespace {

[[noreturn]] void Fail(const std::string& id, const std::string& what)
{
    // The message always names the preset, for example "Preset 'x': no container"; the quotes are
    // empty when the id is missing.
    BOOST_THROW_EXCEPTION(PresetException()
                          << TagDescription("Preset '" + id + "': " + what) << TagCallStack(GetCallStack()));
}

std::string TextOf(const Property* p)
{
    // A missing child and a child that is not text both give "", so callers treat a wrong type as
    // absent.
    return p && p->GetType() == PROPERTY_STRING ? p->GetString() : std::string();
}

// Built only by Create and Clone; RemoveStream is its only method that changes the tree.
class PresetImpl : public IPreset, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    explicit PresetImpl(const Property& tree) : m_tree(tree) {}

    std::string GetId() const override { return TextOf(m_tree.ChildOrNull(KEY_ID)); }
    std::string GetName() const override
    {
        const std::string name = TextOf(m_tree.ChildOrNull(KEY_NAME));
        // A missing or empty name falls back to the id.
        return name.empty() ? GetId() : name;
    }
    std::vector<std::string> GetTags() const override
    {
        std::vector<std::string> tags;
        // Entries that are not text are skipped; Create already rejects them.
        if (const Property* list = m_tree.ChildOrNull(KEY_TAGS))
            for (const Property& tag : *list)
                if (tag.GetType() == PROPERTY_STRING)
                    tags.push_back(tag.GetString());
        return tags;
    }
    bool CheckKey(const std::string& key) const override
    {
        const Property* p = m_tree.ChildOrNull(key);
        // Only a yes-or-no child set to true counts; a missing child or one of another type gives
        // false.
        return p && p->GetType() == PROPERTY_BOOL && p->GetBool();
    }
    const Property& GetProperty() const override { return m_tree; }
    // Dereferences without a check; Create rejects trees without a format node, and Clone starts
    // from an already checked tree.
    const Property& GetFormat() const override { return *m_tree.ChildOrNull(IFormatFile::TAG_CONTAINER); }
    std::string GetContainer() const override { return TextOf(GetFormat().ChildOrNull(IFormatFile::TAG_CONTAINER)); }
    std::string GetDefaultFileExtension() const override
    {
        const std::string own = TextOf(m_tree.ChildOrNull(KEY_EXTENSION));
        // Without its own extension, the preset uses the container's default, for example
        // "matroska" maps to "mkv".
        return own.empty() ? GetDefaultFileExtensionForContainer(GetContainer()) : own;
    }

    std::vector<std::string> GetStreamIds(const std::string& type) const override
    {
        std::vector<std::string> ids;
        for (std::size_t i = 0; i < GetStreamCount(); ++i)
            if (GetStreamType(i) == type)
                ids.push_back(StreamId(i));
        return ids;
    }
    const Property* GetStream(const std::string& id) const override
    {
        // With duplicate ids, the first stream that matches is returned. Streams without an id
        // match their index as text, for example "0".
        for (std::size_t i = 0; i < GetStreamCount(); ++i)
            if (StreamId(i) == id)
                return &GetStreamAt(i);
        return nullptr;
    }
    std::size_t GetStreamCount() const override
    {
        const Property* streams = Streams();
        // A missing streams list counts as zero streams.
        return streams ? streams->Count() : 0;
    }
    const Property& GetStreamAt(std::size_t index) const override
    {
        if (index >= GetStreamCount())
            Fail(GetId(), "no stream " + std::to_string(index));
        return (*Streams())[index];
    }
    std::string GetStreamType(std::size_t index) const override
    {
        return TextOf(GetStreamAt(index).ChildOrNull(KEY_TYPE_ID));
    }
    void RemoveStream(std::size_t index) override
    {
        if (index >= GetStreamCount())
            Fail(GetId(), "no stream " + std::to_string(index));
        // Because of the index check, the streams list exists here, since a missing list counts as
        // zero streams.
        Property& format = m_tree[IFormatFile::TAG_CONTAINER];
        Property& streams = *format.FindChild(KEY_STREAMS);
        // Rebuilds the list without the stream instead of erasing it in place, and keeps its name
        // and array type.
        Property rebuilt(streams.GetName());
        if (streams.IsArray())
            rebuilt.SetArrayType();
        std::size_t i = 0;
        for (const Property& s : streams)
            if (i++ != index)
                rebuilt.Add(s);
        streams = std::move(rebuilt);
    }
    // Skips Create's checks because the tree came from an already checked preset.
    boost::intrusive_ptr<IPreset> Clone() const override { return new PresetImpl(m_tree); }

private:
    const Property* Streams() const { return GetFormat().ChildOrNull(KEY_STREAMS); }
    std::string StreamId(std::size_t index) const
    {
        const std::string own = TextOf(GetStreamAt(index).ChildOrNull(KEY_STREAM_ID));
        // A missing or empty id falls back to the stream's index, so the third unnamed stream is
        // "2".
        return own.empty() ? std::to_string(index) : own;
    }

    Property m_tree;
};

struct ContainerInfo
{
    const char* extension;
    const char* muxer;
    bool image;
};

const std::map<std::string, ContainerInfo>& Containers()
{
    // Only gif is marked as an image container. Names not listed here fall back in each helper
    // below.
    static const std::map<std::string, ContainerInfo> table = {
        {"mp4", {"mp4", "mp4", false}},       {"mkv", {"mkv", "matroska", false}},
        {"webm", {"webm", "webm", false}},    {"mov", {"mov", "mov", false}},
        {"avi", {"avi", "avi", false}},       {"gif", {"gif", "gif", true}},
        {"mp3", {"mp3", "mp3", false}},       {"m4a", {"m4a", "ipod", false}},
        {"aac", {"aac", "adts", false}},      {"flac", {"flac", "flac", false}},
        {"ogg", {"ogg", "ogg", false}},       {"wav", {"wav", "wav", false}},
    };
    return table;
}

int Even(double v)
{
    // Rounds to the nearest even number, with a minimum of 2. For example, 3 gives lround(1.5) =
    // 2, then 4, and 0.4 gives 0, raised to 2.
    const int n = static_cast<int>(std::lround(v / 2.0)) * 2;
    return std::max(n, 2);
}

// Even and no more than `limit` (which may be odd).
int EvenAtMost(double v, int limit)
{
    const int n = Even(v);
    // Rounding up past the limit steps back one even size. For example, 641 rounds to 642, which
    // is over 641, so the result is 640.
    return n > limit ? std::max(2, n - 2) : n;
}

long long IntOf(const Property* p, long long fallback)
{
    // Only 64-bit integers are read; any other type gives the fallback.
    return p && p->GetType() == PROPERTY_INT64 ? p->GetInt64() : fallback;
}

} // namespace

IPresetPtr Preset::Create(const Property& property)
{
    // The id is read first so that every later failure message can name the preset.
    const std::string id = TextOf(property.ChildOrNull(IPreset::KEY_ID));
    if (!property.IsNode())
        Fail(id, "not a node");
    if (id.empty())
        Fail(id, "no id");
    const Property* format = property.ChildOrNull(IFormatFile::TAG_CONTAINER);
    if (!format || !format->IsNode())
        Fail(id, "no format node");
    if (TextOf(format->ChildOrNull(IFormatFile::TAG_CONTAINER)).empty())
        Fail(id, "no container");
    // Optional keys are checked only when present; a missing name, extension or user flag passes.
    for (const std::string& key : {IPreset::KEY_NAME, IPreset::KEY_EXTENSION}) {
        const Property* p = property.ChildOrNull(key);
        if (p && p->GetType() != PROPERTY_STRING)
            Fail(id, "'" + key + "' is not a text");
    }
    if (const Property* p = property.ChildOrNull(IPreset::KEY_USER_PRESET))
        if (p->GetType() != PROPERTY_BOOL)
            Fail(id, "'" + IPreset::KEY_USER_PRESET + "' is not a yes-or-no value");
    if (const Property* tags = property.ChildOrNull(IPreset::KEY_TAGS)) {
        if (!tags->IsNode())
            Fail(id, "tags are not a list");
        for (const Property& tag : *tags)
            if (tag.GetType() != PROPERTY_STRING)
                Fail(id, "a tag is not a text");
    }
    // The streams list itself is optional. When it is present, each stream must be a node, and its
    // type and codec filters must have the right kinds.
    if (const Property* streams = format->ChildOrNull(IPreset::KEY_STREAMS)) {
        if (!streams->IsNode())
            Fail(id, "streams are not a list");
        for (const Property& stream : *streams) {
            if (!stream.IsNode())
                Fail(id, "a stream is not a node");
            const Property* type = stream.ChildOrNull(IPreset::KEY_TYPE_ID);
            if (type && type->GetType() != PROPERTY_STRING)
                Fail(id, "a stream type is not a text");
            for (const std::string& key : {IPreset::KEY_FILTER_VIDEO_CODEC, IPreset::KEY_FILTER_AUDIO_CODEC}) {
                const Property* codec = stream.ChildOrNull(key);
                if (codec && !codec->IsNode())
                    Fail(id, "'" + key + "' is not a node");
            }
        }
    }
    return new PresetImpl(property);
}

bool IsImageContainer(const std::string& container)
{
    const auto it = Containers().find(container);
    // Unknown containers are not image containers.
    return it != Containers().end() && it->second.image;
}

std::string GetDefaultFileExtensionForContainer(const std::string& container)
{
    const auto it = Containers().find(container);
    // An unknown container is used as its own extension.
    return it == Containers().end() ? container : it->second.extension;
}

std::string GetMuxerNameForContainer(const std::string& container)
{
    const auto it = Containers().find(container);
    // An unknown container gives an empty muxer name.
    return it == Containers().end() ? std::string() : it->second.muxer;
}

std::string GetEncoderNameForCodec(const std::string& codecId)
{
    static const std::map<std::string, std::string> preferred = {
        {"h264", "libx264"}, {"vp9", "libvpx-vp9"}, {"vp8", "libvpx"},     {"opus", "libopus"},
        {"mp3", "libmp3lame"}, {"vorbis", "libvorbis"}, {"aac", "aac"},
    };
    const auto it = preferred.find(codecId);
    // Codec ids without a preferred encoder are returned unchanged as the encoder name.
    return it == preferred.end() ? codecId : it->second;
}

FrameSize GetOutputFrameSize(const Property& resize, int sourceWidth, int sourceHeight)
{
    using namespace FilterTags;
    FrameSize size{sourceWidth, sourceHeight};
    const long long kind = IntOf(resize.ChildOrNull(TAG_RESIZE_KIND), RESIZE_KIND_NONE);
    // Without a resize kind, or with a source of zero or negative size, the source size is
    // returned unchanged.
    if (kind == RESIZE_KIND_NONE || sourceWidth <= 0 || sourceHeight <= 0)
        return size;
    // A missing width or height in the resize node defaults to the source's.
    const int width = static_cast<int>(IntOf(resize.ChildOrNull(CodecTags::TAG_WIDTH), sourceWidth));
    const int height = static_cast<int>(IntOf(resize.ChildOrNull(CodecTags::TAG_HEIGHT), sourceHeight));
    switch (IntOf(resize.ChildOrNull(TAG_RESIZE_METHOD), RESIZE_METHOD_LETTERBOX)) {
    case RESIZE_METHOD_FIT: {
        // The box is an upper size: a smaller picture keeps its own size
        // (to the even size below it) and its shape.
        const double scale = std::min({1.0, double(width) / sourceWidth, double(height) / sourceHeight});
        // Example: a 1920x1080 source in a 1280x720 box gives a scale of 0.667 and a size of
        // 1280x720. A 640x360 source in the same box keeps 640x360.
        size.width = EvenAtMost(sourceWidth * scale, sourceWidth);
        size.height = EvenAtMost(sourceHeight * scale, sourceHeight);
        break;
    }
    case RESIZE_METHOD_FIXED_HEIGHT:
        // Example: a height of 720 and a 1920x1080 source give a width of 1920 * 720 / 1080 =
        // 1280.
        size.height = Even(height);
        size.width = Even(double(sourceWidth) * height / sourceHeight);
        break;
    default:
        // Letterbox and any other method take the requested box as it is, made even.
        size.width = Even(width);
        size.height = Even(height);
        break;
    }
    return size;
}

Zolvex::Core::Property CreateDataHelper(const std::string& key, const std::string& codecId)
{
    // Returns a node named by key that holds only the codec id under IFormatCodec's tag.
    Zolvex::Core::Property p(key);
    p.SetChildT<std::string>(IFormatCodec::TAG_CODEC_ID, codecId);
    return p;
}

} // namespace Conf
} // namespace Zolvex
