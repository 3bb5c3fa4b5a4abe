// The recorder's store of output presets: the standard ones shipped with the
// application and the user's own, which are saved between runs.
#pragma once

#include <Zolvex/ClientAPI/PresetStorage>
#include <Zolvex/Conf/Preset>
#include <Zolvex/ioPath>

#include <boost/intrusive_ptr.hpp>

#include <string>
#include <vector>

namespace Zolvex {
namespace Pindrel {

typedef std::vector<boost::intrusive_ptr<const Zolvex::Conf::IPreset> > PresetVector;

class IConvertationSettingsController
{
public:
    virtual ~IConvertationSettingsController() {}
    // The standard preset with that id, else the user preset, else empty.
    virtual boost::intrusive_ptr<const Zolvex::Conf::IPreset> GetConvertationPreset(const std::string& id) = 0;
    virtual const PresetVector& GetAllStandardPresets() const = 0;
    virtual const PresetVector& GetUserPresets() const = 0;
    virtual boost::intrusive_ptr<Zolvex::ClientAPI::PresetStorage> GetPresetStorage() = 0;
    // Stores the presets, saves the user file and rebuilds both lists.
    virtual void SetUserPresets(const PresetVector& presets) = 0;
    virtual void SaveSettings() = 0;
    // Reads the standard files from the folder and the user file.
    virtual void LoadSettings(const Zolvex::ioPath& folder) = 0;
};

} // namespace Pindrel
} // namespace Zolvex
