/*
 * Turns recorder events into named tracker events with string parameters, and reports changes of
 * watched preferences as PREF_CHANGE events. Most Track methods build a Parameters map from the
 * static value-text helpers and pass it to Send. Send checks the user's statistics permission on
 * the general settings controller and then forwards to the application tracker if one exists. The
 * first allowed check also enters the shared tracker initializer's scope. Deinitialize on the
 * handler registered as settings observer leaves that scope or stops the tracker directly.
 * SetGeneralSettingsController must come before any event reaches the permission check, or that
 * check throws.
 */
#include "Tracking/StatisticsHandler.h"

#include "CaptureProject/IProject.h"
#include "Utils/ColorText.h"
#include "Utils/ScopedFunctionCall.h"

#include <Zolvex/App/Application.h>
#include <Zolvex/App/CustomizationManager.h>
#include <Zolvex/App/ILookAndFeelManager.h>
#include <Zolvex/Exception>
#include <Zolvex/Proc/CodecPolicies>
#include <Zolvex/Tracking/ApplicationTracker.h>

#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <boost/format.hpp>
#include <boost/lexical_cast.hpp>
#include <boost/make_shared.hpp>
#include <boost/throw_exception.hpp>
#include <glog/logging.h>
#include <map>
#include <stdexcept>

