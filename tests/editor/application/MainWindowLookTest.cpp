// The editor's main window as a user sees it after loading a project: two
// clips, one of them turned a quarter, and a music track, over the editor's
// own controllers and theme. The look check runs over the window, over the
// music row while its track plays, and over the export and project settings
// dialogs the window opens. Pictures go to ZV_SCREENSHOT_DIR when it is set.
#include "EditorControllersFixture.h"

#include "application/MainWindow/MainWindowPanels.h"

#include <ZLabel.h>

#include <QDialog>
#include <QImage>
#include <QToolButton>

#include "look_check.h"

namespace {

class MainWindowLookTest : public EditorControllersFixture
{
protected:
    void SetUp() override
    {
        EditorControllersFixture::SetUp();
        folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR", dir.path());
    }

    // The look check's findings over a window, and its picture kept.
    QString look(QWidget& w, const QString& name)
    {
        QCoreApplication::processEvents();
        const QStringList problems = LookCheck::Problems(&w);
        w.grab().save(QDir(folder).filePath(name + ".png"));
        return problems.join("\n");
    }

    QString folder;
};

TEST_F(MainWindowLookTest, WithClipsMusicAndATurnedClip)
{
    ASSERT_TRUE(StoryTest::waitFor([&] { return window->story() != nullptr; }));
    window->addFile(dir.filePath("beach.mkv"));
    window->addFile(dir.filePath("phone.mkv"));
    Panels::addAudioFiles(window->form(), {QStringLiteral(ZV_SOURCE_DIR "/editor/resources/samples/stock/music/Travel.mp3")});
    ASSERT_TRUE(StoryTest::waitFor([&] {
        const Story::Object* s = window->story();
        if (s->parts.size() != 2 || s->audioParts.size() != 1 || !s->audioParts.front()->duration)
            return false;
        for (const Story::Part* p : s->parts)
            if (!p->duration || !p->storyRange)
                return false;
        return s->storyComposition != nullptr;
    }));

    ASSERT_TRUE(turnClip(1));
    window->gotoAddAudioPage();
    EXPECT_EQ("", look(*window, "editor-main").toStdString());

    // The music row while its track plays shows its time slider.
    QWidget* row = window->findChild<QWidget*>("AudioWidget");
    ASSERT_TRUE(row);
    auto* play = row->findChild<QToolButton*>("playButton");
    QWidget* slider = row->findChild<QWidget*>("timeSlider");
    ASSERT_TRUE(play && slider);
    ASSERT_TRUE(StoryTest::waitFor([&] { return play->isEnabled(); }));
    play->click();
    ASSERT_TRUE(StoryTest::waitFor([&] { return slider->isVisibleTo(window.get()); }));
    EXPECT_EQ("", look(*window, "editor-music-playing").toStdString());
    play->click();
    ASSERT_TRUE(StoryTest::waitFor([&] { return !slider->isVisibleTo(window.get()); }));

    // The dialogs the window opens over this project.
    QStringList seen;
    Dialogs::setTestAnswerer([&](QDialog& d) {
        seen << d.metaObject()->className();
        EXPECT_EQ("", look(d, QString("editor-") + d.metaObject()->className()).toStdString());
        d.reject();
    });
    window->exportToMediaFile();
    window->showProjectSettings();
    window->showPreferences();
    EXPECT_EQ(QStringList({"ExportDialog", "ProjectSettingsDialog", "PreferencesDialog"}), seen);
}

// Without an update feed the automatic check's caption in Preferences is
// greyed out, and looks it over the window's theme.
TEST_F(MainWindowLookTest, TheGreyedUpdateCheckCaptionLooksGreyed)
{
    bool answered = false;
    Dialogs::setTestAnswerer([&](QDialog& d) {
        answered = true;
        ZLabel* caption = d.findChild<ZLabel*>("checkForUpdatesLabel");
        ASSERT_TRUE(caption);
        ASSERT_FALSE(caption->isEnabled());
        const QImage greyed = caption->grab().toImage();
        caption->setEnabled(true);
        EXPECT_TRUE(greyed != caption->grab().toImage()) << "drawn the same as an offered caption";
        d.reject();
    });
    window->showPreferences();
    EXPECT_TRUE(answered);
}

} // namespace
