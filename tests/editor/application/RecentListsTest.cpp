/*
 * Tests the recent-list helpers. serialize and deserialize turn a QStringList into text holding a
 * named array property, and back again. Filesystem and Project read and write the recent-projects
 * and output-folder lists through Settings. The RecentLists tests use SettingsFixture, whose
 * reopen acts as a restart. Saving cleans paths but keeps length and repeats, while addToRecent
 * moves an entry first, drops its earlier copy and keeps five.
 */
#include "SettingsFixture.h"

#include "application/Settings/Settings.h"
#include "application/util/RecentLists.h"

#include <Zolvex/Core/DataIO>
#include <Zolvex/Core/PropertySerializer>

namespace {

// Reads serialized text into a fresh property so a test can check its shape; the root's name
// afterwards comes from the text, as the "targets" check shows.
Zolvex::Core::Property parse(const std::string& text)
{
    Zolvex::Core::Property root{std::string()};
    Zolvex::Core::PropertySerializer::Deserialize(root, Zolvex::Core::DataInputString::Create(&text), true);
    return root;
}

TEST(RecentListText, ListsComeBackAsTheyWent)
{
    const std::vector<QStringList> lists{
        {},
        {"/a.zdp2"},
        {"/b.zdp2", "/a.zdp2", "/b.zdp2"},
        {QString::fromUtf8("/home/jürgen/Überblick ✓.zdp2"), "/x y/\"quoted\"\\back.zdp2"},
    };
    for (const QStringList& list : lists) {
        SCOPED_TRACE(list.join('|').toStdString());
        // Each list must come back unchanged, so order, repeats, an empty list, non-ASCII letters,
        // quotes and backslashes all survive the text form.
        EXPECT_EQ(deserialize(serialize(list, "recent")), list);
    }
    EXPECT_TRUE(deserialize("").isEmpty());
}

TEST(RecentListText, AnArrayOfUnnamedStringsUnderTheListsName)
{
    const Zolvex::Core::Property root = parse(serialize({"/one", "/two"}, "targets"));
    EXPECT_EQ(root.GetName(), "targets");
    EXPECT_TRUE(root.IsArray());
    ASSERT_EQ(root.Count(), 2u);
    EXPECT_EQ(root[0].GetName(), "");
    EXPECT_EQ(root[0].GetString(), "/one");
    EXPECT_EQ(root[1].GetString(), "/two");
}

TEST(RecentListText, UnreadableTextGivesWhatCanBeRead)
{
    EXPECT_TRUE(deserialize("this is no list {").isEmpty());

    Zolvex::Core::Property mixed("recent");
    mixed.SetArrayType();
    mixed.Add(Zolvex::Core::Property("", std::string("/first")));
    mixed.Add(Zolvex::Core::Property("", 42LL));
    mixed.Add(Zolvex::Core::Property("", true));
    mixed.Add(Zolvex::Core::Property("", std::string("/second")));
    std::string text;
    Zolvex::Core::PropertySerializer::Serialize(mixed, Zolvex::Core::DataOutputString::Create(&text), true);
    // Only string elements are kept, in their order; the number and the boolean between them are
    // skipped.
    EXPECT_EQ(deserialize(text), (QStringList{"/first", "/second"}));
}

typedef SettingsFixture RecentLists;

TEST_F(RecentLists, EmptyWhenNothingIsStored)
{
    EXPECT_TRUE(Filesystem::recentProjects().isEmpty());
    EXPECT_TRUE(Filesystem::lastUsedOutputDirectories().isEmpty());
}

TEST_F(RecentLists, SavedListsAreCleanedKeptWholeAndSurviveARestart)
{
    QStringList folders;
    // Each folder has a doubled slash and a trailing "./", so the loaded values show that saving
    // cleans paths: "/out//0/./" becomes "/out/0".
    for (int i = 0; i < 12; ++i)
        folders << QString("/out//%1/./").arg(i);
    Filesystem::saveLastUsedOutputDirectories(folders);
    Filesystem::saveRecentProjects({"/p/../q/a.zdp2", "/q/a.zdp2"});
    reopen();

    const QStringList loaded = Filesystem::lastUsedOutputDirectories();
    // All twelve come back, so saving cuts nothing, although Settings::targetHistoryLength is 10.
    ASSERT_EQ(loaded.size(), 12);
    EXPECT_EQ(loaded.first(), "/out/0");
    EXPECT_EQ(loaded.last(), "/out/11");
    EXPECT_EQ(parse(Settings::targetHistory()).GetName(), "targets");
    // "/p/../q/a.zdp2" is cleaned to "/q/a.zdp2", and saving keeps both equal entries; only
    // addToRecent removes repeats.
    EXPECT_EQ(Filesystem::recentProjects(), (QStringList{"/q/a.zdp2", "/q/a.zdp2"}));
    EXPECT_EQ(parse(Settings::recentProjects()).GetName(), "recent");
}

TEST_F(RecentLists, AddingPutsTheProjectFirstOnceAndKeepsFive)
{
    for (const char* path : {"/1.zdp2", "/2.zdp2", "/3.zdp2"})
        Project::addToRecent(path);
    EXPECT_EQ(Filesystem::recentProjects(), (QStringList{"/3.zdp2", "/2.zdp2", "/1.zdp2"}));

    // The same file written differently counts once; another letter case does not.
    Project::addToRecent("/x/../1.zdp2");
    // "/x/../1.zdp2" cleans to "/1.zdp2", so the existing entry moves to the front: [3,2,1]
    // becomes [1,3,2].
    EXPECT_EQ(Filesystem::recentProjects(), (QStringList{"/1.zdp2", "/3.zdp2", "/2.zdp2"}));
    Project::addToRecent("/3.ZDP2");
    // Comparison is case-sensitive, so "/3.ZDP2" is a new entry ahead of "/3.zdp2".
    EXPECT_EQ(Filesystem::recentProjects(), (QStringList{"/3.ZDP2", "/1.zdp2", "/3.zdp2", "/2.zdp2"}));

    for (const char* path : {"/4.zdp2", "/5.zdp2", "/6.zdp2"})
        Project::addToRecent(path);
    // Adding 4, 5 and 6 would give seven entries; the two oldest, "/3.zdp2" and "/2.zdp2", are
    // dropped to keep five.
    EXPECT_EQ(Filesystem::recentProjects(),
        (QStringList{"/6.zdp2", "/5.zdp2", "/4.zdp2", "/3.ZDP2", "/1.zdp2"}));

    // A longer list written by other means is cut at the next add.
    Filesystem::saveRecentProjects({"/a", "/b", "/c", "/d", "/e", "/f", "/g"});
    Project::addToRecent("/c");
    // "/c" moves first, giving c,a,b,d,e,f,g, and the tail f,g is cut.
    EXPECT_EQ(Filesystem::recentProjects(), (QStringList{"/c", "/a", "/b", "/d", "/e"}));
}

TEST_F(RecentLists, AnUnreadableStoredListReadsAsEmptyAndIsLeftAsItIs)
{
    const std::string broken = "{\"recent\": [\"/a.zdp2\"";
    Settings::setRecentProjects(broken);
    EXPECT_TRUE(Filesystem::recentProjects().isEmpty());
    // Reading did not rewrite the stored text.
    EXPECT_EQ(Settings::recentProjects(), broken);

    // The next add replaces it with a readable list.
    Project::addToRecent("/b.zdp2");
    EXPECT_EQ(Filesystem::recentProjects(), QStringList{"/b.zdp2"});
}

} // namespace
