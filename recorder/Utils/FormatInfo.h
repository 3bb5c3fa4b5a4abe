// Format code and file extension of an output container.
#pragma once

#include <boost/intrusive_ptr.hpp>
#include <string>

namespace Zolvex {
namespace Conf {
class IPreset;
}
namespace Pindrel {

struct FormatInfo
{
    int code = 255;
    std::string extension;
};

// The container names of the media SDK's format descriptions.
extern const std::string FORMAT_MP4;
extern const std::string FORMAT_MPEG;
extern const std::string FORMAT_MP3;

// Code 255 and no extension for a container outside the table.
FormatInfo FormatInfoFromNewCoreID(const std::string& container);
FormatInfo FormatInfoFromNewCorePreset(boost::intrusive_ptr<Zolvex::Conf::IPreset> preset);

} // namespace Pindrel
} // namespace Zolvex
