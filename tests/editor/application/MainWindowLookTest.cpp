// The editor's main window as a user sees it after loading a project: two
// clips, one of them turned a quarter, and a music track, over the editor's
// own controllers and theme. The look check runs over the window, over the
// music row while its track plays, and over the export and project settings
// dialogs the window opens. Pictures go to ZV_SCREENSHOT_DIR when it is set.
#include "EditorAppFixture.h"

#include "../../support/media_fixtures.h"
#include "../Story/StoryTestSupport.h"
#include "application/storyboard/StoryBoard.h"
#include "application/storyboard/StoryBoardScene.h"

#include "application/MainWindow/MainWindow.h"
#include "application/MainWindow/MainWindowForm.h"
#include "application/MainWindow/MainWindowPanels.h"
#include "application/Settings/Settings.h"
#include "application/dialogs/ModalRun.h"
#include "application/export/PresetProvider.h"
#include "libraries/logic/Composition/Controller.h"
#include "libraries/logic/Core/ExecutorFactory.h"
#include "libraries/logic/Media/Controller.h"
#include "libraries/logic/Playback/Controller.h"
#include "libraries/logic/State/Controller.h"
#include "libraries/logic/Story/Controller.h"
#include "libraries/logic/Task/Controller.h"
#include "libraries/logic/TransitionPreview/Controller.h"

#include "Connection/Synchronizer.h"

#include <QDialog>
#include <QFile>
#include <QTest>
#include <QToolButton>

#include "look_check.h"

namespace {

class MainWindowLookTest : public EditorAppFixture
{
protected:
    void SetUp() override
    {
        EditorAppFixture::SetUp();
        folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR", dir.path());
        QFile theme(QStringLiteral(ZV_SOURCE_DIR "/editor/resources/themes/Default.qss"));
        ASSERT_TRUE(theme.open(QIODevice::ReadOnly));
        app->setStyleSheet(QString::fromUtf8(theme.readAll()));
        Export::PresetProvider::setDefaultFiles(ZV_SOURCE_DIR "/resources/presets/Presets-utf8.json",
                                                ZV_SOURCE_DIR "/resources/presets/PresetsOrder-utf8.json");
        Settings::setDontShowNewProjectDialog(true);
        Settings::setExportPath(dir.filePath("Movies"));

        MediaFixtures::Video v;
        v.width = 640;
        v.height = 360;
        v.frames = 75;
        MediaFixtures::Audio a;
        a.samples = 48000 * 3;
        MediaFixtures::Write(dir.filePath("beach.mkv").toStdString(), &v, &a);
        v.flatLuma = 180;
        MediaFixtures::Write(dir.filePath("phone.mkv").toStdString(), &v, &a);

        synchronizer.reset(new Connection::Synchronizer());
        factory.reset(new Core::ExecutorFactory());
        tasks.reset(new Task::Controller());
        media.reset(new Media::Controller(factory.get(), factory.get(), factory.get()));
        playbacks.reset(new Playback::Controller(factory.get(), factory.get(), factory.get()));
        compositions.reset(new Composition::Controller());
        stories.reset(new Story::Controller());
        states.reset(new State::Controller());
        states->projectsFolder = dir.filePath("Projects");
        previews.reset(new TransitionPreview::Controller());
        window.reset(new MainWindow);
        window->resize(1280, 800);
        window->show();
        window->init();
    }

    void TearDown() override
    {
        Dialogs::setTestAnswerer(nullptr);
        window.reset();
        // The player's engines go on the controller's own threads.
        if (playbacks)
            StoryTest::waitFor([this] { return playbacks->liveEngines().empty() && !playbacks->isBusyNow(); });
        previews.reset();
        states.reset();
        stories.reset();
        compositions.reset();
        playbacks.reset();
        media.reset();
        tasks.reset();
        factory.reset();
        synchronizer.reset();
        Export::PresetProvider::setDefaultFiles(std::string(), std::string());
        EditorAppFixture::TearDown();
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
    std::unique_ptr<Connection::Synchronizer> synchronizer;
    std::unique_ptr<Core::ExecutorFactory> factory;
    std::unique_ptr<Task::Controller> tasks;
    std::unique_ptr<Media::Controller> media;
    std::unique_ptr<Playback::Controller> playbacks;
    std::unique_ptr<Composition::Controller> compositions;
    std::unique_ptr<Story::Controller> stories;
    std::unique_ptr<State::Controller> states;
    std::unique_ptr<TransitionPreview::Controller> previews;
    std::unique_ptr<MainWindow> window;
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

    // The second clip is turned as a user does: a click on its tile, then Rotate.
    StoryBoard* board = window->form()->storyBoard;
    QTest::mouseClick(board->viewport(), Qt::LeftButton, Qt::NoModifier,
                      board->mapFromScene(QPointF(1.5, board->storyScene()->viewHeight() / 2.0)));
    auto* rotate = window->findChild<QToolButton*>("rotateButton");
    ASSERT_TRUE(rotate);
    ASSERT_TRUE(StoryTest::waitFor([&] { return rotate->isEnabled(); }));
    rotate->click();
    ASSERT_TRUE(StoryTest::waitFor([&] { return window->story()->parts[1]->angle == 90; }));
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

} // namespace
