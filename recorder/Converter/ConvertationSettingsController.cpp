/*
 * Keeps the conversion presets. A PresetStorage is loaded from the standard-presets and order
 * files in a given folder and from the user presets file in the app data location, and two lists
 * are split from it for lookups. UpdatePresets rebuilds those lists after each load and after each
 * change of user presets. Saving happens with numbers in the C locale.
 */
#include "Converter/ConvertationSettingsController.h"

#include "Converter/PresetClassifier.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <clocale>
#include <exception>
#include <string>

namespace Zolvex {
namespace Pindrel {

namespace {

const QString userPresetsFile = "/user_presets-utf8.txt";
const char* const standardPresetsFile = "/Presets-utf8-pindrel.json";
const char* const presetsOrderFile = "/PresetsOrder-utf8-pindrel.json";

struct FindPresetPredicate
{
    // Holds a reference, so the predicate must not outlive the id it was given. Null presets never
    // match.
    const std::string& id;
    bool operator()(const boost::intrusive_ptr<const Zolvex::Conf::IPreset>& preset) const
    {
        return preset && preset->GetId() == id;
    }
};

// Holds LC_NUMERIC at "C" for a scope, so that numbers are written with '.'.
class NumericLocaleC
{
public:
    NumericLocaleC()
    {
        // setlocale returns storage that the next call may overwrite, so the name is copied before
        // switching. A null result is restored as "C".
        const char* current = std::setlocale(LC_NUMERIC, nullptr);
        m_saved = current ? current : "C";
        std::setlocale(LC_NUMERIC, "C");
    }
    ~NumericLocaleC() { std::setlocale(LC_NUMERIC, m_saved.c_str()); }
    NumericLocaleC(const NumericLocaleC&) = delete;
    NumericLocaleC& operator=(const NumericLocaleC&) = delete;

private:
    std::string m_saved;
};

} // namespace

ConvertationSettingsController::ConvertationSettingsController()
{
    const QString dataLocation = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    m_userPresetsFile = dataLocation + userPresetsFile;
    // The data folder is made up front so that the user file can be written even on a first run.
    QDir().mkpath(dataLocation);
    m_storage = Zolvex::ClientAPI::PresetStorage::Create();
    m_storage->SetPresetClassifier(PresetClassifier::Create());
}

boost::intrusive_ptr<const Zolvex::Conf::IPreset> ConvertationSettingsController::GetConvertationPreset(const std::string& id)
{
    const FindPresetPredicate matches{id};
    // Standard presets are searched first: a user preset with the same id as a standard one is
    // never returned. Null when neither list has the id.
    PresetVector::const_iterator found = std::find_if(m_standardPresets.begin(), m_standardPresets.end(), matches);
    if (found != m_standardPresets.end())
        return *found;
    found = std::find_if(m_userPresets.begin(), m_userPresets.end(), matches);
    if (found != m_userPresets.end())
        return *found;
    return nullptr;
}

const PresetVector& ConvertationSettingsController::GetAllStandardPresets() const
{
    return m_standardPresets;
}

const PresetVector& ConvertationSettingsController::GetUserPresets() const
{
    return m_userPresets;
}

boost::intrusive_ptr<Zolvex::ClientAPI::PresetStorage> ConvertationSettingsController::GetPresetStorage()
{
    return m_storage;
}

void ConvertationSettingsController::SetUserPresets(const PresetVector& presets)
{
    // Each given preset is handed to the storage. The user file is then written and the lists are
    // rebuilt from the storage.
    for (const auto& preset : presets)
        m_storage->SetPreset(preset);
    static_cast<IConvertationSettingsController*>(this)->SaveSettings();
    UpdatePresets();
}

void ConvertationSettingsController::SaveSettings()
{
    NumericLocaleC numbers;
    m_storage->SavePresets(Zolvex::ioPath(), Zolvex::ioPath(m_userPresetsFile.toUtf8().toStdString()));
}

void ConvertationSettingsController::LoadSettings(const Zolvex::ioPath& folder)
{
    const Zolvex::ioPath standardFile = folder + standardPresetsFile;
    const Zolvex::ioPath orderFile = folder + presetsOrderFile;
    try {
        m_storage->LoadPresets(standardFile, Zolvex::ioPath(m_userPresetsFile.toUtf8().toStdString()));
    } catch (...) {
        // An unreadable user file still leaves the standard presets loaded:
        // list them before the error goes on to the caller.
        const std::exception_ptr failure = std::current_exception();
        // Failures of the order file are swallowed here, so that the load's own exception is the
        // one rethrown.
        try {
            m_storage->SetPresetOrderer(Zolvex::ClientAPI::PresetOrderer::Create(orderFile));
        } catch (...) {
        }
        UpdatePresets();
        std::rethrow_exception(failure);
    }
    // On a successful load, a failure of the order file passes to the caller and leaves the lists
    // as they were.
    m_storage->SetPresetOrderer(Zolvex::ClientAPI::PresetOrderer::Create(orderFile));
    UpdatePresets();
}

void ConvertationSettingsController::UpdatePresets()
{
    m_standardPresets.clear();
    m_userPresets.clear();
    for (const auto& preset : m_storage->GetPresets()) {
        // A preset carrying the user-preset key goes to the user list, and every other one to the
        // standard list, each in the storage's order.
        if (preset->CheckKey(Zolvex::Conf::IPreset::KEY_USER_PRESET))
            m_userPresets.push_back(preset);
        else
            m_standardPresets.push_back(preset);
    }
}

} // namespace Pindrel
} // namespace Zolvex
