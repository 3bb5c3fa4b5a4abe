/*
 * Tests StatisticsHandler in two layers. The first is its static formatters, which turn durations,
 * ratios, ids and device lists into event parameter strings. The second is full handler runs whose
 * events are written as JSON lines to a file the fixture gives the tracker factory. The fixture
 * builds a UserSettingsController over the SettingsFixture stores and passes its general settings
 * to each handler. The handler needs these settings before it tracks anything, and it respects the
 * statistics permission. It starts its tracker before the first event it sends and reports changes
 * to watched preferences. Records and Types read the log back.
 */
#include "settings_fixture.h"

#include "Settings/IGeneralSettingsController.h"
#include "Settings/UserSettingsController.h"
#include "Tracking/StatisticsHandler.h"
#include "Utils/ScopedFunctionCall.h"

#include <Zolvex/Tracking/ApplicationTracker.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace Zolvex::Pindrel;
typedef StatisticsHandler SH;

TEST(StatisticsValues, Duration)
{
    // Milliseconds become whole seconds rounded up to a multiple of ten. For example 10999 ms is
    // 10 s and gives "10", 11000 ms is 11 s and gives "20", and anything under a second gives "0".
    const std::pair<long long, const char*> rows[] = {{0, "0"},     {400, "0"},     {1000, "10"}, {1500, "10"},
                                                      {9500, "10"}, {10999, "10"}, {11000, "20"}, {20500, "20"}};
    for (const auto& row : rows)
        EXPECT_EQ(SH::GetDuration(row.first), row.second) << row.first;
}

TEST(StatisticsValues, FramePercent)
{
    // The ratio is scaled to a percentage and rounded, so 0.955 gives "96" and -1 passes through
    // as "-100".
    const std::pair<double, const char*> rows[] = {{-1.0, "-100"}, {0.955, "96"}, {1.0, "100"}, {0.5, "50"}};
    for (const auto& row : rows)
        EXPECT_EQ(SH::GetFramePercent(row.first), row.second) << row.first;
}

