#include "FileLength.h"

#include <Zolvex/Proc/LocalInput>

#include <glog/logging.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>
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

using Clock = std::chrono::steady_clock;

std::atomic<Clock::time_point (*)()> s_now{&Clock::now};

// What the bounds on time count by: the steady clock unless a test holds it.
Clock::time_point Now()
{
    return s_now.load()();
}

// How long and how far the length of a file is read for. The scan from the
// end and the reading from the start have a bound each: the scan running
// out of its own leaves the reading all of its.
struct Budget
{
    std::chrono::milliseconds scanTime;
    long long zeroBytes; // zeros read (not passed as holes) looking for the data's end
    std::chrono::milliseconds readTime;
    long long readBytes;
    // The times count only while the scan or the reading stands still: a
    // reading to the end that crawled from the start through zeros the scan
    // had no time for would take many times as long.
    bool whileProgressing;
};
// A live playlist never ends, and an hour of recording is gigabytes.
const Budget kBounded{std::chrono::milliseconds(2000), 64LL << 20, std::chrono::milliseconds(3000), 256LL << 20,
                      false};
const Budget kToItsEnd{std::chrono::milliseconds(2000), INT64_MAX, std::chrono::milliseconds(3000), INT64_MAX, true};

// How far before its end the last clusters of a file are looked for at
// first; each further try looks four times as far.
const long long kFirstTail = 1LL << 20;
// How far a demuxer may read into the zeros after a file's data: a packet
// may end in zeros of its own (silence), the tail holds nothing.
const long long kZeroSlack = 4LL << 20;

// What ends a reading before its input does: a time (pushed on while the
// reading goes on, for a reading to the end), and the end of the data.
struct Bound
{
    Clock::time_point at;
    std::chrono::milliseconds stall{0}; // when not 0, `at` moves on with the reading
    const AVFormatContext* ctx = nullptr;
    long long dataEnd = -1; // past here only zeros; -1: unknown
    long long lastPos = -1;
    bool ranOut = false;
    const std::atomic<bool>* cancel = nullptr; // ends the reading at once when set
    bool canceled = false;

    static Bound Within(std::chrono::milliseconds time) { return Bound{Now() + time}; }
    static Bound WhileProgressing(std::chrono::milliseconds stall)
    {
        Bound b{Now() + stall};
        b.stall = stall;
        return b;
    }
    // A new stage whose progress counts from its own start.
    void Restart()
    {
        lastPos = -1;
        if (stall.count())
            at = Now() + stall;
    }
    // The interrupt callback: the reading stops at the data's end as at the
    // file's, and when the time has run out.
    static int Stop(void* self)
    {
        Bound& b = *static_cast<Bound*>(self);
        if (DataLimit::Past(b.ctx, b.dataEnd))
            return 1;
        return b.TimeUp(b.ctx && b.ctx->pb ? avio_tell(b.ctx->pb) : -1) ? 1 : 0;
    }
    bool TimeUp(long long pos = -1)
    {
        if (cancel && cancel->load(std::memory_order_relaxed))
            canceled = ranOut = true;
        if (ranOut)
            return true;
        const Clock::time_point now = Now();
        if (stall.count() && pos > lastPos) {
            lastPos = pos;
            at = now + stall;
        }
        if (now >= at)
            ranOut = true;
        return ranOut;
    }
};

bool IsMatroska(const AVFormatContext* ctx)
{
    return std::strncmp(ctx->iformat->name, "matroska", 8) == 0;
}

// The file once more, its reading bounded by `bound`; null when it can't be
// opened.
AVFormatContext* OpenAgain(const std::string& path, Bound& bound)
{
    AVFormatContext* ctx = avformat_alloc_context();
    if (!ctx)
        return nullptr;
    ctx->interrupt_callback.callback = &Bound::Stop;
    ctx->interrupt_callback.opaque = &bound;
    bound.ctx = ctx;
    if (OpenLocalInput(&ctx, path) < 0) {
        bound.ctx = nullptr;
        return nullptr;
    }
    return ctx;
}

struct Reading
{
    long long endUs = AV_NOPTS_VALUE; // the greatest end of a packet read
    bool toTheEnd = false;            // stopped by the file's end, not a bound
};

