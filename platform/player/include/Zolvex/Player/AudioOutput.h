// The sound output of a player: plays on the sound server's default output
// at a volume of 0..100.
#pragma once

#include <Zolvex/Player/Player.h>

namespace Zolvex {
namespace Player {

class IVolumeControl : virtual public Zolvex::IRefCountable
{
public:
    virtual ~IVolumeControl() {}
    virtual void SetVolume(int volume) = 0;
    virtual int GetVolume() const = 0;
};

class IAudioOutputDevice : virtual public Zolvex::IRefCountable
{
public:
    virtual ~IAudioOutputDevice() {}
    virtual boost::intrusive_ptr<IVolumeControl> GetVolumeControl() = 0;
    virtual boost::intrusive_ptr<IAudioRenderer> GetAudioRenderer() = 0;
};

boost::intrusive_ptr<IAudioOutputDevice> CreateAudioOutputDevice();

} // namespace Player
} // namespace Zolvex
