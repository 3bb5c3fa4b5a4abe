/*
 * Checks the Zolvex::Util helpers: UTF-8 and byte conversions, the size and rate formatters, path
 * validation and writability checks, and the folders of the install.
 */
#include <Zolvex/App/Paths.h>
#include <Zolvex/Util/Utils.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace Zolvex::Util;

TEST(Utils, TextAndBytesRoundTrip)
{
    const std::string utf8 = "Grüße ✓";
    EXPECT_EQ(utf8, QStringToUtf8(Utf8ToQString(utf8)));
    EXPECT_EQ(QString::fromUtf8("Grüße ✓"), Utf8ToQString(utf8));
    // The explicit length of 3 keeps the leading zero byte, which a C-string constructor would
    // stop at.
    const QByteArray bytes("\0\x01\xff", 3);
    EXPECT_EQ(bytes, VectorByteToQByteArray(QByteArrayToVectorByte(bytes)));
    EXPECT_EQ(3u, QByteArrayToVectorByte(bytes).size());
}

TEST(Utils, FormatFileSize)
{
    // A precision of -1 leaves the digits to FormatFileSize. For example, 10 MB plus 300 KB is
    // about 10.29 MB and shows as "10.3 MB", while 500 MB shows with no decimal. ~0ULL is the
    // largest value, and shows as "16.0 EB".
    struct Case
    {
        unsigned long long bytes;
        int precision;
        const char* text;
    } cases[] = {
        {0, -1, "0 bytes"},
        {1023, -1, "1023 bytes"},
        {1024, -1, "1.0 KB"},
        {1536, -1, "1.5 KB"},
        {10 * 1024 * 1024 + 300 * 1024, -1, "10.3 MB"},
        {500ULL * 1024 * 1024, -1, "500 MB"},
        {3ULL << 40, 2, "3.00 TB"},
        {~0ULL, -1, "16.0 EB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QString(c.text), FormatFileSize(c.bytes, c.precision)) << c.bytes;
}

TEST(Utils, FormatRates)
{
    // 128000 gives "128 kbps", and 4500000 gives "4.5 Mbps" with one decimal.
    EXPECT_EQ("128 kbps", FormatBitrate(128000));
    EXPECT_EQ("4.5 Mbps", FormatBitrate(4500000));
    EXPECT_EQ("44.1 kHz", FormatSampleRate(44100));
    EXPECT_EQ("8 kHz", FormatSampleRate(8000));
}

TEST(Utils, PathChecks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("plain.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    // An absolute path is valid whether or not it exists yet. The empty path, a relative path, an
    // existing plain file and a path with an embedded NUL are not.
    struct Case
    {
        QString path;
        bool valid;
    } cases[] = {
        {dir.path(), true},
        {dir.filePath("not/yet/there"), true},
        {"", false},
        {"relative/folder", false},
        {dir.filePath("plain.txt"), false},
        {dir.path() + QChar(0) + "x", false},
    };
    for (const Case& c : cases) {
        QString reason;
        EXPECT_EQ(c.valid, IsThisPathValid(c.path, &reason)) << c.path.toStdString();
        // A reason is written exactly when the path is refused.
        EXPECT_EQ(c.valid, reason.isEmpty()) << c.path.toStdString();
    }
    EXPECT_FALSE(IsThisPathValid("", nullptr));

    EXPECT_TRUE(CanCreateFileIn(dir.path()));
    // The probe leaves no file behind, hidden ones included.
    EXPECT_EQ(QStringList{"plain.txt"}, QDir(dir.path()).entryList(QDir::Files | QDir::Hidden));
    EXPECT_FALSE(CanCreateFileIn(dir.filePath("missing")));
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    if (getuid() != 0) // root writes anywhere
        EXPECT_FALSE(CanCreateFileIn(dir.path()));
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(Utils, FoldersOfTheInstall)
{
    EXPECT_EQ(QDir::homePath() + "/Zolvex/Projects", GetZolvexLibraryPath("Projects"));
    // The resources folder is expected in ../Resources next to the executable's folder, cleaned
    // and absolute.
    EXPECT_EQ(QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../Resources"),
              Zolvex::App::PathToQString(Zolvex::App::GetPathToResources()));
    EXPECT_TRUE(QDir::isAbsolutePath(Zolvex::App::PathToQString(Zolvex::App::GetPathToResources())));
}
