/*
 * Holds audio frames in a fixed circular byte array keyed by absolute frame number. The frames
 * held form the half-open window [m_startFrame, m_endFrame), and m_startOffset is the byte
 * position of the start frame in storage. Store pushes the end forward, fills gaps with silence
 * and drops the oldest frames once the window would exceed capacity. Fetch copies only when the
 * whole requested range lies inside the window. Reserve must run before the first Store or Fetch,
 * because frame size and capacity come from it.
 */
#include "Utils/Audio/Pulse/Sonvik/RingBuffer.h"

#include <algorithm>
#include <cstring>

namespace Zolvex {
namespace Sonvik {

void RingBuffer::Reserve(unsigned bytesPerFrame, unsigned capacityFrames)
{
    m_bytesPerFrame = bytesPerFrame;
    m_capacityFrames = capacityFrames;
    // Storage is frame size times capacity: 8 bytes per frame and 96000 frames give 768000 bytes.
    m_storage.assign(static_cast<size_t>(bytesPerFrame) * capacityFrames, 0);
    m_startOffset = 0;
    m_startFrame = 0;
    m_endFrame = 0;
    m_empty = true;
}

void RingBuffer::Clear()
{
    // Frame size and capacity are kept; only the contents and the window are reset.
    std::fill(m_storage.begin(), m_storage.end(), 0);
    m_startOffset = 0;
    m_startFrame = 0;
    m_endFrame = 0;
    m_empty = true;
}

unsigned RingBuffer::GetFrameOffset(long long frame) const
{
    const long long size = static_cast<long long>(Size());
    // With no storage yet (before Reserve), 0 is returned so the modulo below never divides by
    // zero.
    if (size == 0)
        return 0;
    // Worked example with 8 bytes per frame, 800 bytes of storage, start frame 1000 at offset 400:
    // frame 1060 gives (480+400)%800 = 80. Frames before the start give a negative product, and %
    // can return a negative result, so the size is added back.
    long long offset = ((frame - m_startFrame) * m_bytesPerFrame + m_startOffset) % size;
    if (offset < 0)
        offset += size;
    return static_cast<unsigned>(offset);
}

void RingBuffer::CopyIn(const unsigned char* data, long long fromFrame, long long toFrame)
{
    const size_t bytes = static_cast<size_t>(toFrame - fromFrame) * m_bytesPerFrame;
    const size_t offset = GetFrameOffset(fromFrame);
    // The copy is split at the end of storage and the rest wraps to byte 0; callers keep bytes
    // within Size().
    const size_t first = std::min(bytes, Size() - offset);
    std::memcpy(m_storage.data() + offset, data, first);
    std::memcpy(m_storage.data(), data + first, bytes - first);
}

void RingBuffer::ZeroRange(long long fromFrame, long long toFrame)
{
    const size_t bytes = static_cast<size_t>(toFrame - fromFrame) * m_bytesPerFrame;
    const size_t offset = GetFrameOffset(fromFrame);
    const size_t first = std::min(bytes, Size() - offset);
    std::memset(m_storage.data() + offset, 0, first);
    std::memset(m_storage.data(), 0, bytes - first);
}

bool RingBuffer::Store(const unsigned char* data, unsigned frames, long long frame)
{
    // A block larger than the ring is rejected and nothing is stored.
    if (frames > m_capacityFrames)
        return false;
    if (frames == 0)
        return true;
    const long long newEnd = frame + frames;

    // A block at least one capacity past the end would leave nothing of the old window, so the
    // ring restarts: with capacity 100 and end 500, a block at 600 clears it.
    if (!m_empty && frame >= m_endFrame + m_capacityFrames)
        Clear();

    // In an empty ring the block alone defines the window, starting at byte 0.
    if (m_empty) {
        m_startOffset = 0;
        m_startFrame = frame;
        m_endFrame = newEnd;
        m_empty = false;
        std::memcpy(m_storage.data(), data, static_cast<size_t>(frames) * m_bytesPerFrame);
        return true;
    }

    // A block that ends within the current window only overwrites frames; the window does not
    // move.
    if (newEnd > m_endFrame) {
        // The gap after the old end is zeroed so that stale wrapped bytes there do not play. The
        // check above keeps the gap below one capacity.
        if (m_endFrame < frame)
            ZeroRange(m_endFrame, frame);
        m_endFrame = newEnd;
        // The start moves only when the window would exceed capacity. The offset must be computed
        // before m_startFrame changes, because GetFrameOffset measures from the old start. Example
        // with capacity 100, window 0 to 80, and 50 frames stored at 80: the end becomes 130 and
        // the start 30.
        if (newEnd - m_capacityFrames > m_startFrame) {
            m_startOffset = GetFrameOffset(newEnd - m_capacityFrames);
            m_startFrame = newEnd - m_capacityFrames;
        }
    }

    // Frames older than the ring's start are gone already.
    long long from = frame;
    // Leading frames before the start are skipped: with start 30, a block at 10 skips 20 frames'
    // bytes.
    if (from < m_startFrame) {
        data += static_cast<size_t>(m_startFrame - from) * m_bytesPerFrame;
        from = m_startFrame;
    }
    // A block that lies wholly before the start copies nothing.
    if (from < newEnd)
        CopyIn(data, from, newEnd);
    return true;
}

double RingBuffer::Fetch(unsigned char* data, unsigned frames, long long frame, bool* fetched)
{
    if (fetched)
        *fetched = false;
    // An empty ring reports the whole request as lying past the end.
    if (m_empty)
        return static_cast<double>(frames);
    // Negative distance: with start 1000, a request at 990 returns -10.
    if (frame < m_startFrame)
        return static_cast<double>(frame - m_startFrame);
    // Overshoot past the end: with end 1000, 20 frames at 990 return 10.
    if (frame + frames > m_endFrame)
        return static_cast<double>(frame + frames - m_endFrame);

    const size_t bytes = static_cast<size_t>(frames) * m_bytesPerFrame;
    const size_t offset = GetFrameOffset(frame);
    // Same wrap-around split as CopyIn, this time reading from storage.
    const size_t first = std::min(bytes, Size() - offset);
    std::memcpy(data, m_storage.data() + offset, first);
    std::memcpy(data + first, m_storage.data(), bytes - first);
    if (fetched)
        *fetched = true;
    // 0 means the block ends exactly at the newest stored frame.
    return static_cast<double>(m_endFrame - (frame + frames));
}

} // namespace Sonvik
} // namespace Zolvex