// Reads packets on to the end of the file (or of its data). Reading stops
// early when the bound runs out, after `maxBytes`, or on a packet from
// before `notBefore` (a demuxer that went back to a place it knew).
Reading ReadOn(AVFormatContext* ctx, Bound& bound, int64_t notBefore, int64_t maxBytes)
{
    Reading r;
    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return r;
    for (;;) {
        if (av_read_frame(ctx, packet) < 0) {
            r.toTheEnd = !bound.ranOut && !bound.TimeUp();
            break;
        }
        const AVStream* st = ctx->streams[packet->stream_index];
        const long long ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        const bool before = packet->pos >= 0 && packet->pos < notBefore;
        if (ts != AV_NOPTS_VALUE && !before)
            r.endUs = std::max<long long>(r.endUs, av_rescale_q(ts + std::max<long long>(0, packet->duration),
                                                                 st->time_base, AVRational{1, AV_TIME_BASE}));
        av_packet_unref(packet);
        const long long pos = ctx->pb ? avio_tell(ctx->pb) : -1;
        if (before || bound.TimeUp(pos) || pos > maxBytes)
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

// Where the first cluster in [from, end) starts; -1 when none does or the
// bound ran out.
long long ClusterAfter(int fd, long long from, long long end, Bound& bound)
{
    const std::size_t chunk = 1 << 20;
    const std::size_t overlap = 16;
    std::vector<unsigned char> bytes(chunk + overlap);
    for (long long at = from; at < end && !bound.TimeUp(at); at += chunk) {
        const ssize_t n = ::pread(fd, bytes.data(), std::size_t(std::min<long long>(bytes.size(), end - at)), at);
        if (n <= 0)
            return -1;
        const std::size_t read = std::size_t(n);
        for (std::size_t i = 0; i < std::min(read, chunk); ++i)
            if (bytes[i] == 0x1F && IsClusterAt(bytes.data() + i, read - i))
                return at + static_cast<long long>(i);
    }
    return -1;
}

// The parts of [start, end) that hold data as the file system tells it;
// the rest are holes, zeros without reading. All of it when it can't tell.
std::vector<std::pair<long long, long long>> DataIn(int fd, long long start, long long end)
{
    std::vector<std::pair<long long, long long>> parts;
    for (long long pos = start; pos < end;) {
        const off_t data = ::lseek(fd, pos, SEEK_DATA);
        if (data < 0) {
            if (errno != ENXIO)
                parts.emplace_back(pos, end);
            break;
        }
        if (data >= end)
            break;
        off_t hole = ::lseek(fd, data, SEEK_HOLE);
        if (hole < 0 || hole > end)
            hole = end;
        parts.emplace_back(data, hole);
        pos = hole;
    }
    return parts;
}

// Whether the `n` bytes at `p` are all zero: compared with themselves one
// byte on, at the speed of memory.
bool AllZero(const unsigned char* p, std::size_t n)
{
    return n == 0 || (p[0] == 0 && std::memcmp(p, p + 1, n - 1) == 0);
}

// Where the last byte that is not zero in `p` (of `n`, not all zero) ends.
std::size_t EndOfNonZero(const unsigned char* p, std::size_t n)
{
    const std::size_t page = 4096;
    std::size_t end = n;
    while (end > page && AllZero(p + end - page, page))
        end -= page;
    while (!p[end - 1])
        --end;
    return end;
}

// Where the bytes that are not zero end. A tail a writer never filled (a
// power cut, a file system that allocates ahead) reads as zeros and holds no
// cluster: it is stepped back over in large blocks, holes without reading,
// zeros at the disk's speed. -1 when the bound or `maxZeros` ran out first.
long long DataEnd(int fd, long long size, Bound& bound, long long maxZeros)
{
    const long long block = 64LL << 20;
    const long long chunk = 8LL << 20;
    std::vector<unsigned char> bytes(chunk);
    long long zeros = 0;
    for (long long end = size; end > 0;) {
        const long long start = std::max(0LL, end - block);
        const std::vector<std::pair<long long, long long>> parts = DataIn(fd, start, end);
        for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
            for (long long hi = part->second; hi > part->first;) {
                const long long lo = std::max(part->first, hi - chunk);
                // Backwards the kernel reads nothing ahead: the next chunk
                // is asked for while this one is looked at.
                if (lo > part->first) {
                    const long long ahead = std::max(part->first, lo - chunk);
                    (void)::posix_fadvise(fd, ahead, lo - ahead, POSIX_FADV_WILLNEED);
                }
                const ssize_t n = ::pread(fd, bytes.data(), std::size_t(hi - lo), lo);
                if (n != ssize_t(hi - lo))
                    return -1;
                if (!AllZero(bytes.data(), std::size_t(n)))
                    return lo + static_cast<long long>(EndOfNonZero(bytes.data(), std::size_t(n)));
                zeros += n;
                hi = lo;
                if (zeros > maxZeros || bound.TimeUp(size - lo))
                    return -1;
            }
        }
        end = start;
        if (bound.TimeUp(size - end))
            return -1;
    }
    return 0;
}

// Whether the bytes before `at` are a cluster's id: a Matroska demuxer that
// has read the file's header stands just past the first cluster's id.
bool AfterClusterId(int fd, long long at)
{
    unsigned char id[sizeof kClusterId];
    return at >= 4 && ::pread(fd, id, sizeof id, at - 4) == ssize_t(sizeof id) &&
        std::memcmp(id, kClusterId, sizeof id) == 0;
}

// The end of a local Matroska file whose data ends at `dataEnd`, read from
// its last clusters. A demuxer moved by bytes into the middle of a cluster
// resyncs only now and then on the next one (it may go back to the last
// cluster it knew). So before it has read any, it is moved to where it would
// stand for another cluster: just past that cluster's id.
bool EndFromLastClusters(const std::string& path, int fd, long long dataEnd, Bound& bound, long long* endUs)
{
    bool found = false;
    for (long long tail = kFirstTail; !found && dataEnd > 0 && !bound.TimeUp(); tail *= 4) {
        bound.Restart();
        const long long from = std::max(0LL, dataEnd - tail);
        const long long cluster = ClusterAfter(fd, from, dataEnd, bound);
        AVFormatContext* ctx = cluster >= 0 ? OpenAgain(path, bound) : nullptr;
        if (ctx && ctx->pb && AfterClusterId(fd, avio_tell(ctx->pb)) &&
            av_seek_frame(ctx, -1, cluster + 4, AVSEEK_FLAG_BYTE) >= 0) {
            bound.dataEnd = dataEnd;
            const Reading r = ReadOn(ctx, bound, cluster, INT64_MAX);
            bound.dataEnd = -1;
            found = r.toTheEnd && r.endUs != AV_NOPTS_VALUE;
            if (found)
                *endUs = r.endUs;
        }
        avformat_close_input(&ctx);
        bound.ctx = nullptr;
        if (from == 0)
            break;
    }
    return found;
}

// Lengths found whole, by the file they were found for: a file measured on
// a worker is not measured again (and only so far) by the thread that
// shows it.
struct Measured
{
    dev_t dev;
    ino_t ino;
    off_t size;
    struct timespec modified;
    // A rewrite in place can set the size and the modification time back;
    // the change time only the system sets.
    struct timespec changed;
    // What the length was read from: the file's first bytes and the last
    // ones before the end of its data. The change time moves for more than a
    // rewrite (a second name given to the file, its permissions), and then
    // these, and the zeros still after the data, tell whether it still holds
    // what was measured.
    std::uint64_t content;
    long long endUs;
    long long dataEnd;
};
std::mutex s_measuredMutex;
std::deque<Measured> s_measured;
const std::size_t kMeasuredKept = 32;
const long long kContentHead = 64LL << 10;
const long long kContentTail = 1LL << 20;
// What is looked at of the zeros after the data: the first of them whole,
// and blocks spread over the rest.
const long long kZerosNear = 1LL << 20;
const long long kZeroBlock = 4LL << 10;
const long long kZeroBlocks = 64;

bool SameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// FNV-1a over the bytes of [from, to) of `fd`; `hash` goes on from an
// earlier range. False when they could not all be read.
bool HashRange(int fd, long long from, long long to, std::uint64_t* hash)
{
    std::vector<unsigned char> bytes(std::size_t(std::min<long long>(std::max(0LL, to - from), 256LL << 10)));
    for (long long at = from; at < to;) {
        const ssize_t n = ::pread(fd, bytes.data(), std::size_t(std::min<long long>(bytes.size(), to - at)), at);
        if (n <= 0)
            return false;
        for (ssize_t i = 0; i < n; ++i)
            *hash = (*hash ^ bytes[std::size_t(i)]) * 1099511628211ULL;
        at += n;
    }
    return true;
}

// 0 when unreadable: it then matches nothing but itself, and a change time
// that moved counts as a new file.
std::uint64_t ContentOf(int fd, off_t size, long long dataEnd)
{
    const long long end = dataEnd >= 0 ? std::min<long long>(dataEnd, size) : size;
    std::uint64_t hash = 14695981039346656037ULL;
    const long long head = std::min(kContentHead, end);
    if (!HashRange(fd, 0, head, &hash) || !HashRange(fd, std::max(head, end - kContentTail), end, &hash))
        return 0;
    return hash == 0 ? 1 : hash;
}

// Whether [from, to) of `fd` reads as zeros (holes read as zeros without
// the disk).
bool ZerosIn(int fd, long long from, long long to, std::vector<unsigned char>& bytes)
{
    for (long long at = from; at < to;) {
        const std::size_t n = std::size_t(std::min<long long>(static_cast<long long>(bytes.size()), to - at));
        if (::pread(fd, bytes.data(), n, at) != ssize_t(n) || !AllZero(bytes.data(), n))
            return false;
        at += static_cast<long long>(n);
    }
    return true;
}

// Whether what follows the data's end still looks like the zeros it was,
// from a bounded sample: a gigabyte tail is not read again on every opening.
// A file written again in place goes on from its start past the old end of
// its data while its size stays, and its data holds no megabyte of zeros (a
// Matroska block has a header every few kilobytes): the first megabyte after
// the old end tells. The blocks spread over the rest, the last at the file's
// end, catch data written there.
bool ZerosStillAfter(int fd, off_t size, long long dataEnd)
{
    if (dataEnd < 0 || dataEnd >= size)
        return true;
    std::vector<unsigned char> bytes(std::size_t(kZeroBlock * 16));
    const long long near = std::min<long long>(size, dataEnd + kZerosNear);
    if (!ZerosIn(fd, dataEnd, near, bytes))
        return false;
    const long long rest = size - near;
    if (rest <= kZeroBlock * kZeroBlocks)
        return ZerosIn(fd, near, size, bytes);
    for (long long i = 1; i <= kZeroBlocks; ++i) {
        const long long end = near + rest * i / kZeroBlocks;
        if (!ZerosIn(fd, end - kZeroBlock, end, bytes))
            return false;
    }
    return true;
}

bool SameFile(const Measured& m, const struct stat& st)
{
    return m.dev == st.st_dev && m.ino == st.st_ino && m.size == st.st_size && SameTime(m.modified, st.st_mtim);
}

bool KnownEnd(int fd, const struct stat& st, long long* endUs, long long* dataEnd)
{
    std::lock_guard<std::mutex> lock(s_measuredMutex);
    for (Measured& m : s_measured) {
        if (!SameFile(m, st))
            continue;
        if (!SameTime(m.changed, st.st_ctim)) {
            const std::uint64_t content = ContentOf(fd, st.st_size, m.dataEnd);
            if (content == 0 || content != m.content || !ZerosStillAfter(fd, st.st_size, m.dataEnd))
                return false;
            m.changed = st.st_ctim;
        }
        *endUs = m.endUs;
        *dataEnd = m.dataEnd;
        return true;
    }
    return false;
}

void KeepEnd(int fd, const struct stat& st, long long endUs, long long dataEnd)
{
    const std::uint64_t content = ContentOf(fd, st.st_size, dataEnd);
    std::lock_guard<std::mutex> lock(s_measuredMutex);
    s_measured.erase(std::remove_if(s_measured.begin(), s_measured.end(),
                                    [&](const Measured& m) { return m.dev == st.st_dev && m.ino == st.st_ino; }),
                     s_measured.end());
    s_measured.push_front(Measured{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, content, endUs, dataEnd});
    if (s_measured.size() > kMeasuredKept)
        s_measured.pop_back();
}

} // namespace

