#include "Utils/FormatInfo.h"

#include <Zolvex/Conf/Preset>

namespace Zolvex {
namespace Pindrel {

// FFmpeg's muxer names, which the format descriptions carry as the container.
const std::string FORMAT_MP4 = "mp4";
const std::string FORMAT_MPEG = "mpeg";
const std::string FORMAT_MP3 = "mp3";

FormatInfo FormatInfoFromNewCoreID(const std::string& container)
{
    struct Row
    {
        const std::string& id;
        int code;
        const char* extension;
    };
    const Row rows[] = {{FORMAT_MP4, 5, "mp4"}, {FORMAT_MPEG, 2, "mpg"}, {FORMAT_MP3, 50, "mp3"}};
    for (const Row& row : rows)
        if (row.id == container)
            return FormatInfo{row.code, row.extension};
    return FormatInfo();
}

FormatInfo FormatInfoFromNewCorePreset(boost::intrusive_ptr<Zolvex::Conf::IPreset> preset)
{
    if (!preset)
        return FormatInfo();
    const std::string container = preset->GetContainer();
    return container.empty() ? FormatInfo() : FormatInfoFromNewCoreID(container);
}

} // namespace Pindrel
} // namespace Zolvex
