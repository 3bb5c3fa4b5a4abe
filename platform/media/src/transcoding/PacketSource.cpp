/*
 * Demuxes one file with libavformat and hands out packets per stream. Next reads packets in file
 * order, queuing those of selected streams and dropping the rest, until the requested stream has
 * one or the file ends. Select must come first, because packets read while a stream is unselected
 * are lost, and Next for an unselected stream drains the file and returns null. One mutex
 * serialises Select, SeekTo and Next. FindKeyFrameAtOrBefore opens its own sources, so it never
 * moves a caller's reading position.
 */
#include "PacketSource.h"

#include "../Internal.h"

#include <memory>

namespace Zolvex {
namespace Proc {
namespace Transcoding {

using Detail::Fail;
using Detail::FailFF;

namespace {

AVFormatContext* Open(const std::string& path)
{
    AVFormatContext* context = nullptr;
    int rc = avformat_open_input(&context, path.c_str(), nullptr, nullptr);
    if (rc < 0)
        FailFF("Can't open '" + path + "'", rc, ProcessingError::ERROR_INPUT_CORRUPTED);
    rc = avformat_find_stream_info(context, nullptr);
    if (rc < 0) {
        avformat_close_input(&context);
        // Closes the half-opened context first, since nothing else holds it on this path.
        FailFF("Can't read the streams of '" + path + "'", rc, ProcessingError::ERROR_INPUT_CORRUPTED);
    }
    return context;
}

long long ToUs(long long t, AVRational tb)
{
    // Example: pts 180000 in a 1/90000 time base gives 2,000,000 microseconds.
    return av_rescale_q(t, tb, AVRational{1, AV_TIME_BASE});
}

} // namespace

PacketSource::PacketSource(const std::string& path) : m_context(Open(path))
{
    m_queues.resize(m_context->nb_streams);
    m_selected.assign(m_context->nb_streams, false);
}

PacketSource::~PacketSource()
{
    avformat_close_input(&m_context);
}

const AVStream& PacketSource::Stream(int index) const
{
    if (index < 0 || index >= StreamCount())
        Fail("No source stream " + std::to_string(index));
    return *m_context->streams[index];
}

int PacketSource::StreamCount() const
{
    return static_cast<int>(m_context->nb_streams);
}

long long PacketSource::Duration() const
{
    // Microseconds; an unknown duration reports 0.
    return m_context->duration > 0 ? m_context->duration : 0;
}

void PacketSource::Select(int index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Validates the index before m_selected is written.
    Stream(index);
    m_selected[index] = true;
}

void PacketSource::SeekTo(long long us, int keyStream)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (us <= 0)
        return;
    int rc;
    if (keyStream >= 0) {
        const AVStream& st = Stream(keyStream);
        // With a stream index, av_seek_frame takes the time in that stream's time base, and
        // BACKWARD aims at a key frame at or before it.
        rc = av_seek_frame(m_context, keyStream, av_rescale_q(us, AVRational{1, AV_TIME_BASE}, st.time_base),
                           AVSEEK_FLAG_BACKWARD);
    } else {
        // With stream -1 the time is in AV_TIME_BASE units, which us already is.
        rc = av_seek_frame(m_context, -1, us, AVSEEK_FLAG_BACKWARD);
    }
    // Not seekable: reading from the start only costs time.
    if (rc < 0)
        av_seek_frame(m_context, -1, 0, AVSEEK_FLAG_BACKWARD);
}

PacketPtr PacketSource::Next(int index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::deque<PacketPtr>& queue = m_queues.at(index);
    while (queue.empty() && !m_end) {
        PacketPtr p(av_packet_alloc());
        if (!p)
            throw std::bad_alloc();
        const int rc = av_read_frame(m_context, p.get());
        if (rc == AVERROR_EOF) {
            m_end = true;
            break;
        }
        if (rc < 0)
            FailFF("Can't read the source", rc, ProcessingError::ERROR_INPUT_CORRUPTED);
        const int s = p->stream_index;
        // Packets of unselected or unknown streams are freed here and never reach a queue.
        if (s >= 0 && s < StreamCount() && m_selected[s])
            m_queues[s].push_back(std::move(p));
    }
    // Null only once the file is exhausted and this queue is empty.
    if (queue.empty())
        return PacketPtr();
    PacketPtr p = std::move(queue.front());
    queue.pop_front();
    return p;
}

long long FindKeyFrameAtOrBefore(const std::string& path, int stream, long long us)
{
    if (us <= 0)
        return us;
    // The last key frame at or before `us` among what the source reads on.
    auto scan = [&](PacketSource& source) {
        const AVRational tb = source.Stream(stream).time_base;
        long long best = AV_NOPTS_VALUE;
        for (PacketPtr p = source.Next(stream); p; p = source.Next(stream)) {
            const long long pts = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
            if (pts == AV_NOPTS_VALUE)
                continue;
            const long long t = ToUs(pts, tb);
            if (t > us)
                break;
            if (p->flags & AV_PKT_FLAG_KEY)
                best = t;
        }
        return best;
    };
    PacketSource seeked(path);
    seeked.Select(stream);
    seeked.SeekTo(us, stream);
    long long best = scan(seeked);
    if (best == AV_NOPTS_VALUE) {
        // The demuxer landed past `us` (no index): read from the start.
        PacketSource whole(path);
        whole.Select(stream);
        best = scan(whole);
    }
    // If no key frame is found even from the start, us itself is returned.
    return best != AV_NOPTS_VALUE ? best : us;
}

} // namespace Transcoding
} // namespace Proc
} // namespace Zolvex
