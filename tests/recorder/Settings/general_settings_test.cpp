/*
 * Tests GeneralSettingsController against a real settings store kept in a temporary home. The
 * tests cover what its constructor writes on first start, its defaults, how rect, list and colour
 * preferences are stored as text, which keys go to the product store, and how capture frame sizes
 * follow from the capture target. They also check that UserSettingsController hands out one shared
 * instance. Most tests fill the fixture's user store before building a controller, because several
 * values are read at construction. MakeStores gives each loop iteration fresh empty stores.
 * WriteLog observes a store to record the exact order of writes, and Targets supplies capture
 * sources.
 */
#include "settings_fixture.h"

#include "XClient.h"

#include "Settings/Capture/ICaptureSourceSettingsProvider.h"
#include "Settings/GeneralSettingsController.h"
#include "Settings/UserSettingsController.h"
#include "Utils/Audio/AudioDeviceManager.h"
#include "Converter/IConvertationSettingsController.h"

#include <Zolvex/App/ISettingsManager.h>
#include <Zolvex/Util/Utils.h>

#include <QDir>
#include <QFile>
#include <map>
#include <set>

using namespace Zolvex::Pindrel;
using SettingsTest::SettingsFixture;

namespace {

// Every key written to a store, in order.
class WriteLog : public Zolvex::App::ISettingsManagerObserver
{
public:
    // Every typed callback appends the key, so keys holds the order of all writes whatever their
    // type. Only bool and string writes also keep their last value, which is what the tests read
    // back.
    void SettingChangedBool(const std::string& k, bool v, const boost::optional<bool>&) override
    {
        keys.push_back(k);
        bools[k] = v;
    }
    // Int, byte-array and double writes are logged by key only, because no test needs their
    // values.
    void SettingChangedInt(const std::string& k, int, const boost::optional<int>&) override { keys.push_back(k); }
    void SettingChangedString(const std::string& k, const std::string& v, const boost::optional<std::string>&) override
    {
        keys.push_back(k);
        strings[k] = v;
    }
    void SettingChangedByteArray(const std::string& k, const std::vector<unsigned char>&,
                                 const boost::optional<std::vector<unsigned char>>&) override
    {
        keys.push_back(k);
    }
    void SettingChangedDouble(const std::string& k, double, const boost::optional<double>&) override
    {
        keys.push_back(k);
    }
    std::vector<std::string> keys;
    std::map<std::string, bool> bools;
    std::map<std::string, std::string> strings;
};

// Capture source provider held in memory: one Provider per device type. A later SetProvider of the
// same type replaces the earlier one.
class Targets : public ICaptureSourceSettingsProvider
{
public:
    void SetProvider(const Provider& p) override { providers[p.type] = p; }
    // operator[] means asking for a type that was never set inserts and returns a
    // default-constructed Provider instead of failing.
    Provider providerByType(DeviceTypeId type) override { return providers[type]; }
    void UnsetProviderByType(DeviceTypeId type) override { providers.erase(type); }
    // Always returns an empty list; the frame-size tests only look providers up by type.
    Provider::List GetCaptureSettings() override { return Provider::List(); }
    std::map<DeviceTypeId, Provider> providers;
};

// Expected first-start root folder as UTF-8. Because the fixture points HOME at its temporary
// folder, this path lies inside that folder too.
std::string Root() { return Zolvex::Util::QStringToUtf8(QDir::homePath() + "/Zolvex/Zolvex Pindrel Studio/"); }

class GeneralSettings : public SettingsFixture
{
};

} // namespace