void SetLengthClockForTesting(std::chrono::steady_clock::time_point (*now)())
{
    s_now.store(now ? now : &Clock::now);
}

bool DataLimit::Past(const AVFormatContext* ctx, long long dataEnd)
{
    return dataEnd >= 0 && ctx && ctx->pb && avio_tell(ctx->pb) > dataEnd + kZeroSlack;
}

int DataLimit::Stop(void* self)
{
    const DataLimit& limit = *static_cast<const DataLimit*>(self);
    if (limit.cancel && limit.cancel->load(std::memory_order_relaxed))
        return 1;
    return Past(limit.ctx, limit.dataEnd) ? 1 : 0;
}

bool StatesLength(const AVFormatContext* opened)
{
    if (opened->duration == AV_NOPTS_VALUE || opened->duration <= 0)
        return false;
    // FFmpeg guesses from the bit rate when a file states no length; a
    // Matroska file can be measured instead.
    return !(IsMatroska(opened) && opened->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE);
}

FileLength MeasureLength(const std::string& path, const AVFormatContext* opened, long long startUs,
                         LengthReading reading, const std::atomic<bool>* cancel)
{
    FileLength length;
    // A pipe is read once, by the opening itself.
    if (!opened->pb || !(opened->pb->seekable & AVIO_SEEKABLE_NORMAL)) {
        LOG(INFO) << "'" << path << "' states no length and can't be read ahead";
        return length;
    }
    const Budget& budget = reading == LengthReading::ToItsEnd ? kToItsEnd : kBounded;
    long long endUs = AV_NOPTS_VALUE;
    const char* how = "read to its end";
    long long dataEnd = -1;
    struct stat st;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool regular = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (regular && KnownEnd(fd, st, &endUs, &dataEnd)) {
        length.whole = true;
        how = "measured before";
    } else {
        if (regular) {
            Bound scan = budget.whileProgressing ? Bound::WhileProgressing(budget.scanTime)
                                                 : Bound::Within(budget.scanTime);
            scan.cancel = cancel;
            dataEnd = DataEnd(fd, st.st_size, scan, budget.zeroBytes);
            scan.Restart();
            if (dataEnd >= 0 && IsMatroska(opened) && EndFromLastClusters(path, fd, dataEnd, scan, &endUs)) {
                length.whole = true;
                how = "measured from its last clusters";
            } else if (scan.canceled) {
                length.canceled = true;
            } else if (dataEnd < 0) {
                LOG(INFO) << "'" << path << "': the end of its data was not found within the scan's bound; "
                          << "it is read from its start";
            }
        }
        if (!length.whole && !length.canceled) {
            Bound read = budget.whileProgressing ? Bound::WhileProgressing(budget.readTime)
                                                 : Bound::Within(budget.readTime);
            read.cancel = cancel;
            if (AVFormatContext* ctx = OpenAgain(path, read)) {
                read.dataEnd = dataEnd;
                if (avformat_find_stream_info(ctx, nullptr) >= 0) {
                    const Reading r = ReadOn(ctx, read, -1, budget.readBytes);
                    endUs = r.endUs;
                    length.whole = r.toTheEnd;
                }
                avformat_close_input(&ctx);
                if (!length.whole)
                    how = read.ranOut ? "read in part (its time ran out)" : "read in part";
            } else {
                how = "not opened again";
            }
            length.canceled = read.canceled;
        }
        if (regular && length.whole && !length.canceled && endUs != AV_NOPTS_VALUE)
            KeepEnd(fd, st, endUs, dataEnd);
    }
    if (fd >= 0)
        ::close(fd);
    if (length.canceled) {
        LOG(INFO) << "'" << path << "': the measuring of its length was canceled";
        return FileLength{0, false, -1, true};
    }
    if (endUs != AV_NOPTS_VALUE)
        length.us = std::max(0LL, endUs - startUs);
    const bool zeroTail = dataEnd >= 0 && regular && dataEnd < st.st_size;
    if (zeroTail)
        length.dataEnd = dataEnd;
    const char* zeros = zeroTail ? " (a tail of zeros passed over)" : "";
    if (length.whole)
        LOG(INFO) << "'" << path << "' states no length; " << how << zeros << ": " << length.us << " us";
    else
        LOG(WARNING) << "'" << path << "' states no length; " << how << zeros << ": at least " << length.us
                     << " us";
    return length;
}

} // namespace Proc
} // namespace Zolvex
