/*
 * Works out which input channel each output channel of the pass-through plays. LabelForPosition
 * turns a sound-server channel position into a device label. ChannelMapValue turns a label into a
 * map value from 0 to 3. BuildChannelMap fills the fixed 64-entry map from a device's ordered
 * label list. DefaultChannelMap is the fallback that alternates the first and second input
 * channels. An unknown label falls back to that same alternation by position, while unused,
 * discrete and unlisted labels stay silent.
 */
#include "Utils/Audio/Pulse/Sonvik/ChannelMap.h"

#include <glog/logging.h>

#include <algorithm>

namespace Zolvex {
namespace Sonvik {

namespace Audio = Zolvex::Platform::Audio;

int ChannelMapValue(int label, int position)
{
    // Left-side labels at every height and depth play the first input channel and right-side
    // labels the second; centre, LFE and mono labels get 3, both inputs added.
    switch (label) {
    case kLabelLeft: case kLabelLeftSurround: case kLabelLeftCenter: case kLabelLeftSurroundDirect:
    case kLabelVerticalHeightLeft: case kLabelTopBackLeft: case kLabelRearSurroundLeft:
    case kLabelLeftWide: case kLabelLeftTotal:
        return 1;
    case kLabelRight: case kLabelRightSurround: case kLabelRightCenter: case kLabelRightSurroundDirect:
    case kLabelVerticalHeightRight: case kLabelTopBackRight: case kLabelRearSurroundRight:
    case kLabelRightWide: case kLabelRightTotal:
        return 2;
    case kLabelCenter: case kLabelLFEScreen: case kLabelCenterSurround: case kLabelTopCenterSurround:
    case kLabelVerticalHeightCenter: case kLabelTopBackCenter: case kLabelLFE2: case kLabelMono:
        return 3;
    case kLabelUnknown:
        // An unknown label alternates by output index, the same way DefaultChannelMap does:
        // position 0 gives 1, position 5 gives 2.
        return (position & 1) + 1;
    default:
        // kLabelUnused, kLabelDiscrete and any unlisted value come here and play silence.
        return 0;
    }
}

int LabelForPosition(Audio::ChannelPosition position)
{
    // Aux maps to kLabelDiscrete, so ChannelMapValue leaves aux outputs silent; Unknown and any
    // unlisted position fall through to kLabelUnknown.
    switch (position) {
    case Audio::ChannelPosition::Mono: return kLabelMono;
    case Audio::ChannelPosition::FrontLeft: return kLabelLeft;
    case Audio::ChannelPosition::FrontRight: return kLabelRight;
    case Audio::ChannelPosition::FrontCenter: return kLabelCenter;
    case Audio::ChannelPosition::LowFrequency: return kLabelLFEScreen;
    case Audio::ChannelPosition::RearLeft: return kLabelLeftSurround;
    case Audio::ChannelPosition::RearRight: return kLabelRightSurround;
    case Audio::ChannelPosition::RearCenter: return kLabelCenterSurround;
    case Audio::ChannelPosition::SideLeft: return kLabelLeftSurroundDirect;
    case Audio::ChannelPosition::SideRight: return kLabelRightSurroundDirect;
    case Audio::ChannelPosition::FrontLeftOfCenter: return kLabelLeftCenter;
    case Audio::ChannelPosition::FrontRightOfCenter: return kLabelRightCenter;
    case Audio::ChannelPosition::TopCenter: return kLabelTopCenterSurround;
    case Audio::ChannelPosition::TopFrontLeft: return kLabelVerticalHeightLeft;
    case Audio::ChannelPosition::TopFrontRight: return kLabelVerticalHeightRight;
    case Audio::ChannelPosition::TopFrontCenter: return kLabelVerticalHeightCenter;
    case Audio::ChannelPosition::TopRearLeft: return kLabelTopBackLeft;
    case Audio::ChannelPosition::TopRearRight: return kLabelTopBackRight;
    case Audio::ChannelPosition::TopRearCenter: return kLabelTopBackCenter;
    case Audio::ChannelPosition::Aux: return kLabelDiscrete;
    case Audio::ChannelPosition::Unknown: break;
    }
    return kLabelUnknown;
}

void BuildChannelMap(const std::vector<int>& labels, const std::string& deviceName, int (&map)[kMaxMappedChannels])
{
    // The map is zeroed first, so entries past the label count stay silent: a 6-label device
    // leaves map[6] to map[63] at 0, and an empty list silences every entry.
    std::fill(map, map + kMaxMappedChannels, 0);
    const size_t n = labels.size();
    if (n > static_cast<size_t>(kMaxMappedChannels))
        LOG(WARNING) << "The output audio device '" << deviceName << "' has " << n << " channels. Using only "
                     << kMaxMappedChannels;
    // Labels past the 64th get no entry; a 70-channel device fills entries 0 to 63 only.
    const size_t used = std::min(n, static_cast<size_t>(kMaxMappedChannels));
    for (size_t i = 0; i < used; ++i)
        map[i] = ChannelMapValue(labels[i], static_cast<int>(i));
}

void DefaultChannelMap(int (&map)[kMaxMappedChannels])
{
    // Unlike BuildChannelMap, this leaves no entry silent: map[0]=1, map[1]=2, map[2]=1 and so on.
    for (int i = 0; i < kMaxMappedChannels; ++i)
        map[i] = (i & 1) + 1;
}

} // namespace Sonvik
} // namespace Zolvex
