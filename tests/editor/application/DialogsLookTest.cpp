// Renders each dialog under the editor's own application object and style
// sheet to a picture (kept in ZV_SCREENSHOT_DIR when set), checks that
// every child the form lays out lies inside the dialog and overlaps no
// sibling, and runs the look check over it.

#include "DialogsSupport.h"
#include "EditorAppFixture.h"

#include "application/dialogs/ImportErrorDialog.h"
#include "application/dialogs/NewProjectDialog.h"
#include "application/dialogs/NewProjectDialogForm.h"
#include "application/dialogs/PreferencesDialog.h"
#include "application/dialogs/ProjectSettingsDialog.h"

#include "Media/File.h"

#include "look_check.h"

#include <QActionGroup>
#include <QDialog>
#include <QFile>
#include <QPixmap>
#include <QTest>

namespace {

// Dialogs are built against a story held by a FakeOwner, under the editor's application object and
// the Default theme when its file can be read.
class DialogsLookTest : public EditorAppFixture
{
protected:
    void SetUp() override
    {
        EditorAppFixture::SetUp();
        owner.reset(new DialogsTest::FakeOwner);
        owner->ownStory(&story);
        // Pictures go to ZV_SCREENSHOT_DIR when it is set, otherwise to the fixture's own folder.
        folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR", dir.path());
        // The editor's theme from the sources, as the program loads it.
        QFile theme(qEnvironmentVariable("ZV_SOURCE_DIR", ".") + "/editor/resources/themes/Default.qss");
        // If the theme file cannot be opened, the dialogs are checked unstyled and nothing fails
        // here.
        if (theme.open(QIODevice::ReadOnly))
            app->setStyleSheet(QString::fromUtf8(theme.readAll()));
    }
    void TearDown() override
    {
        owner.reset();
        EditorAppFixture::TearDown();
    }

    // Shows the dialog, checks its visible controls, and saves its picture.
    void look(QDialog& dialog, const QString& name)
    {
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QCoreApplication::processEvents();
        // Child boxes are mapped into dialog coordinates before being tested against the dialog's
        // rect.
        const QRect inside = dialog.rect();
        const QList<QWidget*> children = dialog.findChildren<QWidget*>();
        for (QWidget* child : children) {
            // Hidden children and children that are windows of their own are not checked.
            if (!child->isVisibleTo(&dialog) || child->isWindow())
                continue;
            const QRect box(child->mapTo(&dialog, QPoint(0, 0)), child->size());
            EXPECT_TRUE(inside.contains(box)) << name.toStdString() << ": " << child->objectName().toStdString();
            EXPECT_GT(child->width(), 0) << name.toStdString() << ": " << child->objectName().toStdString();
            for (QWidget* sibling : children) {
                // Overlap is only judged between visible, named siblings of one parent. Comparing
                // their geometry is only valid because both rects are in that parent's
                // coordinates. Qt's internal "qt_" children are left out.
                if (sibling == child || sibling->parentWidget() != child->parentWidget()
                    || !sibling->isVisibleTo(&dialog) || child->objectName().isEmpty()
                    || sibling->objectName().isEmpty() || child->objectName().startsWith("qt_")
                    || sibling->objectName().startsWith("qt_"))
                    continue;
                EXPECT_FALSE(child->geometry().intersects(sibling->geometry()))
                    << name.toStdString() << ": " << child->objectName().toStdString() << " over "
                    << sibling->objectName().toStdString();
            }
        }
        // Joining the problems into one string makes any failure list them all.
        EXPECT_EQ(LookCheck::Problems(&dialog).join("\n").toStdString(), "") << name.toStdString();
        const QPixmap picture = dialog.grab();
        ASSERT_FALSE(picture.isNull());
        EXPECT_TRUE(picture.save(QDir(folder).filePath(name + ".png")));
    }

    Story::Object story;
    std::unique_ptr<DialogsTest::FakeOwner> owner;
    QString folder;
};

TEST_F(DialogsLookTest, EveryDialog)
{
    {
        NewProjectDialog dialog(nullptr);
        dialog.setStory(&story);
        look(dialog, "new-project");
        // The same dialog is checked again after its advanced part is shown.
        dialog.form()->showAdvancedButton->click();
        look(dialog, "new-project-advanced");
    }
    {
        ProjectSettingsDialog dialog(nullptr);
        dialog.setStory(&story);
        look(dialog, "project-settings");
    }
    {
        QActionGroup group(nullptr);
        QList<QAction*> actions;
        // Two checkable language actions carry their locale key as data, with the first one
        // checked.
        for (const char* key : {"en_US", "de_DE"}) {
            QAction* a = group.addAction(key == QString("en_US") ? "English" : "Deutsch");
            a->setCheckable(true);
            a->setData(QString(key));
            actions << a;
        }
        actions[0]->setChecked(true);
        PreferencesDialog dialog(actions, nullptr);
        look(dialog, "preferences");
    }
    {
        ImportErrorDialog dialog(nullptr);
        // The first path is long enough to test how the dialog fits it. The array lives to the
        // block's end, since each Media::File is given only a pointer to its path.
        const QString paths[] = {"/home/user/Videos/holiday with a rather long name that will not fit.mp4",
                                 "/home/user/Music/broken.mp3"};
        for (const QString& path : paths) {
            Media::File file;
            file.path = &path;
            dialog.addFile(&file);
        }
        look(dialog, "import-errors");
    }
}

} // namespace
