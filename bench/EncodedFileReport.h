// What an encoded file really holds, so that two benchmark runs can be seen
// to compare like with like: its size, the encoder string of its video
// stream, and the options x264 wrote into the stream's SEI user data.
#pragma once

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

namespace BenchReport {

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

// Prints both files and every x264 option in which they differ.
inline void Compare(const std::string& oursPath, const std::string& toolPath)
{
    const EncodedFile ours = ReadEncodedFile(oursPath), tool = ReadEncodedFile(toolPath);
    std::printf("output size: ours %lld bytes, ffmpeg %lld bytes\n", ours.bytes, tool.bytes);
    std::printf("encoder: ours \"%s\", ffmpeg \"%s\"\n", ours.encoder.c_str(), tool.encoder.c_str());
    std::printf("x264 options ours:   %s\n", ours.x264.empty() ? "(none found)" : ours.x264.c_str());
    std::printf("x264 options ffmpeg: %s\n", tool.x264.empty() ? "(none found)" : tool.x264.c_str());
    const std::map<std::string, std::string> a = Options(ours.x264), b = Options(tool.x264);
    int differences = 0;
    for (const auto& kv : a) {
        const auto it = b.find(kv.first);
        const std::string other = it == b.end() ? "-" : it->second;
        if (other != kv.second) {
            std::printf("  differs: %s ours=%s ffmpeg=%s\n", kv.first.c_str(), kv.second.c_str(), other.c_str());
            ++differences;
        }
    }
    for (const auto& kv : b)
        if (!a.count(kv.first)) {
            std::printf("  differs: %s ours=- ffmpeg=%s\n", kv.first.c_str(), kv.second.c_str());
            ++differences;
        }
    std::printf("x264 options: %s\n", differences == 0 ? "the same" : "NOT the same");
}

} // namespace BenchReport
