/*
 * Holds the recorder's general preferences in members loaded from the user and product settings
 * stores when the controller is built, and writes each one back to its store as soon as a setter
 * changes it. Most values live in the user store; auto-update, statistics and locale live in the
 * product store. Hotkeys, window geometry and the duration limit are not cached and go to the
 * store on every call. GetCaptureSettings combines the members with the chosen capture target into
 * the settings a recording starts from, and areas, screen lists and device uids are stored as text
 * through the Encode and Decode pairs.
 */
#include "Settings/GeneralSettingsController.h"

#include "Settings/Capture/CaptureWindowRectProvider.h"
#include "Settings/Capture/ICaptureSourceSettingsProvider.h"
#include "Utils/Audio/AudioDeviceManager.h"
#include "Utils/ColorText.h"
#include "Utils/Platform.h"

#include <Zolvex/App/Application.h>
#include <Zolvex/App/ISettingsManager.h>
#include <Zolvex/App/LookAndFeelManager.h>
#include <Zolvex/Util/Utils.h>

#include <QDir>
#include <QFileInfo>

namespace Zolvex {
namespace Pindrel {

// Names under which each preference is stored; a value saved under a name is only found again
// under that same name.
const std::string IGeneralSettingsController::keyVideoCodecId = "video_codec_id";
const std::string IGeneralSettingsController::keyFrameRate = "frame_rate";
const std::string IGeneralSettingsController::keyFrameSize = "frame_size_id";
const std::string IGeneralSettingsController::keyAudioQuality = "audio_quality_id";
const std::string IGeneralSettingsController::keyHotkeyStartStop = "globalhotkey_start_stop_capture";
const std::string IGeneralSettingsController::keyHotkeyPauseResume = "globalhotkey_pause_resume_capture";
const std::string IGeneralSettingsController::keyHotkeyTakeScreenshot = "globalhotkey_take_screenshot";
const std::string IGeneralSettingsController::keyShowCountdownWindow = "show_countdown_window";
const std::string IGeneralSettingsController::keyResultsFolderPath = "results_path";
const std::string IGeneralSettingsController::keyScreenshotsFolderPath = "screenshots_path";
const std::string IGeneralSettingsController::keyProjectsFolderPath = "projects_path";
const std::string IGeneralSettingsController::keyDeleteProjectAfterConversion = "delete_project_after_conversion";
const std::string IGeneralSettingsController::keyRecordKeystrokes = "record_keystrokes";
const std::string IGeneralSettingsController::keyShowCursor = "show_cursor";
const std::string IGeneralSettingsController::keyUseClickSounds = "use_click_sounds";
const std::string IGeneralSettingsController::keyCustomClickDownSound = "custom_click_down_sound";
const std::string IGeneralSettingsController::keyCustomClickDownSoundList = "custom_click_down_sound_list";
const std::string IGeneralSettingsController::keyHighlightCursor = "highlight_cursor";
const std::string IGeneralSettingsController::keyHighlightCursorSize = "highlight_cursor_size";
const std::string IGeneralSettingsController::keyHighlightCursorColor = "highlight_cursor_color";
const std::string IGeneralSettingsController::keyHighlightClicks = "highlight_clicks";
const std::string IGeneralSettingsController::keyHighlightClicksColorLeft = "highlight_clicks_color_left";
const std::string IGeneralSettingsController::keyHighlightClicksColorRight = "highlight_clicks_color_right";
const std::string IGeneralSettingsController::keyUserCaptureSelectedArea = "user_capture_selected_area";
const std::string IGeneralSettingsController::keyUserSystemAudioEnabled = "user_system_audio_enabled";
const std::string IGeneralSettingsController::keyUserAudioDeviceEnabled = "user_audio_device_enabled";
const std::string IGeneralSettingsController::keyUserAudioDeviceUids = "user_audio_device_uids";
const std::string IGeneralSettingsController::keyLastDesktopScreens = "last_desktop_screens";
const std::string IGeneralSettingsController::keyDurationLimitTimerEnabled = "duration_limit_timer_enabled";
const std::string IGeneralSettingsController::keyMainWindowGeometry = "main_window_geometry";
const std::string IGeneralSettingsController::keyMainWindowState = "main_window_state";

// Fallbacks used when the store has no value; hotkeys are read with them on every get.
const std::string IGeneralSettingsController::defaultHotkeyStartStop = "Ctrl+Alt+2";
const std::string IGeneralSettingsController::defaultHotkeyPauseResume = "Ctrl+Alt+1";
const std::string IGeneralSettingsController::defaultHotkeyTakeScreenshot = "Ctrl+Alt+3";
const QColor IGeneralSettingsController::defaultHighlightCursorColor(154, 189, 222, 200);
const QColor IGeneralSettingsController::defaultHighlightClicksColorLeft(255, 0, 0, 255);
const QColor IGeneralSettingsController::defaultHighlightClicksColorRight(0, 0, 255, 255);
const QString IGeneralSettingsController::defaultCustomClickDownSound;
const QStringList IGeneralSettingsController::defaultCustomClickDownSoundList;
// The all-zero area is also what DecodeArea returns for text it cannot split into four parts.
const QRect IGeneralSettingsController::defaultUserCaptureSelectedArea(0, 0, 0, 0);
const QStringList IGeneralSettingsController::defaultUserAudioDeviceUids;

namespace {

// Keys with no constant on the interface, used only in this file.
const std::string keyOutputFrameWidth = "output_frame_width";
const std::string keyOutputFrameHeight = "output_frame_height";
const std::string keyAutoUpdateCheckEnabled = "auto_update_check_enabled";
const std::string keyAllowSendStatistics = "allow_send_statistics";
const std::string keySuperSpeedEnabled = "super_speed_enabled";
const std::string keyCompositionDesktopDisable = "composition_desktop_disable";
const std::string keyUseDirectXForCapturing = "use_directX_for_capturing";

// Output size used for the custom frame-size choice until the user stores one.
const int defaultOutputFrameWidth = 720;
const int defaultOutputFrameHeight = 576;

// One probe for the process; it must be set before a controller is constructed, since the
// constructor reads it once.
GeneralSettingsController::SystemSoundProbe& Probe()
{
    static GeneralSettingsController::SystemSoundProbe probe;
    return probe;
}

std::string Utf8(const QString& s) { return Zolvex::Util::QStringToUtf8(s); }
QString FromUtf8(const std::string& s) { return Zolvex::Util::Utf8ToQString(s); }

// Any text that is not an integer reads as 0, so a damaged stored field gives 0 rather than
// failing.
int ToInt(const QString& s)
{
    bool ok = false;
    const int v = s.toInt(&ok);
    return ok ? v : 0;
}

// Desktop composition can only be switched off on Windows Vista to 7.
bool CompositionSwitchApplies() { return IsWin() && IsWinVistaOrNewer() && !IsWin8OrNewer(); }

// Keeps, in order, the paths naming an existing regular file; missing files, folders and empty
// strings drop out.
QStringList ExistingFiles(const QStringList& paths)
{
    QStringList result;
    for (const QString& p : paths)
        if (QFileInfo(p).isFile())
            result << p;
    return result;
}

} // namespace

void GeneralSettingsController::SetSystemSoundProbe(SystemSoundProbe probe) { Probe() = std::move(probe); }

// Null when no Application instance exists.
boost::shared_ptr<Zolvex::App::ISettingsManager> GeneralSettingsController::GetSettingsManager()
{
    Zolvex::App::Application* app = Zolvex::App::Application::Instance();
    return app ? app->GetSettingsManager() : boost::shared_ptr<Zolvex::App::ISettingsManager>();
}

boost::shared_ptr<Zolvex::App::ISettingsManager> GeneralSettingsController::GetProductSettingsManager()
{
    Zolvex::App::Application* app = Zolvex::App::Application::Instance();
    return app ? app->GetPreferredSettingsManager() : boost::shared_ptr<Zolvex::App::ISettingsManager>();
}

// The first call stores the default projects path under the key, so later calls return the stored
// text instead of computing it again.
QString GeneralSettingsController::GetDefaultRootDirectory()
{
    static const std::string keyRoot = "pnm_default_root_direcotry";
    boost::shared_ptr<Zolvex::App::ISettingsManager> store = GetSettingsManager();
    // Only an empty stored value is replaced; a stored root is kept as it is.
    if (store->GetString(keyRoot, std::string()).empty())
        store->SetString(keyRoot, Utf8(GetDefaultPathForProjects("Zolvex Pindrel Studio")));
    return FromUtf8(store->GetString(keyRoot, std::string()));
}

GeneralSettingsController::GeneralSettingsController()
{
    // The subfolder names are appended to the root text directly, with no separator added;
    // toNativeSeparators then puts slashes into the platform's form.
    m_defaultResultsFolderPath = QDir::toNativeSeparators(GetDefaultRootDirectory());
    m_defaultScreenshotsFolderPath = QDir::toNativeSeparators(GetDefaultRootDirectory() + "Screenshots/");
    m_defaultProjectsFolderPath = QDir::toNativeSeparators(GetDefaultRootDirectory() + "Projects/");

    boost::shared_ptr<Zolvex::App::ISettingsManager> user = GetSettingsManager();
    boost::shared_ptr<Zolvex::App::ISettingsManager> product = GetProductSettingsManager();

    // A stored path wins over the default computed above.
    m_resultsFolderPath = FromUtf8(user->GetString(keyResultsFolderPath, Utf8(m_defaultResultsFolderPath)));
    m_screenshotsFolderPath =
        FromUtf8(user->GetString(keyScreenshotsFolderPath, Utf8(m_defaultScreenshotsFolderPath)));
    m_projectsFolderPath = FromUtf8(user->GetString(keyProjectsFolderPath, Utf8(m_defaultProjectsFolderPath)));

    // Enums are stored as plain integers and cast back here.
    m_videoCodecId = VideoCodecId(user->GetInt(keyVideoCodecId, defaultVideoCodecId));
    m_frameRate = user->GetDouble(keyFrameRate, defaultFrameRate);
    m_frameSizeId = FrameSizeId(user->GetInt(keyFrameSize, defaultFrameSize));
    m_frameWidth = user->GetInt(keyOutputFrameWidth, defaultOutputFrameWidth);
    m_frameHeight = user->GetInt(keyOutputFrameHeight, defaultOutputFrameHeight);
    m_audioQuality = Zolvex::Util::AudioQuality(user->GetInt(keyAudioQuality, defaultAudioQuality));

    m_recordKeystrokes = user->GetBool(keyRecordKeystrokes, false);
    m_useClickSounds = user->GetBool(keyUseClickSounds, defaultUseClickSounds);
    m_customClickDownSound = FromUtf8(user->GetString(keyCustomClickDownSound, Utf8(defaultCustomClickDownSound)));
    // The list is stored joined with semicolons; empty parts kept by this split are dropped later
    // by the existence filter.
    m_customClickDownSoundList =
        FromUtf8(user->GetString(keyCustomClickDownSoundList, Utf8(defaultCustomClickDownSoundList.join(";"))))
            .split(";", Qt::KeepEmptyParts);

    m_showCursor = user->GetBool(keyShowCursor, defaultShowCursor);
    m_highlightCursor = user->GetBool(keyHighlightCursor, defaultHighlightCursor);
    m_highlightCursorSize = user->GetInt(keyHighlightCursorSize, defaultHighlightCursorSize);
    // Colors are stored as RGBA text, and the default goes through the same text form before it is
    // parsed.
    m_highlightCursorColor = Zolvex::Util::QColorRGBAFromQString(FromUtf8(
        user->GetString(keyHighlightCursorColor, Utf8(Zolvex::Util::QColorRGBAToQString(defaultHighlightCursorColor)))));
    m_highlightClicks = user->GetBool(keyHighlightClicks, defaultHighlightClicks);
    m_highlightClicksColorLeft = Zolvex::Util::QColorRGBAFromQString(FromUtf8(user->GetString(
        keyHighlightClicksColorLeft, Utf8(Zolvex::Util::QColorRGBAToQString(defaultHighlightClicksColorLeft)))));
    m_highlightClicksColorRight = Zolvex::Util::QColorRGBAFromQString(FromUtf8(user->GetString(
        keyHighlightClicksColorRight, Utf8(Zolvex::Util::QColorRGBAToQString(defaultHighlightClicksColorRight)))));

    // Auto-update and statistics are read from the product store, the store their setters write.
    m_autoUpdateCheckEnabled =
        product->GetBool(keyAutoUpdateCheckEnabled, Zolvex::App::ISettingsManager::DEFAULT_AUTOUPDATE);
    m_allowSendStatistics = product->GetBool(keyAllowSendStatistics, true);
    {
        Zolvex::App::Application* app = Zolvex::App::Application::Instance();
        boost::shared_ptr<Zolvex::App::LookAndFeelManager> lookAndFeel =
            app ? app->GetLookAndFeelManager() : boost::shared_ptr<Zolvex::App::LookAndFeelManager>();
        // Without an application or a look-and-feel manager, the fallback is the default locale
        // constant.
        const std::string current =
            lookAndFeel ? lookAndFeel->GetCurrentLocale() : Zolvex::App::ILookAndFeelManager::localeDefault;
        m_locale = product->GetString(Zolvex::App::ILookAndFeelManager::locale, current);
    }

    m_superSpeedEnabled = user->GetBool(keySuperSpeedEnabled, true);
    m_showCountdownWindow = user->GetBool(keyShowCountdownWindow, defaultShowCountdownWindow);
    m_deleteProjectAfterConversion =
        user->GetBool(keyDeleteProjectAfterConversion, defaultDeleteProjectAfterConversion);
    // Defaults to on only on Windows Vista to 7, the one range where
    // SetDesktopCompositionDisabling accepts changes.
    m_compositionDesktopDisabled = user->GetBool(keyCompositionDesktopDisable, CompositionSwitchApplies());
    m_useDirectXForCapturing = user->GetBool(keyUseDirectXForCapturing, defaultUseDirectXForCapturing);

    // A missing key gives an empty string, which is not four parts and so decodes to the zero
    // area.
    m_userCaptureSelectedArea = DecodeArea(FromUtf8(user->GetString(keyUserCaptureSelectedArea, std::string())));

    m_userSystemAudioEnabled = user->GetBool(keyUserSystemAudioEnabled, defaultUserSystemAudioEnabled);
    {
        // A non-empty probe replaces the audio device manager's check; an empty one falls back to
        // it.
        const bool canGrab = Probe() ? Probe()() : Zolvex::Util::AudioDeviceManager::Instance().CanGrab();
        // The microphone defaults to on unless system audio can be grabbed on Mac or Windows Vista
        // and newer and system audio is already on; with grabbing available and system audio
        // enabled there, the default is off.
        bool microphoneDefault = true;
        if (!canGrab)
            microphoneDefault = true;
        else if (IsMac() || IsWinVistaOrNewer())
            microphoneDefault = !m_userSystemAudioEnabled;
        // The computed default only matters when no value is stored.
        m_userAudioDeviceEnabled = user->GetBool(keyUserAudioDeviceEnabled, microphoneDefault);
    }

    m_userAudioDeviceUids = DecodeUids(FromUtf8(user->GetString(keyUserAudioDeviceUids, std::string())));
    m_lastDesktopScreens = LoadLastDesktopScreens();

    // Runs after reading, so files deleted since the last run vanish from the list; the store
    // keeps the unfiltered text until the list is set again.
    m_customClickDownSoundList = ExistingFiles(m_customClickDownSoundList);

    // Each construction switches the duration limit off in the store, overwriting any earlier
    // value.
    user->SetBool(keyDurationLimitTimerEnabled, false);
}

GeneralSettingsController::~GeneralSettingsController() {}

QList<QRect> GeneralSettingsController::LoadLastDesktopScreens() const
{
    // Reads the stored text on each call; the constructor caches the result in
    // m_lastDesktopScreens.
    return DecodeScreens(FromUtf8(GetSettingsManager()->GetString(keyLastDesktopScreens, std::string())));
}

// Text is left;top;width;height. Exactly four parts are needed, else the zero area, and
// non-numbers become 0, so "10;x;300;200" gives x 10, y 0, 300 by 200.
QRect GeneralSettingsController::DecodeArea(const QString& text)
{
    const QStringList parts = text.split(";", Qt::KeepEmptyParts);
    if (parts.size() != 4)
        return defaultUserCaptureSelectedArea;
    return QRect(ToInt(parts[0]), ToInt(parts[1]), ToInt(parts[2]), ToInt(parts[3]));
}

QString GeneralSettingsController::EncodeArea(const QRect& area)
{
    // QRect(10, 20, 300, 200) becomes "10;20;300;200", which DecodeArea reads back unchanged.
    return QString("%1;%2;%3;%4").arg(area.left()).arg(area.top()).arg(area.width()).arg(area.height());
}

QList<QRect> GeneralSettingsController::DecodeScreens(const QString& text)
{
    QList<QRect> screens;
    // Each screen ends with a semicolon, so the last part is empty and skipped;
    // "0,0,1920,1080;1920,0,1280,1024;" gives two rectangles.
    for (const QString& part : text.split(";", Qt::KeepEmptyParts)) {
        if (part.isEmpty())
            continue;
        const QStringList fields = part.split(",", Qt::KeepEmptyParts);
        // The recorder always writes four fields; a shorter hand-edited part names no screen.
        if (fields.size() < 4)
            continue;
        // Fields past the fourth are ignored.
        screens << QRect(ToInt(fields[0]), ToInt(fields[1]), ToInt(fields[2]), ToInt(fields[3]));
    }
    return screens;
}

QString GeneralSettingsController::EncodeScreens(const QList<QRect>& screens)
{
    QString text;
    for (const QRect& r : screens)
        text += QString("%1,%2,%3,%4;").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height());
    return text;
}

QStringList GeneralSettingsController::DecodeUids(const QString& text)
{
    QStringList uids;
    // Each space-separated part is base64 text decoded back to a UTF-8 uid.
    for (const QString& part : text.split(" ", Qt::KeepEmptyParts))
        uids << QString::fromUtf8(QByteArray::fromBase64(part.toLatin1()));
    return uids;
}

QString GeneralSettingsController::EncodeUids(const QStringList& uids)
{
    QString text;
    // Each uid goes through UTF-8 and then base64, so spaces inside a uid cannot clash with the
    // space separator; the chop removes the trailing one.
    for (const QString& uid : uids)
        text += QString::fromLatin1(uid.toUtf8().toBase64()) + " ";
    if (!text.isEmpty())
        text.chop(1);
    return text;
}

CaptureSettings GeneralSettingsController::GetCaptureSettings(
    boost::shared_ptr<ICaptureSourceSettingsProvider> provider) const
{
    CaptureSettings s;
    s.projectPath = Utf8(m_projectsFolderPath);
    s.codecId = m_videoCodecId;
    s.frameRate = m_frameRate;
    s.frameSizeId = m_frameSizeId;

    int width = 0;
    int height = 0;
    // The unsigned cast also sends negative ids down the custom branch; ids 0 to 2 take the size
    // from the chosen target.
    if (static_cast<unsigned>(m_frameSizeId) > 2u) {
        width = m_frameWidth;
        height = m_frameHeight;
    } else {
        // A chosen monitor wins; otherwise the window's frame is read live, and a vanished window
        // gives the empty rectangle and so 0 by 0.
        const Provider monitor = provider->providerByType(DEVICE_TYPE_MONITOR);
        QRect rect;
        if (monitor.type != DEVICE_TYPE_UNSPECIFIED) {
            rect = monitor.rect;
        } else {
            const Provider window = provider->providerByType(DEVICE_TYPE_WINDOW);
            rect = CaptureWindowRectProvider(window.id).GetCaptureRect();
        }
        // Inclusive corners: a monitor at (0,0)-(1919,1079) is 1920 by 1080.
        width = rect.right() - rect.left() + 1;
        height = rect.bottom() - rect.top() + 1;
        // Halving and quartering divide integers: 1366 by 768 at a quarter is 341 by 192.
        if (m_frameSizeId == FRAME_SIZE_HALF) {
            width /= 2;
            height /= 2;
        } else if (m_frameSizeId == FRAME_SIZE_QUARTER) {
            width /= 4;
            height /= 4;
        }
    }
    // Odd sizes are rounded down to even, so the 341 above becomes 340; custom sizes are rounded
    // too.
    if (width % 2)
        width -= 1;
    if (height % 2)
        height -= 1;
    s.frameWidth = width;
    s.frameHeight = height;

    // The remaining fields are copied from the members as loaded or as last set.
    s.compositionDesktopDisable = m_compositionDesktopDisabled;
    s.useDirectXForCapturing = m_useDirectXForCapturing;
    s.audioQuality = m_audioQuality;
    s.recordKeystrokes = m_recordKeystrokes;
    s.showCursor = m_showCursor;
    s.highlightCursor = m_highlightCursor;
    s.highlightCursorSize = m_highlightCursorSize;
    s.highlightCursorColor = m_highlightCursorColor;
    s.highlightClicks = m_highlightClicks;
    s.highlightClicksColorLeft = m_highlightClicksColorLeft;
    s.highlightClicksColorRight = m_highlightClicksColorRight;
    s.useClickSounds = m_useClickSounds;
    s.customClickDownSound = m_customClickDownSound;
    return s;
}

IGeneralSettingsController::MainWindowGeometry GeneralSettingsController::GetMainWindowGeometry() const
{
    boost::shared_ptr<Zolvex::App::ISettingsManager> user = GetSettingsManager();
    MainWindowGeometry g;
    // Both blobs are stored base64-encoded and decoded here, the reverse of SetMainWindowGeometry.
    g.geometry = QByteArray::fromBase64(Zolvex::Util::VectorByteToQByteArray(user->GetBytes(keyMainWindowGeometry)));
    g.state = QByteArray::fromBase64(Zolvex::Util::VectorByteToQByteArray(user->GetBytes(keyMainWindowState)));
    return g;
}

void GeneralSettingsController::SetMainWindowGeometry(const MainWindowGeometry& g) const
{
    boost::shared_ptr<Zolvex::App::ISettingsManager> user = GetSettingsManager();
    user->SetBytes(keyMainWindowState, Zolvex::Util::QByteArrayToVectorByte(g.state.toBase64()));
    user->SetBytes(keyMainWindowGeometry, Zolvex::Util::QByteArrayToVectorByte(g.geometry.toBase64()));
}

// Each generated setter updates the member and then writes it as UTF-8 to the user store, so
// member and store agree after the call; the bool macro below also takes which store to write, and
// the product-level flags use the product store.
#define ZV_STRING_SETTER(Name, member, key)                                                          \
    void GeneralSettingsController::Name(const QString& value)                                       \
    {                                                                                                \
        member = value;                                                                              \
        GetSettingsManager()->SetString(key, Utf8(member));                                          \
    }

ZV_STRING_SETTER(SetResultsFolderPath, m_resultsFolderPath, keyResultsFolderPath)
ZV_STRING_SETTER(SetScreenshotsFolderPath, m_screenshotsFolderPath, keyScreenshotsFolderPath)
ZV_STRING_SETTER(SetProjectsFolderPath, m_projectsFolderPath, keyProjectsFolderPath)

#define ZV_BOOL_SETTER(Name, member, key, store)                                                     \
    void GeneralSettingsController::Name(bool value)                                                 \
    {                                                                                                \
        member = value;                                                                              \
        store()->SetBool(key, member);                                                               \
    }

ZV_BOOL_SETTER(SetRecordKeystrokes, m_recordKeystrokes, keyRecordKeystrokes, GetSettingsManager)
ZV_BOOL_SETTER(SetUseClickSounds, m_useClickSounds, keyUseClickSounds, GetSettingsManager)
ZV_BOOL_SETTER(SetShowCursor, m_showCursor, keyShowCursor, GetSettingsManager)
ZV_BOOL_SETTER(SetHighlightCursor, m_highlightCursor, keyHighlightCursor, GetSettingsManager)
ZV_BOOL_SETTER(SetHighlightClicks, m_highlightClicks, keyHighlightClicks, GetSettingsManager)
ZV_BOOL_SETTER(SetAutoUpdateCheckEnabled, m_autoUpdateCheckEnabled, keyAutoUpdateCheckEnabled,
               GetProductSettingsManager)
ZV_BOOL_SETTER(SetAllowSendStatistics, m_allowSendStatistics, keyAllowSendStatistics, GetProductSettingsManager)
ZV_BOOL_SETTER(SetSuperSpeedEnabled, m_superSpeedEnabled, keySuperSpeedEnabled, GetSettingsManager)
ZV_BOOL_SETTER(SetShowCountdownWindow, m_showCountdownWindow, keyShowCountdownWindow, GetSettingsManager)
ZV_BOOL_SETTER(SetDeleteProjectAfterConversion, m_deleteProjectAfterConversion, keyDeleteProjectAfterConversion,
               GetSettingsManager)
ZV_BOOL_SETTER(SetUserSystemAudioEnabled, m_userSystemAudioEnabled, keyUserSystemAudioEnabled, GetSettingsManager)
ZV_BOOL_SETTER(SetUserAudioDeviceEnabled, m_userAudioDeviceEnabled, keyUserAudioDeviceEnabled, GetSettingsManager)

void GeneralSettingsController::SetVideoCodecId(VideoCodecId id)
{
    // Member first, then the user store under the key the constructor reads.
    m_videoCodecId = id;
    GetSettingsManager()->SetInt(keyVideoCodecId, m_videoCodecId);
}

void GeneralSettingsController::SetFrameRate(double rate)
{
    m_frameRate = rate;
    GetSettingsManager()->SetDouble(keyFrameRate, m_frameRate);
}

void GeneralSettingsController::SetFrameSizeId(FrameSizeId id)
{
    m_frameSizeId = id;
    // Changing the id leaves the stored custom width and height alone; GetCaptureSettings uses
    // them only for ids above 2.
    GetSettingsManager()->SetInt(keyFrameSize, m_frameSizeId);
}

void GeneralSettingsController::SetFrameWidth(int width)
{
    m_frameWidth = width;
    GetSettingsManager()->SetInt(keyOutputFrameWidth, m_frameWidth);
}

void GeneralSettingsController::SetFrameHeight(int height)
{
    m_frameHeight = height;
    GetSettingsManager()->SetInt(keyOutputFrameHeight, m_frameHeight);
}

void GeneralSettingsController::SetAudioQuality(Zolvex::Util::AudioQuality quality)
{
    m_audioQuality = quality;
    GetSettingsManager()->SetInt(keyAudioQuality, m_audioQuality);
}

void GeneralSettingsController::SetCustomClickDownSound(QString path)
{
    m_customClickDownSound = path;
    GetSettingsManager()->SetString(keyCustomClickDownSound, Utf8(m_customClickDownSound));
}

void GeneralSettingsController::SetCustomClickDownSoundList(QStringList paths)
{
    m_customClickDownSoundList = paths;
    // Joined with semicolons as the constructor splits it, so a path reads back whole only if it
    // holds no semicolon.
    GetSettingsManager()->SetString(keyCustomClickDownSoundList, Utf8(m_customClickDownSoundList.join(";")));
}

void GeneralSettingsController::SetHighlightCursorSize(int size)
{
    m_highlightCursorSize = size;
    GetSettingsManager()->SetInt(keyHighlightCursorSize, m_highlightCursorSize);
}

// Colors are written as RGBA text, the form the constructor parses with QColorRGBAFromQString.
#define ZV_COLOR_SETTER(Name, member, key)                                                           \
    void GeneralSettingsController::Name(const QColor& color)                                        \
    {                                                                                                \
        member = color;                                                                              \
        GetSettingsManager()->SetString(key, Utf8(Zolvex::Util::QColorRGBAToQString(member)));       \
    }

ZV_COLOR_SETTER(SetHighlightCursorColor, m_highlightCursorColor, keyHighlightCursorColor)
ZV_COLOR_SETTER(SetHighlightClicksColorLeft, m_highlightClicksColorLeft, keyHighlightClicksColorLeft)
ZV_COLOR_SETTER(SetHighlightClicksColorRight, m_highlightClicksColorRight, keyHighlightClicksColorRight)

QString GeneralSettingsController::GetGlobalHotkeyStartStopCapture() const
{
    // Hotkeys have no member: each get reads the store with its default fallback, and each set
    // writes the store directly.
    return FromUtf8(GetSettingsManager()->GetString(keyHotkeyStartStop, defaultHotkeyStartStop));
}

void GeneralSettingsController::SetGlobalHotkeyStartStopCapture(const QString& hotkey)
{
    GetSettingsManager()->SetString(keyHotkeyStartStop, Utf8(hotkey));
}

QString GeneralSettingsController::GetGlobalHotkeyPauseResumeCapture() const
{
    return FromUtf8(GetSettingsManager()->GetString(keyHotkeyPauseResume, defaultHotkeyPauseResume));
}

void GeneralSettingsController::SetGlobalHotkeyPauseResumeCapture(const QString& hotkey)
{
    GetSettingsManager()->SetString(keyHotkeyPauseResume, Utf8(hotkey));
}

QString GeneralSettingsController::GetGlobalHotkeyTakeScreenshot() const
{
    return FromUtf8(GetSettingsManager()->GetString(keyHotkeyTakeScreenshot, defaultHotkeyTakeScreenshot));
}

void GeneralSettingsController::SetGlobalHotkeyTakeScreenshot(const QString& hotkey)
{
    GetSettingsManager()->SetString(keyHotkeyTakeScreenshot, Utf8(hotkey));
}

void GeneralSettingsController::SetUserCaptureSelectedArea(const QRect& area)
{
    m_userCaptureSelectedArea = area;
    // Stored as left;top;width;height through EncodeArea.
    GetSettingsManager()->SetString(keyUserCaptureSelectedArea, Utf8(EncodeArea(m_userCaptureSelectedArea)));
}

void GeneralSettingsController::SetUserAudioDeviceUids(const QStringList& uids)
{
    m_userAudioDeviceUids = uids;
    // Stored as space-separated base64 through EncodeUids.
    GetSettingsManager()->SetString(keyUserAudioDeviceUids, Utf8(EncodeUids(m_userAudioDeviceUids)));
}

void GeneralSettingsController::SetLastDesktopScreens(const QList<QRect>& screens)
{
    m_lastDesktopScreens = screens;
    GetSettingsManager()->SetString(keyLastDesktopScreens, Utf8(EncodeScreens(m_lastDesktopScreens)));
}

void GeneralSettingsController::SetDesktopCompositionDisabling(bool value)
{
    // Outside Windows Vista to 7 the call is ignored, leaving member and store untouched.
    if (!CompositionSwitchApplies())
        return;
    m_compositionDesktopDisabled = value;
    GetSettingsManager()->SetBool(keyCompositionDesktopDisable, m_compositionDesktopDisabled);
}

void GeneralSettingsController::SetUseDirectXForCapturing(bool value)
{
    // On Windows 8 and newer the value stays at what was loaded.
    if (IsWin() && IsWin8OrNewer())
        return;
    m_useDirectXForCapturing = value;
    GetSettingsManager()->SetBool(keyUseDirectXForCapturing, m_useDirectXForCapturing);
}

void GeneralSettingsController::ResetCursorEffectsSettingsToDefaults()
{
    // Each value goes through its setter, so the defaults are stored as well as cached; the cursor
    // size uses the literal 60.
    SetShowCursor(true);
    SetHighlightCursor(false);
    SetHighlightCursorSize(60);
    SetHighlightCursorColor(defaultHighlightCursorColor);
    SetHighlightClicks(false);
    SetHighlightClicksColorLeft(defaultHighlightClicksColorLeft);
    SetHighlightClicksColorRight(defaultHighlightClicksColorRight);
    SetUseClickSounds(false);
    SetCustomClickDownSound(defaultCustomClickDownSound);
    SetCustomClickDownSoundList(defaultCustomClickDownSoundList);
}

void GeneralSettingsController::SetDurationLimitEnabled(bool value)
{
    // Only written here and never cached; the constructor resets it to false.
    GetSettingsManager()->SetBool(keyDurationLimitTimerEnabled, value);
}

void GeneralSettingsController::SetLocale(const std::string& locale)
{
    m_locale = locale;
    // Written to the product store under the look-and-feel locale key, the same key the
    // constructor reads.
    GetProductSettingsManager()->SetString(Zolvex::App::ILookAndFeelManager::locale, m_locale);
}

} // namespace Pindrel
} // namespace Zolvex
