/*
 * Writes encoded packets into a container through FFmpeg, sending the bytes to a caller-supplied
 * data output through custom write and seek callbacks. The expected order is the constructor,
 * AddStream for each stream, WriteHeader, WritePacket for each packet, and then Finish. If a
 * header was written but Finish was not called, the destructor finishes the file, logging any
 * error instead of throwing it. Packets go out at once, the output is flushed on every write, and
 * each stream keeps its last decoding stamp so that stamps keep rising.
 */
#include "Internal.h"

#include <Zolvex/Core/Exceptions>
#include <Zolvex/Proc/Muxer>

#include <cerrno>

#include <glog/logging.h>

#include <boost/exception/errinfo_errno.hpp>
#include <boost/exception/get_error_info.hpp>

#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace Zolvex {
namespace Proc {

using Detail::Fail;
using Detail::FailFF;

namespace {

// The size of the buffer that FFmpeg fills before it calls WriteCb.
const int kBufferSize = 64 * 1024;
// Longest span of media a Matroska cluster holds: what a killed recording
// can lose, besides the encoders' delay.
const char* kClusterTimeLimitMs = "500";

class MuxerFF : public IMuxer, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    MuxerFF(boost::intrusive_ptr<Zolvex::Conf::IFormatFile> format, Zolvex::Core::IDataOutputPtr output)
        : m_output(output)
    {
        if (!format || !output)
            Fail("Muxer needs a format and an output");
        m_container = format->GetContainer();
        // The container setting is matched against FFmpeg's muxer short names only, with no file
        // name or MIME type.
        const AVOutputFormat* of = av_guess_format(m_container.c_str(), nullptr, nullptr);
        if (m_container.empty() || !of)
            Fail("Unknown container '" + m_container + "'", ProcessingError::ERROR_INVALID_PRESET);
        int rc = avformat_alloc_output_context2(&m_ctx, of, nullptr, nullptr);
        if (rc < 0 || !m_ctx)
            FailFF("Can't create the muxer", rc);
        uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kBufferSize));
        // The write flag is 1, and this object is passed as the opaque pointer so the static
        // callbacks can reach it. No read callback is given.
        m_pb = buffer ? avio_alloc_context(buffer, kBufferSize, 1, this, nullptr, &MuxerFF::WriteCb, &MuxerFF::SeekCb)
                      : nullptr;
        // The buffer has to be freed here, because no IO context took ownership of it.
        if (!m_pb) {
            av_free(buffer);
            avformat_free_context(m_ctx);
            throw std::bad_alloc();
        }
        // The output is marked seekable so that muxers can go back and rewrite sizes or indexes
        // after the data.
        m_pb->seekable = AVIO_SEEKABLE_NORMAL;
        m_ctx->pb = m_pb;
        // Every packet goes to the file at once, so that what was muxed
        // survives a crash of the process.
        m_ctx->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_FLUSH_PACKETS;
    }

    ~MuxerFF() override
    {
        if (m_header && !m_finished) {
            try {
                Finish();
            } catch (const std::exception& e) {
                LOG(ERROR) << "Can't complete the media file: " << e.what();
            }
        }
        // With custom IO, freeing the format context leaves the IO context alone. The buffer is
        // freed through m_pb->buffer, since FFmpeg may have replaced the one allocated in the
        // constructor.
        avformat_free_context(m_ctx);
        if (m_pb) {
            av_freep(&m_pb->buffer);
            avio_context_free(&m_pb);
        }
    }

    bool IsGlobalHeaderNeeded() const override { return m_ctx->oformat->flags & AVFMT_GLOBALHEADER; }

    int AddStream(const AVCodecContext* enc) override
    {
        // The header fixes the set of streams, so adding one afterwards is refused.
        if (m_header)
            Fail("Streams can't be added after the header");
        AVStream* st = avformat_new_stream(m_ctx, nullptr);
        if (!st)
            throw std::bad_alloc();
        const int rc = avcodec_parameters_from_context(st->codecpar, enc);
        if (rc < 0)
            FailFF("Can't describe a stream", rc);
        // Writing the header may change the stream's time base; WritePacket rescales to whatever
        // value it holds then.
        st->time_base = enc->time_base;
        if (enc->codec_type == AVMEDIA_TYPE_VIDEO && enc->framerate.num > 0) {
            st->avg_frame_rate = enc->framerate;
            st->r_frame_rate = enc->framerate;
        }
        // The container has no field for it; readers find the nominal rate
        // in the stream's tags.
        if (enc->bit_rate > 0)
            av_dict_set_int(&st->metadata, "BPS", enc->bit_rate, 0);
        // Streams are appended in order, so this slot's index equals st->index.
        m_lastDts.push_back(AV_NOPTS_VALUE);
        return st->index;
    }

    void WriteHeader() override
    {
        if (m_header)
            return;
        AVDictionary* options = nullptr;
        // The option is set only when the muxer declares it, found through a fake-object search of
        // its class; other muxers would reject an unknown option.
        if (m_ctx->oformat->priv_class &&
            av_opt_find(const_cast<AVClass**>(&m_ctx->oformat->priv_class), "cluster_time_limit", nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ))
            av_dict_set(&options, "cluster_time_limit", kClusterTimeLimitMs, 0);
        const int rc = avformat_write_header(m_ctx, &options);
        av_dict_free(&options);
        // A refused header is the preset's fault unless the file could not be written.
        if (rc < 0)
            FailFF("Can't write the file header", rc,
                   m_pb->error < 0 || rc == AVERROR(EIO) || rc == AVERROR(ENOSPC) || rc == AVERROR(EFBIG)
                       ? ProcessingError::ERROR_UNKNOWN
                       : ProcessingError::ERROR_UNSUPPORTED_CODEC_FOR_FORMAT);
        m_header = true;
    }

    void WritePacket(int stream, AVPacket* p, AVRational timeBase) override
    {
        if (!m_header)
            Fail("Packet before the file header");
        if (stream < 0 || stream >= static_cast<int>(m_ctx->nb_streams))
            Fail("Packet of an unknown stream");
        AVStream* st = m_ctx->streams[stream];
        p->stream_index = stream;
        // Moves the packet's stamps from the encoder's clock to the stream's clock.
        av_packet_rescale_ts(p, timeBase, st->time_base);
        if (p->dts == AV_NOPTS_VALUE)
            p->dts = p->pts;
        // Rounding into the container's coarser clock may join two stamps.
        long long& last = m_lastDts[stream];
        // Worked case: last is 100 and the new dts rounds to 100, so the shift is 1 and dts
        // becomes 101. A pts of 100 is then raised to 101 so that it never falls before dts.
        if (last != AV_NOPTS_VALUE && p->dts <= last) {
            const long long shift = last + 1 - p->dts;
            p->dts += shift;
            if (p->pts != AV_NOPTS_VALUE && p->pts < p->dts)
                p->pts = p->dts;
        }
        last = p->dts;
        // av_write_frame does no interleaving, so packets reach the file in the order the caller
        // gives them.
        const int rc = av_write_frame(m_ctx, p);
        if (rc < 0)
            FailFF("Can't write to the media file", rc);
    }

    void Finish() override
    {
        if (m_finished || !m_header)
            return;
        // The flag is set before writing the trailer, so a throw here is not retried by the
        // destructor.
        m_finished = true;
        const int rc = av_write_trailer(m_ctx);
        // Buffered bytes are pushed out before the error checks, so a failed write shows in
        // m_pb->error.
        avio_flush(m_pb);
        if (rc < 0)
            FailFF("Can't complete the media file", rc);
        if (m_pb->error < 0)
            FailFF("Can't write to the media file", m_pb->error);
        m_output->Flush();
    }

    bool IsHeaderWritten() const override { return m_header; }

