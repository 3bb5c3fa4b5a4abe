#include "Utils/FormatInfo.h"
#include "Utils/PathUtils.h"
#include "Utils/TemporaryHardLink.h"
#include "Utils/TimeText.h"

#include <Zolvex/Conf/Preset>
#include <Zolvex/Core/Interfaces/Property>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Zolvex::Pindrel;

namespace {

void Touch(const QString& path, const QByteArray& bytes = "x")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray Read(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(TimeText, DurationTexts)
{
    struct Case { int ms; bool hours; bool msecs; const char* text; };
    const Case cases[] = {
        {0, false, false, "00:00"},
        {61000, false, false, "01:01"},
        {3599999, false, false, "59:59"},
        {3599999, false, true, "59:59.999"},
        {3600000, false, false, "01:00:00"},
        {5000, true, false, "00:00:05"},
        {3723456, false, true, "01:02:03.456"},
        {360000000, false, false, "100:00:00"},
        {7, false, true, "00:00.007"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QString(c.text), msecsToString(c.ms, c.hours, c.msecs)) << c.ms;
}

TEST(PathUtils, FirstFreeNumberReusesGaps)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString format = dir.path() + "/PindrelProject%1.zpnproj/";
    auto name = [&](int n) { return format.arg(n).toStdString(); };
    auto numbered = [&](int n) { return format.arg(n); };

    EXPECT_EQ(name(1), FirstFreePath(numbered, 0));
    ASSERT_TRUE(QDir().mkpath(format.arg(1)));
    ASSERT_TRUE(QDir().mkpath(format.arg(2)));
    EXPECT_EQ(name(3), FirstFreePath(numbered, 0));
    // A gap is taken again.
    ASSERT_TRUE(QDir().mkpath(format.arg(3)));
    ASSERT_TRUE(QDir(format.arg(2)).removeRecursively());
    EXPECT_EQ(name(2), FirstFreePath(numbered, 0));
    // Anything at the name counts: a plain file, a dangling link.
    Touch(dir.path() + "/PindrelProject2.zpnproj");
    ASSERT_TRUE(QFile::link(dir.path() + "/nowhere", dir.path() + "/PindrelProject4.zpnproj"));
    EXPECT_EQ(name(5), FirstFreePath(numbered, 0));
    // The start is excluded.
    EXPECT_EQ(name(6), FirstFreePath(numbered, 5));
}

// The numbered save name keeps the user's folder and name as they are:
// nothing in them is read as a placeholder.
TEST(PathUtils, NumberedNamesTakeFolderAndNameAsTheyAre)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct
    {
        const char* folder;
        const char* name;
        const char* numbered; // the first number free
    } cases[] = {
        {"results", "Q%1 talk.mp4", "Q%1 talk_1.mp4"},
        {"results %1", "talk.mp4", "talk_1.mp4"},
        {"%2 and %1", "a%2b%3.mp4", "a%2b%3_1.mp4"},
        {"100%% %9", "%%1", "%%1_1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder + std::string(" / ") + c.name);
        const QString folder = dir.path() + "/" + c.folder + "/";
        ASSERT_TRUE(QDir().mkpath(folder));
        Touch(folder + c.name);
        EXPECT_EQ((folder + c.numbered).toStdString(), FirstFreeNumberedPath(folder + c.name).toStdString());
        Touch(folder + c.numbered);
        EXPECT_EQ((folder + NumberedPath(c.name, 2)).toStdString(),
                  FirstFreeNumberedPath(folder + c.name).toStdString());
    }
}

TEST(PathUtils, DeletingATreeNeverLeavesIt)
{
    QTemporaryDir dir, outside;
    ASSERT_TRUE(dir.isValid() && outside.isValid());
    const QString root = dir.path() + "/tree";
    ASSERT_TRUE(QDir().mkpath(root + "/a/b"));
    Touch(root + "/a/b/file");
    Touch(root + "/.hidden");
    Touch(outside.path() + "/kept");
    ASSERT_TRUE(QFile::link(outside.path(), root + "/a/link"));

    EXPECT_TRUE(RecursiveDeleteDirectory(root));
    EXPECT_FALSE(QFileInfo::exists(root));
    EXPECT_TRUE(QFile::exists(outside.path() + "/kept"));
    EXPECT_TRUE(RecursiveDeleteDirectory(root)) << "a missing folder counts as deleted";

    // A link given as the folder is refused, and what it points to stays.
    ASSERT_TRUE(QFile::link(outside.path(), dir.path() + "/linked"));
    EXPECT_FALSE(RecursiveDeleteDirectory(dir.path() + "/linked"));
    EXPECT_TRUE(QFile::exists(outside.path() + "/kept"));
}

TEST(PathUtils, DeletionStopsAtAnEntryThatCannotGo)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the super-user may remove anything";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path() + "/tree";
    ASSERT_TRUE(QDir().mkpath(root + "/locked"));
    Touch(root + "/locked/file");
    ASSERT_EQ(0, ::chmod(QFile::encodeName(root + "/locked").constData(), 0500));
    EXPECT_FALSE(RecursiveDeleteDirectory(root));
    EXPECT_TRUE(QFile::exists(root + "/locked/file"));
    ::chmod(QFile::encodeName(root + "/locked").constData(), 0700);
}

TEST(FormatInfo, ByContainer)
{
    struct Case { std::string container; int code; const char* extension; };
    const Case cases[] = {{FORMAT_MP4, 5, "mp4"}, {FORMAT_MPEG, 2, "mpg"}, {FORMAT_MP3, 50, "mp3"},
                          {"matroska", 255, ""}, {"MP4", 255, ""}, {"", 255, ""}};
    for (const Case& c : cases) {
        const FormatInfo info = FormatInfoFromNewCoreID(c.container);
        EXPECT_EQ(c.code, info.code) << c.container;
        EXPECT_EQ(c.extension, info.extension) << c.container;
    }
    EXPECT_EQ(255, FormatInfoFromNewCorePreset(nullptr).code);
}

TEST(PathUtils, PropertyDumpIsTheSerializerText)
{
    Zolvex::Core::Property root("root");
    root.SetChildT<std::string>("creation_time", "12:00:00");
    const std::string text = DumpPropertyData(root);
    EXPECT_NE(text.find("creation_time"), std::string::npos) << text;
    EXPECT_NE(text.find("12:00:00"), std::string::npos) << text;
}

TEST(TemporaryHardLink, KeepsTheDataWhileItLives)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The link lives in the temporary folder: the source must be on its volume.
    const std::string first = QDir::temp().filePath("zv-link-source-1-" + QString::number(::getpid())).toStdString();
    const std::string second = QDir::temp().filePath("zv-link-source-2-" + QString::number(::getpid())).toStdString();
    Touch(QString::fromStdString(first), "first data");
    Touch(QString::fromStdString(second), "second data");

