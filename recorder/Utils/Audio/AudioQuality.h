// The audio format of a recording, as stored in the preferences.
#pragma once

namespace Zolvex {
namespace Util {

enum AudioQuality
{
    AUDIO_QUALITY_11025_MONO = 0,
    AUDIO_QUALITY_11025_STEREO = 1,
    AUDIO_QUALITY_22050_MONO = 2,
    AUDIO_QUALITY_22050_STEREO = 3,
    AUDIO_QUALITY_44100_MONO = 4,
    AUDIO_QUALITY_44100_STEREO = 5,
    AUDIO_QUALITY_48000_MONO = 6,
    AUDIO_QUALITY_48000_STEREO = 7,
    AUDIO_QUALITY_96000_MONO = 8,
    AUDIO_QUALITY_96000_STEREO = 9,
};

} // namespace Util
} // namespace Zolvex
