#include <Zolvex/Core/Exceptions>
#include <Zolvex/Core/ReplacingFile>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace fs = boost::filesystem;
using Zolvex::Core::ReplacingFile;

namespace {

class ReplacingFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / fs::unique_path("replacing-%%%%%%");
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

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
};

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

TEST_F(ReplacingFileTest, FailuresCarryTheSystemsReason)
{
    Write(folder / "plain", "x");
    fs::create_directories(folder / "taken.mp4" / "inside");
    const struct
    {
        fs::path destination;
        std::string reason;
        bool atCommit;
    } cases[] = {
        {folder / "plain" / "movie.mp4", "Not a directory", false},
        {folder / "missing" / "movie.mp4", "No such file or directory", false},
        {folder / "taken.mp4", "Is a directory", true},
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
    EXPECT_EQ((std::vector<std::string>{"plain", "taken.mp4"}), Names());
}

} // namespace