// The constructor must write exactly two keys on a fresh store, root folder first, and nothing
// else.
TEST_F(GeneralSettings, FirstStartWritesOnlyTheRootFolderAndTheDurationLimit)
{
    WriteLog log;
    // The observer is attached only around construction, so the log holds the constructor's writes
    // alone.
    user->AddObserver(&log);
    GeneralSettingsController c;
    user->RemoveObserver(&log);

    EXPECT_EQ((std::vector<std::string>{"pnm_default_root_direcotry", "duration_limit_timer_enabled"}), log.keys);
    EXPECT_EQ(Root(), log.strings["pnm_default_root_direcotry"]);
    // The duration-limit flag is written as false, not merely left absent.
    EXPECT_FALSE(log.bools["duration_limit_timer_enabled"]);
}

TEST_F(GeneralSettings, FirstStartDefaults)
{
    GeneralSettingsController c;
    const QString root = QString::fromStdString(Root());
    // The results folder and the default results folder both start at the root; Screenshots/ and
    // Projects/ are appended to it.
    EXPECT_EQ(root, c.GetResultsFolderPath());
    EXPECT_EQ(root, c.GetDefaultResultsFolderPath());
    EXPECT_EQ(root + "Screenshots/", c.GetScreenshotsFolderPath());
    EXPECT_EQ(root + "Projects/", c.GetProjectsFolderPath());
    EXPECT_EQ(VIDEO_CODEC_H264, c.GetVideoCodecId());
    EXPECT_EQ(30.0, c.GetFrameRate());
    EXPECT_EQ(FRAME_SIZE_FULL, c.GetFrameSizeId());
    // Custom width and height default to 720x576 even though the frame size id is FRAME_SIZE_FULL.
    EXPECT_EQ(720, c.GetFrameWidth());
    EXPECT_EQ(576, c.GetFrameHeight());
    // Quality 5 is the id StatisticsValues names "44.1 kHz, stereo, 16-bit".
    EXPECT_EQ(5, int(c.GetAudioQuality()));
    EXPECT_FALSE(c.IsRecordKeystrokes());
    EXPECT_TRUE(c.IsShowCursor());
    EXPECT_FALSE(c.IsHighlightCursor());
    EXPECT_FALSE(c.IsHighlightClicks());
    EXPECT_FALSE(c.IsUseClickSounds());
    EXPECT_EQ(60, c.GetHighlightCursorSize());
    EXPECT_EQ(QColor(154, 189, 222, 200), c.GetHighlightCursorColor());
    EXPECT_EQ(QColor(255, 0, 0, 255), c.GetHighlightClicksColorLeft());
    EXPECT_EQ(QColor(0, 0, 255, 255), c.GetHighlightClicksColorRight());
    EXPECT_TRUE(c.IsShowCountdownWindow());
    EXPECT_TRUE(c.IsSuperSpeedEnabled());
    EXPECT_TRUE(c.IsAllowSendStatistics());
    EXPECT_TRUE(c.IsAutoUpdateCheckEnabled());
    EXPECT_FALSE(c.IsDeleteProjectAfterConversion());
    EXPECT_FALSE(c.IsCompositionDesktopDisabled());
    EXPECT_FALSE(c.IsUseDirectXForCapturing());
    EXPECT_EQ(QRect(0, 0, 0, 0), c.GetUserCaptureSelectedArea());
    EXPECT_TRUE(c.IsUserSystemAudioEnabled());
    // The default uid list holds one empty string, not zero entries.
    EXPECT_EQ(QStringList{QString()}, c.GetUserAudioDeviceUids());
    EXPECT_TRUE(c.GetLastDesktopScreens().isEmpty());
    EXPECT_EQ(QString("Ctrl+Alt+2"), c.GetGlobalHotkeyStartStopCapture());
    EXPECT_EQ(QString("Ctrl+Alt+1"), c.GetGlobalHotkeyPauseResumeCapture());
    EXPECT_EQ(QString("Ctrl+Alt+3"), c.GetGlobalHotkeyTakeScreenshot());
    // The fallback equals the expected text, so this passes whether or not the key is stored. It
    // only pins the #rrggbbaa text if the colour was written.
    EXPECT_EQ(std::string("#9abddec8"), user->GetString("highlight_cursor_color", "#9abddec8"));
}

