// The editor's main window over its own controllers and theme, as the
// program builds them, with two short clips in the test's folder:
// "beach.mkv" and "phone.mkv" (640 by 360, three seconds, flat grey).
#pragma once

#include "EditorAppFixture.h"

#include "../../support/media_fixtures.h"
#include "../Story/StoryTestSupport.h"

#include "application/MainWindow/MainWindow.h"
#include "application/MainWindow/MainWindowForm.h"
#include "application/Settings/Settings.h"
#include "application/dialogs/ModalRun.h"
#include "application/export/PresetProvider.h"
#include "application/storyboard/StoryBoard.h"
#include "application/storyboard/StoryBoardScene.h"
#include "libraries/logic/Composition/Controller.h"
#include "libraries/logic/Core/ExecutorFactory.h"
#include "libraries/logic/Device/Controller.h"
#include "libraries/logic/Media/Controller.h"
#include "libraries/logic/Playback/Controller.h"
#include "libraries/logic/State/Controller.h"
#include "libraries/logic/Story/Controller.h"
#include "libraries/logic/Task/Controller.h"
#include "libraries/logic/TransitionPreview/Controller.h"

#include "Connection/Synchronizer.h"

#include <QFile>
#include <QTest>
#include <QToolButton>

#include <memory>

class EditorControllersFixture : public EditorAppFixture
{
protected:
    void SetUp() override
    {
        EditorAppFixture::SetUp();
        // Reads the theme from the source tree; the assertion stops SetUp if the file is missing.
        QFile theme(QStringLiteral(ZV_SOURCE_DIR "/editor/resources/themes/Default.qss"));
        ASSERT_TRUE(theme.open(QIODevice::ReadOnly));
        app->setStyleSheet(QString::fromUtf8(theme.readAll()));
        // The preset files are set back to empty names in TearDown.
        Export::PresetProvider::setDefaultFiles(ZV_SOURCE_DIR "/resources/presets/Presets-utf8.json",
                                                ZV_SOURCE_DIR "/resources/presets/PresetsOrder-utf8.json");
        Settings::setDontShowNewProjectDialog(true);
        Settings::setExportPath(dir.filePath("Movies"));

        // 75 frames of 640 by 360 video with 48000 * 3 audio samples; the second clip differs from
        // the first only in its flat brightness of 180.
        MediaFixtures::Video v;
        v.width = 640;
        v.height = 360;
        v.frames = 75;
        MediaFixtures::Audio a;
        a.samples = 48000 * 3;
        MediaFixtures::Write(dir.filePath("beach.mkv").toStdString(), &v, &a);
        v.flatLuma = 180;
        MediaFixtures::Write(dir.filePath("phone.mkv").toStdString(), &v, &a);

        // Creation order matters: the executor factory comes before the media and playback
        // controllers that take it three times, and the window comes after every controller.
        synchronizer.reset(new Connection::Synchronizer());
        factory.reset(new Core::ExecutorFactory());
        tasks.reset(new Task::Controller());
        devices.reset(new Device::Controller());
        media.reset(new Media::Controller(factory.get(), factory.get(), factory.get()));
        playbacks.reset(new Playback::Controller(factory.get(), factory.get(), factory.get()));
        compositions.reset(new Composition::Controller());
        stories.reset(new Story::Controller());
        newStateController();
        previews.reset(new TransitionPreview::Controller());
        // The window is shown before init() and sized so the story board has room for its tiles.
        window.reset(new MainWindow);
        window->resize(1280, 800);
        window->show();
        window->init();
    }

    void TearDown() override
    {
        // The test answerer is cleared first so no later test inherits it.
        Dialogs::setTestAnswerer(nullptr);
        window.reset();
        // The player's engines go on the controller's own threads.
        if (playbacks)
            StoryTest::waitFor([this] { return playbacks->liveEngines().empty() && !playbacks->isBusyNow(); });
        // The controllers go in the reverse of their creation order, the factory and synchronizer
        // last.
        previews.reset();
        states.reset();
        stories.reset();
        compositions.reset();
        playbacks.reset();
        media.reset();
        devices.reset();
        tasks.reset();
        factory.reset();
        synchronizer.reset();
        Export::PresetProvider::setDefaultFiles(std::string(), std::string());
        // The application object goes last, in the base TearDown.
        EditorAppFixture::TearDown();
    }

    // The document controller as a start of the editor makes it.
    void newStateController()
    {
        // Replaces any state controller already held; the old one is destroyed by the reset.
        states.reset(new State::Controller());
        const QString projects = dir.filePath("Projects");
        // The lambda keeps its own copy of the path, so it stays valid after this method returns.
        states->projectsFolder = [projects] { return projects; };
        states->setDataFolder(dir.filePath("data"));
    }

    // Turns the clip at `index` a quarter as a user does: a click on its
    // tile, then Rotate; true once the story has it turned.
    bool turnClip(int index)
    {
        StoryBoard* board = window->form()->storyBoard;
        // Clicks scene x = index + 0.5 at half the view height, the middle of the index-th unit:
        // index 2 clicks at 2.5.
        QTest::mouseClick(board->viewport(), Qt::LeftButton, Qt::NoModifier,
                          board->mapFromScene(QPointF(index + 0.5, board->storyScene()->viewHeight() / 2.0)));
        auto* rotate = window->findChild<QToolButton*>("rotateButton");
        // Fails if there is no Rotate button, or if it is not enabled within StoryTest::waitFor's
        // limit.
        if (!rotate || !StoryTest::waitFor([&] { return rotate->isEnabled(); }))
            return false;
        // The angle before the click, so the check below expects exactly one quarter turn.
        const int was = window->story()->parts[index]->angle;
        rotate->click();
        // Wraps at a full turn: 270 becomes 0.
        return StoryTest::waitFor([&] { return window->story()->parts[index]->angle == (was + 90) % 360; });
    }

    std::unique_ptr<Connection::Synchronizer> synchronizer;
    std::unique_ptr<Core::ExecutorFactory> factory;
    std::unique_ptr<Task::Controller> tasks;
    std::unique_ptr<Device::Controller> devices;
    std::unique_ptr<Media::Controller> media;
    std::unique_ptr<Playback::Controller> playbacks;
    std::unique_ptr<Composition::Controller> compositions;
    std::unique_ptr<Story::Controller> stories;
    std::unique_ptr<State::Controller> states;
    std::unique_ptr<TransitionPreview::Controller> previews;
    std::unique_ptr<MainWindow> window;
};
