// A ring of audio frames keyed by the recording device's sample time: the
// capture side stores what it records, the playing side fetches the frames
// it is due to play.
#pragma once

#include <cstddef>
#include <vector>

namespace Zolvex {
namespace Sonvik {

class RingBuffer
{
public:
    RingBuffer() {}

    // New zeroed storage; empty.
    void Reserve(unsigned bytesPerFrame, unsigned capacityFrames);
    // Zeroes the storage; empty.
    void Clear();

    // Stores `frames` frames beginning at frame number `frame`. A gap since
    // the last block is filled with silence; a block a whole capacity or more
    // past the end starts the ring afresh. False when the block is larger
    // than the ring.
    bool Store(const unsigned char* data, unsigned frames, long long frame);

    // Copies `frames` frames beginning at `frame` when the ring holds all of
    // them and returns the frames stored after them (0 or more). Otherwise
    // copies nothing and returns how far the block lies before the start
    // (negative) or past the end (positive). `fetched`, when given, tells
    // whether the frames were copied.
    double Fetch(unsigned char* data, unsigned frames, long long frame, bool* fetched = nullptr);

    // The byte offset of a frame in the storage.
    unsigned GetFrameOffset(long long frame) const;

    bool IsEmpty() const { return m_empty; }
    long long GetStartFrame() const { return m_startFrame; }
    long long GetEndFrame() const { return m_endFrame; }
    unsigned GetCapacityFrames() const { return m_capacityFrames; }

private:
    void CopyIn(const unsigned char* data, long long fromFrame, long long toFrame);
    void ZeroRange(long long fromFrame, long long toFrame);
    std::size_t Size() const { return m_storage.size(); }

    unsigned m_bytesPerFrame = 0;
    unsigned m_capacityFrames = 0;
    unsigned m_startOffset = 0;
    long long m_startFrame = 0;
    long long m_endFrame = 0;
    // Frame 0 is a frame like any other: a block stored there must not
    // read as an empty ring.
    bool m_empty = true;
    std::vector<unsigned char> m_storage;
};

} // namespace Sonvik
} // namespace Zolvex