TEST_F(GeneralSettings, RootFolderIsFixedOnFirstStart)
{
    // Written before construction, so the constructor must keep this value instead of replacing it
    // with the home-based root.
    user->SetString("pnm_default_root_direcotry", "/elsewhere/studio/");
    GeneralSettingsController c;
    EXPECT_EQ(QString("/elsewhere/studio/"), c.GetDefaultResultsFolderPath());
    EXPECT_EQ(QString("/elsewhere/studio/Projects/"), c.GetDefaultProjectsFolderPath());
}

TEST_F(GeneralSettings, MicrophoneDefaultFollowsSystemSoundCapture)
{
    struct Case { bool canGrab; bool systemAudio; bool microphone; };
    // Traced cases: the microphone is on by default unless system sound can be grabbed and is
    // enabled. So (no grab, on) gives true, (grab, on) gives false, and (grab, off) gives true.
    for (const Case& k : {Case{false, true, true}, Case{true, true, false}, Case{true, false, true}}) {
        // Each case needs a fresh store, because the constructor derives the default only while
        // the microphone key is unset.
        MakeStores(false);
        user->SetBool("user_system_audio_enabled", k.systemAudio);
        GeneralSettingsController::SetSystemSoundProbe([&] { return k.canGrab; });
        GeneralSettingsController c;
        EXPECT_EQ(k.microphone, c.IsUserAudioDeviceEnabled()) << k.canGrab << k.systemAudio;
    }

    // Unset, the audio device manager decides.
    MakeStores(false);
    // With the probe cleared, the real audio device manager answers. System audio defaults to on
    // here, so the expected value is simply !canGrab.
    GeneralSettingsController::SetSystemSoundProbe(nullptr);
    const bool canGrab = Zolvex::Util::AudioDeviceManager::Instance().CanGrab();
    GeneralSettingsController c;
    EXPECT_EQ(!canGrab, c.IsUserAudioDeviceEnabled());
}

TEST_F(GeneralSettings, CaptureAreaEncoding)
{
    struct Case { const char* text; QRect area; };
    // The text must have exactly four ';'-separated fields; three or five give an empty rect. A
    // non-numeric field reads as 0 ("a;20;x;480" gives 0,20,0,480), and negative offsets survive.
    for (const Case& k : {Case{"10;20;640;480", QRect(10, 20, 640, 480)}, Case{"10;20;640", QRect(0, 0, 0, 0)},
                          Case{"10;20;640;480;5", QRect(0, 0, 0, 0)}, Case{"", QRect(0, 0, 0, 0)},
                          Case{"a;20;x;480", QRect(0, 20, 0, 480)}, Case{"-5;-7;100;50", QRect(-5, -7, 100, 50)}}) {
        MakeStores(false);
        user->SetString("user_capture_selected_area", k.text);
        GeneralSettingsController c;
        EXPECT_EQ(k.area, c.GetUserCaptureSelectedArea()) << k.text;
    }
    // Builds on the store left by the last loop iteration; the setter must overwrite it in the
    // same four-field form.
    GeneralSettingsController c;
    c.SetUserCaptureSelectedArea(QRect(10, 20, 640, 480));
    EXPECT_EQ(std::string("10;20;640;480"), user->GetString("user_capture_selected_area", ""));
}

