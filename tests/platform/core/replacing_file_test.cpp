#include <Zolvex/Core/Exceptions>
#include <Zolvex/Exception>
#include <Zolvex/Core/ReplacingFile>
#include <Zolvex/Core/UnfinishedFiles>

#include "killed_writer.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <functional>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = boost::filesystem;
using Zolvex::Core::ReplacingFile;

namespace {

class ReplacingFileTest : public ::testing::Test
{
protected:
    // Each case keeps its records of unfinished files to itself: another
    // test process sweeping the shared folder would take its leftovers.
    void SetUp() override
    {
        folder = fs::temp_directory_path() / fs::unique_path("replacing-%%%%%%");
        fs::create_directories(folder);
        cache = fs::temp_directory_path() / fs::unique_path("replacing-cache-%%%%%%");
        fs::create_directories(cache);
        const char* old = std::getenv("XDG_CACHE_HOME");
        hadCache = old != nullptr;
        oldCache = old ? old : "";
        ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    }
    void TearDown() override
    {
        if (hadCache)
            ::setenv("XDG_CACHE_HOME", oldCache.c_str(), 1);
        else
            ::unsetenv("XDG_CACHE_HOME");
        fs::remove_all(folder);
        fs::remove_all(cache);
    }

    static void Write(const fs::path& p, const std::string& text) { std::ofstream(p.string()) << text; }
    static std::string Read(const fs::path& p)
    {
        std::ifstream in(p.string());
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder;
    fs::path cache;
    bool hadCache = false;
    std::string oldCache;
};

std::string FirstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

TEST_F(ReplacingFileTest, WritesBesideUnderAHiddenNameAndReplacesOnlyOnCommit)
{
    const fs::path movie = folder / "movie.mp4";
    Write(movie, "old");
    ::chmod(movie.c_str(), 0640);
    {
        ReplacingFile file(movie.string());
        const fs::path temporary = file.GetPath().utf8string();
        EXPECT_EQ(folder, temporary.parent_path());
        EXPECT_EQ(".mp4", temporary.extension().string());
        EXPECT_EQ(0u, temporary.filename().string().find(".movie."));
        Write(temporary, "new");
        EXPECT_EQ("old", Read(movie));
        file.Commit();
    }
    EXPECT_EQ("new", Read(movie));
    struct stat st;
    ASSERT_EQ(0, ::stat(movie.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777);
    EXPECT_EQ(std::vector<std::string>{"movie.mp4"}, Names());
}

TEST_F(ReplacingFileTest, GivenUpOrDestroyedTheOldFileStays)
{
    const fs::path movie = folder / "movie.mp4";
    Write(movie, "old");
    {
        ReplacingFile file(movie.string());
        Write(file.GetPath().utf8string(), "half");
        file.Discard();
    }
    {
        ReplacingFile file(movie.string());
        Write(file.GetPath().utf8string(), "half");
    }
    EXPECT_EQ("old", Read(movie));
    EXPECT_EQ(std::vector<std::string>{"movie.mp4"}, Names());
}

TEST_F(ReplacingFileTest, ALinkStaysAndTheFileItNamesIsReplaced)
{
    fs::create_directories(folder / "movies");
    const fs::path movie = folder / "movies" / "movie.mp4";
    Write(movie, "old");
    fs::create_symlink(movie, folder / "link.mp4");
    {
        ReplacingFile file((folder / "link.mp4").string());
        EXPECT_EQ(folder / "movies", fs::path(file.GetPath().utf8string()).parent_path());
        Write(file.GetPath().utf8string(), "new");
        file.Commit();
    }
    EXPECT_TRUE(fs::is_symlink(folder / "link.mp4"));
    EXPECT_EQ("new", Read(movie));
    EXPECT_EQ(1, std::distance(fs::directory_iterator(folder / "movies"), fs::directory_iterator()));
}

// A link to a file not there yet (a new file the user pointed it at) is
// followed too: the file appears where the link points and the link stays.
TEST_F(ReplacingFileTest, ADanglingLinkIsFollowedToTheFileItNames)
{
    fs::create_directories(folder / "movies");
    const struct
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links; // link, what it holds
        std::string written;                                    // where the movie must land
    } cases[] = {
        {"absolute", {{"link.mp4", (folder / "movies" / "a.mp4").string()}}, "movies/a.mp4"},
        {"relative", {{"link.mp4", "movies/b.mp4"}}, "movies/b.mp4"},
        {"chained", {{"link.mp4", "movies/hop.mp4"}, {"movies/hop.mp4", "../movies/c.mp4"}}, "movies/c.mp4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& link : c.links) {
            fs::remove(folder / link.first);
            fs::create_symlink(link.second, folder / link.first);
        }
        {
            ReplacingFile file((folder / "link.mp4").string());
            Write(file.GetPath().utf8string(), c.name);
            file.Commit();
        }
        for (const auto& link : c.links)
            EXPECT_TRUE(fs::is_symlink(folder / link.first)) << link.first;
        EXPECT_EQ(c.name, Read(folder / c.written));
        EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(folder / "link.mp4")));
    }
    EXPECT_EQ((std::vector<std::string>{"link.mp4", "movies"}), Names());
    EXPECT_EQ(4, std::distance(fs::directory_iterator(folder / "movies"), fs::directory_iterator()));
}

