// Media files that cannot be opened, added one after another to the editor
// over its own controllers: every import that fails is reported, not only
// the first of the session.
#include "EditorControllersFixture.h"

#include "application/dialogs/ImportErrorDialog.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>

#include <fstream>

namespace {

class ImportFailuresTest : public EditorControllersFixture
{
protected:
    // The storyboard clip of the file at `path`, or null.
    const Story::Part* clipOf(const QString& path)
    {
        for (const Story::Part* part : window->story()->parts)
            if (part->file && part->file->path && *part->file->path == path)
                return part;
        return nullptr;
    }
};

TEST_F(ImportFailuresTest, EachFailingImportShowsTheDialog)
{
    // Garbage, an empty file, and a movie cut short.
    {
        std::ofstream(dir.filePath("corrupt.mp4").toStdString(), std::ios::binary) << "not a movie at all\n";
        std::ofstream(dir.filePath("zero.mp4").toStdString(), std::ios::binary);
        MediaFixtures::Video v;
        MediaFixtures::Audio a;
        MediaFixtures::Write(dir.filePath("whole.mp4").toStdString(), &v, &a);
        QFile whole(dir.filePath("whole.mp4"));
        QFile cut(dir.filePath("truncated.mp4"));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly) && cut.open(QIODevice::WriteOnly));
        const QByteArray third = whole.readAll().left(int(whole.size() / 3));
        ASSERT_EQ(cut.write(third), third.size());
    }
    QList<QStringList> shown;
    Dialogs::setTestAnswerer([&](QDialog& dialog) {
        auto* errors = dynamic_cast<ImportErrorDialog*>(&dialog);
        if (!errors)
            return;
        QStringList rows;
        for (int i = 0; i < errors->form()->fileList->count(); ++i)
            rows << errors->form()->fileList->item(i)->text();
        shown << rows;
        errors->form()->buttonBox->button(QDialogButtonBox::Ok)->click();
    });
    ASSERT_TRUE(StoryTest::waitFor([&] { return window->story() != nullptr; }));

    const QStringList names{"corrupt.mp4", "zero.mp4", "truncated.mp4"};
    for (int i = 0; i < names.size(); ++i) {
        const QString path = dir.filePath(names[i]);
        SCOPED_TRACE(path.toStdString());
        window->addFile(path);
        ASSERT_TRUE(StoryTest::waitFor([&] { return shown.size() == i + 1; }));
        EXPECT_EQ(shown.back(), QStringList{path});
        // Agreed to: the clip leaves the project, which is as it was.
        ASSERT_TRUE(StoryTest::waitFor([&] { return clipOf(path) && !clipOf(path)->isVisible; }));
        EXPECT_TRUE(StoryTest::waitFor([&] { return window->state()->isSaved && !window->isWindowModified(); }));
    }

    // A clip that opens is no failure.
    window->addFile(dir.filePath("beach.mkv"));
    ASSERT_TRUE(StoryTest::waitFor([&] {
        const Story::Part* clip = clipOf(dir.filePath("beach.mkv"));
        return clip && clip->file->isOpened;
    }));
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.size(), names.size());
    EXPECT_TRUE(clipOf(dir.filePath("beach.mkv"))->isVisible);
    EXPECT_FALSE(window->state()->isSaved);
    EXPECT_TRUE(StoryTest::waitFor([&] { return window->isWindowModified(); }));
}

} // namespace
