#include "FileLength.h"
#include "Internal.h"

#include <Zolvex/Proc/LocalInput>
#include <Zolvex/Proc/Source>

#include <boost/algorithm/string/case_conv.hpp>
#include <glog/logging.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace Zolvex {
namespace Proc {

using Detail::Fail;
using Detail::FailFF;
typedef Zolvex::Core::Property Property;

namespace {

// Packets of a track that is not being read are dropped; a reader that
// lags far behind another loses its oldest packets rather than memory.
const std::size_t kMaxQueuedPackets = 4096;

bool IsImageDemuxer(const AVFormatContext* ctx)
{
    const std::string name = ctx->iformat->name;
    return name == "image2" || (name.size() > 5 && name.compare(name.size() - 5, 5, "_pipe") == 0);
}

// Sample format the decoders hand out for a decoded format.
Zolvex::Conf::SampleFormats DecodedSampleFormat(int format)
{
    switch (av_get_packed_sample_fmt(static_cast<AVSampleFormat>(format))) {
    case AV_SAMPLE_FMT_S16:
    case AV_SAMPLE_FMT_U8: return Zolvex::Conf::SAMPLE_FMT_S16;
    case AV_SAMPLE_FMT_S32: return Zolvex::Conf::SAMPLE_FMT_S32;
    default: return Zolvex::Conf::SAMPLE_FMT_FLT;
    }
}

// One opened file, shared by the source and its tracks.
class Demuxer
{
public:
    Demuxer(const std::string& path, LengthReading reading, const std::atomic<bool>* cancel)
    {
        // Set before the opening, which hands it to the file's reading.
        m_ctx = avformat_alloc_context();
        if (!m_ctx)
            throw std::bad_alloc();
        m_limit.ctx = m_ctx;
        m_ctx->interrupt_callback.callback = &DataLimit::Stop;
        m_ctx->interrupt_callback.opaque = &m_limit;
        m_limit.cancel = cancel;
        const int opened = OpenLocalInput(&m_ctx, path);
        if (opened < 0) {
            FailIfCanceled(path, cancel);
            FailFF("Can't open '" + path + "'", opened, ProcessingError::ERROR_INPUT_CORRUPTED);
        }
        const int probed = avformat_find_stream_info(m_ctx, nullptr);
        if (probed < 0 || Canceled(cancel)) {
            avformat_close_input(&m_ctx);
            FailIfCanceled(path, cancel);
            FailFF("Can't read the tracks of '" + path + "'", probed, ProcessingError::ERROR_INPUT_CORRUPTED);
        }
        m_queues.resize(m_ctx->nb_streams);
        m_active.assign(m_ctx->nb_streams, false);
        m_delivered.assign(m_ctx->nb_streams, AV_NOPTS_VALUE);
        m_resumeAfter.assign(m_ctx->nb_streams, AV_NOPTS_VALUE);
        // Files whose sound starts before 0 (encoder delay) keep 0 as their
        // start; the decoders drop what lies before it.
        m_startUs = m_ctx->start_time != AV_NOPTS_VALUE ? std::max<long long>(0, m_ctx->start_time) : 0;
        if (!IsImageDemuxer(m_ctx) && !StatesLength(m_ctx)) {
            const FileLength length = MeasureLength(path, m_ctx, m_startUs, reading, cancel);
            if (length.canceled) {
                avformat_close_input(&m_ctx);
                FailIfCanceled(path, cancel);
            }
            if (length.us > 0)
                m_ctx->duration = length.us;
            m_lengthWhole = length.whole;
            // A tail of zeros ends the file: the demuxer would otherwise
            // search all of it for its next cluster, at the end of playing.
            m_limit.dataEnd = length.dataEnd;
        }
        // The flag is the opener's: the reading goes on without it.
        m_limit.cancel = nullptr;
    }
    ~Demuxer() { avformat_close_input(&m_ctx); }
    Demuxer(const Demuxer&) = delete;
    Demuxer& operator=(const Demuxer&) = delete;

    AVFormatContext* Context() const { return m_ctx; }
    long long StartUs() const { return m_startUs; }
    bool LengthWhole() const { return m_lengthWhole; }

    // The track's next packet. After another track of the file moved the
    // file back, the packets this track already had are passed over: its
    // decoder goes on from where it stood.
    PacketPtr Read(int index)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_active[index] = true;
        for (;;) {
            PacketPtr p = Next(index);
            if (!p)
                return p;
            const long long behind = m_resumeAfter[index];
            if (behind != AV_NOPTS_VALUE && p->dts != AV_NOPTS_VALUE && p->dts <= behind)
                continue;
            m_resumeAfter[index] = AV_NOPTS_VALUE;
            m_delivered[index] = p->dts;
            return p;
        }
    }

