#pragma once

#include "Converter/IConvertationSettingsController.h"

#include <QString>

namespace Zolvex {
namespace Pindrel {

class ConvertationSettingsController : public IConvertationSettingsController
{
public:
    // Makes the application data folder and an empty storage with the
    // recorder's classifier; nothing is loaded yet.
    ConvertationSettingsController();

    boost::intrusive_ptr<const Zolvex::Conf::IPreset> GetConvertationPreset(const std::string& id) override;
    const PresetVector& GetAllStandardPresets() const override;
    const PresetVector& GetUserPresets() const override;
    boost::intrusive_ptr<Zolvex::ClientAPI::PresetStorage> GetPresetStorage() override;
    void SetUserPresets(const PresetVector& presets) override;
    // Writes the user file with "C" numbers and puts the numeric locale back.
    void SaveSettings() override;
    void LoadSettings(const Zolvex::ioPath& folder) override;

    void UpdatePresets();

    QString GetUserPresetsFilePath() const { return m_userPresetsFile; }

private:
    boost::intrusive_ptr<Zolvex::ClientAPI::PresetStorage> m_storage;
    PresetVector m_standardPresets;
    PresetVector m_userPresets;
    QString m_userPresetsFile;
};

} // namespace Pindrel
} // namespace Zolvex
