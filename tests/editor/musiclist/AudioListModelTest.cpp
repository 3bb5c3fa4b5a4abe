/*
 * Tests for AudioListModel on the MusicTest fixture. Each test builds music parts with song(),
 * hands the story to setStory, then reads roles through at() or edits them with changeItem. It
 * then checks what reaches the part fields, the preview records and the fake controller's journal.
 * Changes made through controller.changePart after setStory must show up in the rows without
 * another setStory call. A second fixture repeats the preview check with no owner of format
 * records.
 */
#include "MusicSupport.h"

#include <QListView>
#include <QSignalSpy>
#include <QTest>

#include "../../support/qt_checks.h"

namespace {

// The model is attached to a real QListView so that row hiding can be checked with isRowHidden.
class AudioListModelTest : public MusicTest
{
protected:
    AudioListModelTest() { view.setModel(model.get()); }

    // Reads any role from column 0. A row past the end or an unsupported role gives an invalid
    // QVariant, which several checks rely on.
    QVariant at(int row, int role) const { return model->data(model->index(row, 0), role); }

    QListView view;
    // view is declared before model so that it already exists when the model is built with it as
    // parent; the model gets rows only from setStory.
    std::unique_ptr<AudioListModel> model{new AudioListModel(&view)};
};

TEST_F(AudioListModelTest, RowsFollowTheStoryMusicInOrder)
{
    song("a");
    song("b");
    song("c");
    // The spy is attached before setStory, so the three hasVisibleItems emissions counted below
    // all come from loading the three rows.
    QSignalSpy visible(model.get(), SIGNAL(hasVisibleItems(bool)));
    model->setStory(story);
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(at(0, AudioListModel::NameRole).toString(), QStringLiteral("a"));
    EXPECT_EQ(at(2, AudioListModel::NameRole).toString(), QStringLiteral("c"));
    ASSERT_EQ(visible.count(), 3);
    EXPECT_TRUE(visible.last().at(0).toBool());
    // The display role and the numeric roles 32 and 41 give no data for this model.
    EXPECT_FALSE(at(0, Qt::DisplayRole).isValid());
    EXPECT_FALSE(at(0, 32).isValid());
    EXPECT_FALSE(at(0, 41).isValid());
    EXPECT_FALSE(at(3, AudioListModel::NameRole).isValid());
}

TEST_F(AudioListModelTest, VolumeIsShownAsAQuarter)
{
    const Story::Part* a = song("a");
    model->setStory(story);
    // A stored volume of 100 is shown as 100 / 4 = 25.
    EXPECT_EQ(at(0, AudioListModel::VolumeRole).toInt(), 25);
    controller.changePart(a, [](Story::Part& p) { p.volume = 7; });
    // A volume of 7 reads as 1, so the quarter is taken with integer division.
    EXPECT_EQ(at(0, AudioListModel::VolumeRole).toInt(), 1);
    model->changeItem(model->index(0, 0), AudioListModel::VolumeRole, 25);
    // Writing 25 goes the other way: 25 × 4 = 100 on the part.
    EXPECT_EQ(a->volume, 100);
    // The whole file's length, from its composition.
    EXPECT_EQ(at(0, AudioListModel::DurationRole).toLongLong(), 200000);
}

TEST_F(AudioListModelTest, FilesAddedToAnEmptyListAllGoToIndexZero)
{
    model->setStory(story);
    // With adds not applied, the list stays empty, so every request is built against an empty
    // list.
    controller.applyAdds = false;
    model->addAudioFiles({"/music/one.mp3", "/music/two.mp3"});
    ASSERT_EQ(controller.addRequests.size(), 2u);
    for (const auto& request : controller.addRequests) {
        EXPECT_EQ(request.index, 0);
        // The type value is checked as it stands, and each request must carry the story given to
        // setStory.
        EXPECT_EQ(request.type, 4);
        EXPECT_EQ(request.story, story);
    }
    EXPECT_EQ(controller.addRequests[1].path, QStringLiteral("/music/two.mp3"));
}

TEST_F(AudioListModelTest, AHiddenPartKeepsARowButNotAVisibleOne)
{
    const Story::Part* a = song("a");
    QSignalSpy visible(model.get(), SIGNAL(hasVisibleItems(bool)));
    model->setStory(story);
    // Hiding the part after setStory updates the loaded row in place rather than removing it.
    controller.changePart(a, [](Story::Part& p) { p.isVisible = false; });
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->visibleRowCount(), 0);
    EXPECT_TRUE(view.isRowHidden(0));
    EXPECT_FALSE(visible.last().at(0).toBool());
}

