/*
 * Looks up a channel layout's display name and channel count in a fixed table of mono and stereo.
 * Any other layout yields a shared "Unknown" record with zero channels, and the references
 * returned point to statics that live as long as the program.
 */
#include <Zolvex/Conf/LayoutRecord>

namespace Zolvex {
namespace Conf {

const LayoutRecord& LayoutRecord::Find(ChannelLayout layout)
{
    static const LayoutRecord records[] = {
        {CHANNEL_LAYOUT_MONO, "Mono", 1},
        {CHANNEL_LAYOUT_STEREO, "Stereo", 2},
    };
    static const LayoutRecord unknown = {CHANNEL_LAYOUT_NONE, "Unknown", 0};
    for (const LayoutRecord& record : records)
        if (record.layout == layout)
            return record;
    return unknown;
}

} // namespace Conf
} // namespace Zolvex