TEST(StatisticsValues, CaptureAreaAndDevicesAndSenders)
{
    EXPECT_EQ(SH::GetCaptureAreaName(0, 1920, 1080), "FULLSCREEN_1920x1080");
    EXPECT_EQ(SH::GetCaptureAreaName(4, 1280, 720), "YOUTUBE_1280x720");
    EXPECT_EQ(SH::GetCaptureAreaName(7, 100, 100), "UNKNOWN");

    struct Row { std::vector<DeviceTypeId> types; const char* names; const char* count; };
    // Names come out sorted whatever the input order, duplicates are kept, and an unknown type is
    // "UNKNOWN". The count is the number of entries, so an empty list gives "" and "0".
    const Row rows[] = {
        {{DEVICE_TYPE_SYSTEM_AUDIO, DEVICE_TYPE_MICROPHONE}, "MICROPHONE SYSTEM_SOUND", "2"},
        {{DEVICE_TYPE_MICROPHONE, DEVICE_TYPE_SYSTEM_AUDIO}, "MICROPHONE SYSTEM_SOUND", "2"},
        {{DEVICE_TYPE_MICROPHONE, DEVICE_TYPE_MICROPHONE}, "MICROPHONE MICROPHONE", "2"},
        {{DeviceTypeId(5)}, "UNKNOWN", "1"},
        {{}, "", "0"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(SH::GetDeviceTypeIdNames(row.types), row.names);
        EXPECT_EQ(SH::GetNumOfAudioSources(row.types), row.count);
    }

    // Sender 5 has no name and falls back to "UNKNOWN" like 0.
    const std::pair<int, const char*> senders[] = {{0, "UNKNOWN"}, {1, "BAR"},        {2, "MENU"},     {3, "HOTKEY"},
                                                   {4, "TRAY"},    {5, "UNKNOWN"},    {6, "USER_TIMER"}, {7, "APP_QUIT"}};
    for (const auto& row : senders)
        EXPECT_EQ(SH::GetActionSenderName(row.first), row.second);
    EXPECT_EQ(SH::GetFrameSizeIdName(1), "1/2_SIZE");
    EXPECT_EQ(SH::GetFrameSizeIdName(10), "UNKNOWN");
    EXPECT_EQ(SH::GetAudioQualityName(5), "44.1 kHz, stereo, 16-bit");
    EXPECT_EQ(SH::GetAudioQualityName(8), "UNKNOWN");
    EXPECT_EQ(SH::GetCodecIdName(1), "CODEC_ID_MJPEG");
}

namespace {

// One line of the event log: its type, its event name and its parameters flattened to strings.
struct Record
{
    std::string type;
    std::string name;
    std::map<std::string, std::string> params;
};

class StatisticsHandlerTest : public SettingsTest::SettingsFixture
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so the UserSettingsController below is built over the
        // fixture's temporary stores.
        SettingsFixture::SetUp();
        log = dir.filePath("events.jsonl");
        // Events go to a file in the temporary folder, and consent from the factory is always
        // granted. The handler's own permission check is therefore what each test varies.
        Zolvex::Tracking::ApplicationTrackerFactory::SetEventLogPath(log);
        Zolvex::Tracking::ApplicationTrackerFactory::SetConsentProvider([] { return true; });
        user.reset(new UserSettingsController());
        settings = user->GetGeneralSettingsController();
    }
    void TearDown() override
    {
        // Released in reverse order of SetUp, before the factory hooks are cleared and the
        // application is torn down.
        settings.reset();
        user.reset();
        Zolvex::Tracking::ApplicationTrackerFactory::SetConsentProvider(nullptr);
        Zolvex::Tracking::ApplicationTrackerFactory::SetEventLogPath(QString());
        SettingsFixture::TearDown();
    }
    std::vector<Record> Records()
    {
        std::vector<Record> records;
        QFile file(log);
        // A missing log, as after QFile::remove, means no records.
        if (!file.open(QIODevice::ReadOnly))
            return records;
        for (const QByteArray& line : file.readAll().split('\n')) {
            // The last split piece after a trailing newline is empty and must be skipped.
            if (line.isEmpty())
                continue;
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            Record r;
            r.type = o["type"].toString().toStdString();
            r.name = o["name"].toString().toStdString();
            const QJsonObject p = o["parameters"].toObject();
            for (auto it = p.begin(); it != p.end(); ++it)
                r.params[it.key().toStdString()] = it.value().toString().toStdString();
            records.push_back(r);
        }
        return records;
    }
    std::vector<std::string> Types()
    {
        std::vector<std::string> types;
        for (const Record& r : Records())
            types.push_back(r.type == "event" ? r.name : r.type);
        return types;
    }

    QString log;
    std::unique_ptr<UserSettingsController> user;
    boost::shared_ptr<IGeneralSettingsController> settings;
};

} // namespace

TEST_F(StatisticsHandlerTest, NothingIsTrackedWithoutConsentAndTheTrackerNeverStarts)
{
    // Permission is withdrawn before the handler exists, so every call below must send nothing.
    settings->SetAllowSendStatistics(false);
    {
        SH handler;
        handler.SetGeneralSettingsController(settings);
        auto initializer = CreateTrackerInitializer(false);
        handler.SetTrackerInitializer(initializer);
        handler.TrackApplicationStarted("DarkPN", "en_US", false);
        handler.TrackCapturePaused(IMainController::Bar);
        handler.TrackMainException("boom", "details");
        settings->SetShowCountdownWindow(false); // a watched preference
        // The tracker initializer is never entered while statistics are disallowed.
        EXPECT_FALSE(initializer->IsScopeEntered());
        EXPECT_TRUE(Types().empty());
    }
    // Leaving still gives the tracker its stop call, and nothing else was sent.
    EXPECT_EQ(Types(), std::vector<std::string>{"stop"});
}

