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
#include <QTemporaryDir>

#include <sys/stat.h>

#include <vector>

namespace {

// Adds two file helpers to ExportStoryTest. They report failure as false or empty bytes instead of
// asserting, so they can be used inside the answerer lambdas and compared with EXPECT.
class ExportNameTakenTest : public ExportStoryTest
{
protected:
    // True only when the file opens in the given mode and every byte is written. With NewOnly the
    // open fails if anything already exists at the path, which proves the name was still free.
    static bool write(const QString& file, const QByteArray& bytes, QIODevice::OpenMode mode)
    {
        QFile f(file);
        return f.open(mode) && f.write(bytes) == bytes.size();
    }
    // Gives empty bytes when the file can't be opened, so a missing file fails the comparison
    // instead of stopping the test.
    static QByteArray contents(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// Each case runs a whole export under the name "Taken" or a name with percent signs. Meanwhile the
// user's own file appears at that name, and the test checks what is asked, where the movie lands
// and whether the user's file survives.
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
        // Name in Movies where the exported movie must end up; nullptr means no movie is expected,
        // as when the export is cancelled.
        const char* movieAt;
        // The user's text, never a format.
        QString exportName = "Taken";
    } cases[] = {
        {"no", {false}, false, false, "Taken_1.mp4"},
        {"yes", {true}, false, false, "Taken.mp4"},
        {"yes, another came, no", {true, false}, true, false, "Taken_1.mp4"},
        {"yes, another came, yes", {true, true}, true, false, "Taken.mp4"},
        {"cancelled", {}, false, true, nullptr},
        {"no, a name with percent signs", {false}, false, false, "Q%1 talk_1.mp4", "Q%1 talk"},
        {"no, a name with more of them", {false}, false, false, "%2 %% %1_1.mp4", "%2 %% %1"},
    };
    // Every case starts from an empty Movies folder and a newly shown dialog, so files left by an
    // earlier case can't take the name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path("Movies")).removeRecursively();
        const std::unique_ptr<ExportDialog> shown = showStory(c.exportName.toUtf8().constData());
        ExportDialog& dialog = *shown;
        // The exact name the user typed plus ".mp4", where the user's file is placed while the
        // movie is still being written.
        const QString movie = QDir(path("Movies")).filePath(c.exportName + ".mp4");
        QByteArray users("the user's own movie");
        QStringList seen;
        QString told;
        std::size_t asked = 0;
        // Before each answer it checks that the file asked about still holds the user's bytes, so
        // nothing was overwritten before the user answered. In the "another came" cases the first
        // question swaps in a different file by rename, and users follows it. The export must then
        // ask again instead of overwriting a file the user never saw.
        Zolvex::App::AlertBox::SetTestAnswerer([&](QMessageBox& box) -> QAbstractButton* {
            seen << "overwrite?";
            EXPECT_EQ(users, contents(movie));
            if (asked == 0 && c.anotherDuringTheQuestion) {
                users = "another of the user's movies";
                const QString another = QDir(path("Movies")).filePath("another");
                EXPECT_TRUE(write(another, users, QIODevice::WriteOnly));
                EXPECT_TRUE(QFile::remove(movie) && QFile::rename(another, movie));
            }
            // A question past the end of answers gets No. For example, with answers {true, false}
            // the first question gets Yes and the second gets No.
            const bool yes = asked < c.answers.size() && c.answers[asked];
            ++asked;
            return box.button(yes ? QMessageBox::Yes : QMessageBox::No);
        });
        // Drives each dialog as it is shown. The export dialog presses OK and is closed. The
        // progress dialog puts the user's file at the name. The result dialog records its title
        // and text and is accepted.
        Dialogs::setTestAnswerer([&](QDialog& d) {
            if (&d == &dialog) {
                dialog.form()->exportButtonBox->button(QDialogButtonBox::Ok)->click();
                dialog.reject();
            } else if (auto* progress = qobject_cast<TranscodingDialog*>(&d)) {
                seen << "progress";
                // The movie is being written under its hidden name; the
                // user's file comes to a name still free.
                EXPECT_EQ(1, QDir(path("Movies"))
                                 .entryList({"." + c.exportName + ".*.mp4"}, QDir::Files | QDir::Hidden)
                                 .size());
                // The user's file is written only after the hidden temporary movie exists, so the
                // name is taken while the export is running, not before it starts.
                EXPECT_TRUE(write(movie, users, QIODevice::WriteOnly | QIODevice::NewOnly));
                // A cancelled export expects no question, no result dialog and no movie, and the
                // user's file must stay as written.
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
        // Returns once the export dialog is closed by the answerer above.
        dialog.exec();

        // The expected order is: progress, then one question for each answer, then a result titled
        // Success unless the export was cancelled.
        QStringList expected{"progress"};
        for (std::size_t i = 0; i < c.answers.size(); ++i)
            expected << "overwrite?";
        if (!c.cancel)
            expected << "result"
                     << "Success";
        EXPECT_EQ(expected.join(", ").toStdString(), seen.join(", ").toStdString());
        // True when the movie went to a numbered name beside the user's file. For example,
        // "Taken_1.mp4" differs from "Taken.mp4", so it is true; after Yes the movie sits at
        // "Taken.mp4" and it is false.
        const bool keptAside = c.movieAt && QString(c.movieAt) != c.exportName + ".mp4";
        // Hidden files are listed too, so a leftover temporary movie would break this exact list.
        QStringList files{c.exportName + ".mp4"};
        if (keptAside)
            files << c.movieAt;
        EXPECT_EQ(files.join(", ").toStdString(),
                  QDir(path("Movies")).entryList(QDir::Files | QDir::Hidden, QDir::Name).join(", ").toStdString());
        // When cancelled or answered No, the file at the name is still the user's; in the "another
        // came" cases it is the replacement.
        if (!c.movieAt || keptAside)
            EXPECT_EQ(users, contents(movie));
        if (!c.movieAt)
            continue;
        const QString exported = QDir(path("Movies")).filePath(c.movieAt);
        EXPECT_EQ(exported.toStdString(), dialog.lastOutputPath().toStdString());
        // length() divided by 1000 is compared with the probed duration in seconds, within 0.15.
        EXPECT_NEAR(length() / 1000.0, probe(exported).seconds, 0.15);
        EXPECT_FALSE(dialog.state()->isFailed);
        // The result text must quote the file actually written, and must mention the taken name
        // only when the movie was kept aside.
        EXPECT_TRUE(told.contains("'" + QString(c.movieAt) + "'")) << told.toStdString();
        EXPECT_EQ(keptAside, told.contains("Another file took the name '" + c.exportName + ".mp4'"))
            << told.toStdString();
    }
}

// A link at the name, to a file on this or another file system, whose
// target a file takes while the movie is written; answered No, the movie is
// numbered beside the target, where it was written, and the link stays.
TEST_F(ExportNameTakenTest, ThroughALinkTheMovieIsNumberedBesideTheTarget)
{
    // /dev/shm is used as a second folder that may lie on another file system than the test
    // folder, compared by device number.
    const QString elsewhere = "/dev/shm";
    struct stat here, there;
    ASSERT_EQ(0, ::stat(QFile::encodeName(dir.path()).constData(), &here));
    // False when stat fails or both folders share a device; the cross-device case is then skipped
    // and the test ends as skipped.
    const bool otherDevice =
        ::stat(QFile::encodeName(elsewhere).constData(), &there) == 0 && there.st_dev != here.st_dev;
    QTemporaryDir away(elsewhere + "/export-away-XXXXXX");
    const struct
    {
        const char* name;
        QString targetFolder;
    } cases[] = {
        {"same file system", path("Elsewhere")},
        {"another file system", otherDevice && away.isValid() ? away.path() : QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty target folder marks a case that can't run here.
        if (c.targetFolder.isEmpty())
            continue;
        QDir(path("Movies")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(path("Movies")));
        ASSERT_TRUE(QDir().mkpath(c.targetFolder));
        const QString target = QDir(c.targetFolder).filePath("real.mp4");
        // The link's name carries percent signs, so the numbered name built from it must keep them
        // literally.
        const QString link = QDir(path("Movies")).filePath("Q%1 talk.mp4");
        ASSERT_TRUE(QFile::link(target, link));
        const std::unique_ptr<ExportDialog> shown = showStory("Q%1 talk");
        ExportDialog& dialog = *shown;
        const QByteArray users("the user's own movie");
        QStringList seen;
        QString told;
        Zolvex::App::AlertBox::SetTestAnswerer([&](QMessageBox& box) -> QAbstractButton* {
            seen << "overwrite?";
            return box.button(QMessageBox::No);
        });
        Dialogs::setTestAnswerer([&](QDialog& d) {
            if (&d == &dialog) {
                dialog.form()->exportButtonBox->button(QDialogButtonBox::Ok)->click();
                dialog.reject();
            } else if (auto* progress = qobject_cast<TranscodingDialog*>(&d)) {
                seen << "progress";
                // The hidden temporary movie is found beside the link's target, not in Movies, so
                // the export follows the link.
                EXPECT_EQ(1, QDir(c.targetFolder).entryList({".real.*.mp4"}, QDir::Files | QDir::Hidden).size());
                // The target comes into being only while the movie is written, so the question
                // comes after the transcode.
                EXPECT_TRUE(write(target, users, QIODevice::WriteOnly | QIODevice::NewOnly));
                EXPECT_TRUE(ExportTest::waitFor([&] { return !progress->isVisible(); }, 120000));
            } else if (auto* result = qobject_cast<ExportResultDialog*>(&d)) {
                seen << "result" << result->windowTitle();
                told = result->form()->description->text() + result->form()->errorDescription->text();
                result->accept();
            }
        });
        dialog.exec();

        EXPECT_EQ("progress, overwrite?, result, Success", seen.join(", ").toStdString()) << told.toStdString();
        // The number is added to the link's name, not the target's, and the movie is placed in the
        // target's folder.
        const QString exported = QDir(c.targetFolder).filePath("Q%1 talk_1.mp4");
        EXPECT_EQ(exported.toStdString(), dialog.lastOutputPath().toStdString());
        EXPECT_NEAR(length() / 1000.0, probe(exported).seconds, 0.15);
        EXPECT_EQ(users, contents(target));
        // The link still points at the target and was neither replaced nor removed.
        EXPECT_EQ(target, QFile::symLinkTarget(link));
        EXPECT_EQ("Q%1 talk_1.mp4, real.mp4",
                  QDir(c.targetFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name).join(", ").toStdString());
        // System also lists links whose target is missing, so the link is counted whatever its
        // target's state.
        EXPECT_EQ("Q%1 talk.mp4", QDir(path("Movies")).entryList(QDir::System | QDir::Files | QDir::Hidden).join(", ").toStdString());
        // Empties the target folder before the next case; the QTemporaryDir removes its own folder
        // when it goes out of scope.
        QDir(c.targetFolder).removeRecursively();
    }
    // The skip is reported after the same-file-system case has already run and been checked.
    if (!otherDevice)
        GTEST_SKIP() << elsewhere.toStdString() << " is on the test folder's device: no link across file systems tried";
}

// A folder at the name, or a link to one, is told at Start: nothing is
// asked, nothing exported, and the folder stays as it was.
TEST_F(ExportNameTakenTest, AFolderAtTheNameIsToldAtStart)
{
    const struct
    {
        const char* name;
        bool linked;
    } cases[] = {{"a folder", false}, {"a link to a folder", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path("Movies")).removeRecursively();
        QDir(path("Folder")).removeRecursively();
        const QString movie = QDir(path("Movies")).filePath("Taken.mp4");
        // In the linked case the real folder is "Folder" and Taken.mp4 is a link to it; otherwise
        // Taken.mp4 itself is the folder.
        const QString folder = c.linked ? path("Folder") : movie;
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QDir().mkpath(path("Movies")));
        if (c.linked)
            ASSERT_TRUE(QFile::link(folder, movie));
        // A file inside the folder lets the test prove the folder's contents survive untouched.
        ASSERT_TRUE(write(QDir(folder).filePath("inside"), "the user's", QIODevice::WriteOnly));
        const std::unique_ptr<ExportDialog> shown = showStory("Taken");
        ExportDialog& dialog = *shown;
        QStringList seen;
        QString error;
        Zolvex::App::AlertBox::SetTestAnswerer([&](QMessageBox& box) -> QAbstractButton* {
            seen << "overwrite?";
            // Yes is given so that any question would lead to an overwrite; the test expects none
            // to be asked.
            return box.button(QMessageBox::Yes);
        });
        Dialogs::setTestAnswerer([&](QDialog& d) {
            if (&d == &dialog) {
                dialog.form()->exportButtonBox->button(QDialogButtonBox::Ok)->click();
                // The error is read right after OK, while the export dialog still shows it.
                error = dialog.form()->error->text();
                dialog.reject();
            } else if (auto* progress = qobject_cast<TranscodingDialog*>(&d)) {
                seen << "progress";
                EXPECT_TRUE(ExportTest::waitFor([&] { return !progress->isVisible(); }, 120000));
            } else if (auto* result = qobject_cast<ExportResultDialog*>(&d)) {
                seen << "result" << result->windowTitle();
                result->accept();
            }
        });
        dialog.exec();

        // Nothing beyond the export dialog may appear: no progress, question or result.
        EXPECT_EQ("", seen.join(", ").toStdString());
        EXPECT_TRUE(error.contains("\"Taken.mp4\" is a folder")) << error.toStdString();
        // Movies holds only the name itself, so no temporary or numbered file was made.
        EXPECT_EQ("Taken.mp4", QDir(path("Movies")).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot).join(", ").toStdString());
        EXPECT_EQ("inside", QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(", ").toStdString());
        EXPECT_EQ("the user's", contents(QDir(folder).filePath("inside")));
        EXPECT_EQ(c.linked, QFileInfo(movie).isSymLink());
    }
}

} // namespace
