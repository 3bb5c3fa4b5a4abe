// Turns what happens in the recorder into usage-statistics events for the
// application's tracker, and reports changes of a few watched preferences.
// Nothing is sent unless the user allows statistics.
#pragma once

#include "ApplicationController/IMainController.h"
#include "Core/DeviceTypeId.h"
#include "Core/Provider.h"
#include "Settings/IGeneralSettingsController.h"

#include <Zolvex/App/ISettingsManager.h>

#include <QColor>
#include <QVariant>
#include <boost/container/flat_map.hpp>
#include <boost/shared_ptr.hpp>
#include <string>
#include <utility>
#include <vector>

#include <Zolvex/Conf/Preset>
#include <boost/intrusive_ptr.hpp>

namespace Zolvex {
namespace Util {
class ScopedFunctionCall;
}
namespace Pindrel {

class IProject;

// Holds the settings controller whose permission gates every send, plus a shared tracker
// initializer. A default-constructed instance also observes the settings store for preference
// changes.
class StatisticsHandler : public virtual Zolvex::App::ISettingsManagerObserver
{
public:
    // Event parameters map each key to a text, kept sorted by key with one value per key.
    typedef boost::container::flat_map<std::string, std::string> Parameters;
    typedef boost::container::flat_map<std::string, std::pair<QVariant, std::string>> WatchList;

    // Per-capture facts that the settings controller does not hold, filled by the caller for each
    // capture event.
    struct ExtendCaptureInfo
    {
        // 3 is the CUSTOM area in GetCaptureAreaName.
        int screenTypeId = 3;
        // Multiplied by 100 and rounded up for FRAME_PERCENT. The default -1.0 reports -100.
        double frameRateRatio = -1.0;
        int width = 0;
        int height = 0;
        // Every entry is counted for QUANTITY_AUDIO_SOURCE and named for AUDIO_SOURCE.
        std::vector<DeviceTypeId> audioSources;
        // Reported in whole seconds rounded up to a multiple of 10.
        long long durationMs = 0;
        bool screenshotTaken = false;
        // 0 has no name and reports UNKNOWN.
        IMainController::ActionSender sender = IMainController::ActionSender(0);
        bool durationLimitEnabled = false;
        bool countdownShown = false;
        // Compared exactly with the Intel-accelerated H.264 encoder name to set IM.
        std::vector<std::string> encoders;
    };

    struct ExtendTranscodingInfo
    {
        bool cut = false;
        bool removeProject = false;
        bool openedProject = false;
        // 1 reports SUPERSPEED, 2 or 3 report IM, and other values report neither.
        int accelerateType = 0;
    };

    // Preferences whose changes are reported: settings key -> (default, statistics key).
    static const WatchList& WatchingPreferences();

    // Registers as settings observer when the Application has a settings store.
    StatisticsHandler();
    // A copy shares the settings and the tracker initializer, is not an
    // observer, and never stops the tracker that the original started.
    StatisticsHandler(const StatisticsHandler& other);
    // Leaves the target's observer registration untouched.
    StatisticsHandler& operator=(const StatisticsHandler& other);
    ~StatisticsHandler() override;

    // Must be called before any event or exception is tracked. Otherwise the permission check
    // throws std::logic_error.
    void SetGeneralSettingsController(boost::shared_ptr<IGeneralSettingsController> controller);
    // Without an initializer, this handler never starts the tracker itself, and Deinitialize stops
    // it directly.
    void SetTrackerInitializer(boost::shared_ptr<Zolvex::Util::ScopedFunctionCall> initializer);
    // Removes the observer and stops the tracker (the registered handler only).
    void Deinitialize();

    void TrackApplicationStarted(const std::string& theme, const std::string& locale, bool firstLaunch);
    // The settings passed here fill the parameters, while m_settings only decides whether sending
    // is allowed. A null pointer sends nothing.
    void TrackCaptureStarted(boost::shared_ptr<IGeneralSettingsController> settings, const ExtendCaptureInfo& info);
    void TrackCaptureFinished(boost::shared_ptr<IProject> project, boost::shared_ptr<IGeneralSettingsController> settings,
                              const ExtendCaptureInfo& info);
    void TrackCaptureFailed(boost::shared_ptr<IGeneralSettingsController> settings, const ExtendCaptureInfo& info,
                            const std::string& error);
    void TrackCaptureCanceled(boost::shared_ptr<IGeneralSettingsController> settings, const ExtendCaptureInfo& info);
    void TrackCapturePaused(IMainController::ActionSender sender);
    void TrackScreenshot(IMainController::ActionSender sender);
    // The caller's key holds SUCCESS or ERROR, and an entry with the same key in params cannot
    // override it.
    void TrackExport(const std::string& key, bool success, const Parameters& params);
    void TrackTranscoding(bool success, boost::intrusive_ptr<const Zolvex::Conf::IPreset> preset,
                          const ExtendTranscodingInfo& info);
    // A non-empty error text replaces ERROR as the value under EDIT_MAC. Null is allowed.
    void TrackExportMacDorun(bool success, const std::string* error);
    // Same as the Mac variant, but reported under EDIT_WIN.
    void TrackExportOldDorun(bool success, const std::string* error);
    // Sends one pair as a PREF_CHANGE event, and the key is used as the statistics key.
    void TrackSettingChanged(const std::string& key, const std::string& value);
    void TrackMainException(const std::string& message, const std::string& details);
    // The chosen target's size only: a window's title belongs to another program.
    void TrackClickSelectButton(const Provider& provider);
    void TrackChooseFramePreset(const std::string& presetName);

