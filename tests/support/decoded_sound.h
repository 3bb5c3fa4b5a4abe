// Decodes a file's first sound track with libavcodec into one float vector
// per channel.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

namespace ZvTest {

// Planar float samples, one vector per channel. The channels grow together, so they share one
// length.
struct DecodedSound
{
    int rate = 0;
    std::vector<std::vector<float>> channels; // empty when nothing decoded

    // Samples per channel, 0 when nothing was decoded.
    std::size_t Frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

inline DecodedSound DecodeSound(const std::string& path)
{
    DecodedSound sound;
    AVFormatContext* ctx = nullptr;
    if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0)
        return sound;
    // The index is -1 when stream info fails or no audio stream exists. d then stays null and the
    // read loop never runs.
    const int index = avformat_find_stream_info(ctx, nullptr) < 0
                          ? -1
                          : av_find_best_stream(ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    AVCodecContext* d = nullptr;
    if (index >= 0) {
        const AVCodec* codec = avcodec_find_decoder(ctx->streams[index]->codecpar->codec_id);
        d = codec ? avcodec_alloc_context3(codec) : nullptr;
        // On failure d is freed back to null, so the result is an empty sound with rate 0.
        if (d && (avcodec_parameters_to_context(d, ctx->streams[index]->codecpar) < 0 ||
                  avcodec_open2(d, codec, nullptr) < 0))
            avcodec_free_context(&d);
    }
    SwrContext* swr = nullptr;
    AVPacket* p = av_packet_alloc();
    AVFrame* f = av_frame_alloc();
    const auto drain = [&] {
        while (avcodec_receive_frame(d, f) >= 0) {
            const int n = f->ch_layout.nb_channels;
            // The first frame fixes the rate, the channel count and the converter, which keeps
            // layout and rate and changes only the format to planar float.
            if (!swr) {
                sound.rate = f->sample_rate;
                sound.channels.assign(static_cast<std::size_t>(n), std::vector<float>());
                if (swr_alloc_set_opts2(&swr, &f->ch_layout, AV_SAMPLE_FMT_FLTP, f->sample_rate, &f->ch_layout,
                                        static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr) < 0 ||
                    swr_init(swr) < 0)
                    swr_free(&swr);
            }
            // Frames whose channel count differs from the first are skipped, as is every frame
            // when the converter could not be set up.
            if (swr && n == static_cast<int>(sound.channels.size())) {
                std::vector<std::vector<float>> planes(static_cast<std::size_t>(n),
                                                       std::vector<float>(static_cast<std::size_t>(f->nb_samples)));
                std::vector<uint8_t*> out;
                for (auto& plane : planes)
                    out.push_back(reinterpret_cast<uint8_t*>(plane.data()));
                // The rate is the same in and out, so each call is given room for the frame's
                // nb_samples. Only the got samples per channel are appended.
                const int got = swr_convert(swr, out.data(), f->nb_samples,
                                            const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
                for (int c = 0; c < n && got > 0; ++c)
                    sound.channels[c].insert(sound.channels[c].end(), planes[c].begin(), planes[c].begin() + got);
            }
            av_frame_unref(f);
        }
    };
    while (d && av_read_frame(ctx, p) >= 0) {
        if (p->stream_index == index && avcodec_send_packet(d, p) >= 0)
            drain();
        av_packet_unref(p);
    }
    if (d) {
        // An empty packet flushes the decoder, so frames it still buffers are drained too.
        avcodec_send_packet(d, nullptr);
        drain();
    }
    swr_free(&swr);
    av_frame_free(&f);
    av_packet_free(&p);
    avcodec_free_context(&d);
    avformat_close_input(&ctx);
    return sound;
}

// The largest magnitude of any sample.
inline float Peak(const DecodedSound& sound)
{
    // Stays 0 for an empty sound.
    float peak = 0;
    for (const auto& channel : sound.channels)
        for (float x : channel)
            peak = std::max(peak, std::fabs(x));
    return peak;
}

} // namespace ZvTest
