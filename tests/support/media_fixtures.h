// Writes small media files for tests with libavformat and libavcodec:
// video whose frame i is a flat grey of luma LumaOf(i) (so a decoded frame
// tells which one it is) and a sine tone.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace MediaFixtures {

// The defaults give 50 frames of 320x240 H.264 at 25 fps, which is 2 s, with a key frame every 10
// frames.
struct Video
{
    AVCodecID codec = AV_CODEC_ID_H264;
    int width = 320;
    int height = 240;
    // The encoder uses the inverse of this as its time base, so each frame's pts is its index.
    AVRational fps{25, 1};
    AVRational sar{1, 1};
    int frames = 50;
    int gop = 10;
    // Pictures stored out of order between references (H.264 only).
    int bFrames = 0;
    // 0..255: every frame is this flat grey instead of LumaOf(i).
    int flatLuma = -1;
};

// The defaults give 96000 samples at 48000 Hz, which is 2 s of stereo AAC.
struct Audio
{
    AVCodecID codec = AV_CODEC_ID_AAC;
    int rate = 48000;
    int channels = 2;
    long long samples = 96000;
};

// Frame 0 gives 24 and frame 49 gives 220, with neighbours 4 apart. Frame 50 repeats frame 0's
// value, so a frame is known only modulo 50.
inline int LumaOf(int frame) { return 24 + 4 * (frame % 50); }

namespace Detail {

// Negative libav return codes become a runtime_error carrying the step's name and av_strerror's
// text; zero and positive codes pass.
inline void Check(int rc, const char* what)
{
    if (rc < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {0};
        av_strerror(rc, text, sizeof text);
        throw std::runtime_error(std::string(what) + ": " + text);
    }
}

struct Track
{
    AVCodecContext* enc = nullptr;
    AVStream* stream = nullptr;
    // Counts the units written so far.
    long long next = 0; // frames or samples written
};

// Sends one frame, or null to flush, then writes every packet the encoder has ready until receive
// returns non-zero. Each packet's timestamps are moved from the encoder's time base to the
// stream's, because writing the header may change the stream time base.
inline void Drain(AVFormatContext* out, Track& t, AVFrame* frame)
{
    Check(avcodec_send_frame(t.enc, frame), "send frame");
    AVPacket* pkt = av_packet_alloc();
    while (avcodec_receive_packet(t.enc, pkt) == 0) {
        av_packet_rescale_ts(pkt, t.enc->time_base, t.stream->time_base);
        pkt->stream_index = t.stream->index;
        Check(av_interleaved_write_frame(out, pkt), "write packet");
    }
    av_packet_free(&pkt);
}

} // namespace Detail

