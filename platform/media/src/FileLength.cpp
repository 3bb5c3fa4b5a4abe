#include "FileLength.h"

#include <Zolvex/Proc/LocalInput>

#include <glog/logging.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace Zolvex {
namespace Proc {

namespace {

// How long and how far a file is read from its start for its length: a live
// playlist never ends, and an hour of recording is gigabytes.
const std::chrono::milliseconds kReadTime(3000);
const int64_t kReadBytes = 256LL << 20;
// How far before its end the last clusters of a file are looked for at
// first; each further try looks four times as far.
const long long kFirstTail = 1LL << 20;

struct ReadDeadline
{
    std::chrono::steady_clock::time_point at;
    static int Passed(void* self)
    {
        return std::chrono::steady_clock::now() >= static_cast<ReadDeadline*>(self)->at ? 1 : 0;
    }
};

bool IsMatroska(const AVFormatContext* ctx)
{
    return std::strncmp(ctx->iformat->name, "matroska", 8) == 0;
}

// The file once more, its reading bounded by `deadline`; null when it can't
// be opened.
AVFormatContext* OpenAgain(const std::string& path, ReadDeadline& deadline)
{
    AVFormatContext* ctx = avformat_alloc_context();
    if (!ctx)
        return nullptr;
    ctx->interrupt_callback.callback = &ReadDeadline::Passed;
    ctx->interrupt_callback.opaque = &deadline;
    return OpenLocalInput(&ctx, path) < 0 ? nullptr : ctx;
}

struct Reading
{
    long long endUs = AV_NOPTS_VALUE; // the greatest end of a packet read
    bool toTheEnd = false;            // stopped by the file's end, not a bound
};

// Reads packets on to the end of the file. Reading stops early when the
// deadline passes, after `maxBytes`, or on a packet from before `notBefore`
// (a demuxer that went back to a place it knew).
Reading ReadOn(AVFormatContext* ctx, ReadDeadline& deadline, int64_t notBefore, int64_t maxBytes)
{
    Reading r;
    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return r;
    for (;;) {
        if (av_read_frame(ctx, packet) < 0) {
            r.toTheEnd = !ReadDeadline::Passed(&deadline);
            break;
        }
        const AVStream* st = ctx->streams[packet->stream_index];
        const long long ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        const bool before = packet->pos >= 0 && packet->pos < notBefore;
        if (ts != AV_NOPTS_VALUE && !before)
            r.endUs = std::max<long long>(r.endUs, av_rescale_q(ts + std::max<long long>(0, packet->duration),
                                                                 st->time_base, AVRational{1, AV_TIME_BASE}));
        av_packet_unref(packet);
        if (before || ReadDeadline::Passed(&deadline) || (ctx->pb && avio_tell(ctx->pb) > maxBytes))
            break;
    }
    av_packet_free(&packet);
    return r;
}

const unsigned char kClusterId[] = {0x1F, 0x43, 0xB6, 0x75};

// Whether a Matroska cluster starts at `p`: its id, its size, and its time
// stamp first (after a checksum, as FFmpeg writes them).
bool IsClusterAt(const unsigned char* p, std::size_t n)
{
    if (n < 6 || std::memcmp(p, kClusterId, sizeof kClusterId) != 0)
        return false;
    std::size_t sizeLength = 1;
    while (sizeLength <= 8 && !(p[4] & (0x80 >> (sizeLength - 1))))
        ++sizeLength;
    std::size_t k = 4 + sizeLength;
    if (sizeLength > 8 || k >= n)
        return false;
    if (k + 6 < n && p[k] == 0xBF && p[k + 1] == 0x84)
        k += 6;
    return k < n && p[k] == 0xE7;
}

// Where the first cluster at or after `from` starts; -1 when none does.
long long ClusterAfter(int fd, long long from, long long size)
{
    const std::size_t chunk = 1 << 20;
    const std::size_t overlap = 16;
    std::vector<unsigned char> bytes(chunk + overlap);
    for (long long at = from; at < size; at += chunk) {
        const ssize_t n = ::pread(fd, bytes.data(), bytes.size(), at);
        if (n <= 0)
            return -1;
        const std::size_t read = std::size_t(n);
        for (std::size_t i = 0; i < std::min(read, chunk); ++i)
            if (bytes[i] == 0x1F && IsClusterAt(bytes.data() + i, read - i))
                return at + static_cast<long long>(i);
    }
    return -1;
}

// Whether the bytes before `at` are a cluster's id: a Matroska demuxer that
// has read the file's header stands just past the first cluster's id.
bool AfterClusterId(int fd, long long at)
{
    unsigned char id[sizeof kClusterId];
    return at >= 4 && ::pread(fd, id, sizeof id, at - 4) == ssize_t(sizeof id) &&
        std::memcmp(id, kClusterId, sizeof id) == 0;
}

// The end of a local Matroska file, read from its last clusters. A demuxer
// moved by bytes into the middle of a cluster resyncs only now and then on
// the next one (it may go back to the last cluster it knew). So before it
// has read any, it is moved to where it would stand for another cluster:
// just past that cluster's id.
bool EndFromLastClusters(const std::string& path, ReadDeadline& deadline, long long* endUs)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    const long long size = ::fstat(fd, &st) == 0 ? static_cast<long long>(st.st_size) : 0;
    bool found = false;
    for (long long tail = kFirstTail; !found && size > 0 && !ReadDeadline::Passed(&deadline); tail *= 4) {
        const long long from = std::max(0LL, size - tail);
        const long long cluster = ClusterAfter(fd, from, size);
        AVFormatContext* ctx = cluster >= 0 ? OpenAgain(path, deadline) : nullptr;
        if (ctx && ctx->pb && AfterClusterId(fd, avio_tell(ctx->pb)) &&
            av_seek_frame(ctx, -1, cluster + 4, AVSEEK_FLAG_BYTE) >= 0) {
            const Reading r = ReadOn(ctx, deadline, cluster, INT64_MAX);
            found = r.toTheEnd && r.endUs != AV_NOPTS_VALUE;
            if (found)
                *endUs = r.endUs;
        }
        avformat_close_input(&ctx);
        if (from == 0)
            break;
    }
    ::close(fd);
    return found;
}

bool IsRegularFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

bool StatesLength(const AVFormatContext* opened)
{
    if (opened->duration == AV_NOPTS_VALUE || opened->duration <= 0)
        return false;
    // FFmpeg guesses from the bit rate when a file states no length; a
    // Matroska file can be measured instead.
    return !(IsMatroska(opened) && opened->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE);
}

FileLength MeasureLength(const std::string& path, const AVFormatContext* opened, long long startUs)
{
    FileLength length;
    // A pipe is read once, by the opening itself.
    if (!opened->pb || !(opened->pb->seekable & AVIO_SEEKABLE_NORMAL)) {
        LOG(INFO) << "'" << path << "' states no length and can't be read ahead";
        return length;
    }
    ReadDeadline deadline{std::chrono::steady_clock::now() + kReadTime};
    long long endUs = AV_NOPTS_VALUE;
    const char* how = "read to its end";
    if (IsMatroska(opened) && IsRegularFile(path) && EndFromLastClusters(path, deadline, &endUs)) {
        length.whole = true;
        how = "measured from its last clusters";
    } else if (AVFormatContext* ctx = OpenAgain(path, deadline)) {
        if (avformat_find_stream_info(ctx, nullptr) >= 0) {
            const Reading r = ReadOn(ctx, deadline, -1, kReadBytes);
            endUs = r.endUs;
            length.whole = r.toTheEnd;
        }
        avformat_close_input(&ctx);
        if (!length.whole)
            how = "read in part";
    } else {
        how = "not opened again";
    }
    if (endUs != AV_NOPTS_VALUE)
        length.us = std::max(0LL, endUs - startUs);
    if (length.whole)
        LOG(INFO) << "'" << path << "' states no length; " << how << ": " << length.us << " us";
    else
        LOG(WARNING) << "'" << path << "' states no length; " << how << ": at least " << length.us << " us";
    return length;
}

} // namespace Proc
} // namespace Zolvex