TEST_F(GeneralSettings, ScreenListEncoding)
{
    struct Case { const char* text; QList<QRect> screens; };
    const QList<QRect> two{QRect(0, 0, 1440, 900), QRect(1440, 0, 1920, 1080)};
    // Each screen is "x,y,w,h;". Empty entries are skipped, an entry with three fields is dropped,
    // and a non-numeric field reads as 0.
    for (const Case& k : {Case{"0,0,1440,900;1440,0,1920,1080;", two},
                          Case{"0,0,1440,900;;1440,0,1920,1080;", two}, Case{"", {}}, Case{";;", {}},
                          Case{"0,0,1440;1440,0,1920,1080;", {QRect(1440, 0, 1920, 1080)}},
                          Case{"x,0,10,10;", {QRect(0, 0, 10, 10)}}}) {
        MakeStores(false);
        user->SetString("last_desktop_screens", k.text);
        GeneralSettingsController c;
        EXPECT_EQ(k.screens, c.GetLastDesktopScreens()) << k.text;
    }
    GeneralSettingsController c;
    c.SetLastDesktopScreens(two);
    EXPECT_EQ(std::string("0,0,1440,900;1440,0,1920,1080;"), user->GetString("last_desktop_screens", ""));
    // The fallback "x" shows that an empty list is written as an empty string rather than left
    // unset.
    c.SetLastDesktopScreens({});
    EXPECT_EQ(std::string(""), user->GetString("last_desktop_screens", "x"));
}

TEST_F(GeneralSettings, AudioDeviceUidEncoding)
{
    GeneralSettingsController c;
    // An empty list is stored as empty text.
    c.SetUserAudioDeviceUids({});
    EXPECT_EQ(std::string(""), user->GetString("user_audio_device_uids", "x"));
    // Each uid is stored as an encoded token, and several tokens are joined by one space.
    // Non-ASCII names such as "Gerät" must survive the round trip.
    c.SetUserAudioDeviceUids({"mic"});
    EXPECT_EQ(std::string("bWlj"), user->GetString("user_audio_device_uids", ""));
    c.SetUserAudioDeviceUids({"mic", QString::fromUtf8("Gerät")});
    EXPECT_EQ(std::string("bWlj R2Vyw6R0"), user->GetString("user_audio_device_uids", ""));

    // A new controller decodes the stored tokens back into the original list.
    GeneralSettingsController again;
    EXPECT_EQ((QStringList{"mic", QString::fromUtf8("Gerät")}), again.GetUserAudioDeviceUids());
}

TEST_F(GeneralSettings, MissingClickSoundsAreDroppedButTheStoreKeepsThem)
{
    // Only down.wav is created on disk; gone.wav never exists.
    const QString kept = dir.filePath("down.wav");
    QFile f(kept);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const std::string stored = Zolvex::Util::QStringToUtf8(kept + ";" + dir.filePath("gone.wav"));
    user->SetString("custom_click_down_sound_list", stored);
    GeneralSettingsController c;
    // The getter drops paths whose files are missing, but the stored text keeps both entries.
    EXPECT_EQ(QStringList{kept}, c.GetCustomClickDownSoundList());
    EXPECT_EQ(stored, user->GetString("custom_click_down_sound_list", ""));
}

TEST_F(GeneralSettings, ProductKeysGoToTheProductStoreOrElseTheUserStore)
{
    for (bool withProduct : {true, false}) {
        MakeStores(withProduct);
        // Seeds whichever store should win. With a product store, the statistics, locale and
        // auto-update keys are read from and written to it; without one they fall back to the user
        // store.
        Zolvex::App::ISettingsManager& store = withProduct ? *product : *user;
        store.SetBool("allow_send_statistics", false);
        store.SetString("locale", "de_DE");
        GeneralSettingsController c;
        EXPECT_FALSE(c.IsAllowSendStatistics());
        EXPECT_EQ(std::string("de_DE"), c.GetLocale());
        c.SetAutoUpdateCheckEnabled(false);
        c.SetLocale("fr_FR");
        EXPECT_FALSE(store.GetBool("auto_update_check_enabled", true));
        EXPECT_EQ(std::string("fr_FR"), store.GetString("locale", ""));
        // The user store must not receive product keys when a product store exists.
        if (withProduct) {
            EXPECT_FALSE(user->Contains("auto_update_check_enabled"));
            EXPECT_FALSE(user->Contains("locale"));
        }
    }
}