// Writes `path` with the tracks given (null leaves one out); `format` names
// the muxer, empty guesses it from the name. A single-frame PNG video makes
// a picture file.
inline void Write(const std::string& path, const Video* video, const Audio* audio, bool audioFirst = false,
                  const std::string& format = std::string())
{
    using Detail::Check;
    // Keeps libav logging to errors only.
    av_log_set_level(AV_LOG_ERROR);
    AVFormatContext* out = nullptr;
    // An empty format passes null, so the muxer is guessed from the extension of path.
    Check(avformat_alloc_output_context2(&out, nullptr, format.empty() ? nullptr : format.c_str(), path.c_str()),
          "output");
    Detail::Track v, a;
    auto addVideo = [&] {
        const AVCodec* c = avcodec_find_encoder(video->codec);
        if (!c)
            throw std::runtime_error("no video encoder");
        v.enc = avcodec_alloc_context3(c);
        v.enc->width = video->width;
        v.enc->height = video->height;
        v.enc->sample_aspect_ratio = video->sar;
        v.enc->time_base = av_inv_q(video->fps);
        v.enc->framerate = video->fps;
        v.enc->gop_size = video->gop;
        v.enc->max_b_frames = video->bFrames;
        // PNG is fed RGB24 and every other codec planar YUV 4:2:0.
        v.enc->pix_fmt = video->codec == AV_CODEC_ID_PNG ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_YUV420P;
        if (video->codec == AV_CODEC_ID_H264)
            av_opt_set(v.enc->priv_data, "preset", video->bFrames > 0 ? "veryfast" : "ultrafast", 0);
        // Containers that keep codec headers globally need the encoder to emit them out of band.
        if (out->oformat->flags & AVFMT_GLOBALHEADER)
            v.enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        Check(avcodec_open2(v.enc, c, nullptr), "open video encoder");
        v.stream = avformat_new_stream(out, nullptr);
        v.stream->sample_aspect_ratio = video->sar;
        v.stream->time_base = v.enc->time_base;
        v.stream->avg_frame_rate = video->fps;
        Check(avcodec_parameters_from_context(v.stream->codecpar, v.enc), "video parameters");
    };
    auto addAudio = [&] {
        const AVCodec* c = avcodec_find_encoder(audio->codec);
        if (!c)
            throw std::runtime_error("no audio encoder");
        a.enc = avcodec_alloc_context3(c);
        a.enc->sample_rate = audio->rate;
        av_channel_layout_default(&a.enc->ch_layout, audio->channels);
        a.enc->sample_fmt = c->sample_fmts ? c->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        a.enc->bit_rate = 128000;
        a.enc->time_base = AVRational{1, audio->rate};
        if (out->oformat->flags & AVFMT_GLOBALHEADER)
            a.enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        Check(avcodec_open2(a.enc, c, nullptr), "open audio encoder");
        a.stream = avformat_new_stream(out, nullptr);
        a.stream->time_base = a.enc->time_base;
        Check(avcodec_parameters_from_context(a.stream->codecpar, a.enc), "audio parameters");
    };
    // Streams get their indices in the order they are added, so audioFirst makes audio stream 0.
    if (audio && audioFirst)
        addAudio();
    if (video)
        addVideo();
    if (audio && !audioFirst)
        addAudio();
    // Muxers flagged NOFILE do their own file handling, so no output stream is opened for them;
    // the same test guards the close below.
    if (!(out->oformat->flags & AVFMT_NOFILE))
        Check(avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE), "open file");
    Check(avformat_write_header(out, nullptr), "header");

    AVFrame* frame = av_frame_alloc();
    if (video) {
        for (int i = 0; i < video->frames; ++i) {
            // Drops the previous frame's buffers so av_frame_get_buffer can allocate fresh ones
            // for this frame.
            av_frame_unref(frame);
            frame->format = v.enc->pix_fmt;
            frame->width = video->width;
            frame->height = video->height;
            Check(av_frame_get_buffer(frame, 0), "video frame");
            const int luma = video->flatLuma >= 0 ? video->flatLuma : LumaOf(i);
            if (v.enc->pix_fmt == AV_PIX_FMT_RGB24) {
                for (int y = 0; y < video->height; ++y)
                    for (int x = 0; x < video->width; ++x) {
                        // A gradient, with red rising across the width, green rising down the
                        // height and blue fixed at 100. This branch does not use the frame's luma.
                        uint8_t* p = frame->data[0] + y * frame->linesize[0] + 3 * x;
                        p[0] = static_cast<uint8_t>(x * 255 / video->width);
                        p[1] = static_cast<uint8_t>(y * 255 / video->height);
                        p[2] = 100;
                    }
            } else {
                // Fills the Y plane with the frame's grey and both half-size chroma planes with
                // 128, so the picture has no colour.
                for (int y = 0; y < video->height; ++y)
                    std::memset(frame->data[0] + y * frame->linesize[0], luma, video->width);
                for (int y = 0; y < video->height / 2; ++y) {
                    std::memset(frame->data[1] + y * frame->linesize[1], 128, video->width / 2);
                    std::memset(frame->data[2] + y * frame->linesize[2], 128, video->width / 2);
                }
            }
            // In the 1/fps time base, frame i is at i.
            frame->pts = i;
            Detail::Drain(out, v, frame);
        }
        Detail::Drain(out, v, nullptr);
    }
    if (audio) {
        // Uses the encoder's fixed frame size when it has one and 1024 samples otherwise.
        const int block = a.enc->frame_size > 0 ? a.enc->frame_size : 1024;
        for (long long done = 0; done < audio->samples; done += block) {
            // The last block may be short. With the defaults, 1024-sample blocks give 93 full ones
            // covering 95232 samples, then one of 768.
            const int n = static_cast<int>(std::min<long long>(block, audio->samples - done));
            av_frame_unref(frame);
            frame->format = a.enc->sample_fmt;
            frame->sample_rate = audio->rate;
            av_channel_layout_copy(&frame->ch_layout, &a.enc->ch_layout);
            frame->nb_samples = n;
            Check(av_frame_get_buffer(frame, 0), "audio frame");
            const bool planar = av_sample_fmt_is_planar(a.enc->sample_fmt);
            for (int s = 0; s < n; ++s) {
                // A 440 Hz tone at amplitude 0.3, computed from the absolute sample index so the
                // wave runs on unbroken across blocks.
                const double value = 0.3 * std::sin(2 * M_PI * 440.0 * (done + s) / audio->rate);
                for (int c = 0; c < audio->channels; ++c) {
                    // A planar format puts each channel in its own plane indexed by sample; a
                    // packed one interleaves the channels in plane 0.
                    const int plane = planar ? c : 0;
                    const int at = planar ? s : s * audio->channels + c;
                    // Writes S16 and S16P samples as 16-bit integers and any other format as
                    // float.
                    if (a.enc->sample_fmt == AV_SAMPLE_FMT_S16 || a.enc->sample_fmt == AV_SAMPLE_FMT_S16P)
                        reinterpret_cast<int16_t*>(frame->data[plane])[at] = static_cast<int16_t>(value * 32767);
                    else
                        reinterpret_cast<float*>(frame->data[plane])[at] = static_cast<float>(value);
                }
            }
            // In the 1/rate time base, a block's pts is the number of samples before it.
            frame->pts = done;
            Detail::Drain(out, a, frame);
        }
        Detail::Drain(out, a, nullptr);
    }
    av_frame_free(&frame);
    // The trailer is written only after both encoders have been flushed.
    Check(av_write_trailer(out), "trailer");
    avcodec_free_context(&v.enc);
    avcodec_free_context(&a.enc);
    if (!(out->oformat->flags & AVFMT_NOFILE))
        avio_closep(&out->pb);
    avformat_free_context(out);
}

// One value of ffprobe for a stream ("width", "codec_name", ...), or of the
// container with stream -1 ("duration", "format_name").
inline std::string Probe(const std::string& path, int stream, const std::string& key)
{
    // Writes a bare value per line, without section wrappers or key names, for either the
    // container or the one selected stream.
    const std::string cmd = stream < 0 ? "ffprobe -v error -show_entries format=" + key +
                                             " -of default=nw=1:nk=1 '" + path + "'"
                                       : "ffprobe -v error -select_streams " + std::to_string(stream) +
                                             " -show_entries stream=" + key + " -of default=nw=1:nk=1 '" +
                                             path + "'";
    FILE* pipe = popen(cmd.c_str(), "r");
    // A failed pipe returns an empty string, just as a missing key yields empty output.
    if (!pipe)
        return std::string();
    std::string text;
    char buf[256];
    while (fgets(buf, sizeof buf, pipe))
        text += buf;
    pclose(pipe);
    // Trims trailing line endings so a single value compares directly.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

} // namespace MediaFixtures