TEST_F(StatisticsHandlerTest, ConsentGivenLaterStartsTheTrackerBeforeTheFirstEvent)
{
    settings->SetAllowSendStatistics(false);
    SH handler;
    handler.SetGeneralSettingsController(settings);
    handler.SetTrackerInitializer(CreateTrackerInitializer(false));
    // Permission is granted after the settings are attached; the next call must start the tracker
    // first.
    settings->SetAllowSendStatistics(true);
    handler.TrackApplicationStarted("DarkPN", "de_DE", true);
    handler.TrackScreenshot(IMainController::Hotkey);
    const std::vector<Record> records = Records();
    // Expected order: "start", then the first-start event carrying only the language, then the
    // screenshot. The product name passed in is not a parameter.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].type, "start");
    EXPECT_EQ(records[1].name, "APP_FIRST_START");
    EXPECT_EQ(records[1].params, (std::map<std::string, std::string>{{"APP_LANGUAGE", "de_DE"}}));
    EXPECT_EQ(records[2].name, "SCREENSHOT");
    EXPECT_EQ(records[2].params.at("METHOD"), "HOTKEY");
}

TEST_F(StatisticsHandlerTest, CaptureEventsCarryTheSettingsAndTheRecording)
{
    settings->SetAllowSendStatistics(true);
    settings->SetShowCursor(true);
    settings->SetHighlightCursor(false);
    settings->SetHighlightClicks(true);
    settings->SetHighlightClicksColorLeft(QColor(255, 0, 0, 255));
    settings->SetHighlightClicksColorRight(QColor(0, 0, 255, 128));
    settings->SetUseClickSounds(false);
    SH handler;
    handler.SetGeneralSettingsController(settings);
    SH::ExtendCaptureInfo info;
    info.screenTypeId = 0;
    info.width = 1920;
    info.height = 1080;
    info.audioSources = {DEVICE_TYPE_SYSTEM_AUDIO, DEVICE_TYPE_MICROPHONE};
    // 11000 ms and 0.955 are the values traced in Duration and FramePercent: "20" and "96".
    info.durationMs = 11000;
    info.frameRateRatio = 0.955;
    info.sender = IMainController::UserTimer;
    handler.TrackCaptureFinished(boost::shared_ptr<IProject>(), settings, info);
    const std::vector<Record> records = Records();
    ASSERT_EQ(records.size(), 1u);
    const auto& p = records[0].params;
    EXPECT_EQ(records[0].name, "CAPTURE_FINISH");
    EXPECT_EQ(p.at("CAPTURE_AREA"), "FULLSCREEN_1920x1080");
    EXPECT_EQ(p.at("AUDIO_SOURCE"), "MICROPHONE SYSTEM_SOUND");
    EXPECT_EQ(p.at("QUANTITY_AUDIO_SOURCE"), "2");
    EXPECT_EQ(p.at("DURATION"), "20");
    EXPECT_EQ(p.at("FRAME_PERCENT"), "96");
    EXPECT_EQ(p.at("METHOD"), "USER_TIMER");
    EXPECT_EQ(p.at("FPS"), "30");
    EXPECT_EQ(p.at("CODEC"), "CODEC_ID_H264");
    EXPECT_EQ(p.at("CURSOR"), "SHOW");
    // Only clicks are highlighted, so effects read "CLICK", and the size and sound keys of the
    // disabled effects are left out.
    EXPECT_EQ(p.at("CURSOR_EFFECTS"), "CLICK");
    EXPECT_EQ(p.at("HIGHLIGHT_CLICKS_COLOR_L"), "#ff0000ff");
    EXPECT_EQ(p.at("HIGHLIGHT_CLICKS_COLOR_R"), "#0000ff80");
    EXPECT_EQ(p.count("HIGHLIGHT_CURSOR_SIZE"), 0u);
    EXPECT_EQ(p.count("CLICK_SOUND_TYPE"), 0u);
    EXPECT_EQ(p.at("IM"), "NO");

    // Cursor hidden: no other effect keys.
    settings->SetShowCursor(false);
    SH::Parameters effects;
    // Fills from the settings alone, without tracking an event.
    SH::FillEffectsParameters(*settings, effects);
    EXPECT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects.at("CURSOR"), "HIDE");
}

