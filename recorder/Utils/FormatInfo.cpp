#include "Utils/FormatInfo.h"

#include <Zolvex/Conf/FormatFile>

namespace Zolvex {
namespace Pindrel {

FormatInfo FormatInfoFromNewCoreID(const std::string& id)
{
    FormatInfo info;
    if (id == Conf::IFormatFile::FORMAT_MP4) {
        info.formatCode = 5;
        info.extension = "mp4";
    } else if (id == Conf::IFormatFile::FORMAT_MPEG) {
        info.formatCode = 2;
        info.extension = "mpg";
    } else if (id == Conf::IFormatFile::FORMAT_MP3) {
        info.formatCode = 50;
        info.extension = "mp3";
    }
    return info;
}

} // namespace Pindrel
} // namespace Zolvex
