/*
 * These tests check the helpers that turn the SDK's format groups into glob patterns and dialog
 * filter entries, remove DVD files from a list, build the clip pattern list and scan folders for
 * clips. The fixture sets up groups in which DVD extensions reappear in other groups in a
 * different letter case, so each pattern test also checks that the DVD exclusion ignores case. The
 * patterns keep their configured order and case, and duplicates are kept.
 */
#include "application/util/FormatGroups.h"

#include <Zolvex/Conf/FormatGroups>
#include <Zolvex/Core/Localization>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Zolvex::Conf::IFormatFile;

// Each test configures the SDK's groups it needs and gets the built-in ones back.
class FormatGroupsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Zolvex::Conf::SetFormatGroup(IFormatFile::GROUP_DVD, {"vob", "IFO"}, "");
        // The duplicate "mp4", the DVD extensions in other cases and the "*.mp4;..." description
        // all appear in the expected results below.
        Zolvex::Conf::SetFormatGroup(IFormatFile::GROUP_ALL_VIDEO, {"mp4", "VOB", "MOV", "mp4", "ifo"}, "*.mp4;...");
        Zolvex::Conf::SetFormatGroup(IFormatFile::GROUP_ALL_IMAGES, {"png", "Jpg"}, "");
        Zolvex::Conf::SetFormatGroup(IFormatFile::GROUP_ALL_AUDIO, {"mp3", "vob"}, "*.mp3");
    }
    void TearDown() override { Zolvex::Conf::ResetFormatGroups(); }
};