TEST_F(AudioListModelTest, MovedBordersReachTheRow)
{
    const Story::Part* a = song("a");
    model->setStory(story);
    QSignalSpy changed(model.get(), SIGNAL(dataChanged(QModelIndex, QModelIndex)));
    controller.changePart(a, [](Story::Part& p) {
        p.from = 5000;
        p.to = 150000;
    });
    EXPECT_EQ(at(0, AudioListModel::LeftBorderRole).toLongLong(), 5000);
    EXPECT_EQ(at(0, AudioListModel::RightBorderRole).toLongLong(), 150000);
    // At least one dataChanged must be emitted so that attached views repaint the new borders.
    EXPECT_GE(changed.count(), 1);
}

TEST_F(AudioListModelTest, BorderEditsBecomeCutRequests)
{
    song("a", 200000, 1000, 190000);
    model->setStory(story);
    // The left border is set to 10000 on a part trimmed to [1000, 190000), and the row reads it
    // back at once.
    model->changeItem(model->index(0, 0), AudioListModel::LeftBorderRole, qint64(10000));
    EXPECT_EQ(at(0, AudioListModel::LeftBorderRole).toLongLong(), 10000);
    // A string value is accepted for the right border and converted to a number.
    model->changeItem(model->index(0, 0), AudioListModel::RightBorderRole, QVariant(QStringLiteral("150000")));
    // The second request carries left 1000, the part's own from, although the row read back 10000
    // earlier. Each request takes the untouched border from the part itself.
    EXPECT_EQ(controller.journal.back(), "PartCutRequest 1000 150000");
    EXPECT_EQ(controller.journal[controller.journal.size() - 2], "PartCutRequest 10000 190000");
}

TEST_F(AudioListModelTest, PreviewPlaysOneTrackAtATime)
{
    const Story::Part* a = song("a");
    const Story::Part* b = song("b", 90000);
    model->setStory(story);
    // The same preview record is checked after each edit, so its state and audio show what every
    // step changed.
    const Playback::Object* preview = model->previewRecord();
    // Starting row 0 gives the preview the track's 48000 Hz audio and the range of the 200000 ms
    // song.
    model->changeItem(model->index(0, 0), AudioListModel::PlayingRole, true);
    EXPECT_EQ(preview->state, Playback::Object::playing);
    EXPECT_NE(preview->audio, nullptr);
    EXPECT_EQ(preview->audio->sampleRate, 48000);
    EXPECT_TRUE(at(0, AudioListModel::PlayingRole).toBool());
    EXPECT_EQ(model->previewCompositionRecord()->range->to, 200000);

    model->changeItem(model->index(0, 0), AudioListModel::PositionRole, qint64(4000));
    EXPECT_EQ(at(0, AudioListModel::PositionRole).toLongLong(), 4000);

    // Starting another row stops row 0, resets the preview position to 0 and switches the range to
    // song b's 90000 ms.
    model->changeItem(model->index(1, 0), AudioListModel::PlayingRole, true);
    EXPECT_FALSE(at(0, AudioListModel::PlayingRole).toBool());
    EXPECT_TRUE(at(1, AudioListModel::PlayingRole).toBool());
    EXPECT_EQ(model->previewPosition()->position, 0);
    EXPECT_EQ(model->previewCompositionRecord()->range->to, 90000);

    // Stopping keeps the preview audio attached; it is cleared only when the playing part is
    // removed, as the next test shows.
    model->changeItem(model->index(1, 0), AudioListModel::PlayingRole, false);
    EXPECT_EQ(preview->state, Playback::Object::stopped);
    EXPECT_NE(preview->audio, nullptr);
    EXPECT_FALSE(at(1, AudioListModel::PlayingRole).toBool());
    // Position edits still reach the preview while it is stopped.
    model->changeItem(model->index(1, 0), AudioListModel::PositionRole, qint64(3000));
    EXPECT_EQ(model->previewPosition()->position, 3000);
    (void)a;
    (void)b;
}

