// One picture of a movie file, decoded with libavcodec: the first frame at or
// after a time.
#pragma once

#include <QImage>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace ZvTest {

inline QImage DecodedFrameAt(const std::string& path, double seconds)
{
    QImage picture;
    AVFormatContext* ctx = nullptr;
    if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0)
        return picture;
    const AVCodec* codec = nullptr;
    const int index = avformat_find_stream_info(ctx, nullptr) < 0
        ? -1
        : av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    AVCodecContext* d = index >= 0 ? avcodec_alloc_context3(codec) : nullptr;
    if (!d || avcodec_parameters_to_context(d, ctx->streams[index]->codecpar) < 0
        || avcodec_open2(d, codec, nullptr) < 0) {
        avcodec_free_context(&d);
        avformat_close_input(&ctx);
        return picture;
    }
    const AVRational base = ctx->streams[index]->time_base;
    AVPacket* p = av_packet_alloc();
    AVFrame* f = av_frame_alloc();
    auto take = [&] {
        while (picture.isNull() && avcodec_receive_frame(d, f) >= 0) {
            const int64_t pts = f->best_effort_timestamp;
            if (pts != AV_NOPTS_VALUE && pts * av_q2d(base) + 1e-3 >= seconds) {
                picture = QImage(f->width, f->height, QImage::Format_RGB32);
                uint8_t* out[4] = {picture.bits(), nullptr, nullptr, nullptr};
                int outStride[4] = {int(picture.bytesPerLine()), 0, 0, 0};
                SwsContext* sws = sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width,
                                                 f->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
                sws_scale(sws, f->data, f->linesize, 0, f->height, out, outStride);
                sws_freeContext(sws);
            }
            av_frame_unref(f);
        }
    };
    while (picture.isNull() && av_read_frame(ctx, p) >= 0) {
        if (p->stream_index == index && avcodec_send_packet(d, p) >= 0)
            take();
        av_packet_unref(p);
    }
    if (picture.isNull()) {
        avcodec_send_packet(d, nullptr);
        take();
    }
    av_frame_free(&f);
    av_packet_free(&p);
    avcodec_free_context(&d);
    avformat_close_input(&ctx);
    return picture;
}

} // namespace ZvTest
