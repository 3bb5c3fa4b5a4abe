// Reads a media file back with libavformat: stream descriptions and, per
// stream, the packets' count and where the last one ends.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

// Describes one stream from its codec parameters, then gathers packet and decode statistics while
// the file is read.
struct ProbedStream
{
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    AVCodecID codec = AV_CODEC_ID_NONE;
    int width = 0, height = 0;
    AVRational frameRate{0, 1};
    int sampleRate = 0, channels = 0;
    long long bitRate = 0;      // from the stream description or its tags
    // The codec profile as the stream reports it, FF_PROFILE_UNKNOWN when it has none.
    int profile = FF_PROFILE_UNKNOWN;
    long long payloadBytes = 0; // sum of packet sizes
    int packets = 0;
    int decodedFrames = 0;
    int decodeErrors = 0;
    long long endUs = 0; // end of the last packet
    int backwardSteps = 0;       // packets whose decoding stamp is not after the one before
    long long largestStepUs = 0; // widest distance between two packets' decoding stamps
};

struct ProbedFile
{
    bool opened = false;
    long long durationUs = -1; // the container's own, -1 when it has none
    std::vector<ProbedStream> streams;
};

// The file opened and its streams found; null when it can't be read.
inline AVFormatContext* OpenMediaFile(const std::string& path)
{
    AVFormatContext* ctx = nullptr;
    if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0)
        return nullptr;
    // avformat_close_input frees the context and sets ctx to null, so a file whose streams can't
    // be found also returns null.
    if (avformat_find_stream_info(ctx, nullptr) < 0)
        avformat_close_input(&ctx);
    return ctx;
}

inline ProbedFile ProbeMediaFile(const std::string& path, bool decode = true)
{
    ProbedFile r;
    AVFormatContext* ctx = OpenMediaFile(path);
    if (!ctx)
        return r;
    r.opened = true;
    // The container's duration is in AV_TIME_BASE units, which are microseconds, so it needs no
    // rescaling.
    r.durationUs = ctx->duration == AV_NOPTS_VALUE ? -1 : ctx->duration;
    std::vector<AVCodecContext*> decoders(ctx->nb_streams, nullptr);
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream* st = ctx->streams[i];
        ProbedStream s;
        s.type = st->codecpar->codec_type;
        s.codec = st->codecpar->codec_id;
        s.width = st->codecpar->width;
        s.height = st->codecpar->height;
        s.frameRate = st->avg_frame_rate;
        s.sampleRate = st->codecpar->sample_rate;
        s.channels = st->codecpar->ch_layout.nb_channels;
        s.bitRate = st->codecpar->bit_rate;
        s.profile = st->codecpar->profile;
        // With no bit rate in the parameters, the stream's BPS tag is read instead; atoll gives 0
        // if the tag doesn't parse.
        if (!s.bitRate) {
            const AVDictionaryEntry* e = av_dict_get(st->metadata, "BPS", nullptr, 0);
            if (e)
                s.bitRate = std::atoll(e->value);
        }
        r.streams.push_back(s);
        // A stream whose decoder can't be found or opened keeps a null slot: its packets are still
        // counted but never decoded.
        if (decode) {
            const AVCodec* dec = avcodec_find_decoder(st->codecpar->codec_id);
            AVCodecContext* d = dec ? avcodec_alloc_context3(dec) : nullptr;
            if (d && avcodec_parameters_to_context(d, st->codecpar) >= 0 && avcodec_open2(d, dec, nullptr) >= 0)
                decoders[i] = d;
            else
                avcodec_free_context(&d);
        }
    }
    AVPacket* p = av_packet_alloc();
    AVFrame* f = av_frame_alloc();
    // Each stream's previous decoding stamp, unset until its first packet that carries one.
    std::vector<long long> lastDts(ctx->nb_streams, AV_NOPTS_VALUE);
    auto drain = [&](unsigned i) {
        while (avcodec_receive_frame(decoders[i], f) >= 0) {
            ++r.streams[i].decodedFrames;
            av_frame_unref(f);
        }
    };
    while (av_read_frame(ctx, p) >= 0) {
        const unsigned i = static_cast<unsigned>(p->stream_index);
        ProbedStream& s = r.streams[i];
        ++s.packets;
        s.payloadBytes += p->size;
        if (p->dts != AV_NOPTS_VALUE) {
            if (lastDts[i] != AV_NOPTS_VALUE) {
                // An equal stamp counts as a backward step too. Steps are rescaled from the
                // stream's time base to microseconds; e.g. with a 1/90000 base, a gap of 3000
                // gives 33333 us.
                if (p->dts <= lastDts[i])
                    ++s.backwardSteps;
                s.largestStepUs = std::max<long long>(
                    s.largestStepUs, av_rescale_q(p->dts - lastDts[i], ctx->streams[i]->time_base, AVRational{1, 1000000}));
            }
            lastDts[i] = p->dts;
        }
        // The largest pts + duration is kept rather than the last, since presentation stamps need
        // not rise in file order.
        if (p->pts != AV_NOPTS_VALUE)
            s.endUs = std::max<long long>(s.endUs, av_rescale_q(p->pts + p->duration, ctx->streams[i]->time_base,
                                                     AVRational{1, 1000000}));
        if (decoders[i]) {
            // A rejected packet counts as an error, yet drain still runs to collect any frames
            // already decoded.
            if (avcodec_send_packet(decoders[i], p) < 0)
                ++s.decodeErrors;
            drain(i);
        }
        av_packet_unref(p);
    }
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        if (decoders[i]) {
            // A null packet puts the decoder into draining mode, so the frames it still buffers
            // are counted before it is freed.
            avcodec_send_packet(decoders[i], nullptr);
            drain(i);
            avcodec_free_context(&decoders[i]);
        }
    }
    av_frame_free(&f);
    av_packet_free(&p);
    avformat_close_input(&ctx);
    return r;
}
