#include "Utils/ImageFile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../../support/file_size_limit.h"

#include <memory>

using Zolvex::Pindrel::SaveImageFile;

namespace {

QImage Noise()
{
    QImage image(200, 150, QImage::Format_ARGB32);
    quint32 seed = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, 0xff000000 | (seed = seed * 1664525u + 1013904223u) >> 8);
    return image;
}

} // namespace

TEST(SaveImageFile, WritesWholeFilesOrNoneAndSaysWhy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile blocker(dir.filePath("a-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    struct Case
    {
        const char* name;
        QString file;
        rlim_t limit; // bytes a file may grow to; 0 for no limit
        QString reason;
    };
    const Case cases[] = {
        {"written", dir.filePath("shot.png"), 0, QString()},
        {"a name without a suffix", dir.filePath("shot"), 0, QString()},
        {"the parent is a file", dir.filePath("a-file/shot.png"), 0, "Not a directory"},
        {"a full device", "/dev/full", 0, "No space left on device"},
        {"cut short", dir.filePath("cut.png"), 1000, "File too large"},
        {"nothing written", dir.filePath("empty.png"), 1, "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        QString reason;
        {
            std::unique_ptr<ZvTest::FileSizeLimit> limit(c.limit ? new ZvTest::FileSizeLimit(c.limit) : nullptr);
            reason = SaveImageFile(Noise(), c.file);
        }
        const QStringList after = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        if (c.reason.isEmpty()) {
            EXPECT_EQ(QString(), reason);
            EXPECT_EQ(Noise(), QImage(c.file, "PNG").convertToFormat(QImage::Format_ARGB32));
            EXPECT_EQ(before.size() + 1, after.size()) << "only the file itself";
        } else {
            EXPECT_EQ(c.reason, reason);
            EXPECT_EQ(before, after) << "no file is left, empty or cut short";
        }
    }

    // A file that cannot be replaced keeps what it held.
    const QString kept = dir.filePath("shot.png");
    const QByteArray old = [&] { QFile f(kept); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    {
        ZvTest::FileSizeLimit limit(100);
        EXPECT_EQ("File too large", SaveImageFile(Noise(), kept));
    }
    QFile again(kept);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(old, again.readAll());
}