// A new file takes a name only while it is free; one that appeared there
// meanwhile is kept and the file waits for another name.
TEST_F(ReplacingFileTest, CommitIfFreeNeverTakesTheNameOfAFileThere)
{
    const fs::path movie = folder / "movie.mp4";
    ReplacingFile file(movie.string());
    Write(file.GetPath().utf8string(), "copy");
    Write(movie, "the user's");
    EXPECT_FALSE(file.CommitIfFree(movie.string()));
    EXPECT_EQ("the user's", Read(movie));
    EXPECT_TRUE(file.CommitIfFree((folder / "movie_1.mp4").string()));
    EXPECT_EQ("copy", Read(folder / "movie_1.mp4"));
    EXPECT_EQ((std::vector<std::string>{"movie.mp4", "movie_1.mp4"}), Names());
}

// Under its own name while that is free, else the first free numbered one;
// the files that took the names meanwhile are kept.
TEST_F(ReplacingFileTest, CommitUnderFreeNameTakesTheFirstNameNothingHas)
{
    const auto numbered = [](int n) { return "movie_" + std::to_string(n) + ".mp4"; };
    struct Case
    {
        const char* what;
        std::vector<std::string> there;
        std::string written;
    };
    for (const Case& c : {Case{"free", {}, "movie.mp4"}, Case{"taken", {"movie.mp4"}, "movie_1.mp4"},
             Case{"taken twice", {"movie.mp4", "movie_1.mp4"}, "movie_2.mp4"}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directories(folder);
        ReplacingFile file((folder / "movie.mp4").string());
        Write(file.GetPath().utf8string(), "copy");
        for (const std::string& name : c.there)
            Write(folder / name, "the user's");
        EXPECT_EQ((folder / c.written).string(), file.CommitUnderFreeName(numbered).utf8string());
        EXPECT_EQ("copy", Read(folder / c.written));
        for (const std::string& name : c.there)
            EXPECT_EQ("the user's", Read(folder / name));
        EXPECT_EQ(c.there.size() + 1, Names().size());
    }
}

// The movie takes its name only while the name holds what the user agreed
// to: nothing, or the very file agreed to be replaced. Any other file there
// stays, the movie waits, and the file that came is named for the question.
TEST_F(ReplacingFileTest, CommitIfStillReplacesOnlyTheAgreedFile)
{
    using Held = ReplacingFile::Held;
    const fs::path movie = folder / "movie.mp4";
    // Another file under the same name, alike in size and time: only the
    // inode tells it apart (made while the first exists, so not reused).
    const auto replaceByALookAlike = [&] {
        Write(folder / "look-alike", "the user's");
        struct stat st;
        ASSERT_EQ(0, ::stat(movie.c_str(), &st));
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ASSERT_EQ(0, ::utimensat(AT_FDCWD, (folder / "look-alike").c_str(), times, 0));
        fs::rename(folder / "look-alike", movie);
    };
    const struct
    {
        const char* name;
        bool thereWhenAsked;
        std::function<void()> meanwhile;
        bool committed;
    } cases[] = {
        {"free and still free", false, [] {}, true},
        {"the agreed file still there", true, [] {}, true},
        {"the agreed file removed", true, [&] { fs::remove(movie); }, true},
        {"another file came to a free name", false, [&] { Write(movie, "the user's"); }, false},
        {"the agreed file rewritten in place", true, [&] { std::ofstream(movie.string(), std::ios::app) << "!"; },
         false},
        {"the agreed file replaced by another", true, replaceByALookAlike, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(movie);
        if (c.thereWhenAsked)
            Write(movie, "the user's");
        const Held agreed = ReplacingFile::WhatIsAt(movie.string());
        EXPECT_EQ(c.thereWhenAsked, agreed.exists);
        ReplacingFile file(movie.string());
        const fs::path temporary = file.GetPath().utf8string();
        Write(temporary, "export");
        c.meanwhile();
        const std::string there = fs::exists(movie) ? Read(movie) : std::string();
        Held found;
        ASSERT_EQ(c.committed, file.CommitIfStill(agreed, &found));
        if (c.committed) {
            EXPECT_EQ("export", Read(movie));
            EXPECT_EQ(std::vector<std::string>{"movie.mp4"}, Names());
            continue;
        }
        // Kept, both; the file named is the one there now: agreed to, it goes.
        EXPECT_EQ(there, Read(movie));
        EXPECT_EQ("export", Read(temporary));
        EXPECT_TRUE(found.exists);
        EXPECT_EQ(ReplacingFile::WhatIsAt(movie.string()), found);
        EXPECT_NE(agreed, found);
        ASSERT_TRUE(file.CommitIfStill(found));
        EXPECT_EQ("export", Read(movie));
        EXPECT_EQ(std::vector<std::string>{"movie.mp4"}, Names());
    }
}

// A folder that came under the name is never swapped away, agreed or not;
// the movie is kept beside it under a visible name.
TEST_F(ReplacingFileTest, CommitIfStillLeavesAFolderInPlace)
{
    const fs::path movie = folder / "movie.mp4";
    ReplacingFile file(movie.string());
    Write(file.GetPath().utf8string(), "export");
    fs::create_directories(movie / "inside");
    ReplacingFile::Held found;
    EXPECT_FALSE(file.CommitIfStill(ReplacingFile::Held(), &found));
    EXPECT_THROW(file.CommitIfStill(found), Zolvex::Core::IOException);
    EXPECT_TRUE(fs::is_directory(movie / "inside"));
    const fs::path kept = file.KeptAt().utf8string();
    EXPECT_EQ(folder, kept.parent_path());
    std::vector<std::string> both{kept.filename().string(), "movie.mp4"};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(both, Names());
    EXPECT_EQ("export", Read(kept));
}

// A complete file that can take no name is kept where it was written, under
// a visible name, also past a sweep of leftovers; the error says where.
TEST_F(ReplacingFileTest, AFileThatCanTakeNoNameIsKeptVisible)
{
    const struct
    {
        const char* name;
        std::function<std::string(int)> numberedName;
    } cases[] = {
        {"names too long", [](int n) { return std::string(300, 'm') + std::to_string(n) + ".mp4"; }},
        {"in a folder not there", [](int n) { return "gone/movie_" + std::to_string(n) + ".mp4"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        const fs::path movie = folder / "movie.mp4";
        ReplacingFile file(movie.string());
        Write(file.GetPath().utf8string(), "export");
        Write(movie, "the user's");
        std::string told;
        try {
            file.CommitUnderFreeName(c.numberedName);
            ADD_FAILURE() << "no error";
        } catch (const Zolvex::Core::IOException& e) {
            told = Zolvex::GetDescription(e);
        }
        Zolvex::Core::UnfinishedFiles::RemoveLeftovers();
        const fs::path kept = file.KeptAt().utf8string();
        EXPECT_EQ(folder, kept.parent_path());
        EXPECT_NE('.', kept.filename().string()[0]) << kept;
        EXPECT_EQ("export", Read(kept));
        EXPECT_NE(std::string::npos, told.find("'" + kept.string() + "'")) << told;
        EXPECT_EQ("the user's", Read(movie));
        std::vector<std::string> both{kept.filename().string(), "movie.mp4"};
        std::sort(both.begin(), both.end());
        EXPECT_EQ(both, Names());
    }
}

// Numbered, a file written through a link lies beside the link's target,
// where it was written: never moved across file systems to the link's side.
// A name of the user's is taken as it is.
TEST_F(ReplacingFileTest, CommitUnderFreeNameNumbersBesideALinksTarget)
{
    const fs::path elsewhere = "/dev/shm";
    struct stat here, there;
    ASSERT_EQ(0, ::stat(folder.c_str(), &here));
    const bool otherDevice = ::stat(elsewhere.c_str(), &there) == 0 && there.st_dev != here.st_dev;
    const fs::path away = otherDevice ? elsewhere / fs::unique_path("replacing-away-%%%%%%") : fs::path();
    const struct
    {
        const char* name;
        fs::path targetFolder;
        bool takenMeanwhile;
    } cases[] = {
        {"same file system, free", folder / "movies", false},
        {"same file system, taken", folder / "movies", true},
        {"another file system, free", away, false},
        {"another file system, taken", away, true},
    };
    const fs::path link = folder / "Q%1 talk.mp4";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.targetFolder.empty())
            continue;
        fs::remove_all(c.targetFolder);
        fs::create_directories(c.targetFolder);
        const fs::path target = c.targetFolder / "real.mp4";
        fs::remove(link);
        fs::create_symlink(target, link);
        ReplacingFile file(link.string());
        EXPECT_EQ(c.targetFolder, fs::path(file.GetPath().utf8string()).parent_path());
        Write(file.GetPath().utf8string(), "export");
        if (c.takenMeanwhile)
            Write(target, "the user's");
        const std::string saved =
            file.CommitUnderFreeName([](int n) { return "Q%1 talk_" + std::to_string(n) + ".mp4"; }).utf8string();
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(target, fs::read_symlink(link));
        if (c.takenMeanwhile) {
            EXPECT_EQ((c.targetFolder / "Q%1 talk_1.mp4").string(), saved);
            EXPECT_EQ("the user's", Read(target));
            EXPECT_EQ("export", Read(c.targetFolder / "Q%1 talk_1.mp4"));
        } else {
            EXPECT_EQ(link.string(), saved);
            EXPECT_EQ("export", Read(target));
        }
        EXPECT_EQ(c.takenMeanwhile ? 2 : 1,
                  std::distance(fs::directory_iterator(c.targetFolder), fs::directory_iterator()));
        fs::remove_all(c.targetFolder);
    }
    EXPECT_EQ(std::vector<std::string>{link.filename().string()}, Names());
    if (!otherDevice)
        GTEST_SKIP() << elsewhere << " is on the same device as " << folder << ": no move across file systems tried";
}

// A writer killed mid-write leaves its hidden file; a later cleanup removes
// exactly that file, and not one that merely looks like it, nor one still
// being written by a live process.
TEST_F(ReplacingFileTest, TheLeftoverOfAKilledWriterIsRemovedAndNothingElse)
{
    const fs::path movie = folder / "movie.mp4";
    Write(movie, "old");
    // Begun before the writer below is killed: the first file a process
    // begins sweeps leftovers once, and this case's one is for the explicit
    // sweep below.
    ReplacingFile alive(movie.string());
    Write(alive.GetPath().utf8string(), "being written");
    const std::string alivePath = alive.GetPath().utf8string();
    const std::vector<std::string> left =
        zv_test::LeftoversOfAKilledWriter({movie.string(), (folder / "other.mp4").string()});
    ASSERT_EQ(2u, left.size());
    const fs::path leftover(left[0]);
    const fs::path replaced(left[1]);
    ASSERT_TRUE(fs::exists(leftover));

    // Look-alikes: the user's own hidden file, and one in place of another
    // leftover that has gone since (same name, another file).
    Write(folder / ".movie.Ab12Cd.mp4", "the user's");
    Write(folder / "new", "in its place");
    fs::rename(folder / "new", replaced);

    EXPECT_EQ(1, Zolvex::Core::UnfinishedFiles::RemoveLeftovers());
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_EQ("the user's", Read(folder / ".movie.Ab12Cd.mp4"));
    EXPECT_EQ("in its place", Read(replaced));
    EXPECT_EQ("being written", Read(alivePath));
    EXPECT_EQ("old", Read(movie));
    // The dead writer's record went with its file; the live one's stays
    // until it ends.
    const fs::path records(Zolvex::Core::UnfinishedFiles::Folder());
    EXPECT_EQ(1, std::distance(fs::directory_iterator(records), fs::directory_iterator()));
    alive.Commit();
    EXPECT_EQ(0, std::distance(fs::directory_iterator(records), fs::directory_iterator()));
    EXPECT_EQ("being written", Read(movie));
    EXPECT_EQ(0, Zolvex::Core::UnfinishedFiles::RemoveLeftovers());
}

// A home shared by machines, even of one host name, holds records of files
// their writers are still writing: only a writer of this machine can be
// known to be gone. Records written before they named their machine are
// judged only within the boot that wrote them.
TEST_F(ReplacingFileTest, OnlyLeftoversOfThisMachineAreRemoved)
{
    char hostName[256] = {};
    ASSERT_EQ(0, ::gethostname(hostName, sizeof hostName - 1));
    const std::string host = hostName;
    const std::string machine = FirstLine("/etc/machine-id");
    const std::string boot = FirstLine("/proc/sys/kernel/random/boot_id");
    ASSERT_FALSE(boot.empty());
    const std::string otherMachine = machine == "0123456789abcdef0123456789abcdef"
        ? "fedcba9876543210fedcba9876543210" : "0123456789abcdef0123456789abcdef";
    const std::string otherBoot = boot == "00000000-1111-2222-3333-444444444444"
        ? "55555555-1111-2222-3333-444444444444" : "00000000-1111-2222-3333-444444444444";
    char ns[256] = {};
    ASSERT_GT(::readlink("/proc/self/ns/pid", ns, sizeof ns - 1), 0);
    // A process of this machine that has ended.
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0)
        ::_exit(0);
    ASSERT_EQ(ended, ::waitpid(ended, nullptr, 0));

    const struct
    {
        const char* file;
        std::string writer; // the record's lines before the pid namespace
        bool live;          // its writer is this test, still running
        bool removed;
    } cases[] = {
        // Another machine of the same name, started at another time.
        {"other-machine.mp4", "machine " + otherMachine + "\n" + host + "\n" + otherBoot, false, false},
        // This machine, started again since.
        {"earlier-boot.mp4", "machine " + machine + "\n" + host + "\n" + otherBoot, false, true},
        // A machine cloned from this one's image: the same id under another
        // name, and a writer that may well be at work.
        {"clone.mp4", "machine " + machine + "\nclone-of-" + host + "\n" + otherBoot, true, false},
        // Older records: host name and boot.
        {"old-other-boot.mp4", host + "\n" + otherBoot, false, true},
        {"old-other-host.mp4", "other-" + host + "\n" + otherBoot, false, false},
        {"old-this-boot.mp4", host + "\n" + boot, false, true},
    };
    // A writer of this machine, killed. Made first: the first file a
    // process begins sweeps leftovers once, and this case's one is for the
    // explicit sweep below.
    const std::vector<std::string> killed = zv_test::LeftoversOfAKilledWriter({(folder / "killed.mp4").string()});
    ASSERT_EQ(1u, killed.size());
    const fs::path records(Zolvex::Core::UnfinishedFiles::Folder());
    int n = 0;
    for (const auto& c : cases) {
        const fs::path file = folder / c.file;
        Write(file, "half");
        struct stat st;
        ASSERT_EQ(0, ::stat(file.c_str(), &st));
        const pid_t writer = c.live ? ::getpid() : ended;
        const fs::path record = records / (std::to_string(writer) + "-0-" + std::to_string(n++));
        std::ofstream(record.string())
            << c.writer << "\n" << ns << "\n" << writer << " 0\n" << st.st_dev << " " << st.st_ino << "\n"
            << file.string();
    }

    EXPECT_EQ(4, Zolvex::Core::UnfinishedFiles::RemoveLeftovers());
    EXPECT_FALSE(fs::exists(killed[0]));
    for (const auto& c : cases)
        EXPECT_NE(c.removed, fs::exists(folder / c.file)) << c.file;
    // The records of files left alone stay for their writers.
    EXPECT_EQ(3, std::distance(fs::directory_iterator(records), fs::directory_iterator()));
}

TEST_F(ReplacingFileTest, FailuresCarryTheSystemsReason)
{
    Write(folder / "plain", "x");
    fs::create_directories(folder / "taken.mp4" / "inside");
    fs::create_symlink("round.mp4", folder / "round.mp4");
    const struct
    {
        fs::path destination;
        std::string reason;
        bool atCommit;
    } cases[] = {
        {folder / "plain" / "movie.mp4", "Not a directory", false},
        {folder / "missing" / "movie.mp4", "No such file or directory", false},
        {folder / "taken.mp4", "Is a directory", true},
        {folder / "round.mp4", "Too many levels of symbolic links", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.destination.string());
        try {
            ReplacingFile file(c.destination.string());
            EXPECT_TRUE(c.atCommit);
            file.Commit();
            ADD_FAILURE() << "no failure";
        } catch (const Zolvex::Core::IOException& e) {
            const std::string text = Zolvex::GetDescription(e);
            EXPECT_NE(std::string::npos, text.find(c.reason)) << text;
        }
    }
    EXPECT_TRUE(fs::is_directory(folder / "taken.mp4" / "inside"));
    EXPECT_EQ((std::vector<std::string>{"plain", "round.mp4", "taken.mp4"}), Names());
}

} // namespace
