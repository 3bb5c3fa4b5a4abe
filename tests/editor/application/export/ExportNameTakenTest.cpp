// An export under a free name while a file of the user's takes that name:
// the file that came is asked about, and kept unless the user agrees.
#include "ExportStoryFixture.h"

#include "application/export/ExportDialogForm.h"
#include "application/export/ExportResultDialog.h"
#include "application/export/ExportResultDialogForm.h"
#include "application/export/TranscodingDialog.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>

#include <vector>

namespace {

class ExportNameTakenTest : public ExportStoryTest
{
protected:
    static bool write(const QString& file, const QByteArray& bytes, QIODevice::OpenMode mode)
    {
        QFile f(file);
        return f.open(mode) && f.write(bytes) == bytes.size();
    }
    static QByteArray contents(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(ExportNameTakenTest, TheFileThatCameIsAskedAboutAndKeptUnlessAgreed)
{
    const struct
    {
        const char* name;
        std::vector<bool> answers; // to each "Overwrite?" in turn
        // While the first question stands, another file replaces the one
        // asked about.
        bool anotherDuringTheQuestion;
        bool cancel;
        const char* movieAt;
    } cases[] = {
        {"no", {false}, false, false, "Taken_1.mp4"},
        {"yes", {true}, false, false, "Taken.mp4"},
        {"yes, another came, no", {true, false}, true, false, "Taken_1.mp4"},
        {"yes, another came, yes", {true, true}, true, false, "Taken.mp4"},
        {"cancelled", {}, false, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path("Movies")).removeRecursively();
        const std::unique_ptr<ExportDialog> shown = showStory("Taken");
        ExportDialog& dialog = *shown;
        const QString movie = QDir(path("Movies")).filePath("Taken.mp4");
        QByteArray users("the user's own movie");
        QStringList seen;
        QString told;
        std::size_t asked = 0;
        Zolvex::App::AlertBox::SetTestAnswerer([&](QMessageBox& box) -> QAbstractButton* {
            seen << "overwrite?";
            EXPECT_EQ(users, contents(movie));
            if (asked == 0 && c.anotherDuringTheQuestion) {
                users = "another of the user's movies";
                const QString another = QDir(path("Movies")).filePath("another");
                EXPECT_TRUE(write(another, users, QIODevice::WriteOnly));
                EXPECT_TRUE(QFile::remove(movie) && QFile::rename(another, movie));
            }
            const bool yes = asked < c.answers.size() && c.answers[asked];
            ++asked;
            return box.button(yes ? QMessageBox::Yes : QMessageBox::No);
        });
        Dialogs::setTestAnswerer([&](QDialog& d) {
            if (&d == &dialog) {
                dialog.form()->exportButtonBox->button(QDialogButtonBox::Ok)->click();
                dialog.reject();
            } else if (auto* progress = qobject_cast<TranscodingDialog*>(&d)) {
                seen << "progress";
                // The movie is being written under its hidden name; the
                // user's file comes to a name still free.
                EXPECT_EQ(1, QDir(path("Movies")).entryList({".Taken.*.mp4"}, QDir::Files | QDir::Hidden).size());
                EXPECT_TRUE(write(movie, users, QIODevice::WriteOnly | QIODevice::NewOnly));
                if (c.cancel)
                    progress->reject();
                else
                    EXPECT_TRUE(ExportTest::waitFor([&] { return !progress->isVisible(); }, 120000));
            } else if (auto* result = qobject_cast<ExportResultDialog*>(&d)) {
                seen << "result" << result->windowTitle();
                told = result->form()->description->text();
                result->accept();
            }
        });
        dialog.exec();

        QStringList expected{"progress"};
        for (std::size_t i = 0; i < c.answers.size(); ++i)
            expected << "overwrite?";
        if (!c.cancel)
            expected << "result"
                     << "Success";
        EXPECT_EQ(expected.join(", ").toStdString(), seen.join(", ").toStdString());
        const bool keptAside = c.movieAt && QString(c.movieAt) != "Taken.mp4";
        QStringList files{"Taken.mp4"};
        if (keptAside)
            files << c.movieAt;
        EXPECT_EQ(files.join(", ").toStdString(),
                  QDir(path("Movies")).entryList(QDir::Files | QDir::Hidden, QDir::Name).join(", ").toStdString());
        if (!c.movieAt || keptAside)
            EXPECT_EQ(users, contents(movie));
        if (!c.movieAt)
            continue;
        const QString exported = QDir(path("Movies")).filePath(c.movieAt);
        EXPECT_EQ(exported.toStdString(), dialog.lastOutputPath().toStdString());
        EXPECT_NEAR(length() / 1000.0, probe(exported).seconds, 0.15);
        EXPECT_FALSE(dialog.state()->isFailed);
        EXPECT_TRUE(told.contains(QString("'%1'").arg(c.movieAt))) << told.toStdString();
        EXPECT_EQ(keptAside, told.contains("Another file took the name 'Taken.mp4'")) << told.toStdString();
    }
}

} // namespace
