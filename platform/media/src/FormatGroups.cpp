/*
 * Keeps a process-wide table that maps a group name to its file extensions and a file-dialog tip.
 * The table is seeded with the built-in groups on first use, and one mutex guards every read and
 * every write. SetFormatGroup adds or replaces a group, and ResetFormatGroups restores the
 * built-in table.
 */
#include <Zolvex/Conf/FormatGroups>

#include <map>
#include <mutex>
#include <utility>

namespace Zolvex {
namespace Conf {

namespace {

struct Group
{
    std::vector<std::string> extensions;
    std::string tip;
};

// What the demuxers and image decoders of our FFmpeg build read. DVD video
// files are a group of their own: the programs offer them nowhere.
std::map<std::string, Group> builtIn()
{
    return {
        {IFormatFile::GROUP_ALL_VIDEO,
            {{"mp4", "m4v", "mov", "qt", "avi", "mkv", "webm", "flv", "wmv", "asf", "mpg", "mpeg", "m2v", "ts",
                 "mts", "m2ts", "3gp", "3g2", "ogv", "dv", "mxf", "vob"},
                "*.mp4;*.mov;*.avi;*.mkv;..."}},
        {IFormatFile::GROUP_ALL_AUDIO,
            {{"mp3", "wav", "aac", "m4a", "flac", "ogg", "oga", "opus", "wma", "aif", "aiff", "ac3", "mka", "amr"},
                "*.mp3;*.wav;*.m4a;*.flac;..."}},
        {IFormatFile::GROUP_ALL_IMAGES,
            {{"jpg", "jpeg", "png", "bmp", "gif", "tif", "tiff", "webp", "tga"}, "*.jpg;*.png;*.bmp;..."}},
        {IFormatFile::GROUP_DVD, {{"vob", "ifo", "bup"}, ""}},
    };
}

// The mutex and the table are function-local statics, so they exist on the first call from any
// other static initialiser.
std::mutex& groupsMutex()
{
    static std::mutex m;
    return m;
}

std::map<std::string, Group>& groups()
{
    // Built once, on first use; later changes come only from SetFormatGroup and ResetFormatGroups.
    static std::map<std::string, Group> g = builtIn();
    return g;
}

} // namespace

std::vector<std::string> GetSupportedFormatExtensions(const std::string& group)
{
    std::lock_guard<std::mutex> lock(groupsMutex());
    const auto it = groups().find(group);
    // A copy is returned while the lock is held, so later changes to the table don't reach the
    // caller. An unknown group gives an empty list.
    return it == groups().end() ? std::vector<std::string>() : it->second.extensions;
}

std::string GetFormatExtentionTip(const std::string& group)
{
    std::lock_guard<std::mutex> lock(groupsMutex());
    const auto it = groups().find(group);
    return it == groups().end() ? std::string() : it->second.tip;
}

void SetFormatGroup(const std::string& group, const std::vector<std::string>& extensions, const std::string& tip)
{
    std::lock_guard<std::mutex> lock(groupsMutex());
    // Replaces the whole entry, so an empty extension list still leaves the group in place.
    groups()[group] = Group{extensions, tip};
}

void ResetFormatGroups()
{
    std::lock_guard<std::mutex> lock(groupsMutex());
    // Drops every group that was added at run time, along with any change made to the built-in
    // groups.
    groups() = builtIn();
}

} // namespace Conf
} // namespace Zolvex
