// Which input channel each output channel of the pass-through plays, by the
// output channel's label.
#pragma once

#include <Platform/Audio/AudioSystem.h>

#include <string>
#include <vector>

namespace Zolvex {
namespace Sonvik {

// Channel labels as sound devices describe their channels.
enum ChannelLabel
{
    kLabelUnknown = -1,
    kLabelUnused = 0,
    kLabelLeft = 1,
    kLabelRight = 2,
    kLabelCenter = 3,
    kLabelLFEScreen = 4,
    kLabelLeftSurround = 5,
    kLabelRightSurround = 6,
    kLabelLeftCenter = 7,
    kLabelRightCenter = 8,
    kLabelCenterSurround = 9,
    kLabelLeftSurroundDirect = 10,
    kLabelRightSurroundDirect = 11,
    kLabelTopCenterSurround = 12,
    kLabelVerticalHeightLeft = 13,
    kLabelVerticalHeightCenter = 14,
    kLabelVerticalHeightRight = 15,
    kLabelTopBackLeft = 16,
    kLabelTopBackCenter = 17,
    kLabelTopBackRight = 18,
    kLabelRearSurroundLeft = 33,
    kLabelRearSurroundRight = 34,
    kLabelLeftWide = 35,
    kLabelRightWide = 36,
    kLabelLFE2 = 37,
    kLabelLeftTotal = 38,
    kLabelRightTotal = 39,
    kLabelMono = 42,
    kLabelDiscrete = 1 << 16,
};

// Map values: 0 silent, 1 first input channel, 2 second, 3 both added.
const int kMaxMappedChannels = 64;

// The value for the output channel at `position` with that label.
int ChannelMapValue(int label, int position);

// The label of a channel position of the sound server.
int LabelForPosition(Zolvex::Platform::Audio::ChannelPosition position);

// Zeroes the map and fills one entry per label (at most 64; more are
// logged as a warning naming the device).
void BuildChannelMap(const std::vector<int>& labels, const std::string& deviceName, int (&map)[kMaxMappedChannels]);

// Even positions left, odd positions right.
void DefaultChannelMap(int (&map)[kMaxMappedChannels]);

} // namespace Sonvik
} // namespace Zolvex