    bool Seek(int index, long long position)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (std::deque<PacketPtr>& q : m_queues)
            q.clear();
        m_eof = false;
        m_active[index] = true;
        // The other tracks read on from where they stood; this one from the
        // key frame, its decoder skipping ahead to the position.
        for (unsigned i = 0; i < m_ctx->nb_streams; ++i)
            m_resumeAfter[i] = static_cast<int>(i) == index ? AV_NOPTS_VALUE : m_delivered[i];
        m_delivered[index] = AV_NOPTS_VALUE;
        return SeekFile(index, position);
    }

private:
    static bool Canceled(const std::atomic<bool>* cancel) { return cancel && cancel->load(); }
    static void FailIfCanceled(const std::string& path, const std::atomic<bool>* cancel)
    {
        if (Canceled(cancel))
            Fail("The opening of '" + path + "' was canceled", ProcessingError::ERROR_CANCELED);
    }

    PacketPtr Next(int index)
    {
        std::deque<PacketPtr>& own = m_queues[index];
        if (!own.empty()) {
            PacketPtr p = std::move(own.front());
            own.pop_front();
            return p;
        }
        while (!m_eof) {
            PacketPtr p(av_packet_alloc());
            if (!p)
                throw std::bad_alloc();
            m_atStart = false;
            const int rc = av_read_frame(m_ctx, p.get());
            if (rc == AVERROR(EAGAIN))
                continue;
            // A read the system failed marks the file's buffer at its end
            // too: it is an error, not the end of what the file holds.
            const int ioError = m_ctx->pb ? m_ctx->pb->error : 0;
            if (rc < 0 && ioError < 0 && ioError > -4096)
                FailFF("Can't read the file", ioError, ProcessingError::ERROR_INPUT_CORRUPTED);
            if (rc == AVERROR_EOF || (rc < 0 && m_ctx->pb && avio_feof(m_ctx->pb)) ||
                (rc < 0 && DataLimit::Past(m_ctx, m_limit.dataEnd))) {
                m_eof = true;
                break;
            }
            if (rc < 0)
                FailFF("Can't read the file", rc, ProcessingError::ERROR_INPUT_CORRUPTED);
            const int i = p->stream_index;
            if (i == index)
                return p;
            if (i < 0 || i >= static_cast<int>(m_queues.size()) || !m_active[i])
                continue;
            if (m_queues[i].size() >= kMaxQueuedPackets) {
                LOG_FIRST_N(WARNING, 1) << "Track " << i << " is not read; dropping its packets";
                m_queues[i].pop_front();
            }
            m_queues[i].push_back(std::move(p));
        }
        return PacketPtr();
    }