private:
    // Returns the full size on success, or a negative AVERROR built from the system's errno.
    static int WriteCb(void* opaque, uint8_t* buf, int size)
    {
        MuxerFF* self = static_cast<MuxerFF*>(opaque);
        // The system's reason travels on, so that a full disk is told apart.
        // FFmpeg reads errno again after a failed write, and building our
        // exception (its call stack) may have changed it: it is set back.
        const auto fail = [](int error) {
            // A failure that carries no errno is reported as EIO.
            errno = error ? error : EIO;
            return AVERROR(errno);
        };
        // Cleared so that a short write with no errno set falls back to EIO rather than to a stale
        // value.
        errno = 0;
        try {
            if (self->m_output->Write(buf, static_cast<std::size_t>(size)) != static_cast<std::size_t>(size))
                return fail(errno);
            self->m_output->Flush();
        } catch (const boost::exception& e) {
            // An errno attached to a boost exception by the output is passed on as the failure
            // reason.
            const int* error = boost::get_error_info<boost::errinfo_errno>(e);
            return fail(error ? *error : 0);
        } catch (const std::exception&) {
            return fail(EIO);
        }
        return size;
    }

    static int64_t SeekCb(void* opaque, int64_t offset, int whence)
    {
        MuxerFF* self = static_cast<MuxerFF*>(opaque);
        // AVSEEK_FORCE is masked off. SEEK_END and AVSEEK_SIZE queries are answered with ENOSYS.
        whence &= ~AVSEEK_FORCE;
        long long target;
        if (whence == SEEK_SET)
            target = offset;
        else if (whence == SEEK_CUR)
            target = self->m_output->GetPosition() + offset;
        else
            return AVERROR(ENOSYS);
        // On success the new absolute position is returned, as FFmpeg expects.
        return self->m_output->Seek(target) ? target : AVERROR(EIO);
    }

    Zolvex::Core::IDataOutputPtr m_output;
    std::string m_container;
    AVFormatContext* m_ctx = nullptr;
    AVIOContext* m_pb = nullptr;
    bool m_header = false;
    bool m_finished = false;
    // The last written decoding stamp of each stream, indexed by stream; AV_NOPTS_VALUE until its
    // first packet.
    std::vector<long long> m_lastDts;
};

class MuxerFactory : public IMuxerFactory, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    boost::intrusive_ptr<IMuxer> CreateMuxer(boost::intrusive_ptr<Zolvex::Conf::IFormatFile> format,
                                             Zolvex::Core::IDataOutputPtr output) override
    {
        return new MuxerFF(format, output);
    }
};

} // namespace

namespace Detail {
boost::intrusive_ptr<IMuxerFactory> CreateMuxerFactory()
{
    return new MuxerFactory();
}
} // namespace Detail

} // namespace Proc
} // namespace Zolvex
