/*
 * Tests the workspace widget's transitions page, its loop-audio box and its stock-track list
 * against a story held by the controller. The fixture registers a transition preview with its
 * owner and gives both the story and the preview to the widget. Tests add clips with files through
 * addClipWithFile, act on the form, and then read the story's transitionsDescription, the
 * preview's transitionId or the controller's recorded changes. Apply is enabled only while the
 * page's choice differs from what the story holds.
 */
#include "ViewHarness.h"

#include "application/panels/WorkspaceWidget.h"
#include "application/panels/WorkspaceWidgetForm.h"
#include "application/musiclist/AudioListModel.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "../../support/qt_checks.h"

namespace {

class WorkspaceWidgetTest : public ViewHarness::ViewTest
{
protected:
    WorkspaceWidgetTest()
    {
        story = controller.makeStory();
        // The preview is added to its owner before the widget is pointed at it.
        previews.doAdd(&preview, true);
        widget.setStory(story);
        widget.setTransitionPreview(&preview);
    }
    ~WorkspaceWidgetTest() override
    {
        // This body runs before any member is destroyed, so the widget lets go of the preview
        // while both still exist.
        widget.setTransitionPreview(nullptr);
    }

    void addClipWithFile(const QString& name)
    {
        const Story::Part* part = controller.addPart(story, name);
        auto* file = controller.keep(new Media::File());
        auto* range = controller.keep(new Composition::Range());
        // Each clip gets a 5000 story range and a file, enough for it to count toward transitions.
        range->to = 5000;
        controller.changePart(part, [&](Story::Part& p) {
            p.file = file;
            p.storyRange = range;
        });
    }

    Ui_WorkspaceWidget* ui() const { return widget.form(); }
    QListWidgetItem* item(int i) const { return ui()->transitionsList->item(i); }
    // An unset transitionId reads as an empty string, which the tests treat as no preview.
    QString previewed() const { return preview.transitionId ? *preview.transitionId : QString(); }
    // The list keeps each preset id as a std::string under Qt::UserRole.
    std::string idAt(int i) const { return item(i)->data(Qt::UserRole).value<std::string>(); }