TEST_F(AudioListModelTest, RemovingThePlayingPartStopsAndDetachesFirst)
{
    song("a");
    song("b");
    model->setStory(story);
    model->changeItem(model->index(1, 0), AudioListModel::PlayingRole, true);
    // Removing a row other than the playing one leaves playback running.
    model->removeItem(model->index(0, 0));
    EXPECT_EQ(model->previewRecord()->state, Playback::Object::playing) << "another row: preview goes on";
    ASSERT_EQ(model->rowCount(), 1);
    // After the first removal, the playing part b sits at row 0; removing it stops the preview and
    // clears its audio.
    model->removeItem(model->index(0, 0));
    EXPECT_EQ(model->previewRecord()->state, Playback::Object::stopped);
    EXPECT_EQ(model->previewRecord()->audio, nullptr);
    EXPECT_EQ(model->rowCount(), 0);
}

TEST_F(AudioListModelTest, TheRefreshTickTouchesRowZeroOnly)
{
    song("a");
    song("b");
    model->setStory(story);
    QSignalSpy changed(model.get(), SIGNAL(dataChanged(QModelIndex, QModelIndex)));
    // QTRY_VERIFY runs the event loop until at least two refresh emissions arrive. Every one must
    // start at row 0, although there are two rows.
    QTRY_VERIFY(changed.count() >= 2);
    for (const QList<QVariant>& args : changed)
        EXPECT_EQ(args.at(0).toModelIndex().row(), 0);
}

} // namespace

namespace {

// Without an owner of format records the model keeps its preview format.
class AudioListModelAloneTest : public ViewHarness::ViewTest
{
protected:
    // Only the playback and composition owners exist here; MusicTest also has a formats owner.
    ViewHarness::DefaultOwner<Playback::Object> playbacks{"FakePlaybackController"};
    ViewHarness::DefaultOwner<Composition::Object> compositions{"FakeCompositionController"};
};

TEST_F(AudioListModelAloneTest, PreviewTakesTheTrackFormatWithoutAFormatOwner)
{
    const Story::Object* story = controller.makeStory();
    const Story::Part* part = controller.makePart(story, "a", 60000, Story::Part::musicPart);
    auto* audio = controller.keep(new Media::Audio());
    // This 22050 Hz rate differs from the 48000 Hz that song() uses, so the final check shows the
    // preview took this track's rate.
    audio->sampleRate = 22050;
    auto* range = controller.keep(new Composition::Range());
    range->to = 60000;
    auto* composition = controller.keep(new Composition::Object());
    composition->audio = audio;
    composition->range = range;
    auto* file = controller.keep(new Media::File());
    file->composition = composition;
    controller.changePart(part, [&](Story::Part& p) { p.file = file; });
    // The part is wired and appended to audioParts by hand, because this fixture has no song()
    // helper.
    controller.changeStory(story, [part](Story::Object& s) { s.audioParts.push_back(part); });
    AudioListModel model;
    model.setStory(story);
    model.changeItem(model.index(0, 0), AudioListModel::PlayingRole, true);
    ASSERT_NE(model.previewRecord()->audio, nullptr);
    EXPECT_EQ(model.previewRecord()->audio->sampleRate, 22050);
}

} // namespace
