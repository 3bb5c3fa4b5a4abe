// What an encoded file really holds, so that two benchmark runs can be seen
// to compare like with like.
#pragma once

#include "../tests/support/encoded_file.h"

#include <cstdio>
#include <map>
#include <string>

namespace BenchReport {

using EncodedFiles::EncodedFile;
using EncodedFiles::Options;
using EncodedFiles::ReadEncodedFile;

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