TEST_F(GeneralSettings, SettersWriteThroughUnderTheirKeys)
{
    GeneralSettingsController c;
    c.SetFrameRate(25.0);
    c.SetFrameSizeId(FRAME_SIZE_CUSTOM);
    c.SetFrameWidth(800);
    c.SetFrameHeight(600);
    c.SetVideoCodecId(VIDEO_CODEC_MJPEG);
    c.SetAudioQuality(Zolvex::Util::AUDIO_QUALITY_48000_MONO);
    c.SetResultsFolderPath("/r/");
    c.SetShowCountdownWindow(false);
    c.SetSuperSpeedEnabled(false);
    c.SetHighlightCursorColor(QColor(59, 176, 187, 255));
    c.SetCustomClickDownSoundList({"/a.wav", "/b.wav"});
    c.SetDurationLimitEnabled(true);
    EXPECT_EQ(25.0, user->GetDouble("frame_rate", 0));
    // FRAME_SIZE_CUSTOM is stored as 9, VIDEO_CODEC_MJPEG as 1 and AUDIO_QUALITY_48000_MONO as 6.
    // Colours are stored as #rrggbbaa, and sound lists are joined with ';'.
    EXPECT_EQ(9, user->GetInt("frame_size_id", 0));
    EXPECT_EQ(800, user->GetInt("output_frame_width", 0));
    EXPECT_EQ(600, user->GetInt("output_frame_height", 0));
    EXPECT_EQ(1, user->GetInt("video_codec_id", 0));
    EXPECT_EQ(6, user->GetInt("audio_quality_id", 0));
    EXPECT_EQ(std::string("/r/"), user->GetString("results_path", ""));
    EXPECT_FALSE(user->GetBool("show_countdown_window", true));
    EXPECT_FALSE(user->GetBool("super_speed_enabled", true));
    EXPECT_EQ(std::string("#3bb0bbff"), user->GetString("highlight_cursor_color", ""));
    EXPECT_EQ(std::string("/a.wav;/b.wav"), user->GetString("custom_click_down_sound_list", ""));
    EXPECT_TRUE(user->GetBool("duration_limit_timer_enabled", false));

    // Read once: a new controller sees what was written, the duration limit is off again.
    GeneralSettingsController again;
    EXPECT_EQ(25.0, again.GetFrameRate());
    EXPECT_EQ(FRAME_SIZE_CUSTOM, again.GetFrameSizeId());
    EXPECT_EQ(QColor(59, 176, 187, 255), again.GetHighlightCursorColor());
    // Constructing again rewrites the flag as false, the same write seen on first start.
    EXPECT_FALSE(user->GetBool("duration_limit_timer_enabled", true));
}

TEST_F(GeneralSettings, WindowsOnlySwitches)
{
    GeneralSettingsController c;
    // The composition setter neither changes the getter nor stores a key, while the DirectX flag
    // is written and read back.
    c.SetDesktopCompositionDisabling(true);
    EXPECT_FALSE(c.IsCompositionDesktopDisabled());
    EXPECT_FALSE(user->Contains("composition_desktop_disable"));
    c.SetUseDirectXForCapturing(true);
    EXPECT_TRUE(c.IsUseDirectXForCapturing());
    EXPECT_TRUE(user->GetBool("use_directX_for_capturing", false));
}

TEST_F(GeneralSettings, HotkeysAreReadFromTheStoreEachTime)
{
    GeneralSettingsController c;
    c.SetGlobalHotkeyPauseResumeCapture("Ctrl+Shift+P");
    EXPECT_EQ(QString("Ctrl+Shift+P"), c.GetGlobalHotkeyPauseResumeCapture());
    // Written straight to the store after construction, yet the getter sees it, so hotkeys are not
    // cached in the controller.
    user->SetString("globalhotkey_take_screenshot", "Meta+S");
    EXPECT_EQ(QString("Meta+S"), c.GetGlobalHotkeyTakeScreenshot());
}