TEST_F(FormatGroupsTest, PatternListsLeaveDvdExtensionsOutWhateverTheirCase)
{
    struct Case
    {
        std::string group;
        QStringList patterns;
    };
    // "VOB" and "ifo" are dropped from video while the repeated "*.mp4" stays. The DVD group
    // itself and an unknown group both give no patterns.
    const std::vector<Case> cases{
        {IFormatFile::GROUP_ALL_VIDEO, {"*.mp4", "*.MOV", "*.mp4"}},
        {IFormatFile::GROUP_ALL_IMAGES, {"*.png", "*.Jpg"}},
        {IFormatFile::GROUP_ALL_AUDIO, {"*.mp3"}},
        {IFormatFile::GROUP_DVD, {}},
        {"no such group", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        EXPECT_EQ(getGroupExtList(c.group), c.patterns);
    }
}

TEST_F(FormatGroupsTest, FilterEntriesAndDialogTexts)
{
    // An entry is the group's name, then its description in parentheses when it has one, then the
    // space-joined patterns. The DVD group gives empty parentheses.
    EXPECT_EQ(getGroupExtFilter(IFormatFile::GROUP_ALL_VIDEO), "Video Files (*.mp4;...) (*.mp4 *.MOV *.mp4)");
    EXPECT_EQ(getGroupExtFilter(IFormatFile::GROUP_ALL_IMAGES), "Image Files (*.png *.Jpg)");
    EXPECT_EQ(getGroupExtFilter(IFormatFile::GROUP_DVD), "DVD Files ()");

    // The dialog filter joins the entries with ";;" and always ends with "All Files (*.*)".
    EXPECT_EQ(getExtFilterForDialog({}), "All Files (*.*)");
    EXPECT_EQ(getExtFilterForDialog({IFormatFile::GROUP_ALL_AUDIO}), "Audio Files (*.mp3) (*.mp3);;All Files (*.*)");
    EXPECT_EQ(getExtFilterForDialog({IFormatFile::GROUP_ALL_VIDEO, IFormatFile::GROUP_ALL_IMAGES}),
        "Video Files (*.mp4;...) (*.mp4 *.MOV *.mp4);;Image Files (*.png *.Jpg);;All Files (*.*)");
}

TEST_F(FormatGroupsTest, GroupNamesAreTranslated)
{
    // A translation added to the "core" domain does not show until that domain has been added to
    // the global manager.
    Zolvex::Core::GetLocalizationManagerForDomain("core")->AddTranslations({{"Image Files", "Bilder"}});
    EXPECT_EQ(getGroupExtFilter(IFormatFile::GROUP_ALL_IMAGES), "Image Files (*.png *.Jpg)");
    Zolvex::Core::GetLocalizationManager()->AddDomain("core");
    Zolvex::Core::GetLocalizationManager()->AddDomain("core");
    EXPECT_EQ(getGroupExtFilter(IFormatFile::GROUP_ALL_IMAGES), "Bilder (*.png *.Jpg)");
    // Maps the name back to itself so that later tests see the English text again.
    Zolvex::Core::GetLocalizationManagerForDomain("core")->AddTranslations({{"Image Files", "Image Files"}});
}

TEST_F(FormatGroupsTest, ChangesOfTheConfigurationShowAtTheNextCall)
{
    // Emptying the DVD group lets "vob" stay in the audio list on the next call.
    Zolvex::Conf::SetFormatGroup(IFormatFile::GROUP_DVD, {}, "");
    EXPECT_EQ(getGroupExtList(IFormatFile::GROUP_ALL_AUDIO), (QStringList{"*.mp3", "*.vob"}));
}

TEST_F(FormatGroupsTest, DvdFilesAreTakenOutOfAListInOrder)
{
    QStringList files{"/m/a.mp4", "/m/VIDEO_TS/VTS_01_1.VOB", "/m/README", "/m/VIDEO_TS/VIDEO_TS.ifo", "/m/b.mov"};
    // The DVD files are moved out of the list in place and returned; both lists keep their order.
    // "README" has no extension and stays.
    const QStringList dvd = filterFilesFromDVD(files);
    EXPECT_EQ(dvd, (QStringList{"/m/VIDEO_TS/VTS_01_1.VOB", "/m/VIDEO_TS/VIDEO_TS.ifo"}));
    EXPECT_EQ(files, (QStringList{"/m/a.mp4", "/m/README", "/m/b.mov"}));
}

// The built-in groups, which the clip patterns are taken from once.
TEST(ClipPatterns, VideoAndImagesAndRecordingsButNoAudioOrDvd)
{
    // Uses the built-in groups, with no fixture. The second call must return the same list.
    const QStringList first = Filesystem::supportedClipFileExtensions();
    EXPECT_EQ(first, Filesystem::supportedClipFileExtensions());
    EXPECT_EQ(first.count("*.zrec"), 1);
    EXPECT_EQ(first.last(), "*.zrec");
    EXPECT_TRUE(first.contains("*.mp4"));
    EXPECT_TRUE(first.contains("*.png"));
    for (const std::string& ext : Zolvex::Conf::GetSupportedFormatExtensions(IFormatFile::GROUP_DVD))
        EXPECT_FALSE(first.contains(QString("*.%1").arg(QString::fromStdString(ext)))) << ext;
    EXPECT_FALSE(first.contains("*.mp3"));
    EXPECT_FALSE(first.contains("*.wav"));
}

TEST(ParseDirectory, FindsClipFilesDepthFirstWithoutFollowingLinks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    auto touch = [](const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    ASSERT_TRUE(QDir(root).mkpath("sub/deeper"));
    ASSERT_TRUE(QDir(root).mkpath("outside"));
    touch(root + "/CLIP.MP4");
    touch(root + "/song.mp3");
    touch(root + "/.hidden.mp4");
    touch(root + "/disc.vob");
    touch(root + "/sub/pic.png");
    touch(root + "/sub/deeper/take.zrec");
    touch(root + "/outside/linked.mov");
    ASSERT_TRUE(QFile::link(root + "/outside", root + "/sub/link"));
    ASSERT_TRUE(QFile::link(root + "/CLIP.MP4", root + "/sub/alias.mp4"));

    // Scanning sub lists its own files before those in deeper folders. It skips the linked folder
    // and the linked file.
    const QStringList found = parseDirectory(root + "/sub");
    EXPECT_EQ(found, (QStringList{root + "/sub/pic.png", root + "/sub/deeper/take.zrec"}));

    const QStringList all = parseDirectory(root);
    EXPECT_EQ(all.first(), root + "/CLIP.MP4");
    EXPECT_TRUE(all.contains(root + "/sub/pic.png"));
    EXPECT_TRUE(all.contains(root + "/outside/linked.mov"));
    // The four results are CLIP.MP4, pic.png, linked.mov (reached through its real folder, not the
    // link) and take.zrec. The audio file, the DVD file and the hidden file are left out.
    EXPECT_EQ(all.size(), 4);

    // A folder that does not exist gives an empty list.
    EXPECT_TRUE(parseDirectory(root + "/missing").isEmpty());
}

} // namespace
