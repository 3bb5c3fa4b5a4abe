/*
 * Tests two helpers. The first converts colours to and from "#" hex text, covering each accepted
 * length and a round trip. The second is Project::RemoveProjectsInDirectory, which must delete
 * only project folders (case-insensitive .zpnproj directories) and must not reach through symbolic
 * links to files outside.
 */
#include "CaptureProject/Project.h"
#include "Utils/ColorText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Zolvex::Util::QColorRGBAFromQString;
using Zolvex::Util::QColorRGBAToQString;

TEST(ColorText, ReadsEveryLength)
{
    struct Case { const char* text; QColor colour; };
    // Short forms read each digit as the whole component, so "#fff" gives 15,15,15 and not 255.
    // Six digits get alpha 255, a bad hex pair reads as 0, and colour names are accepted.
    for (const Case& k : {Case{"#fff", QColor(15, 15, 15, 255)}, Case{"#1234", QColor(1, 2, 3, 4)},
                          Case{"#9abdde", QColor(154, 189, 222, 255)}, Case{"#ff000080", QColor(255, 0, 0, 128)},
                          Case{"#zz0000ff", QColor(0, 0, 0, 255)}, Case{"red", QColor(Qt::red)}}) {
        EXPECT_EQ(k.colour, QColorRGBAFromQString(k.text)) << k.text;
    }
    // Seven digits is not an accepted length and yields an invalid colour.
    EXPECT_FALSE(QColorRGBAFromQString("#abcdef0").isValid());
    // Output is always eight lowercase digits with alpha last.
    EXPECT_EQ(QString("#3bb0bbff"), QColorRGBAToQString(QColor(59, 176, 187, 255)));
    EXPECT_EQ(QString("#0001020f"), QColorRGBAToQString(QColor(0, 1, 2, 15)));
    const QColor c(12, 200, 7, 99);
    EXPECT_EQ(c, QColorRGBAFromQString(QColorRGBAToQString(c)));
}

TEST(ProjectCleanUp, DeletesProjectFoldersOnly)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    ASSERT_TRUE(dir.isValid() && outside.isValid());
    const QString root = dir.path() + "/";
    ASSERT_TRUE(QDir().mkpath(root + "a.zpnproj/inner"));
    ASSERT_TRUE(QDir().mkpath(root + "B.ZPNPROJ"));
    ASSERT_TRUE(QDir().mkpath(root + "d"));
    QFile file(root + "c.zpnproj");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QFile kept(outside.path() + "/kept.txt");
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    // Links lead nowhere: neither a linked project nor a link inside one.
    ASSERT_TRUE(QFile::link(outside.path(), root + "linked.zpnproj"));
    ASSERT_TRUE(QFile::link(outside.path(), root + "a.zpnproj/inner/out"));

    // The expected results: a file named like a project and a plain folder are kept, while both
    // project folders go whatever their letter case.
    Zolvex::Pindrel::Project::RemoveProjectsInDirectory(root.toStdString());

    EXPECT_FALSE(QDir(root + "a.zpnproj").exists());
    EXPECT_FALSE(QDir(root + "B.ZPNPROJ").exists());
    EXPECT_TRUE(QFile::exists(root + "c.zpnproj"));
    EXPECT_TRUE(QDir(root + "d").exists());
    EXPECT_TRUE(QFile::exists(outside.path() + "/kept.txt"));
}