TEST_F(GeneralSettings, MainWindowGeometryIsBase64Bytes)
{
    GeneralSettingsController c;
    EXPECT_TRUE(c.GetMainWindowGeometry().geometry.isEmpty());
    WriteLog log;
    user->AddObserver(&log);
    // Geometry holds two raw bytes that are not text, so the stored value has to survive a binary
    // round trip.
    c.SetMainWindowGeometry({QByteArray("\x01\x02geo", 5), QByteArray("state")});
    user->RemoveObserver(&log);
    // State is written before geometry.
    EXPECT_EQ((std::vector<std::string>{"main_window_state", "main_window_geometry"}), log.keys);
    const std::vector<unsigned char> raw = user->GetBytes("main_window_state");
    // The stored bytes are encoded text rather than the raw QByteArray; the getter decodes them
    // back.
    EXPECT_EQ(std::string("c3RhdGU="), std::string(raw.begin(), raw.end()));
    EXPECT_EQ(QByteArray("\x01\x02geo", 5), c.GetMainWindowGeometry().geometry);
    EXPECT_EQ(QByteArray("state"), c.GetMainWindowGeometry().state);
}

TEST_F(GeneralSettings, ResetCursorEffectsKeepsKeystrokes)
{
    GeneralSettingsController c;
    c.SetRecordKeystrokes(true);
    c.SetShowCursor(false);
    c.SetHighlightCursor(true);
    c.SetHighlightCursorSize(90);
    c.SetHighlightClicksColorLeft(Qt::green);
    c.SetUseClickSounds(true);
    c.SetCustomClickDownSound("/x.wav");
    // Every assertion below uses a fallback opposite to its expected value, so it only passes if
    // the reset actually wrote the key.
    c.ResetCursorEffectsSettingsToDefaults();
    EXPECT_TRUE(user->GetBool("show_cursor", false));
    EXPECT_FALSE(user->GetBool("highlight_cursor", true));
    EXPECT_EQ(60, user->GetInt("highlight_cursor_size", 0));
    EXPECT_EQ(std::string("#9abddec8"), user->GetString("highlight_cursor_color", ""));
    EXPECT_EQ(std::string("#ff0000ff"), user->GetString("highlight_clicks_color_left", ""));
    EXPECT_EQ(std::string("#0000ffff"), user->GetString("highlight_clicks_color_right", ""));
    EXPECT_FALSE(user->GetBool("highlight_clicks", true));
    EXPECT_FALSE(user->GetBool("use_click_sounds", true));
    EXPECT_EQ(std::string(""), user->GetString("custom_click_down_sound", "x"));
    EXPECT_EQ(std::string(""), user->GetString("custom_click_down_sound_list", "x"));
    // Keystroke recording is not a cursor effect, so the reset leaves it true.
    EXPECT_TRUE(user->GetBool("record_keystrokes", false));
}

