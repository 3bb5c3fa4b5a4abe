/*
 * Tests the AudioWidget rows that AudioListDelegate opens as persistent editors over
 * AudioListModel rows. The tests click the widget's form controls and check both the form state
 * and what reaches the part, the preview and the fake controller's journal. showList must be
 * called after the songs are made, because it builds the model and loads the story.
 */
#include "MusicSupport.h"

#include "application/musiclist/AudioListDelegate.h"
#include "application/musiclist/AudioWidget.h"
#include "application/musiclist/AudioWidgetForm.h"

#include <QListView>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include "../../support/qt_checks.h"

namespace {

class AudioWidgetTest : public MusicTest
{
protected:
    void showList()
    {
        model.reset(new AudioListModel(&view));
        view.setModel(model.get());
        view.setItemDelegate(&delegate);
        // The connection is made before setStory, so every row inserted by loading the story gets
        // a persistent editor; only then does indexWidget return a widget.
        QObject::connect(model.get(), &QAbstractItemModel::rowsInserted, &view, [this](const QModelIndex&, int first, int last) {
            for (int r = first; r <= last; ++r)
                view.openPersistentEditor(model->index(r, 0));
        });
        model->setStory(story);
        view.resize(600, 200);
        view.show();
    }

    // Returns null when the row has no editor widget or the widget is not an AudioWidget.
    AudioWidget* row(int r) const { return qobject_cast<AudioWidget*>(view.indexWidget(model->index(r, 0))); }

    QListView view;
    AudioListDelegate delegate;
    std::unique_ptr<AudioListModel> model;
};

TEST_F(AudioWidgetTest, ShowsVolumeAndTrimmedLength)
{
    song("a", 200000, 0, 150000);
    showList();
    AudioWidget* w = row(0);
    ASSERT_NE(w, nullptr);
    Ui_AudioWidget* ui = w->form();
    EXPECT_EQ(ui->volumeButton->findChild<QSlider*>()->value(), 25);
    // 150000 ms of the 200000 ms song is kept, which is shown as 2 min 30 s.
    EXPECT_EQ(ui->duration->originalText(), QStringLiteral("00:02:30"));
    EXPECT_FALSE(ui->leftBorderButton->isChecked());
    // The right border is checked because the part ends before its file does; the left one is
    // unchecked because from is 0.
    EXPECT_TRUE(ui->rightBorderButton->isChecked());
    // While nothing plays, the left border button is disabled and the time slider is hidden.
    EXPECT_FALSE(ui->leftBorderButton->isEnabled());
    EXPECT_TRUE(ui->timeSlider->isHidden());
    EXPECT_EQ(ui->playButton->property("action").toString(), QStringLiteral("play"));
    EXPECT_EQ(ui->name->originalText(), QStringLiteral("a"));
}

TEST_F(AudioWidgetTest, VolumeSliderSendsItsValueAndShowsFourTimesIt)
{
    const Story::Part* a = song("a");
    showList();
    Ui_AudioWidget* ui = row(0)->form();
    std::vector<std::pair<int, int>> requests;
    QObject::connect(row(0), &AudioWidget::changeRequested, row(0),
        [&](QModelIndex, int role, QVariant value) { requests.emplace_back(role, value.toInt()); });
    // A slider value of 50 is sent as exactly one change request, with the raw value 50 and role
    // 36.
    ui->volumeButton->setValue(50);
    EXPECT_EQ(requests, (std::vector<std::pair<int, int>>{{36, 50}}));
    // The tooltip shows 50 × 4 = 200%, which matches the volume stored on the part.
    EXPECT_EQ(ui->volumeButton->findChild<QSlider*>()->toolTip(), QStringLiteral("200%"));
    EXPECT_EQ(a->volume, 200);
}

TEST_F(AudioWidgetTest, PlayingRowTrimsAtThePlayingTime)
{
    const Story::Part* a = song("a", 200000);
    showList();
    Ui_AudioWidget* ui = row(0)->form();
    ui->playButton->click();
    // Playback starts through the model, so the time slider appears only after the event loop
    // runs.
    QTRY_VERIFY(!ui->timeSlider->isHidden());
    EXPECT_EQ(ui->playButton->property("action").toString(), QStringLiteral("stop"));
    EXPECT_TRUE(ui->duration->isHidden());
    EXPECT_TRUE(ui->leftBorderButton->isEnabled());

    // A position from the model moves the slider without a seek back.
    controller.journal.clear();
    model->changeItem(model->index(0, 0), AudioListModel::PositionRole, qint64(10000));
    QTRY_COMPARE(ui->timeSlider->time(), qint64(10000));
    EXPECT_EQ(model->previewPosition()->position, 10000);

    // Setting the left border at time 10000 cuts from there to the file end, 200000.
    ui->leftBorderButton->click();
    EXPECT_EQ(controller.journal.back(), "PartCutRequest 10000 200000");

    // A right border before the left one releases both.
    model->changeItem(model->index(0, 0), AudioListModel::PositionRole, qint64(4000));
    QTRY_COMPARE(ui->timeSlider->time(), qint64(4000));
    controller.journal.clear();
    // A right border at 4000 lies before the left border at 10000. Both buttons end up unchecked,
    // and the last cut restores the whole 0 to 200000 range.
    ui->rightBorderButton->click();
    EXPECT_FALSE(ui->leftBorderButton->isChecked());
    EXPECT_FALSE(ui->rightBorderButton->isChecked());
    ASSERT_GE(controller.journal.size(), 2u);
    EXPECT_EQ(controller.journal.back(), "PartCutRequest 0 200000");
    (void)a;
}

TEST_F(AudioWidgetTest, RemoveAsksTheStoryToDropThePart)
{
    song("a");
    song("b");
    showList();
    controller.storyChanges.clear();
    // Deletion goes through one story change, and the row count drops once the model sees it,
    // hence QTRY_COMPARE.
    row(0)->form()->deleteButton->click();
    ASSERT_EQ(controller.storyChanges.size(), 1u);
    QTRY_COMPARE(model->rowCount(), 1);
}

} // namespace
