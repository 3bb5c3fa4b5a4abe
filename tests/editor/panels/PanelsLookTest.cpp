// Renders the preview, the transport bar, the edit bar, the workspace pages,
// a music row and the clip settings dialog under the editor's theme to
// pictures (kept in ZV_SCREENSHOT_DIR when set) and checks that each draws
// more than a blank area and passes the look check.

#include "ViewHarness.h"

#include "../player/PlayerSupport.h"

#include "application/panels/ClipSettingsDialog.h"
#include "application/panels/EditPanel.h"
#include "application/panels/WorkspaceWidget.h"
#include "application/panels/WorkspaceWidgetForm.h"
#include "application/musiclist/AudioListModel.h"
#include "application/player/PlayerControlPanel.h"
#include "application/player/PlayerView.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "look_check.h"

#include "../../support/qt_checks.h"

namespace {

class PanelsLookTest : public ViewHarness::ViewTest
{
protected:
    PanelsLookTest()
    {
        // When ZV_SCREENSHOT_DIR is unset, the pictures go to the temporary directory, which is
        // removed with the fixture.
        folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR", dir.path());
        QFile theme(QStringLiteral(EDITOR_THEME_QSS));
        EXPECT_TRUE(theme.open(QIODevice::ReadOnly));
        // The theme is applied to the whole application. The destructor clears it again, so later
        // tests do not inherit it.
        qApp->setStyleSheet(QString::fromUtf8(theme.readAll()));
        story = controller.makeStory();
    }
    ~PanelsLookTest() override { qApp->setStyleSheet(QString()); }

    // Waiting for exposure and then processing events lets pending layout and paint run before the
    // grab. The widget's name is streamed into each failure message.
    void look(QWidget& w, const QString& name, QSize size)
    {
        w.resize(size);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QCoreApplication::processEvents();
        const QImage picture = w.grab().toImage();
        picture.save(folder + "/" + name + ".png");
        QSet<QRgb> colours;
        // Sampling every second pixel in both directions reads a quarter of the picture; the 400 x
        // 30 edit bar gives 200 x 15 = 3000 samples. More than 3 distinct colours is taken to mean
        // more than a blank area was drawn.
        for (int y = 0; y < picture.height(); y += 2)
            for (int x = 0; x < picture.width(); x += 2)
                colours.insert(picture.pixel(x, y));
        EXPECT_GT(colours.size(), 3) << name.toStdString();
        // Joining the problems with newlines shows each one on its own line, and an empty join
        // means none were found.
        EXPECT_EQ(LookCheck::Problems(&w).join("\n").toStdString(), "") << name.toStdString();
    }

    QTemporaryDir dir;
    QString folder;
    const Story::Object* story = nullptr;
    ViewHarness::DefaultOwner<Playback::Object> playbacks{"FakePlaybackController"};
    ViewHarness::DefaultOwner<Media::Audio> formats{"FakeFormatOwner"};
};

// The view and the transport share a main window with zero margins and spacing, so the picture
// shows them as they sit together in the program.
TEST_F(PanelsLookTest, PlayerAndTransport)
{
    PlayerSupport::CompositionOwner compositions;
    // On the main window's dark background, as in the program.
    QMainWindow window;
    auto* central = new QWidget(&window);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* view = new PlayerView(central);
    auto* panel = new PlayerControlPanel(central);
    layout->addWidget(view, 1);
    layout->addWidget(panel);
    window.setCentralWidget(central);
    // The panel drives the view's video output, and the view shows the panel's playback record.
    panel->setVideoDevice(view->videoOutput());
    view->setPlayback(panel->playbackRecord());
    // A composition of 3723456 ms lasts 1 h 2 min 3.456 s, so the hour digits are in use.
    panel->setComposition(compositions.make(0, 3723456));
    PlayerSupport::Outsider<Composition::Marker> mover("Mover");
    mover.observe(panel->positionMarker());
    // The marker is moved from outside the panel, so the display shows 00:01:01.001 rather than
    // all zeros.
    mover.change(panel->positionMarker())->position = 61001;
    look(window, "player", QSize(640, 420));
}

TEST_F(PanelsLookTest, EditBarAndWorkspacePages)
{
    EditPanel edit;
    edit.setStory(story);
    look(edit, "editpanel", QSize(400, 30));

    ViewHarness::DefaultOwner<Composition::Object> compositions("FakeCompositionController");
    WorkspaceWidget workspace;
    workspace.setStory(story);
    workspace.loadAudioSamples(QStringLiteral(EDITOR_SAMPLES_DIR) + "/stock/music");
    const Story::Part* song = controller.makePart(story, "Travel", 150000, Story::Part::musicPart);
    // Setting the end to the full 150000 before adding the song gives the music row a complete
    // range to draw.
    controller.changePart(song, [](Story::Part& p) { p.to = 150000; });
    controller.changeStory(story, [song](Story::Object& s) { s.audioParts.push_back(song); });
    look(workspace, "workspace-media", QSize(420, 420));
    workspace.gotoAddAudioPage();
    look(workspace, "workspace-music", QSize(420, 420));
    workspace.gotoTransitionsPage();
    // Selecting the second preset makes the picture include a selected transition entry.
    workspace.form()->transitionsList->item(1)->setSelected(true);
    look(workspace, "workspace-transitions", QSize(420, 420));
}

TEST_F(PanelsLookTest, ClipSettings)
{
    const Story::Part* part = controller.addPart(story, "clip");
    // The file has one video and one audio track, and one range serves as both the file range and
    // the story range, so the dialog has a clip to show.
    auto* file = controller.keep(new Media::File());
    file->videoTracks.push_back(controller.keep(new Media::File::Track::Video()));
    file->audioTracks.push_back(controller.keep(new Media::File::Track::Audio()));
    auto* range = controller.keep(new Composition::Range());
    range->to = 10000;
    controller.changePart(part, [&](Story::Part& p) {
        p.file = file;
        p.fileRange = range;
        p.storyRange = range;
    });
    ClipSettingsDialog dialog({part});
    // The dialog is pictured at its own default size rather than a chosen one.
    look(dialog, "clipsettings", dialog.size());
}

} // namespace