    // These report only watched keys, as ReportChange decides. Byte-array changes are ignored.
    void SettingChangedBool(const std::string& key, bool value, const boost::optional<bool>& old) override;
    void SettingChangedInt(const std::string& key, int value, const boost::optional<int>& old) override;
    void SettingChangedString(const std::string& key, const std::string& value,
                              const boost::optional<std::string>& old) override;
    void SettingChangedByteArray(const std::string& key, const std::vector<unsigned char>& value,
                                 const boost::optional<std::vector<unsigned char>>& old) override;
    void SettingChangedInt64(const std::string& key, long long value, const boost::optional<long long>& old) override;
    void SettingChangedDouble(const std::string& key, double value, const boost::optional<double>& old) override;

    // Value texts.
    static std::string GetYesNo(bool value);
    static std::string GetRecordKeystrokes(const IGeneralSettingsController& settings);
    static std::string GetCursor(const IGeneralSettingsController& settings);
    static std::string GetClickSound(const IGeneralSettingsController& settings);
    static std::string GetCursorEffects(const IGeneralSettingsController& settings);
    static std::string GetCursorHighlightSize(const IGeneralSettingsController& settings);
    static std::string GetCursorHighlightColor(const IGeneralSettingsController& settings);
    static std::string GetClicksHighlightColorLeft(const IGeneralSettingsController& settings);
    static std::string GetClicksHighlightColorRight(const IGeneralSettingsController& settings);
    static std::string GetClickSoundType(const IGeneralSettingsController& settings);
    static std::string GetCodecId(const IGeneralSettingsController& settings);
    static std::string GetCodecIdName(int codecId);
    static std::string GetFPS(const IGeneralSettingsController& settings);
    static std::string GetFrameSize(const IGeneralSettingsController& settings);
    static std::string GetFrameSizeIdName(int frameSizeId);
    static std::string GetAudioQuality(const IGeneralSettingsController& settings);
    static std::string GetAudioQualityName(int quality);
    static std::string GetCaptureAreaName(int screenTypeId, int width, int height);
    static std::string GetDeviceTypeIdNames(const std::vector<DeviceTypeId>& types);
    static std::string GetNumOfAudioSources(const std::vector<DeviceTypeId>& types);
    static std::string GetActionSenderName(int sender);
    static std::string GetDuration(long long durationMs);
    static std::string GetFileSize(const IProject& project);
    static std::string GetFramePercent(double frameRateRatio);
    static void FillEffectsParameters(const IGeneralSettingsController& settings, Parameters& params);
    static void FillCaptureAccelerationParameters(const std::vector<std::string>& encoders, Parameters& params);

private:
    // Also enters the shared initializer's scope the first time sending is allowed.
    bool allowSendStatistics() const;
    void Send(const std::string& name, const Parameters& params);
    void FillCaptureParameters(const IGeneralSettingsController& settings, const ExtendCaptureInfo& info,
                               Parameters& params) const;
    // hadOld tells whether the setting had a value before this change.
    void ReportChange(const std::string& key, const QVariant& value, const std::string& text, bool hadOld);
    void TrackExportDorun(const std::string& key, bool success, const std::string* error);

    // The controller whose statistics permission gates every send.
    boost::shared_ptr<IGeneralSettingsController> m_settings;
    // Shared by copies, so the first allowed event in any of them enters its scope for all.
    boost::shared_ptr<Zolvex::Util::ScopedFunctionCall> m_trackerInitializer;
    // Only the handler registered with the settings store may stop the tracker.
    bool m_registered = false;
};

// Starts the tracker now or on the first allowed event; stops it when the
// last holder lets go.
boost::shared_ptr<Zolvex::Util::ScopedFunctionCall> CreateTrackerInitializer(bool initializeNow);

} // namespace Pindrel
} // namespace Zolvex