namespace Zolvex {
namespace Pindrel {

namespace {

// Event names handed to the tracker through Send.
const std::string NAME_APP_EVERY_START = "APP_EVERY_START";
const std::string NAME_APP_FIRST_START = "APP_FIRST_START";
const std::string NAME_CAPTURE_START = "CAPTURE_START";
const std::string NAME_CAPTURE_FINISH = "CAPTURE_FINISH";
const std::string NAME_CAPTURE_FAILED = "CAPTURE_FAILED";
const std::string NAME_CAPTURE_CANCELED = "CAPTURE_CANCEL";
const std::string NAME_CAPTURE_PAUSED = "CAPTURE_PAUSED";
const std::string NAME_SCREENSHOT = "SCREENSHOT";
const std::string NAME_PREF_CHANGE = "PREF_CHANGE";
const std::string NAME_EXPORT = "EXPORT";
const std::string NAME_CLICK_SELECT_BUTTON = "CLICK_SELECT_BUTTON";
const std::string NAME_CHOOSE_FRAME_PRESET = "CHOOSE_FRAME_PRESET";

// Parameter keys inside an event. Several also serve as the statistics key of a watched preference
// in MakeWatchList, so a PREF_CHANGE event and a capture event name the same setting the same way.
const std::string KEY_APP_LANGUAGE = "APP_LANGUAGE";
const std::string KEY_CODECID = "CODEC";
const std::string KEY_FPS = "FPS";
const std::string KEY_FRAME_SIZE = "FRAME_SIZE";
const std::string KEY_CAPTURE_AREA = "CAPTURE_AREA";
const std::string KEY_AUDIO_SOURCE = "AUDIO_SOURCE";
const std::string KEY_QUANTITY_AUDIO_SOURCE = "QUANTITY_AUDIO_SOURCE";
const std::string KEY_AUDIO_QUALITY = "AUDIO_QUALITY";
const std::string KEY_RECORD_KEYSTROKES = "RECORD_KEYSTROKES";
const std::string KEY_CURSOR = "CURSOR";
const std::string KEY_CLICK_SOUND = "CLICK_SOUND";
const std::string KEY_CLICK_SOUND_TYPE = "CLICK_SOUND_TYPE";
const std::string KEY_CURSOR_EFFECTS = "CURSOR_EFFECTS";
const std::string KEY_HIGHLIGHT_CURSOR_SIZE = "HIGHLIGHT_CURSOR_SIZE";
const std::string KEY_HIGHLIGHT_CURSOR_COLOR = "HIGHLIGHT_CURSOR_COLOR";
const std::string KEY_HIGHLIGHT_CLICKS_COLOR_LEFT = "HIGHLIGHT_CLICKS_COLOR_L";
const std::string KEY_HIGHLIGHT_CLICKS_COLOR_RIGHT = "HIGHLIGHT_CLICKS_COLOR_R";
const std::string KEY_DURATION = "DURATION";
const std::string KEY_CAPTURE_SCREENSHOT = "CAPTURE_SCREENSHOT";
const std::string KEY_FILE_SIZE = "FILE_SIZE";
const std::string KEY_ERROR = "ERROR";
const std::string KEY_UPDATE_CHECKING = "CHECK_FOR_UPDATES";
const std::string KEY_FRAME_PERCENT = "FRAME_PERCENT";
const std::string KEY_HOTKEY_START_STOP = "HOT_KEYS_START";
const std::string KEY_HOTKEY_PAUSE_RESUME = "HOT_KEYS_PAUSE";
const std::string KEY_HOTKEY_TAKE_SCREENSHOT = "HOT_KEYS_SCREENSHOT";
const std::string KEY_ACTION_SENDER = "METHOD";
const std::string KEY_USER_DURATION_TIMER = "TIMER_END";
const std::string KEY_SHOW_COUNTDOWN = "COUNTDOWN";
const std::string KEY_EDIT_WIN = "EDIT_WIN";
const std::string KEY_EDIT_MAC = "EDIT_MAC";
const std::string KEY_ACCELERATION_INTELMEDIA = "IM";
const std::string KEY_PRESET_NAME = "PRESET_NAME";

// Parameter values shared by the value-text helpers.
const std::string VAR_YES = "YES";
const std::string VAR_NO = "NO";
const std::string VAR_SUCCESS = "SUCCESS";
const std::string VAR_ERROR = "ERROR";
const std::string VAR_HIDE = "HIDE";
const std::string VAR_SHOW = "SHOW";
const std::string VAR_DEFAULT = "DEFAULT";
const std::string VAR_CUSTOM = "CUSTOM";
const std::string VAR_UNKNOWN = "UNKNOWN";

std::string ColorText(const QColor& color) { return Zolvex::Util::QColorRGBAToQString(color).toStdString(); }

// Text of a double through boost::lexical_cast. The frame rate uses it in capture events and in
// PREF_CHANGE, so both read the same.
std::string DoubleText(double value) { return boost::lexical_cast<std::string>(value); }

// Fetched on every use rather than kept. The result may be null, and every caller checks it before
// use.
boost::intrusive_ptr<Zolvex::Tracking::IApplicationTracker> Tracker()
{
    return Zolvex::Tracking::ApplicationTrackerFactory::GetApplicationTracker();
}

// Empty when no Application instance exists, so a handler made then never registers as observer.
boost::shared_ptr<Zolvex::App::ISettingsManager> UserStore()
{
    Zolvex::App::Application* app = Zolvex::App::Application::Instance();
    return app ? app->GetSettingsManager() : boost::shared_ptr<Zolvex::App::ISettingsManager>();
}

// Starts the tracker with the customization's initialization string and a four-part version, and
// does nothing when no tracker exists.
void Initialize()
{
    const auto tracker = Tracker();
    if (!tracker)
        return;
    std::string initialization;
    std::string version;
    Zolvex::App::Application* app = Zolvex::App::Application::Instance();
    if (app && app->GetCustomizationManager()) {
        const auto customization = app->GetCustomizationManager();
        customization->GetValue<std::string>(Zolvex::App::CustomizationManager::TRACKER_INITIALIZATION_STRING,
                                             initialization);
        version = customization->GetProductVersionMajor() + "." + customization->GetProductVersionMinor();
    }
    // Up to four dot-separated parts are parsed as decimal integers, and missing or non-numeric
    // parts stay 0. Major "5" with minor "2" gives "5.2" and so 5, 2, 0, 0. With no Application
    // the version is empty, which splits into one empty part and yields 0, 0, 0, 0.
    const QStringList parts = QString::fromStdString(version).split('.', Qt::KeepEmptyParts);
    int numbers[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        numbers[i] = parts[i].toInt(nullptr, 10);
    tracker->Start(initialization, numbers[0], numbers[1], numbers[2], numbers[3]);
}

// Stops the tracker if one exists. It is wrapped by CreateTrackerInitializer and is also the
// direct fallback in StatisticsHandler::Deinitialize.
void Deinitialize()
{
    if (const auto tracker = Tracker())
        tracker->Stop();
}

// Maps each watched settings key to two things: its default, wrapped as the QVariant the matching
// SettingChanged handler builds, and the statistics key sent in PREF_CHANGE. Enum defaults are
// cast to int and string defaults become QString, so ReportChange can compare them with a new
// value of the same form.
StatisticsHandler::WatchList MakeWatchList()
{
    typedef IGeneralSettingsController G;
    StatisticsHandler::WatchList list;
    list[Zolvex::App::ISettingsManager::KEY_AUTOUPDATE] =
        std::make_pair(QVariant(Zolvex::App::ISettingsManager::DEFAULT_AUTOUPDATE), KEY_UPDATE_CHECKING);
    list[Zolvex::App::ILookAndFeelManager::locale] =
        std::make_pair(QVariant(Zolvex::App::ILookAndFeelManager::localeDefault.c_str()), KEY_APP_LANGUAGE);
    list[G::keyVideoCodecId] = std::make_pair(QVariant(int(G::defaultVideoCodecId)), KEY_CODECID);
    list[G::keyFrameRate] = std::make_pair(QVariant(G::defaultFrameRate), KEY_FPS);
    list[G::keyFrameSize] = std::make_pair(QVariant(int(G::defaultFrameSize)), KEY_FRAME_SIZE);
    list[G::keyAudioQuality] = std::make_pair(QVariant(int(G::defaultAudioQuality)), KEY_AUDIO_QUALITY);
    list[G::keyHotkeyStartStop] =
        std::make_pair(QVariant(QString::fromStdString(G::defaultHotkeyStartStop)), KEY_HOTKEY_START_STOP);
    list[G::keyHotkeyPauseResume] =
        std::make_pair(QVariant(QString::fromStdString(G::defaultHotkeyPauseResume)), KEY_HOTKEY_PAUSE_RESUME);
    list[G::keyHotkeyTakeScreenshot] =
        std::make_pair(QVariant(QString::fromStdString(G::defaultHotkeyTakeScreenshot)), KEY_HOTKEY_TAKE_SCREENSHOT);
    list[G::keyShowCountdownWindow] = std::make_pair(QVariant(G::defaultShowCountdownWindow), KEY_SHOW_COUNTDOWN);
    return list;
}

} // namespace

// Made on first use: the keys it names are other files' statics, which a
// static of this file could find not yet made.
const StatisticsHandler::WatchList& StatisticsHandler::WatchingPreferences()
{
    // A function-local static is built once, on the first call, and the language makes that first
    // build thread-safe.
    static const WatchList list = MakeWatchList();
    return list;
}

// Each call makes a new ScopedFunctionCall wrapping Initialize and Deinitialize. Handlers given
// the same pointer share whether its scope is entered.
boost::shared_ptr<Zolvex::Util::ScopedFunctionCall> CreateTrackerInitializer(bool initializeNow)
{
    return boost::make_shared<Zolvex::Util::ScopedFunctionCall>(&Initialize, &Deinitialize, initializeNow);
}

// Registers as settings observer only when a settings store exists, and only then marks itself
// registered. Only such a handler stops the tracker in Deinitialize.
StatisticsHandler::StatisticsHandler()
{
    if (const auto store = UserStore()) {
        store->AddObserver(this);
        m_registered = true;
    }
}

// The copy starts unregistered and is never added as observer. Its destructor therefore neither
// removes an observer nor stops the tracker.
StatisticsHandler::StatisticsHandler(const StatisticsHandler& other)
    : Zolvex::App::ISettingsManagerObserver(other),
      m_settings(other.m_settings),
      m_trackerInitializer(other.m_trackerInitializer),
      m_registered(false)
{
}

// Copies only the settings and the initializer. m_registered keeps this object's own value, so a
// registered handler stays the observer after assignment.
StatisticsHandler& StatisticsHandler::operator=(const StatisticsHandler& other)
{
    m_settings = other.m_settings;
    m_trackerInitializer = other.m_trackerInitializer;
    return *this;
}

// Runs Deinitialize, which does nothing for an unregistered handler or one already deinitialized.
StatisticsHandler::~StatisticsHandler()
{
    Deinitialize();
}

void StatisticsHandler::SetGeneralSettingsController(boost::shared_ptr<IGeneralSettingsController> controller)
{
    m_settings = controller;
}

void StatisticsHandler::SetTrackerInitializer(boost::shared_ptr<Zolvex::Util::ScopedFunctionCall> initializer)
{
    m_trackerInitializer = initializer;
}

void StatisticsHandler::Deinitialize()
{
    // A copy shares the tracker: stopping it here would silence the others.
    if (!m_registered)
        return;
    // Cleared first, so a second call returns at once, such as the destructor's call after an
    // explicit Deinitialize.
    m_registered = false;
    if (const auto store = UserStore())
        store->RemoveObserver(this);
    // If the shared initializer's scope was entered, it is left. Otherwise the free Deinitialize
    // stops the tracker directly; it needs the full qualification because this member has the same
    // name.
    if (m_trackerInitializer && m_trackerInitializer->IsScopeEntered())
        m_trackerInitializer->ScopeLeave();
    else
        ::Zolvex::Pindrel::Deinitialize();
}

// Throws std::logic_error, with a stack added, when no settings controller was set. When sending
// is allowed and the initializer's scope is not yet entered, it enters that scope, so a lazily
// made initializer starts at the first allowed event. The method is const but changes the shared
// initializer through its pointer.
bool StatisticsHandler::allowSendStatistics() const
{
    if (!m_settings)
        boost::throw_exception(Zolvex::AddStack(std::logic_error("Not set settings controller")));
    const bool allowed = m_settings->IsAllowSendStatistics();
    if (allowed && m_trackerInitializer && !m_trackerInitializer->IsScopeEntered())
        m_trackerInitializer->ScopeEnter();
    return allowed;
}

// Sends nothing when statistics are not allowed or no tracker exists. The permission check can
// also start the tracker, as allowSendStatistics describes.
void StatisticsHandler::Send(const std::string& name, const Parameters& params)
{
    if (!allowSendStatistics())
        return;
    if (const auto tracker = Tracker())
        tracker->Event(name, params);
}

// The theme is ignored. The event name tells a first launch from later ones.
void StatisticsHandler::TrackApplicationStarted(const std::string& /*theme*/, const std::string& locale,
                                                bool firstLaunch)
{
    Parameters params;
    params[KEY_APP_LANGUAGE] = locale;
    Send(firstLaunch ? NAME_APP_FIRST_START : NAME_APP_EVERY_START, params);
}

// Shared by the four capture events. Settings values come from the given controller, not from
// m_settings. Effect keys are added only as far as FillEffectsParameters allows, so a hidden
// cursor leaves most of them out.
void StatisticsHandler::FillCaptureParameters(const IGeneralSettingsController& settings,
                                              const ExtendCaptureInfo& info, Parameters& params) const
{
    params[KEY_CODECID] = GetCodecId(settings);
    params[KEY_FPS] = GetFPS(settings);
    params[KEY_FRAME_SIZE] = GetFrameSize(settings);
    params[KEY_CAPTURE_AREA] = GetCaptureAreaName(info.screenTypeId, info.width, info.height);
    params[KEY_AUDIO_SOURCE] = GetDeviceTypeIdNames(info.audioSources);
    params[KEY_QUANTITY_AUDIO_SOURCE] = GetNumOfAudioSources(info.audioSources);
    params[KEY_AUDIO_QUALITY] = GetAudioQuality(settings);
    FillEffectsParameters(settings, params);
    params[KEY_USER_DURATION_TIMER] = GetYesNo(info.durationLimitEnabled);
    params[KEY_SHOW_COUNTDOWN] = GetYesNo(info.countdownShown);
    FillCaptureAccelerationParameters(info.encoders, params);
}

// The permission is checked before any parameters are built, and a null settings pointer sends
// nothing. Send checks the permission again.
void StatisticsHandler::TrackCaptureStarted(boost::shared_ptr<IGeneralSettingsController> settings,
                                            const ExtendCaptureInfo& info)
{
    if (!allowSendStatistics() || !settings)
        return;
    Parameters params;
    FillCaptureParameters(*settings, info, params);
    params[KEY_ACTION_SENDER] = GetActionSenderName(info.sender);
    Send(NAME_CAPTURE_START, params);
}

// Adds duration, screenshot, file size, frame percent and sender to the common capture keys. With
// no project the file size is sent as "10", the same text GetFileSize gives for an empty or
// unreadable recording.
void StatisticsHandler::TrackCaptureFinished(boost::shared_ptr<IProject> project,
                                             boost::shared_ptr<IGeneralSettingsController> settings,
                                             const ExtendCaptureInfo& info)
{
    if (!allowSendStatistics() || !settings)
        return;
    Parameters params;
    FillCaptureParameters(*settings, info, params);
    params[KEY_DURATION] = GetDuration(info.durationMs);
    params[KEY_CAPTURE_SCREENSHOT] = GetYesNo(info.screenshotTaken);
    params[KEY_FILE_SIZE] = project ? GetFileSize(*project) : std::string("10");
    params[KEY_FRAME_PERCENT] = GetFramePercent(info.frameRateRatio);
    params[KEY_ACTION_SENDER] = GetActionSenderName(info.sender);
    Send(NAME_CAPTURE_FINISH, params);
}

// Unlike finish, this reports the error text as given and sends no sender, file size or frame
// percent.
void StatisticsHandler::TrackCaptureFailed(boost::shared_ptr<IGeneralSettingsController> settings,
                                           const ExtendCaptureInfo& info, const std::string& error)
{
    if (!allowSendStatistics() || !settings)
        return;
    Parameters params;
    FillCaptureParameters(*settings, info, params);
    params[KEY_DURATION] = GetDuration(info.durationMs);
    params[KEY_CAPTURE_SCREENSHOT] = GetYesNo(info.screenshotTaken);
    params[KEY_ERROR] = error;
    Send(NAME_CAPTURE_FAILED, params);
}

// Sends the common capture keys plus duration and screenshot only.
void StatisticsHandler::TrackCaptureCanceled(boost::shared_ptr<IGeneralSettingsController> settings,
                                             const ExtendCaptureInfo& info)
{
    if (!allowSendStatistics() || !settings)
        return;
    Parameters params;
    FillCaptureParameters(*settings, info, params);
    params[KEY_DURATION] = GetDuration(info.durationMs);
    params[KEY_CAPTURE_SCREENSHOT] = GetYesNo(info.screenshotTaken);
    Send(NAME_CAPTURE_CANCELED, params);
}

// Builds parameters without a check first; Send does the permission check.
void StatisticsHandler::TrackCapturePaused(IMainController::ActionSender sender)
{
    Parameters params;
    params[KEY_ACTION_SENDER] = GetActionSenderName(sender);
    Send(NAME_CAPTURE_PAUSED, params);
}

void StatisticsHandler::TrackScreenshot(IMainController::ActionSender sender)
{
    Parameters params;
    params[KEY_ACTION_SENDER] = GetActionSenderName(sender);
    Send(NAME_SCREENSHOT, params);
}

// The caller's key carries SUCCESS or ERROR and goes in first. Because flat_map insert keeps an
// existing entry, an extra entry with the same key cannot replace that result.
void StatisticsHandler::TrackExport(const std::string& key, bool success, const Parameters& extra)
{
    Parameters params;
    params[key] = success ? VAR_SUCCESS : VAR_ERROR;
    for (const auto& p : extra)
        params.insert(p); // keeps an entry already present
    Send(NAME_EXPORT, params);
}

// With a preset, PRESET_ID is CUSTOM for a user preset and the preset id otherwise. Each video or
// audio stream whose codec filter has a codecId child adds that id, and a later stream of the same
// type overwrites an earlier one. Without a preset only the flags are sent.
void StatisticsHandler::TrackTranscoding(bool success, boost::intrusive_ptr<const Zolvex::Conf::IPreset> preset,
                                         const ExtendTranscodingInfo& info)
{
    Parameters params;
    if (preset) {
        params["PRESET_ID"] = preset->CheckKey(Zolvex::Conf::IPreset::KEY_USER_PRESET) ? "CUSTOM" : preset->GetId();
        for (std::size_t i = 0; i < preset->GetStreamCount(); ++i) {
            const std::string type = preset->GetStreamType(i);
            const bool video = type == Zolvex::Conf::IPreset::STREAM_TYPE_VIDEO;
            if (!video && type != Zolvex::Conf::IPreset::STREAM_TYPE_AUDIO)
                continue;
            const Zolvex::Core::Property& stream = preset->GetStreamAt(i);
            auto codec = stream.FindChild(video ? Zolvex::Conf::IPreset::KEY_FILTER_VIDEO_CODEC
                                                : Zolvex::Conf::IPreset::KEY_FILTER_AUDIO_CODEC);
            if (codec == stream.end())
                continue;
            // The preset files' codec key.
            auto id = codec->FindChild("codecId");
            if (id != codec->end())
                params[video ? "OUTPUT_VIDEO_CODEC" : "OUTPUT_AUDIO_CODEC"] = id->GetString();
        }
        params["OUTPUT_FORMAT"] = preset->GetContainer();
    }
    params["RESULT_CUT"] = GetYesNo(info.cut);
    params["REMOVE_PROJECT"] = GetYesNo(info.removeProject);
    params["OPEN_PROJECT"] = GetYesNo(info.openedProject);
    // accelerateType 2 or 3 sets IM to YES and 1 sets SUPERSPEED to YES. 0, or any other value,
    // sends NO for both.
    params[KEY_ACCELERATION_INTELMEDIA] = GetYesNo(info.accelerateType == 2 || info.accelerateType == 3);
    params["SUPERSPEED"] = GetYesNo(info.accelerateType == 1);
    Send(success ? "TRANSCODING_SUCCESS" : "TRANSCODING_ERROR", params);
}

// The value is SUCCESS on success. Otherwise it is the error text when given and non-empty, else
// ERROR; a null error pointer is allowed.
void StatisticsHandler::TrackExportDorun(const std::string& key, bool success, const std::string* error)
{
    Parameters params;
    if (success)
        params[key] = VAR_SUCCESS;
    else if (error && !error->empty())
        params[key] = *error;
    else
        params[key] = VAR_ERROR;
    Send(NAME_EXPORT, params);
}

// Reported under the EDIT_MAC key.
void StatisticsHandler::TrackExportMacDorun(bool success, const std::string* error)
{
    TrackExportDorun(KEY_EDIT_MAC, success, error);
}

// Reported under the EDIT_WIN key.
void StatisticsHandler::TrackExportOldDorun(bool success, const std::string* error)
{
    TrackExportDorun(KEY_EDIT_WIN, success, error);
}

// ReportChange calls this with the statistics key, not the settings key. It sends one key-value
// pair as PREF_CHANGE.
void StatisticsHandler::TrackSettingChanged(const std::string& key, const std::string& value)
{
    Parameters params;
    params[key] = value;
    Send(NAME_PREF_CHANGE, params);
}

// Goes to the tracker's exception channel under a fixed name instead of Event, after the same
// permission check that Send makes.
void StatisticsHandler::TrackMainException(const std::string& message, const std::string& details)
{
    if (!allowSendStatistics())
        return;
    if (const auto tracker = Tracker())
        tracker->Exception("MAIN_EXCEPTION", message, details);
}

void StatisticsHandler::TrackClickSelectButton(const Provider& provider)
{
    Parameters params;
    // For example, a 1920 by 1080 target gives "1920x1080".
    params[KEY_FRAME_SIZE] = (boost::format("%1%x%2%") % provider.rect.width() % provider.rect.height()).str();
    Send(NAME_CLICK_SELECT_BUTTON, params);
}

void StatisticsHandler::TrackChooseFramePreset(const std::string& presetName)
{
    Parameters params;
    params[KEY_PRESET_NAME] = presetName;
    Send(NAME_CHOOSE_FRAME_PRESET, params);
}

// Reports only watched keys. A change is skipped when there was no previous value and the new
// value equals the watched default, so a setting first written with its default stays silent. With
// a previous value every change is reported, even one back to the default. The text sent is the
// caller's text form, not the QVariant.
void StatisticsHandler::ReportChange(const std::string& key, const QVariant& value, const std::string& text,
                                     bool hadOld)
{
    const WatchList& watched = WatchingPreferences();
    const auto it = watched.find(key);
    if (it == watched.end())
        return;
    if (!hadOld && it->second.first == value)
        return;
    TrackSettingChanged(it->second.second, text);
}

void StatisticsHandler::SettingChangedBool(const std::string& key, bool value, const boost::optional<bool>& old)
{
    // Booleans are sent as YES or NO.
    ReportChange(key, QVariant(value), GetYesNo(value), bool(old));
}

void StatisticsHandler::SettingChangedInt(const std::string& key, int value, const boost::optional<int>& old)
{
    ReportChange(key, QVariant(value), std::to_string(value), bool(old));
}

void StatisticsHandler::SettingChangedString(const std::string& key, const std::string& value,
                                             const boost::optional<std::string>& old)
{
    // A QVariant made from c_str holds a QString, the same form the watch list uses for string
    // defaults.
    ReportChange(key, QVariant(value.c_str()), value, bool(old));
}

// Byte-array settings are never reported.
void StatisticsHandler::SettingChangedByteArray(const std::string&, const std::vector<unsigned char>&,
                                                const boost::optional<std::vector<unsigned char>>&)
{
}

void StatisticsHandler::SettingChangedInt64(const std::string& key, long long value,
                                            const boost::optional<long long>& old)
{
    ReportChange(key, QVariant(value), std::to_string(value), bool(old));
}

void StatisticsHandler::SettingChangedDouble(const std::string& key, double value,
                                             const boost::optional<double>& old)
{
    ReportChange(key, QVariant(value), DoubleText(value), bool(old));
}

// ---- value texts ----

std::string StatisticsHandler::GetYesNo(bool value) { return value ? VAR_YES : VAR_NO; }

std::string StatisticsHandler::GetRecordKeystrokes(const IGeneralSettingsController& s)
{
    return GetYesNo(s.IsRecordKeystrokes());
}

std::string StatisticsHandler::GetCursor(const IGeneralSettingsController& s)
{
    return s.IsShowCursor() ? VAR_SHOW : VAR_HIDE;
}

std::string StatisticsHandler::GetClickSound(const IGeneralSettingsController& s)
{
    return GetYesNo(s.IsUseClickSounds());
}

// Joins the two effects with "&". Both give "HIGHLIGHT&CLICK", and neither gives an empty string.
std::string StatisticsHandler::GetCursorEffects(const IGeneralSettingsController& s)
{
    std::string text;
    if (s.IsHighlightCursor())
        text = "HIGHLIGHT";
    if (s.IsHighlightClicks()) {
        if (!text.empty())
            text += "&";
        text += "CLICK";
    }
    return text;
}

std::string StatisticsHandler::GetCursorHighlightSize(const IGeneralSettingsController& s)
{
    return std::to_string(s.GetHighlightCursorSize());
}

std::string StatisticsHandler::GetCursorHighlightColor(const IGeneralSettingsController& s)
{
    return ColorText(s.GetHighlightCursorColor());
}

std::string StatisticsHandler::GetClicksHighlightColorLeft(const IGeneralSettingsController& s)
{
    return ColorText(s.GetHighlightClicksColorLeft());
}

std::string StatisticsHandler::GetClicksHighlightColorRight(const IGeneralSettingsController& s)
{
    return ColorText(s.GetHighlightClicksColorRight());
}

std::string StatisticsHandler::GetClickSoundType(const IGeneralSettingsController& s)
{
    // Only the click-down sound decides: an empty path means DEFAULT.
    return s.GetCustomClickDownSound().isEmpty() ? VAR_DEFAULT : VAR_CUSTOM;
}

std::string StatisticsHandler::GetCodecId(const IGeneralSettingsController& s)
{
    return GetCodecIdName(s.GetVideoCodecId());
}

std::string StatisticsHandler::GetCodecIdName(int codecId)
{
    // Ids other than 0 and 1 map to UNKNOWN.
    switch (codecId) {
    case 0:
        return "CODEC_ID_H264";
    case 1:
        return "CODEC_ID_MJPEG";
    default:
        return VAR_UNKNOWN;
    }
}

std::string StatisticsHandler::GetFPS(const IGeneralSettingsController& s) { return DoubleText(s.GetFrameRate()); }

std::string StatisticsHandler::GetFrameSize(const IGeneralSettingsController& s)
{
    return GetFrameSizeIdName(s.GetFrameSizeId());
}

std::string StatisticsHandler::GetFrameSizeIdName(int id)
{
    static const char* const names[] = {"FULL_SIZE", "1/2_SIZE", "1/4_SIZE", "1280x720", "852x480",
                                        "640x480",   "640x360",  "480x320",  "320x240",  "CUSTOM"};
    // Ids index the table directly, 0 to 9. For example, 3 gives "1280x720", and anything outside
    // that range gives UNKNOWN.
    if (id < 0 || id > 9)
        return VAR_UNKNOWN;
    return names[id];
}

std::string StatisticsHandler::GetAudioQuality(const IGeneralSettingsController& s)
{
    return GetAudioQualityName(s.GetAudioQuality());
}

std::string StatisticsHandler::GetAudioQualityName(int quality)
{
    // Qualities 2 to 7 have names. Any other value, including 0 and 1, is UNKNOWN.
    switch (quality) {
    case 2:
        return "22.05 kHz, mono, 16-bit";
    case 3:
        return "22.05 kHz, stereo, 16-bit";
    case 4:
        return "44.1 kHz, mono, 16-bit";
    case 5:
        return "44.1 kHz, stereo, 16-bit";
    case 6:
        return "48 kHz, mono, 16-bit";
    case 7:
        return "48 kHz, stereo, 16-bit";
    default:
        return VAR_UNKNOWN;
    }
}

// Joins the area type name with the size: screenTypeId 1 with 1280 by 720 gives
// "STANDARD_1280x720". Ids outside 0 to 4 give UNKNOWN without the size.
std::string StatisticsHandler::GetCaptureAreaName(int screenTypeId, int width, int height)
{
    static const char* const names[] = {"FULLSCREEN", "STANDARD", "WIDE", "CUSTOM", "YOUTUBE"};
    if (screenTypeId < 0 || screenTypeId > 4)
        return VAR_UNKNOWN;
    return (boost::format("%1%_%2%x%3%") % names[screenTypeId] % width % height).str();
}

// Names each device type, using UNKNOWN for unlisted values, then sorts the names and joins them
// with spaces, so input order does not matter: 16 and 8 give "MICROPHONE SYSTEM_SOUND". Duplicates
// stay, and an empty list gives an empty string.
std::string StatisticsHandler::GetDeviceTypeIdNames(const std::vector<DeviceTypeId>& types)
{
    static const std::map<int, std::string> names = {
        {1, "SCREEN"},           {2, "WINDOW"},       {4, "WEB_CAMERA"},
        {8, "MICROPHONE"},       {16, "SYSTEM_SOUND"}, {32, "MOUSE_MOVEMENT"},
        {33, "SCREEN_WITH_CURSOR"}, {34, "WINDOW_WITH_CURSOR"}, {64, "SOUNDFLOWER"}};
    std::vector<std::string> list;
    for (DeviceTypeId type : types) {
        const auto it = names.find(int(type));
        list.push_back(it == names.end() ? VAR_UNKNOWN : it->second);
    }
    std::sort(list.begin(), list.end());
    std::string text;
    for (const std::string& name : list) {
        if (!text.empty())
            text += " ";
        text += name;
    }
    return text;
}

std::string StatisticsHandler::GetNumOfAudioSources(const std::vector<DeviceTypeId>& types)
{
    // Counts every entry of the list, whatever its type.
    return std::to_string(types.size());
}

std::string StatisticsHandler::GetActionSenderName(int sender)
{
    // Values 0 and 5, and any unlisted value, give UNKNOWN. ExtendCaptureInfo's default sender 0
    // therefore sends UNKNOWN.
    switch (sender) {
    case 1:
        return "BAR";
    case 2:
        return "MENU";
    case 3:
        return "HOTKEY";
    case 4:
        return "TRAY";
    case 6:
        return "USER_TIMER";
    case 7:
        return "APP_QUIT";
    default:
        return VAR_UNKNOWN;
    }
}

std::string StatisticsHandler::GetDuration(long long durationMs)
{
    // Whole seconds, truncated, then rounded up to a multiple of 10: 61500 ms gives 61 s and then
    // 70, while 60000 ms stays 60.
    long long s = durationMs / 1000;
    if (s % 10 != 0)
        s += 10 - s % 10;
    return std::to_string(s);
}

std::string StatisticsHandler::GetFileSize(const IProject& project)
{
    // Reports the first video source's file size as whole steps of 10485760 bytes plus one, times
    // 10: 25000000 bytes gives 2 steps and so 30. A missing source, an unreadable name or a
    // missing file counts as 0 bytes and gives 10.
    const Zolvex::Core::Property sources = project.GetVideoSources();
    QString name;
    if (sources.Count() > 0) {
        try {
            name = QString::fromStdString(sources.begin()->GetString());
        } catch (const std::exception& e) {
            LOG(ERROR) << "Recording file name unreadable: " << e.what();
        }
    }
    const QString path = QString("%1/%2").arg(QString::fromStdString(project.GetProjectPath()), name);
    const long long bytes = name.isEmpty() ? 0 : QFileInfo(path).size();
    const long long n = (bytes / 10485760LL) * 10 + 10;
    return QString("%1").arg(n, 0, 10).toStdString();
}

std::string StatisticsHandler::GetFramePercent(double frameRateRatio)
{
    // Rounds the percentage up to a whole number: 0.123 gives 12.3 and so 13, while an exact 0.5
    // gives 50. ExtendCaptureInfo's default ratio of -1.0 gives -100.
    const double p = frameRateRatio * 100.0;
    long long n = static_cast<long long>(p);
    if (static_cast<double>(n) != p)
        n += 1;
    return std::to_string(n);
}

void StatisticsHandler::FillEffectsParameters(const IGeneralSettingsController& s, Parameters& params)
{
    // Keystrokes and cursor visibility are always sent. The other effect keys are sent only when
    // the cursor is shown, and the size, color and sound-type keys only when their effect is on.
    params[KEY_RECORD_KEYSTROKES] = GetRecordKeystrokes(s);
    params[KEY_CURSOR] = GetCursor(s);
    if (!s.IsShowCursor())
        return;
    params[KEY_CLICK_SOUND] = GetClickSound(s);
    params[KEY_CURSOR_EFFECTS] = GetCursorEffects(s);
    if (s.IsHighlightCursor()) {
        params[KEY_HIGHLIGHT_CURSOR_SIZE] = GetCursorHighlightSize(s);
        params[KEY_HIGHLIGHT_CURSOR_COLOR] = GetCursorHighlightColor(s);
    }
    if (s.IsHighlightClicks()) {
        params[KEY_HIGHLIGHT_CLICKS_COLOR_LEFT] = GetClicksHighlightColorLeft(s);
        params[KEY_HIGHLIGHT_CLICKS_COLOR_RIGHT] = GetClicksHighlightColorRight(s);
    }
    if (s.IsUseClickSounds())
        params[KEY_CLICK_SOUND_TYPE] = GetClickSoundType(s);
}

void StatisticsHandler::FillCaptureAccelerationParameters(const std::vector<std::string>& encoders,
                                                          Parameters& params)
{
    using Zolvex::Conf::CodecAcceleration;
    const std::string intel =
        CodecAcceleration::GetAcceleratedEncoder(CodecAcceleration::ACCELERATOR_INTEL, CodecAcceleration::CODEC_ID_H264);
    // IM is YES only when the encoder list holds the Intel-accelerated H.264 encoder name exactly.
    const bool im = std::find(encoders.begin(), encoders.end(), intel) != encoders.end();
    params[KEY_ACCELERATION_INTELMEDIA] = GetYesNo(im);
}

} // namespace Pindrel
} // namespace Zolvex