    bool SeekFile(int index, long long position)
    {
        // A demuxer that has read nothing yet stands before the first packet
        // of every track: a seek would land on the first key frame of the
        // picture and lose the sound before it.
        if (position <= 0 && m_atStart)
            return true;
        // Tracks read together seek to the same place: the key frame of the
        // picture at or before the position; sound decoders skip ahead.
        for (unsigned i = 0; i < m_ctx->nb_streams; ++i)
            if (m_active[i] && m_ctx->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
                !(m_ctx->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
                index = static_cast<int>(i);
                break;
            }
        // In the track's own time base, rounded down: the key frame found
        // must not lie after the position.
        const AVStream* st = m_ctx->streams[index];
        const long long ts = av_rescale_q_rnd(m_startUs + std::max(0LL, position), AVRational{1, AV_TIME_BASE},
                                              st->time_base, AV_ROUND_DOWN);
        int rc = avformat_seek_file(m_ctx, index, INT64_MIN, ts, ts, 0);
        if (rc < 0)
            rc = av_seek_frame(m_ctx, index, ts, AVSEEK_FLAG_BACKWARD);
        if (rc < 0 && position <= 0 && m_ctx->pb) {
            // Demuxers without seeking (single pictures) can still rewind.
            rc = avio_seek(m_ctx->pb, 0, SEEK_SET) < 0 ? -1 : 0;
            if (rc == 0)
                avformat_flush(m_ctx);
        }
        if (rc < 0)
            LOG(WARNING) << "Can't seek '" << m_ctx->url << "' to " << position << " us";
        m_atStart = false;
        return rc >= 0;
    }

    AVFormatContext* m_ctx = nullptr;
    std::mutex m_mutex;
    std::vector<std::deque<PacketPtr>> m_queues;
    std::vector<bool> m_active;
    // Per track: the decoding time of the last packet handed out, and the
    // one up to which packets are passed over (none: AV_NOPTS_VALUE).
    std::vector<long long> m_delivered;
    std::vector<long long> m_resumeAfter;
    bool m_eof = false;
    bool m_atStart = true; // nothing read or sought since the file was opened
    long long m_startUs = 0;
    bool m_lengthWhole = true; // false: the duration is a lower bound
    DataLimit m_limit;
};

class StreamRaw : public IStreamRaw, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    StreamRaw(std::shared_ptr<Demuxer> demuxer, int index) : m_demuxer(std::move(demuxer)), m_index(index)
    {
        AVFormatContext* ctx = m_demuxer->Context();
        m_stream = ctx->streams[index];
        const AVCodecParameters* par = m_stream->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && !(m_stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            m_type = MEDIA_TYPE_VIDEO;
        else if (par->codec_type == AVMEDIA_TYPE_AUDIO)
            m_type = MEDIA_TYPE_AUDIO;
        m_image = m_type == MEDIA_TYPE_VIDEO && (IsImageDemuxer(ctx) || m_stream->nb_frames == 1);
        m_startPts = av_rescale_q(m_demuxer->StartUs(), AVRational{1, AV_TIME_BASE}, m_stream->time_base);
        // Tracks of one file last as long as the file, so that streams of
        // its picture and sound line up; a track's own length only counts
        // when the file states none.
        if (ctx->duration != AV_NOPTS_VALUE && ctx->duration > 0)
            m_duration = ctx->duration;
        else if (m_stream->duration != AV_NOPTS_VALUE && m_stream->duration > 0)
            m_duration = av_rescale_q(m_stream->duration, m_stream->time_base, AVRational{1, 1000000});
        m_codec = Describe(ctx);
    }

    int GetIndex() const override { return m_index; }
    int GetMediaType() const override { return m_type; }
    boost::intrusive_ptr<Zolvex::Conf::IFormatCodec> GetFormatCodec() const override { return m_codec; }
    long long GetDuration() const override { return m_duration; }
    bool IsImage() const override { return m_image; }
    const AVCodecParameters* GetCodecParameters() const override { return m_stream->codecpar; }
    AVRational GetTimeBase() const override { return m_stream->time_base; }
    long long GetStartPts() const override { return m_startPts; }
    PacketPtr ReadPacket() override { return m_demuxer->Read(m_index); }
    bool Seek(long long position) override { return m_demuxer->Seek(m_index, position); }

private:
    boost::intrusive_ptr<Zolvex::Conf::IFormatCodec> Describe(AVFormatContext* ctx) const
    {
        typedef Zolvex::Conf::IFormatCodec FC;
        const AVCodecParameters* par = m_stream->codecpar;
        boost::intrusive_ptr<FC> codec;
        if (m_type == MEDIA_TYPE_VIDEO) {
            boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> v = Zolvex::Conf::IFormatCodecVideo::Create();
            AVRational sar = av_guess_sample_aspect_ratio(ctx, m_stream, nullptr);
            if (sar.num <= 0 || sar.den <= 0)
                sar = AVRational{1, 1};
            v->InitByPixelAspect(par->width, par->height, sar.num, sar.den);
            AVRational rate = m_stream->avg_frame_rate;
            if (rate.num <= 0 || rate.den <= 0)
                rate = m_stream->r_frame_rate;
            if (rate.num > 0 && rate.den > 0)
                v->SetFrameRate(rate.num, rate.den);
            v->SetPixelFormat(static_cast<AVPixelFormat>(par->format));
            v->GetProperty().SetChildT<bool>(Zolvex::Conf::IFormatCodecVideo::TAG_IMAGE_FLAG, m_image);
            codec = v;
        } else if (m_type == MEDIA_TYPE_AUDIO) {
            boost::intrusive_ptr<Zolvex::Conf::IFormatCodecAudio> a = Zolvex::Conf::IFormatCodecAudio::Create();
            a->SetSampleRate(par->sample_rate);
            const int channels = par->ch_layout.nb_channels;
            a->SetChannelLayout(channels <= 0   ? Zolvex::Conf::CHANNEL_LAYOUT_NONE
                                : channels == 1 ? Zolvex::Conf::CHANNEL_LAYOUT_MONO
                                                : Zolvex::Conf::CHANNEL_LAYOUT_STEREO);
            a->SetSampleFormat(DecodedSampleFormat(par->format));
            codec = a;
        } else {
            // Only the codec id describes other tracks.
            codec = Zolvex::Conf::IFormatCodecVideo::Create();
        }
        codec->SetCodecId(par->codec_id);
        long long bitrate = par->bit_rate;
        if (bitrate <= 0 && ctx->nb_streams == 1)
            bitrate = ctx->bit_rate;
        codec->GetProperty().SetChildT<long long>(FC::TAG_BITRATE, bitrate > 0 ? bitrate : 0);
        return codec;
    }

