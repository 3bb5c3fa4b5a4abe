// Messages to and from the converter process on pipes: a 4-byte length in
// host byte order, then the message as a property tree in the core
// serializer's text form (UTF-8 JSON). Lengths above kMaxMessageBytes are
// refused on both sides.
#pragma once

#include <Zolvex/Core/Interfaces/Property>

#include <boost/optional.hpp>

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace Zolvex {
namespace Pindrel {

class DataTransferUtils
{
public:
    static const uint32_t kMaxMessageBytes = 1024 * 1024;

    enum DescriptorStatus
    {
        StatusFailed = 0,
        StatusTimeout = 1,
        StatusInvalid = 2,
        StatusReadable = 3,
        StatusWritable = 4,
        StatusHangUp = 5,
    };

    // True when the whole message was written.
    static bool SendTo(int fd, const Zolvex::Core::Property& message);
    // None when the length or the body can't be read or decoded, or the
    // length is above the cap.
    static boost::optional<Zolvex::Core::Property> ReceiveData(int fd);
    // Reads until `count` bytes, the end of the data or an error; returns
    // the bytes read, -1 when the last read failed.
    static ssize_t ReadFromDescriptor(int fd, void* buffer, std::size_t count);
    // Mode 0 only: waits up to `timeoutMs` for input.
    static int CheckStatusForDescriptor(int fd, int mode, int timeoutMs);
};

} // namespace Pindrel
} // namespace Zolvex
