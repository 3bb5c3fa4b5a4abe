// Decodes a media file with libavcodec and finds where its picture flips
// between dark and light and where its sound turns loud after a quiet
// spell, together with where each track's decoded frames start and end:
// the measure of sound and picture being in step.
#pragma once

#include "media_file_probe.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

// Times in microseconds of the file's timeline.
struct FlashBeepTimes
{
    bool opened = false;
    std::vector<long long> picture; // frames whose middle turned from dark to light or back
    std::vector<long long> sound;   // a loud sample after at least 200 ms of quiet
    long long videoStart = -1, videoEnd = -1; // first frame, end of the last one
    long long audioStart = -1, audioEnd = -1; // first sample, end of the last one
};

namespace FlashBeepDetail {

inline float SampleAt(const AVFrame* f, int i)
{
    switch (f->format) {
    case AV_SAMPLE_FMT_FLTP:
    case AV_SAMPLE_FMT_FLT: return reinterpret_cast<const float*>(f->extended_data[0])[f->format == AV_SAMPLE_FMT_FLT ? i * f->ch_layout.nb_channels : i];
    case AV_SAMPLE_FMT_S16P:
    case AV_SAMPLE_FMT_S16:
        return reinterpret_cast<const int16_t*>(f->extended_data[0])[f->format == AV_SAMPLE_FMT_S16 ? i * f->ch_layout.nb_channels : i] / 32768.0f;
    default: return 0.0f;
    }
}

} // namespace FlashBeepDetail

inline FlashBeepTimes FindFlashBeepTimes(const std::string& path)
{
    FlashBeepTimes times;
    AVFormatContext* ctx = OpenMediaFile(path);
    if (!ctx)
        return times;
    times.opened = true;
    std::vector<AVCodecContext*> decoders(ctx->nb_streams, nullptr);
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVCodec* codec = avcodec_find_decoder(ctx->streams[i]->codecpar->codec_id);
        AVCodecContext* d = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (d && avcodec_parameters_to_context(d, ctx->streams[i]->codecpar) >= 0) {
            d->pkt_timebase = ctx->streams[i]->time_base;
            if (avcodec_open2(d, codec, nullptr) >= 0) {
                decoders[i] = d;
                continue;
            }
        }
        avcodec_free_context(&d);
    }
    AVPacket* p = av_packet_alloc();
    AVFrame* f = av_frame_alloc();
    int light = -1;
    long long quietSince = -1000000000, lastLoud = -1000000000;
    const auto extend = [](long long& start, long long& end, long long from, long long to) {
        start = start < 0 ? from : std::min(start, from);
        end = std::max(end, to);
    };
    const auto drain = [&](unsigned index) {
        AVCodecContext* d = decoders[index];
        const AVRational base = ctx->streams[index]->time_base;
        while (avcodec_receive_frame(d, f) >= 0) {
            const long long pts = av_rescale_q(f->best_effort_timestamp, base, AVRational{1, 1000000});
            if (d->codec_type == AVMEDIA_TYPE_VIDEO) {
                const long long length = f->pkt_duration > 0 ? av_rescale_q(f->pkt_duration, base, AVRational{1, 1000000}) : 0;
                extend(times.videoStart, times.videoEnd, pts, pts + length);
                // The luma plane's middle.
                const int y = f->data[0][(f->height / 2) * f->linesize[0] + f->width / 2];
                const int now = y > 128 ? 1 : 0;
                if (light >= 0 && now != light)
                    times.picture.push_back(pts);
                light = now;
            } else if (d->codec_type == AVMEDIA_TYPE_AUDIO && f->sample_rate > 0) {
                extend(times.audioStart, times.audioEnd, pts, pts + av_rescale(f->nb_samples, 1000000, f->sample_rate));
                for (int i = 0; i < f->nb_samples; ++i) {
                    const long long t = pts + av_rescale(i, 1000000, f->sample_rate);
                    if (std::fabs(FlashBeepDetail::SampleAt(f, i)) > 0.2f) {
                        if (t - lastLoud > 200000 && t - quietSince >= 200000)
                            times.sound.push_back(t);
                        lastLoud = t;
                        quietSince = t;
                    }
                }
            }
            av_frame_unref(f);
        }
    };
    while (av_read_frame(ctx, p) >= 0) {
        const unsigned index = static_cast<unsigned>(p->stream_index);
        if (index < decoders.size() && decoders[index] && avcodec_send_packet(decoders[index], p) >= 0)
            drain(index);
        av_packet_unref(p);
    }
    for (unsigned i = 0; i < decoders.size(); ++i) {
        if (!decoders[i])
            continue;
        avcodec_send_packet(decoders[i], nullptr);
        drain(i);
        avcodec_free_context(&decoders[i]);
    }
    av_frame_free(&f);
    av_packet_free(&p);
    avformat_close_input(&ctx);
    return times;
}