    std::string firstLink;
    {
        TemporaryHardLink link(first);
        firstLink = link.GetLinkedFilePath();
        ASSERT_FALSE(firstLink.empty());
        struct stat a, b;
        ASSERT_EQ(0, ::stat(first.c_str(), &a));
        ASSERT_EQ(0, ::stat(firstLink.c_str(), &b));
        EXPECT_EQ(a.st_ino, b.st_ino);
        EXPECT_EQ(first, link.GetExistFilePath());

        ASSERT_TRUE(QFile::remove(QString::fromStdString(first)));
        EXPECT_EQ(firstLink, link.GetExistFilePath());
        EXPECT_EQ(QByteArray("first data"), Read(link.GetExistFilePath()));

        // Reset drops the first link before making the second.
        link.Reset(second);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(firstLink)));
        EXPECT_EQ(second, link.GetOriginalFilePath());
        firstLink = link.GetLinkedFilePath();
        EXPECT_EQ(QByteArray("second data"), Read(firstLink));

        link.Reset(std::string());
        EXPECT_TRUE(link.GetOriginalFilePath().empty());
        EXPECT_TRUE(link.GetLinkedFilePath().empty());
        EXPECT_TRUE(link.GetExistFilePath().empty());
        EXPECT_FALSE(QFile::exists(QString::fromStdString(firstLink)));
        link.Reset(second);
        firstLink = link.GetLinkedFilePath();
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(firstLink))) << "the link goes with the object";
    EXPECT_TRUE(QFile::exists(QString::fromStdString(second))) << "the source stays";
    QFile::remove(QString::fromStdString(second));

    TemporaryHardLink none(dir.path().toStdString() + "/missing");
    EXPECT_TRUE(none.GetLinkedFilePath().empty());
    EXPECT_TRUE(none.GetExistFilePath().empty());
}