TEST_F(StatisticsHandlerTest, WatchedPreferencesAreReported)
{
    settings->SetAllowSendStatistics(true);
    SH handler;
    handler.SetGeneralSettingsController(settings);
    struct Row { std::function<void()> change; std::vector<std::string> reported; };
    const Row rows[] = {
        {[&] { handler.SettingChangedBool(IGeneralSettingsController::keyShowCountdownWindow, false, {}); }, {"COUNTDOWN=NO"}},
        {[&] { handler.SettingChangedBool(IGeneralSettingsController::keyShowCountdownWindow, true, {}); }, {}},
        {[&] { handler.SettingChangedBool(IGeneralSettingsController::keyShowCountdownWindow, true, false); },
         {"COUNTDOWN=YES"}},
        {[&] { handler.SettingChangedInt(IGeneralSettingsController::keyVideoCodecId, 1, {}); }, {"CODEC=1"}},
        {[&] { handler.SettingChangedDouble(IGeneralSettingsController::keyFrameRate, 15.0, 30.0); }, {"FPS=15"}},
        {[&] { handler.SettingChangedString(IGeneralSettingsController::keyHotkeyStartStop, "Ctrl+Alt+2", {}); }, {}},
        {[&] { handler.SettingChangedBool("show_cursor", false, true); }, {}},
    };
    for (const Row& row : rows) {
        // Cleared before each row, so each row sees only its own parameters.
        QFile::remove(log);
        row.change();
        std::vector<std::string> reported;
        for (const Record& r : Records())
            for (const auto& p : r.params)
                reported.push_back(p.first + "=" + p.second);
        EXPECT_EQ(reported, row.reported);
    }
    // Through the store itself: the observer is registered by the handler.
    QFile::remove(log);
    settings->SetShowCountdownWindow(false);
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0].params.at("COUNTDOWN"), "NO");
}

TEST_F(StatisticsHandlerTest, ExportEventsAndTheSelectButton)
{
    settings->SetAllowSendStatistics(true);
    SH handler;
    handler.SetGeneralSettingsController(settings);
    const std::string empty;
    // A failed export and a missing output pointer both report "ERROR", whether or not a string is
    // given.
    handler.TrackExportMacDorun(false, &empty);
    handler.TrackExportMacDorun(false, nullptr);
    handler.TrackExportMacDorun(true, nullptr);
    // The first argument names the parameter whose value becomes "SUCCESS"; other parameters pass
    // through.
    handler.TrackExport("ITUNES", true, SH::Parameters{{"ITUNES", "x"}, {"FORMAT", "mp4"}});
    Provider window;
    window.rect = QRect(0, 0, 1280, 720);
    window.name = "Secret document - Editor";
    handler.TrackClickSelectButton(window);
    const std::vector<Record> r = Records();
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].params.at("EDIT_MAC"), "ERROR");
    EXPECT_EQ(r[1].params.at("EDIT_MAC"), "ERROR");
    EXPECT_EQ(r[2].params.at("EDIT_MAC"), "SUCCESS");
    EXPECT_EQ(r[3].params, (std::map<std::string, std::string>{{"ITUNES", "SUCCESS"}, {"FORMAT", "mp4"}}));
    // Another program's window title never leaves the machine.
    EXPECT_EQ(r[4].params, (std::map<std::string, std::string>{{"FRAME_SIZE", "1280x720"}}));
}

TEST_F(StatisticsHandlerTest, DestroyingACopyLeavesTheTrackerRunning)
{
    settings->SetAllowSendStatistics(true);
    auto initializer = CreateTrackerInitializer(true);
    {
        SH handler;
        handler.SetGeneralSettingsController(settings);
        handler.SetTrackerInitializer(initializer);
        {
            // A copy uses the same tracker, and destroying it must not send "stop".
            SH copy(handler);
            copy.TrackCapturePaused(IMainController::Tray);
        }
        EXPECT_TRUE(initializer->IsScopeEntered());
        handler.TrackCapturePaused(IMainController::Bar);
        EXPECT_EQ(Types(), (std::vector<std::string>{"start", "CAPTURE_PAUSED", "CAPTURE_PAUSED"}));
    }
    // Only destroying the last handler sends "stop".
    EXPECT_EQ(Types().back(), "stop");
}

TEST_F(StatisticsHandlerTest, TrackingBeforeTheSettingsIsAnError)
{
    SH handler;
    // Tracking without first attaching general settings throws std::logic_error.
    EXPECT_THROW(handler.TrackCapturePaused(IMainController::Bar), std::logic_error);
}
