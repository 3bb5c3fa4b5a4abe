#include <Zolvex/Proc/LocalInput>

#include <cstring>

namespace Zolvex {
namespace Proc {

namespace {

// FFmpeg reads "scheme:rest" as a URL when the scheme is made of these
// characters; anything else (an absolute path, "clip.mp4") is a file name.
bool LooksLikeUrl(const std::string& path)
{
    static const char schemeChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.";
    const std::size_t scheme = std::strspn(path.c_str(), schemeChars);
    return scheme < path.size() && (path[scheme] == ':' || path.compare(0, 8, "subfile,") == 0);
}

} // namespace

int OpenLocalInput(AVFormatContext** context, const std::string& path)
{
    // "file:" makes FFmpeg take the rest as it stands, as a file name.
    const std::string name = LooksLikeUrl(path) ? "file:" + path : path;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(context, name.c_str(), nullptr, &options);
    av_dict_free(&options);
    return opened;
}

} // namespace Proc
} // namespace Zolvex
