// One opened source file handing out its packets per stream to several
// reader threads at once: a reader asking for its stream's next packet reads
// the file on, queueing the packets of the other selected streams.
#pragma once

#include <Zolvex/Proc/Encoder>
#include <Zolvex/RefCount>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace Zolvex {
namespace Proc {
namespace Transcoding {

class PacketSource : public Zolvex::IRefCountable, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    // Throws ProcessingException (input corrupted) when the file can't be read.
    explicit PacketSource(const std::string& path);
    ~PacketSource() override;

    const AVStream& Stream(int index) const;
    int StreamCount() const;
    // The file's length in microseconds, 0 when unknown.
    long long Duration() const;
    // Streams not selected are skipped while reading.
    void Select(int index);
    // Positions the file so that reading starts at or before `us`
    // (microseconds), at a key frame of `keyStream` when that is >= 0.
    // Before the first Next only.
    void SeekTo(long long us, int keyStream);
    // The stream's next packet in the stream's time base; null at its end.
    // Throws ProcessingException when the file can't be read on.
    PacketPtr Next(int index);

private:
    mutable std::mutex m_mutex;
    AVFormatContext* m_context = nullptr;
    std::vector<std::deque<PacketPtr>> m_queues;
    std::vector<bool> m_selected;
    bool m_end = false;
};

// The time of the last key frame of `stream` at or before `us`, in
// microseconds from the file's time zero; `us` itself when the stream has no
// key frame before it. Reads its own copy of the file.
long long FindKeyFrameAtOrBefore(const std::string& path, int stream, long long us);

} // namespace Transcoding
} // namespace Proc
} // namespace Zolvex
