// The recorder's numeric format codes for the media SDK's container ids.
#pragma once

#include <string>

namespace Zolvex {
namespace Pindrel {

struct FormatInfo
{
    int formatCode = 255;
    std::string extension;
};

// FORMAT_MP4 gives 5 and "mp4", FORMAT_MPEG 2 and "mpg", FORMAT_MP3 50 and
// "mp3"; any other id 255 and an empty extension.
FormatInfo FormatInfoFromNewCoreID(const std::string& coreFormatId);

} // namespace Pindrel
} // namespace Zolvex
