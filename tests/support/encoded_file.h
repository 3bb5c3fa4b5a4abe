// What an encoded file really holds: its size, the encoder string of its
// video stream, and the options x264 wrote into the stream's SEI user data.
// Shared by the tests and the benchmarks.
#pragma once

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

namespace EncodedFiles {

struct EncodedFile
{
    long long bytes = -1;
    std::string encoder; // the video stream's or the file's "encoder" tag
    std::string x264;    // "key=value key=value ..." from the SEI, empty when none
};

inline EncodedFile ReadEncodedFile(const std::string& path)
{
    EncodedFile r;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        r.bytes = std::ftell(f);
        std::fclose(f);
    }
    AVFormatContext* ctx = nullptr;
    if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0)
        return r;
    avformat_find_stream_info(ctx, nullptr);
    const int video = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVDictionaryEntry* e = nullptr;
    if (video >= 0)
        e = av_dict_get(ctx->streams[video]->metadata, "encoder", nullptr, 0);
    if (!e)
        e = av_dict_get(ctx->metadata, "encoder", nullptr, 0);
    if (e)
        r.encoder = e->value;
    // x264 writes its settings as plain text into the first frame's SEI.
    const std::string mark = "options: ";
    AVPacket* p = av_packet_alloc();
    for (int n = 0; video >= 0 && n < 50 && r.x264.empty() && av_read_frame(ctx, p) >= 0; av_packet_unref(p)) {
        if (p->stream_index != video)
            continue;
        ++n;
        const std::string data(reinterpret_cast<const char*>(p->data), static_cast<std::size_t>(p->size));
        const std::size_t core = data.find("x264 - core");
        const std::size_t at = core == std::string::npos ? core : data.find(mark, core);
        if (at != std::string::npos)
            r.x264 = data.substr(at + mark.size(), data.find('\0', at) - at - mark.size());
    }
    av_packet_free(&p);
    avformat_close_input(&ctx);
    return r;
}

inline std::map<std::string, std::string> Options(const std::string& text)
{
    std::map<std::string, std::string> out;
    std::istringstream in(text);
    std::string item;
    while (in >> item) {
        const std::size_t eq = item.find('=');
        out[item.substr(0, eq)] = eq == std::string::npos ? std::string() : item.substr(eq + 1);
    }
    return out;
}

} // namespace EncodedFiles
