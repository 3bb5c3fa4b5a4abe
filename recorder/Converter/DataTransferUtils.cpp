/*
 * Frames property-tree messages on pipes and waits on descriptors. SendTo serializes a message and
 * writes its length and then its body. ReceiveData reads the same framing back through
 * ReadFromDescriptor, so both sides must use the same length field and cap. ReceiveData blocks
 * until the whole message or the end of data arrives. Callers can use CheckStatusForDescriptor to
 * wait with a timeout first.
 */
#include "Converter/DataTransferUtils.h"

#include <Zolvex/Core/DataIO>
#include <Zolvex/Core/PropertySerializer>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace Zolvex {
namespace Pindrel {

namespace {
// Loops because a write may take only part of the buffer. An interrupted call is retried, and an
// error or a zero-byte write returns false.
bool WriteAll(int fd, const void* data, std::size_t count)
{
    const char* p = static_cast<const char*>(data);
    while (count > 0) {
        const ssize_t n = ::write(fd, p, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}
} // namespace

bool DataTransferUtils::SendTo(int fd, const Core::Property& message)
{
    std::string body;
    try {
        Core::PropertySerializer::Serialize(message, Core::DataOutputString::Create(&body), true);
    } catch (const std::exception&) {
        return false;
    }
    // An empty body is refused too, matching ReceiveData's refusal of a zero length. A 300-byte
    // body goes out as the 4-byte value 300 followed by the 300 bytes.
    if (body.empty() || body.size() > kMaxMessageBytes)
        return false;
    const uint32_t length = static_cast<uint32_t>(body.size());
    return WriteAll(fd, &length, sizeof length) && WriteAll(fd, body.data(), body.size());
}

boost::optional<Core::Property> DataTransferUtils::ReceiveData(int fd)
{
    uint32_t length = 0;
    // A short read, as when the writer closed its end mid-field, gives none.
    if (ReadFromDescriptor(fd, &length, sizeof length) != static_cast<ssize_t>(sizeof length))
        return boost::none;
    if (length == 0 || length > kMaxMessageBytes)
        return boost::none;
    std::string body(length, '\0');
    if (ReadFromDescriptor(fd, &body[0], length) != static_cast<ssize_t>(length))
        return boost::none;
    Core::Property message;
    try {
        Core::PropertySerializer::Deserialize(message, Core::DataInputString::Create(&body), true);
    } catch (const std::exception&) {
        return boost::none;
    }
    return message;
}

ssize_t DataTransferUtils::ReadFromDescriptor(int fd, void* buffer, std::size_t count)
{
    char* p = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd, p + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

int DataTransferUtils::CheckStatusForDescriptor(int fd, int mode, int timeoutMs)
{
    if (mode != 0)
        return StatusFailed;
    pollfd p{fd, POLLIN | POLLPRI, 0};
    int rc;
    // An interrupted poll is restarted with the full timeout again.
    do {
        rc = ::poll(&p, 1, timeoutMs);
    } while (rc < 0 && errno == EINTR);
    if (rc == 0)
        return StatusTimeout;
    // Errors are checked before hangup, and hangup before input, so a pipe whose writer closed
    // while data still waits reports StatusHangUp.
    if (rc < 0 || (p.revents & POLLERR))
        return StatusFailed;
    if (p.revents & POLLNVAL)
        return StatusInvalid;
    if (p.revents & POLLHUP)
        return StatusHangUp;
    if (p.revents & (POLLIN | POLLPRI))
        return StatusReadable;
    if (p.revents & POLLOUT)
        return StatusWritable;
    return StatusTimeout;
}

} // namespace Pindrel
} // namespace Zolvex
