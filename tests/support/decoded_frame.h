// Pictures of a movie file decoded with libavcodec: every frame in turn, or
// the first frame at or after a time.
#pragma once

#include <QImage>
#include <functional>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace ZvTest {

// Hands each picture of the file's video stream, with its time in seconds,
// to `take` until `take` returns false or the file ends; false when the file
// or its stream cannot be opened.
inline bool ForEachDecodedFrame(const std::string& path, const std::function<bool(const QImage&, double)>& take)
{
    AVFormatContext* ctx = nullptr;
    if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0)
        return false;
    const AVCodec* codec = nullptr;
    const int index = avformat_find_stream_info(ctx, nullptr) < 0
        ? -1
        : av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    AVCodecContext* d = index >= 0 ? avcodec_alloc_context3(codec) : nullptr;
    if (!d || avcodec_parameters_to_context(d, ctx->streams[index]->codecpar) < 0
        || avcodec_open2(d, codec, nullptr) < 0) {
        avcodec_free_context(&d);
        avformat_close_input(&ctx);
        return false;
    }
    const double base = av_q2d(ctx->streams[index]->time_base);
    AVPacket* p = av_packet_alloc();
    AVFrame* f = av_frame_alloc();
    bool more = true;
    auto drain = [&] {
        while (more && avcodec_receive_frame(d, f) >= 0) {
            QImage picture(f->width, f->height, QImage::Format_RGB32);
            uint8_t* out[4] = {picture.bits(), nullptr, nullptr, nullptr};
            int outStride[4] = {int(picture.bytesPerLine()), 0, 0, 0};
            SwsContext* sws = sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width,
                                             f->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
            sws_scale(sws, f->data, f->linesize, 0, f->height, out, outStride);
            sws_freeContext(sws);
            const int64_t pts = f->best_effort_timestamp;
            more = take(picture, pts == AV_NOPTS_VALUE ? -1.0 : pts * base);
            av_frame_unref(f);
        }
    };
    while (more && av_read_frame(ctx, p) >= 0) {
        if (p->stream_index == index && avcodec_send_packet(d, p) >= 0)
            drain();
        av_packet_unref(p);
    }
    if (more) {
        avcodec_send_packet(d, nullptr);
        drain();
    }
    av_frame_free(&f);
    av_packet_free(&p);
    avcodec_free_context(&d);
    avformat_close_input(&ctx);
    return true;
}

inline QImage DecodedFrameAt(const std::string& path, double seconds)
{
    QImage found;
    ForEachDecodedFrame(path, [&](const QImage& picture, double at) {
        if (at + 1e-3 < seconds)
            return true;
        found = picture;
        return false;
    });
    return found;
}

} // namespace ZvTest