    std::shared_ptr<Demuxer> m_demuxer;
    int m_index;
    AVStream* m_stream = nullptr;
    int m_type = MEDIA_TYPE_OTHER;
    bool m_image = false;
    long long m_startPts = 0;
    long long m_duration = 0;
    boost::intrusive_ptr<Zolvex::Conf::IFormatCodec> m_codec;
};

std::string EncryptionOf(const AVFormatContext* ctx)
{
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream* st = ctx->streams[i];
        for (int k = 0; k < st->nb_side_data; ++k)
            if (st->side_data[k].type == AV_PKT_DATA_ENCRYPTION_INIT_INFO)
                return "cenc";
        if (av_dict_get(st->metadata, "enc_key_id", nullptr, 0))
            return "aes";
    }
    return std::string();
}

class Source : public ISource, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    Source(const Zolvex::ioPath& path, LengthReading reading, const std::atomic<bool>* cancel)
        : m_demuxer(std::make_shared<Demuxer>(path.utf8string(), reading, cancel))
    {
        typedef Zolvex::Conf::IFormatFile FF;
        AVFormatContext* ctx = m_demuxer->Context();
        for (unsigned i = 0; i < ctx->nb_streams; ++i)
            m_streams.push_back(new StreamRaw(m_demuxer, static_cast<int>(i)));
        m_duration = ctx->duration != AV_NOPTS_VALUE && ctx->duration > 0 ? ctx->duration : 0;
        if (!m_duration)
            for (const boost::intrusive_ptr<IStreamRaw>& s : m_streams)
                m_duration = std::max(m_duration, s->GetDuration());
        std::string ext = path.native_path().extension().string();
        if (!ext.empty() && ext[0] == '.')
            ext.erase(0, 1);
        m_format = FF::Create();
        Property& p = m_format->GetProperty();
        p.SetChildT<std::string>(FF::TAG_CONTAINER,
                                 Zolvex::Conf::ContainerName(ctx, boost::algorithm::to_lower_copy(ext)));
        const int64_t size = ctx->pb ? avio_size(ctx->pb) : -1;
        p.SetChildT<long long>(FF::TAG_FORMAT_FILE_SIZE, size > 0 ? size : 0);
        p.SetChildT<long long>(FF::TAG_DURATION, m_duration);
        p.SetChildT<std::string>(FF::TAG_ENCRYPTION, EncryptionOf(ctx));
    }

    boost::intrusive_ptr<Zolvex::Conf::IFormatFile> GetFormatFile() const override { return m_format; }
    long long GetDuration() const override { return m_duration; }
    bool IsLengthWhole() const override { return m_demuxer->LengthWhole(); }
    int GetStreamCount() const override { return static_cast<int>(m_streams.size()); }
    boost::intrusive_ptr<IStreamRaw> GetStream(int index) const override
    {
        if (index < 0 || index >= static_cast<int>(m_streams.size()))
            throw std::out_of_range("No track " + std::to_string(index));
        return m_streams[index];
    }

private:
    std::shared_ptr<Demuxer> m_demuxer;
    std::vector<boost::intrusive_ptr<IStreamRaw>> m_streams;
    boost::intrusive_ptr<Zolvex::Conf::IFormatFile> m_format;
    long long m_duration = 0;
};

} // namespace
} // namespace Proc

namespace ClientAPI {

boost::intrusive_ptr<Zolvex::Proc::ISource> OpenSource(const Zolvex::ioPath& path, Zolvex::Proc::LengthReading reading,
                                                       const std::atomic<bool>* cancel)
{
    return new Zolvex::Proc::Source(path, reading, cancel);
}

} // namespace ClientAPI
} // namespace Zolvex
