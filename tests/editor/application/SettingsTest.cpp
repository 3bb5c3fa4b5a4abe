/*
 * Checks the Settings accessors against SettingsFixture's temporary INI store. A fresh store gives
 * every default, and each setter writes its own key, with the value surviving reopen. The
 * export-folder default follows HOME until a value is stored, and resource files resolve to
 * absolute paths in the resource folder. Any access without an application throws
 * std::logic_error. Path defaults are built from HOME, which the fixture points at its temporary
 * folder, and are compared after QDir::cleanPath.
 */
#include "SettingsFixture.h"

#include "application/Settings/Settings.h"

#include <Zolvex/App/ISettingsManager.h>
#include <Zolvex/App/Paths.h>

#include <QDir>
#include <QFileInfo>

#include <functional>

namespace {

TEST_F(SettingsFixture, AFreshStoreGivesEveryDefault)
{
    // HOME is the fixture's temporary folder, so the library default is that folder plus
    // "/Zolvex/Zolvex Library", cleaned.
    const QString library = QDir::cleanPath(dir.path() + "/Zolvex/Zolvex Library");
    EXPECT_EQ(Settings::defaultZolvexLibraryPath(), library);
    // Without a stored value the export folder falls back to the library path.
    EXPECT_EQ(Settings::exportPath(), library);
    EXPECT_EQ(Settings::defaultProjectPath(), QDir::cleanPath(dir.path() + "/Zolvex/Zolvex Dorun/Projects"));
    EXPECT_EQ(Settings::projectPath(), Settings::defaultProjectPath());
    // The project default is cleaned, so no ".." from joining paths is left in it.
    EXPECT_FALSE(Settings::defaultProjectPath().contains(".."));

    EXPECT_EQ(Settings::lastAddMediaPath(), QString());
    EXPECT_EQ(Settings::lastAddAudioPath(), QString());
    EXPECT_EQ(Settings::lastAddDirectoryPath(), QString());
    EXPECT_EQ(Settings::targetHistory(), "");
    EXPECT_EQ(Settings::lastTarget(), QString());
    EXPECT_TRUE(Settings::openOutputAfterExport());
    EXPECT_EQ(Settings::lastUsedPresetGroup(), "");
    EXPECT_EQ(Settings::lastUsedPresetId(), "");
    EXPECT_FALSE(Settings::dontShowNewProjectDialog());
    // Video defaults are 1280x720 with resize mode 0; audio defaults are sample rate 44100 and
    // channel layout 2.
    EXPECT_EQ(Settings::lastUsedVideoWidth(), 1280);
    EXPECT_EQ(Settings::lastUsedVideoHeight(), 720);
    EXPECT_EQ(Settings::lastUsedVideoResize(), 0);
    EXPECT_EQ(Settings::lastUsedAudioSampleRate(), 44100);
    EXPECT_EQ(Settings::lastUsedAudioChLayout(), 2);
    EXPECT_TRUE(Settings::checkForUpdates());
    EXPECT_TRUE(Settings::sendStatistics());
    EXPECT_EQ(Settings::recentProjects(), "");
    EXPECT_TRUE(Settings::mainWindowGeometry().isEmpty());
    EXPECT_TRUE(Settings::mainWindowState().isEmpty());

    // Constants rather than stored values: the default project name, the file extension without
    // its dot and the target history length.
    EXPECT_EQ(Settings::projectNameDefault(), "New Project");
    EXPECT_EQ(Settings::projectFileExtension, "zdp2");
    EXPECT_EQ(Settings::targetHistoryLength, 10);
}

// Each setter stores under its own key, and the value outlives the store.
TEST_F(SettingsFixture, EveryValueIsStoredUnderItsKeyAndSurvivesARestart)
{
    // Pairs a store key with a setter and a checker. The key is looked up in the store right after
    // the setter runs, and the checker runs only after reopen, so each value is read back from the
    // file.
    struct Case
    {
        std::string key;
        std::function<void()> set;
        std::function<void()> check;
    };
    const QString umlauts = QString::fromUtf8("/home/jürgen/Filme/Überblick ✓");
    // The explicit length of 12 is needed because the first byte is zero; it also keeps the 0xFF
    // and the trailing zero, so geometry is tested with binary data.
    const QByteArray bytes("\x00\x01\xFFgeometry\x00", 12);
    const std::vector<Case> cases{
        {"exportPath", [&] { Settings::setExportPath(umlauts); }, [&] { EXPECT_EQ(Settings::exportPath(), umlauts); }},
        {"projectPath", [] { Settings::setProjectPath("/p"); }, [] { EXPECT_EQ(Settings::projectPath(), "/p"); }},
        {"lastAddMediaPath", [] { Settings::setLastAddMediaPath("/m"); },
            [] { EXPECT_EQ(Settings::lastAddMediaPath(), "/m"); }},
        {"lastAddAudioPath", [] { Settings::setLastAddAudioPath("/a"); },
            [] { EXPECT_EQ(Settings::lastAddAudioPath(), "/a"); }},
        {"lastAddDirectoryPath", [] { Settings::setLastAddDirectoryPath("/d"); },
            [] { EXPECT_EQ(Settings::lastAddDirectoryPath(), "/d"); }},
        {"targetHistory", [] { Settings::setTargetHistory("[\"x\"]"); },
            [] { EXPECT_EQ(Settings::targetHistory(), "[\"x\"]"); }},
        {"lastTarget", [] { Settings::setLastTarget("/t"); }, [] { EXPECT_EQ(Settings::lastTarget(), "/t"); }},
        {"openOutputAfterExport", [] { Settings::setOpenOutputAfterExport(false); },
            [] { EXPECT_FALSE(Settings::openOutputAfterExport()); }},
        {"lastUsedPresetGroup", [] { Settings::setLastUsedPresetGroup("web"); },
            [] { EXPECT_EQ(Settings::lastUsedPresetGroup(), "web"); }},
        {"lastUsedPresetId", [] { Settings::setLastUsedPresetId("mp4-hd"); },
            [] { EXPECT_EQ(Settings::lastUsedPresetId(), "mp4-hd"); }},
        {"dontShowNewProjectDialog", [] { Settings::setDontShowNewProjectDialog(true); },
            [] { EXPECT_TRUE(Settings::dontShowNewProjectDialog()); }},
        {"lastUsedVideoWidth", [] { Settings::setLastUsedVideoWidth(1920); },
            [] { EXPECT_EQ(Settings::lastUsedVideoWidth(), 1920); }},
        {"lastUsedVideoHeight", [] { Settings::setLastUsedVideoHeight(1080); },
            [] { EXPECT_EQ(Settings::lastUsedVideoHeight(), 1080); }},
        {"lastUsedVideoResize", [] { Settings::setLastUsedVideoResize(2); },
            [] { EXPECT_EQ(Settings::lastUsedVideoResize(), 2); }},
        {"lastUsedAudioSampleRate", [] { Settings::setLastUsedAudioSampleRate(48000); },
            [] { EXPECT_EQ(Settings::lastUsedAudioSampleRate(), 48000); }},
        {"lastUsedAudioChLayout", [] { Settings::setLastUsedAudioChLayout(1); },
            [] { EXPECT_EQ(Settings::lastUsedAudioChLayout(), 1); }},
        {"checkForUpdates", [] { Settings::setCheckForUpdates(false); },
            [] { EXPECT_FALSE(Settings::checkForUpdates()); }},
        {"sendStatistics", [] { Settings::setSendStatistics(false); },
            [] { EXPECT_FALSE(Settings::sendStatistics()); }},
        {"recentProjects", [] { Settings::setRecentProjects("r"); },
            [] { EXPECT_EQ(Settings::recentProjects(), "r"); }},
        {"mainWindowGeometry", [&] { Settings::setMainWindowGeometry(bytes); },
            [&] { EXPECT_EQ(Settings::mainWindowGeometry(), bytes); }},
        {"mainWindowState", [] { Settings::setMainWindowState("state"); },
            [] { EXPECT_EQ(Settings::mainWindowState(), QByteArray("state")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Nothing is written ahead of time, so each setter itself must create its key.
        EXPECT_FALSE(store->Contains(c.key));
        c.set();
        EXPECT_TRUE(store->Contains(c.key));
    }
    // Syncs to the INI file and loads a new store from it, so the checks below see only what
    // reached the file.
    reopen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        c.check();
    }
    // The statistics switch is the one the SDK reads.
    EXPECT_FALSE(store->GetBool(Zolvex::App::ISettingsManager::KEY_STATISTICS, true));
}

TEST_F(SettingsFixture, TheExportFolderDefaultFollowsTheHomeFolderUntilStored)
{
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    // Pointing HOME elsewhere changes the default at once, so the default is worked out on each
    // read.
    qputenv("HOME", other.path().toUtf8());
    EXPECT_EQ(Settings::exportPath(), QDir::cleanPath(other.path() + "/Zolvex/Zolvex Library"));
    Settings::setExportPath("/stored");
    // Once a value is stored, HOME no longer matters.
    qputenv("HOME", dir.path().toUtf8());
    EXPECT_EQ(Settings::exportPath(), "/stored");
}

TEST_F(SettingsFixture, ResourceFilesAreAbsolutePathsInTheResourceFolder)
{
    // The resource folder as the platform layer reports it; each expected file is given relative
    // to it.
    const QString resources = Zolvex::App::PathToQString(Zolvex::App::GetPathToResources());
    const std::vector<std::pair<std::string, std::string>> cases{
        {Settings::presetFilePath(), "Presets-utf8.json"},
        {Settings::presetOrderFilePath(), "PresetsOrder-utf8.json"},
        {Settings::previewImageAPath(), "resources/samples/transitionPreview1.png"},
        {Settings::previewImageBPath(), "resources/samples/transitionPreview2.png"},
    };
    for (const auto& c : cases) {
        const QString path = QString::fromStdString(c.first);
        EXPECT_TRUE(QFileInfo(path).isAbsolute()) << c.first;
        // Both sides are cleaned so doubled separators or "." segments from joining cause no
        // mismatch.
        EXPECT_EQ(QDir::cleanPath(path), QDir::cleanPath(resources + "/" + QString::fromStdString(c.second)));
    }
}

// A plain TEST without the fixture, so no application or store exists; reading and writing must
// both throw std::logic_error.
TEST(SettingsWithoutApplication, AClearErrorInsteadOfACrash)
{
    EXPECT_THROW(Settings::lastTarget(), std::logic_error);
    EXPECT_THROW(Settings::setLastTarget("/x"), std::logic_error);
}

} // namespace
