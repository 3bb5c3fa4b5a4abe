// The colour in the middle of every video frame of a file, decoded with
// libavcodec.
#pragma once

#include <QColor>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace ZvTest {

inline std::vector<QColor> MiddleColours(const std::string& path)
{
    std::vector<QColor> colours;
    AVFormatContext* ctx = nullptr;
    if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0)
        return colours;
    const AVCodec* codec = nullptr;
    const int index = avformat_find_stream_info(ctx, nullptr) < 0
        ? -1
        : av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    AVCodecContext* d = index >= 0 ? avcodec_alloc_context3(codec) : nullptr;
    if (!d || avcodec_parameters_to_context(d, ctx->streams[index]->codecpar) < 0 || avcodec_open2(d, codec, nullptr) < 0) {
        avcodec_free_context(&d);
        avformat_close_input(&ctx);
        return colours;
    }
    AVPacket* p = av_packet_alloc();
    AVFrame* f = av_frame_alloc();
    auto drain = [&] {
        while (avcodec_receive_frame(d, f) >= 0) {
            std::vector<uint8_t> rgb(static_cast<size_t>(f->width) * f->height * 3);
            uint8_t* out[4] = {rgb.data(), nullptr, nullptr, nullptr};
            int outStride[4] = {f->width * 3, 0, 0, 0};
            SwsContext* sws = sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width,
                                             f->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
            sws_scale(sws, f->data, f->linesize, 0, f->height, out, outStride);
            sws_freeContext(sws);
            const uint8_t* px = &rgb[(static_cast<size_t>(f->height / 2) * f->width + f->width / 2) * 3];
            colours.push_back(QColor(px[0], px[1], px[2]));
            av_frame_unref(f);
        }
    };
    while (av_read_frame(ctx, p) >= 0) {
        if (p->stream_index == index && avcodec_send_packet(d, p) >= 0)
            drain();
        av_packet_unref(p);
    }
    avcodec_send_packet(d, nullptr);
    drain();
    av_frame_free(&f);
    av_packet_free(&p);
    avcodec_free_context(&d);
    avformat_close_input(&ctx);
    return colours;
}

} // namespace ZvTest