    const Story::Object* story = nullptr;
    TransitionPreview::Object preview;
    ViewHarness::DefaultOwner<TransitionPreview::Object> previews{"FakePreviewController"};
    ViewHarness::DefaultOwner<Playback::Object> playbacks{"FakePlaybackController"};
    ViewHarness::DefaultOwner<Composition::Object> compositions{"FakeCompositionController"};
    ViewHarness::DefaultOwner<Media::Audio> formats{"FakeFormatOwner"};
    WorkspaceWidget widget;
};

// A new story has no preset selected and a default duration of 2 s. The bottom frame stays
// disabled with one clip and enables with two. The shortest duration allowed is 10 ms.
TEST_F(WorkspaceWidgetTest, ANewStoryOffersTransitionsOnlyWithTwoClips)
{
    ASSERT_GE(ui()->transitionsList->count(), 2);
    EXPECT_TRUE(ui()->transitionsList->selectedItems().isEmpty());
    EXPECT_EQ(ui()->transitionDuration->time().toString("mm:ss.zzz"), QStringLiteral("00:02.000"));
    EXPECT_FALSE(ui()->applyButton->isEnabled());
    EXPECT_FALSE(ui()->transitionsBottomFrame->isEnabled());
    addClipWithFile("a");
    EXPECT_FALSE(ui()->transitionsBottomFrame->isEnabled());
    addClipWithFile("b");
    EXPECT_TRUE(ui()->transitionsBottomFrame->isEnabled());
    EXPECT_EQ(ui()->transitionDuration->minimumTime(), QTime(0, 0, 0, 10));
}

// The preview follows the most recent selection. After item 1 is deselected, only item 0 is
// permitted. The seed sent on apply is the current time in milliseconds, bracketed by the two
// clock reads. The 2 s default becomes maxDuration 2000. Once the story matches, apply is disabled
// again.
TEST_F(WorkspaceWidgetTest, SelectionPreviewsTheLastSelectedAndApplySendsANewSeed)
{
    addClipWithFile("a");
    addClipWithFile("b");
    widget.gotoTransitionsPage();
    item(0)->setSelected(true);
    EXPECT_TRUE(ui()->applyButton->isEnabled());
    EXPECT_EQ(previewed().toStdString(), idAt(0));
    item(1)->setSelected(true);
    EXPECT_EQ(previewed().toStdString(), idAt(1));
    item(1)->setSelected(false);

    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    ui()->applyButton->click();
    const Story::TransitionsDescription& d = story->transitionsDescription;
    EXPECT_TRUE(d.hasTransitions);
    EXPECT_EQ(d.permittedTransitions, (std::deque<std::string>{idAt(0)}));
    EXPECT_GE((qint64)d.seed, before);
    EXPECT_LE((qint64)d.seed, QDateTime::currentMSecsSinceEpoch());
    EXPECT_EQ(d.maxDuration, 2000);
    EXPECT_FALSE(ui()->applyButton->isEnabled());
    EXPECT_TRUE(previewed().isEmpty()) << "apply clears the preview";
}

// With no preset selected, the duration alone makes a difference: 3 s enables apply, and going
// back to the stored 2 s disables it.
TEST_F(WorkspaceWidgetTest, DurationAloneTogglesApply)
{
    addClipWithFile("a");
    addClipWithFile("b");
    ui()->transitionDuration->setTime(QTime(0, 0, 3));
    EXPECT_TRUE(ui()->applyButton->isEnabled());
    ui()->transitionDuration->setTime(QTime(0, 0, 2));
    EXPECT_FALSE(ui()->applyButton->isEnabled());
}

// The story names one known preset and one unknown id; only the known one is selected, and the
// unknown one does not count as a difference. Deselect all sends its change at once and resets the
// flag, the list and the seed. A second click, with nothing left to clear, sends nothing.
TEST_F(WorkspaceWidgetTest, DeselectAllAppliesAtOnceAndOnlyWhenSomethingChanges)
{
    controller.changeStory(story, [this](Story::Object& s) {
        s.transitionsDescription.hasTransitions = true;
        s.transitionsDescription.permittedTransitions = {idAt(0), "no such preset"};
        s.transitionsDescription.seed = 7;
    });
    EXPECT_TRUE(item(0)->isSelected());
    EXPECT_FALSE(ui()->applyButton->isEnabled()) << "an unknown id is no difference";
    controller.storyChanges.clear();
    ui()->deselectAll->click();
    EXPECT_FALSE(story->transitionsDescription.hasTransitions);
    EXPECT_TRUE(story->transitionsDescription.permittedTransitions.empty());
    EXPECT_EQ(story->transitionsDescription.seed, 0u);
    EXPECT_EQ(controller.storyChanges.size(), 1u);
    ui()->deselectAll->click();
    EXPECT_EQ(controller.storyChanges.size(), 1u);
}

// Reopening the transitions page keeps the preview. Going to the audio page, stack index 1, clears
// it.
TEST_F(WorkspaceWidgetTest, LeavingForMediaOrMusicClearsThePreview)
{
    widget.gotoTransitionsPage();
    item(0)->setSelected(true);
    widget.gotoTransitionsPage();
    EXPECT_FALSE(previewed().isEmpty());
    widget.gotoAddAudioPage();
    EXPECT_EQ(ui()->stack->currentIndex(), 1);
    EXPECT_TRUE(previewed().isEmpty());
}

TEST_F(WorkspaceWidgetTest, LoopAudioFollowsTheStoryWithoutEcho)
{
    EXPECT_FALSE(ui()->loopAudioCheckBox->isEnabled());
    const Story::Part* song = controller.makePart(story, "song", 30000, Story::Part::musicPart);
    controller.changeStory(story, [song](Story::Object& s) { s.audioParts.push_back(song); });
    EXPECT_TRUE(ui()->loopAudioCheckBox->isEnabled());
    // The label is enabled by hand so that the click reaches it.
    ui()->loopAudioLabel->setEnabled(true);
    QTest::mouseClick(ui()->loopAudioLabel, Qt::LeftButton);
    // QTRY_VERIFY keeps processing events until the story shows loopAudio, since the change need
    // not arrive during the click.
    QTRY_VERIFY(story->loopAudio);
    controller.storyChanges.clear();
    controller.changeStory(story, [](Story::Object& s) { s.loopAudio = false; });
    EXPECT_FALSE(ui()->loopAudioCheckBox->isChecked());
    // When the story turns looping off, the box follows, and no story change is sent back in
    // reply.
    EXPECT_EQ(controller.storyChanges.size(), 0u);
}

TEST_F(WorkspaceWidgetTest, StockTracksAreListedWithCreditsAndAddedOnPick)
{
    QTemporaryDir folder;
    // The files only need to exist, so each is opened for writing and left empty.
    for (const char* name : {"Travel.ogg", "Zither.ogg"}) {
        QFile f(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    widget.loadAudioSamples(folder.path());
    ZComboBox* box = ui()->zolvexTracksCombobox;
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), QStringLiteral("Travel"));
    // Travel carries a two-line credit, so the tooltip holds one newline; Zither has no tooltip at
    // all. With nothing picked, the box shows its placeholder text.
    EXPECT_EQ(box->itemData(0, Qt::ToolTipRole).toString().count('\n'), 1);
    EXPECT_EQ(box->itemText(1), QStringLiteral("Zither"));
    EXPECT_FALSE(box->itemData(1, Qt::ToolTipRole).isValid());
    EXPECT_EQ(box->displayText(), QStringLiteral("Select one of our tracks"));

    controller.applyAdds = false;
    // The slot is called by name through the meta-object system with index 0, as a connection
    // would call it. The request holds the full file path and the type value 4.
    QMetaObject::invokeMethod(&widget, "selectZolvexSample", Q_ARG(int, 0));
    ASSERT_EQ(controller.addRequests.size(), 1u);
    EXPECT_EQ(controller.addRequests[0].path, folder.filePath("Travel.ogg"));
    EXPECT_EQ(controller.addRequests[0].type, 4);
}

} // namespace