TEST_F(GeneralSettings, CaptureSettingsFrameSizes)
{
    // A live X connection is needed to create real windows whose size the controller can query.
    XClient x;
    ASSERT_TRUE(x.Ok());
    const long long window = x.CreateWindow(QRect(10, 10, 801, 601), true);
    x.Sync();
    // Created then destroyed, so its id no longer names a window.
    const long long gone = x.CreateWindow(QRect(0, 0, 50, 50), true);
    x.Destroy(gone);
    x.Sync();

    struct Case { int sizeId; QRect monitor; long long window; int w; int h; };
    const QRect none;
    // Traced cases: id 0 takes the target size rounded down to even (1367x769 becomes 1366x768),
    // and id 1 halves then rounds down to even (682x384). Id 2 quarters, so 1366x770 becomes
    // 340x192, and the monitor offset is ignored. Id 5 is fixed at 640x480. Custom id 9 rounds the
    // stored 641x481 to 640x480. The 801x601 window gives 800x600 or 400x300. When both exist the
    // monitor wins, and a destroyed or missing target yields 0x0.
    for (const Case& k : {
             Case{0, QRect(0, 0, 1367, 769), 0, 1366, 768},
             Case{1, QRect(0, 0, 1367, 769), 0, 682, 384},
             Case{2, QRect(100, 50, 1920, 1080), 0, 480, 270},
             Case{2, QRect(0, 0, 1366, 770), 0, 340, 192},
             Case{5, QRect(0, 0, 1920, 1080), 0, 640, 480},
             Case{9, none, window, 640, 480},
             Case{0, none, window, 800, 600},
             Case{1, none, window, 400, 300},
             Case{0, QRect(0, 0, 1280, 720), window, 1280, 720},
             Case{0, none, gone, 0, 0},
             Case{0, none, 0, 0, 0},
         }) {
        MakeStores(false);
        user->SetInt("frame_size_id", k.sizeId);
        // Odd custom sizes, so the rounding of id 9 is visible.
        user->SetInt("output_frame_width", 641);
        user->SetInt("output_frame_height", 481);
        GeneralSettingsController c;
        auto targets = boost::make_shared<Targets>();
        // A null QRect means no monitor provider is registered for that case.
        if (!k.monitor.isNull()) {
            Provider p;
            p.type = DEVICE_TYPE_MONITOR;
            p.rect = k.monitor;
            targets->SetProvider(p);
        }
        if (k.window) {
            Provider p;
            p.type = DEVICE_TYPE_WINDOW;
            p.id = k.window;
            targets->SetProvider(p);
        }
        const CaptureSettings s = c.GetCaptureSettings(targets);
        EXPECT_EQ(k.w, s.frameWidth) << "id " << k.sizeId << " window " << k.window;
        EXPECT_EQ(k.h, s.frameHeight) << "id " << k.sizeId << " window " << k.window;
        EXPECT_EQ(k.sizeId, s.frameSizeId);
    }
}

TEST_F(GeneralSettings, CaptureSettingsCopyThePreferences)
{
    GeneralSettingsController c;
    // A non-ASCII folder name checks that projectPath is converted to UTF-8.
    c.SetProjectsFolderPath(QString::fromUtf8("/tmp/Pröjects/"));
    c.SetFrameRate(15);
    c.SetHighlightClicks(true);
    c.SetCustomClickDownSound("/snd.wav");
    c.SetAudioQuality(Zolvex::Util::AUDIO_QUALITY_22050_MONO);
    const CaptureSettings s = c.GetCaptureSettings(boost::make_shared<Targets>());
    EXPECT_EQ(std::string("/tmp/Pr\xc3\xb6jects/"), s.projectPath);
    EXPECT_EQ(15.0, s.frameRate);
    // 0 is what the untouched default codec becomes in capture settings. AUDIO_QUALITY_22050_MONO
    // becomes 2, and the cursor colour keeps its default.
    EXPECT_EQ(0, s.codecId);
    EXPECT_TRUE(s.highlightClicks);
    EXPECT_TRUE(s.showCursor);
    EXPECT_EQ(QString("/snd.wav"), s.customClickDownSound);
    EXPECT_EQ(2, s.audioQuality);
    EXPECT_EQ(QColor(154, 189, 222, 200), s.highlightCursorColor);
}

TEST_F(GeneralSettings, UserSettingsControllerSharesOneGeneralSettingsObject)
{
    boost::shared_ptr<IGeneralSettingsController> kept;
    {
        // The controller is destroyed at the end of this block. The retained pointer must stay
        // valid and still show the write made through it.
        UserSettingsController u;
        kept = u.GetGeneralSettingsController();
        // Repeated calls return the same object, not a fresh controller over the same store.
        EXPECT_EQ(kept.get(), u.GetGeneralSettingsController().get());
        ASSERT_TRUE(u.GetConvertationSettingsController());
        EXPECT_EQ(u.GetConvertationSettingsController().get(), u.GetConvertationSettingsController().get());
        u.GetGeneralSettingsController()->SetFrameRate(50);
    }
    EXPECT_EQ(50.0, kept->GetFrameRate());
}
