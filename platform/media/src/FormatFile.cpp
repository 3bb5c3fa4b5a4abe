/*
 * Keeps an output file's settings in a Property tree named "format_file", and maps an opened
 * input's demuxer to a short container name.
 */
#include <Zolvex/Conf/FormatCodec>
#include <Zolvex/Conf/FormatFile>

extern "C" {
#include <libavformat/avformat.h>
}

namespace Zolvex {
namespace Conf {

namespace {

class FormatFile : public IFormatFile, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    FormatFile() : m_property("format_file") {}
    const Zolvex::Core::Property& GetProperty() const override { return m_property; }
    Zolvex::Core::Property& GetProperty() override { return m_property; }
    void Load(const Zolvex::Core::Property& property) override
    {
        // The incoming tree's name is dropped so that this object keeps "format_file".
        const std::string name = m_property.GetName();
        m_property = property;
        m_property.SetName(name);
    }
    std::string GetContainer() const override
    {
        const Zolvex::Core::Property::const_iterator it = m_property.FindChild(TAG_CONTAINER);
        if (it == m_property.end() || !it->HasValue())
            return std::string();
        return it->GetString();
    }

private:
    Zolvex::Core::Property m_property;
};

} // namespace

// Picks a name from the demuxer's name, the file extension and, for the mov family, the file's
// major brand. A null context or format gives an empty demuxer name, and therefore an empty
// result.
std::string ContainerName(const AVFormatContext* context, const std::string& ext)
{
    const std::string demuxer = context && context->iformat ? context->iformat->name : "";
    if (demuxer == "matroska,webm")
        return ext == "webm" ? "webm" : "mkv";
    // This demuxer reads several related containers, so the extension or the brand decides. The
    // brand codes are four characters, padded with spaces.
    if (demuxer == "mov,mp4,m4a,3gp,3g2,mj2") {
        if (ext == "mov" || ext == "m4a")
            return ext;
        const AVDictionaryEntry* entry = av_dict_get(context->metadata, "major_brand", nullptr, 0);
        const std::string brand = entry && entry->value ? entry->value : "";
        if (brand == "qt  ")
            return "mov";
        if (brand == "M4A ")
            return "m4a";
        return "mp4";
    }
    static const char* const same[] = {"avi", "gif", "mp3", "aac", "flac", "ogg", "wav"};
    for (const char* name : same)
        if (demuxer == name)
            return demuxer;
    // For any other demuxer, the text before its first comma is used, so a name "a,b" gives "a"
    // and a name without a comma is returned whole.
    return demuxer.substr(0, demuxer.find(','));
}

boost::intrusive_ptr<IFormatFile> IFormatFile::Create()
{
    return new FormatFile();
}

} // namespace Conf
} // namespace Zolvex
