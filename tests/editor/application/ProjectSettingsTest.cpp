// The project settings widget and the new-project and project-settings
// dialogs around it, over a story whose settings a fake owner keeps.

#include "DialogsSupport.h"
#include "SettingsFixture.h"

#include "application/Settings/Settings.h"
#include "application/dialogs/ModalRun.h"
#include "application/dialogs/NewProjectDialog.h"
#include "application/dialogs/NewProjectDialogForm.h"
#include "application/dialogs/ProjectSettingsDialog.h"
#include "application/dialogs/ProjectSettingsWidget.h"
#include "application/dialogs/ProjectSettingsWidgetForm.h"
#include "application/util/RecentLists.h"

#include <Zolvex/Gui/StandardDialogs.h>

#include <QDialogButtonBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

using DialogsTest::FakeOwner;
using Zolvex::Gui::StandardDialogs;

// The fixture story is 640x480, crop, 22050 Hz mono. A FakeOwner holds it, and its requests list
// shows which change requests were made.
class ProjectSettingsTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        story.width = 640;
        story.height = 480;
        story.resizeMode = Media::Video::crop;
        story.sampleRate = 22050;
        story.channelLayout = Zolvex::Conf::CHANNEL_LAYOUT_MONO;
        owner.reset(new FakeOwner);
        owner->ownStory(&story);
    }
    void TearDown() override
    {
        StandardDialogs::SetTestAnswerer(nullptr);
        Dialogs::setTestAnswerer(nullptr);
        owner.reset();
        SettingsFixture::TearDown();
    }

    // Collects every item text in index order so whole lists can be compared at once.
    QStringList boxTexts(ZComboBox* box)
    {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    }

    Story::Object story;
    std::unique_ptr<FakeOwner> owner;
};

// Checks the preset lists and their order, the starting state of the keep-ratio button and how its
// tooltip changes when clicked, and the sign shown between width and height.
TEST_F(ProjectSettingsTest, BoxesHoldTheEntriesInOrder)
{
    ProjectSettingsWidget widget(nullptr);
    Ui_ProjectSettingsWidget* ui = widget.form();
    EXPECT_EQ(boxTexts(ui->geometry), (QStringList{"320x240 (4:3)", "640x480 (4:3)", "1280x720 (16:9)",
                                                   "1280x960 (4:3)", "1920x1080 (16:9)", "1920x1440 (4:3)",
                                                   "Custom"}));
    EXPECT_EQ(boxTexts(ui->resizeMethod), (QStringList{"Letterbox", "Stretch", "Crop"}));
    EXPECT_EQ(boxTexts(ui->sampleRate),
              (QStringList{"8000", "11025", "12000", "16000", "22050", "24000", "32000", "44100", "48000"}));
    EXPECT_EQ(boxTexts(ui->channels), (QStringList{"Mono", "Stereo"}));
    EXPECT_TRUE(ui->keepRatioButton->isChecked());
    EXPECT_EQ(ui->keepRatioButton->toolTip(), "Set custom values");
    ui->keepRatioButton->click();
    EXPECT_EQ(ui->keepRatioButton->toolTip(), "Scale proportionally");
    EXPECT_EQ(widget.windowTitle(), "Project settings");
    EXPECT_EQ(ui->xLabel->text(), QString(QChar(0x00d7)));
}

// The cases show how selectResolution corrects a size. Odd values are rounded down to even, width
// is held between 160 and 1920 and height between 128 and 1440. A preset matching the corrected
// size is selected, otherwise Custom.
TEST_F(ProjectSettingsTest, SelectResolutionCorrectsAndFindsThePreset)
{
    ProjectSettingsWidget widget(nullptr);
    widget.setStory(&story);
    Ui_ProjectSettingsWidget* ui = widget.form();
    // QSignalSpy can only store a signal argument whose type is registered as a metatype.
    qRegisterMetaType<QPair<int, int>>();
    QSignalSpy geometry(&widget, &ProjectSettingsWidget::geometryChanged);

    const struct
    {
        int width, height;
        const char* shownWidth;
        const char* shownHeight;
        const char* entry;
    } cases[] = {
        {1281, 721, "1280", "720", "1280x720 (16:9)"},
        {100, 2000, "160", "1440", "Custom"},
        {5000, 50, "1920", "128", "Custom"},
        {1920, 1441, "1920", "1440", "1920x1440 (4:3)"},
        {777, 555, "776", "554", "Custom"},
    };
    for (const auto& c : cases) {
        geometry.clear();
        widget.selectResolution(c.width, c.height);
        EXPECT_EQ(ui->width->text(), c.shownWidth) << c.width;
        EXPECT_EQ(ui->height->text(), c.shownHeight) << c.height;
        EXPECT_EQ(ui->geometry->currentText(), c.entry) << c.width;
        // Every call must emit geometryChanged, and its last emission carries the corrected size.
        ASSERT_FALSE(geometry.isEmpty());
        const QPair<int, int> last = geometry.last().at(0).value<QPair<int, int>>();
        EXPECT_EQ(last, qMakePair(QString(c.shownWidth).toInt(), QString(c.shownHeight).toInt()));
    }
    // The story is not touched by showing.
    EXPECT_EQ(story.width, 640);
    EXPECT_TRUE(owner->requests.empty());
}

// With keep-ratio on, editing one side derives the other from the reference ratio, which starts as
// the story's 1280x720.
TEST_F(ProjectSettingsTest, KeepRatioFollowsTheReference)
{
    story.width = 1280;
    story.height = 720;
    ProjectSettingsWidget widget(nullptr);
    widget.setStory(&story);
    Ui_ProjectSettingsWidget* ui = widget.form();

    ui->width->setText("1000");
    // Emitting editingFinished directly runs the same handler as leaving the field, without
    // needing focus.
    emit ui->width->editingFinished();
    EXPECT_EQ(ui->width->text(), "1000");
    // 1000 × 720 / 1280 = 562.5, shown as 562.
    EXPECT_EQ(ui->height->text(), "562");
    EXPECT_EQ(ui->geometry->currentText(), "Custom");

    ui->width->setText("1280");
    emit ui->width->editingFinished();
    EXPECT_EQ(ui->height->text(), "720");
    EXPECT_EQ(ui->geometry->currentText(), "1280x720 (16:9)");

    // Height edited with the 16:9 reference.
    ui->height->setText("360");
    emit ui->height->editingFinished();
    // 360 high at 16:9 gives 640 wide.
    EXPECT_EQ(ui->width->text(), "640");

    // Without keep-ratio every shown size becomes the reference.
    ui->keepRatioButton->click();
    // While keep-ratio is off, 800x600 becomes the reference, so 400 wide later gives 300 high.
    widget.selectResolution(800, 600);
    ui->keepRatioButton->click();
    ui->width->setText("400");
    emit ui->width->editingFinished();
    EXPECT_EQ(ui->height->text(), "300");

    // Choosing "Custom" leaves the sizes alone.
    ui->geometry->setCurrentIndex(6);
    EXPECT_EQ(ui->width->text(), "400");
    EXPECT_EQ(ui->height->text(), "300");
    // A preset chosen in the box is shown, not applied.
    ui->geometry->setCurrentIndex(1);
    EXPECT_EQ(ui->width->text(), "640");
    EXPECT_EQ(ui->height->text(), "480");
    // The story still holds 1280 because nothing is written before apply.
    EXPECT_EQ(story.width, 1280);
}

// No story was set, so there is no reference, and editing either side leaves the other as typed.
TEST_F(ProjectSettingsTest, KeepRatioWithoutAReferenceKeepsTheTypedSize)
{
    ProjectSettingsWidget widget(nullptr);
    Ui_ProjectSettingsWidget* ui = widget.form();
    ui->width->setText("800");
    ui->height->setText("600");
    emit ui->width->editingFinished();
    EXPECT_EQ(ui->width->text(), "800");
    EXPECT_EQ(ui->height->text(), "600");
    emit ui->height->editingFinished();
    EXPECT_EQ(ui->width->text(), "800");
}

// apply writes the shown size, resize mode, rate and channels to the story, asking the owner for
// audio before video. Index 4 is 1920x1080, resize index 1 is Stretch and rate index 8 is 48000.
TEST_F(ProjectSettingsTest, ApplyWritesWhatIsShownAudioFirst)
{
    ProjectSettingsWidget widget(nullptr);
    widget.setStory(&story);
    Ui_ProjectSettingsWidget* ui = widget.form();
    EXPECT_EQ(ui->geometry->currentText(), "640x480 (4:3)");
    EXPECT_EQ(ui->resizeMethod->currentText(), "Crop");
    EXPECT_EQ(ui->sampleRate->currentText(), "22050");
    EXPECT_EQ(ui->channels->currentText(), "Mono");

    ui->geometry->setCurrentIndex(4);
    ui->resizeMethod->setCurrentIndex(1);
    ui->sampleRate->setCurrentIndex(8);
    ui->channels->setCurrentIndex(1);
    EXPECT_EQ(story.width, 640);

    // Set just before apply to show that apply leaves fields the widget does not show untouched.
    story.frameRateN = 30;
    widget.apply();
    EXPECT_EQ(owner->requests, (std::vector<std::string>{"audio", "video"}));
    EXPECT_EQ(story.width, 1920);
    EXPECT_EQ(story.height, 1080);
    EXPECT_EQ(story.resizeMode, Media::Video::stretch);
    EXPECT_EQ(story.sampleRate, 48000);
    EXPECT_EQ(story.channelLayout, Zolvex::Conf::CHANNEL_LAYOUT_STEREO);
    EXPECT_EQ(story.frameRateN, 30);
}

// apply takes the focused field's text as if editing had finished. 1001 is corrected to 1000, and
// 1000 wide at the 1280x720 reference gives 562 high.
TEST_F(ProjectSettingsTest, ApplyCommitsAValueStillBeingTyped)
{
    story.width = 1280;
    story.height = 720;
    ProjectSettingsWidget widget(nullptr);
    widget.setStory(&story);
    widget.show();
    widget.activateWindow();
    // The widget has to be active for the width field to really hold focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));
    Ui_ProjectSettingsWidget* ui = widget.form();
    ui->width->setFocus();
    ASSERT_TRUE(DialogsTest::waitFor([&] { return ui->width->hasFocus(); }));
    ui->width->setText("1001");
    widget.apply();
    EXPECT_EQ(story.width, 1000);
    EXPECT_EQ(story.height, 562);
}

// A story rate missing from the list is added as an item and selected, so apply keeps it. The
// cases show insertion in numeric order: 96000 goes last and 11000 goes after 8000.
TEST_F(ProjectSettingsTest, ARateMissingFromTheListIsKept)
{
    story.sampleRate = 96000;
    ProjectSettingsWidget widget(nullptr);
    widget.setStory(&story);
    EXPECT_EQ(widget.form()->sampleRate->currentText(), "96000");
    EXPECT_EQ(widget.form()->sampleRate->itemText(widget.form()->sampleRate->count() - 1), "96000");
    widget.apply();
    EXPECT_EQ(story.sampleRate, 96000);

    widget.setSettings(qMakePair(1280, 720), Media::Video::letterbox, 11000, Zolvex::Conf::CHANNEL_LAYOUT_STEREO);
    EXPECT_EQ(widget.form()->sampleRate->currentText(), "11000");
    EXPECT_EQ(widget.form()->sampleRate->itemText(1), "11000");
    // setSettings writes to the story at once, without waiting for apply.
    EXPECT_EQ(story.sampleRate, 11000);
}

// setStory on the new-project dialog resets the story to 1280x720 letterbox, 44100 Hz stereo with
// wide screen checked. The format buttons change the story at once; standard screen makes it
// 1280x960. Folding out grows the dialog from 220 to 420 high.
TEST_F(ProjectSettingsTest, NewProjectStartsWideAndFoldsOut)
{
    NewProjectDialog dialog(nullptr);
    dialog.setStory(&story);
    Ui_NewProjectDialog* ui = dialog.form();
    EXPECT_EQ(story.width, 1280);
    EXPECT_EQ(story.height, 720);
    EXPECT_EQ(story.resizeMode, Media::Video::letterbox);
    EXPECT_EQ(story.sampleRate, 44100);
    EXPECT_EQ(story.channelLayout, Zolvex::Conf::CHANNEL_LAYOUT_STEREO);
    EXPECT_TRUE(ui->wideScreenButton->isChecked());
    EXPECT_FALSE(ui->stdScreenButton->isChecked());
    EXPECT_EQ(dialog.width(), 440);
    EXPECT_EQ(dialog.height(), 220);
    EXPECT_EQ(dialog.windowTitle(), "New project");

    ui->stdScreenButton->click();
    EXPECT_EQ(story.height, 960);
    EXPECT_FALSE(ui->wideScreenButton->isChecked());
    EXPECT_TRUE(ui->stdScreenButton->isChecked());
    // A click on the checked button leaves it checked.
    ui->stdScreenButton->click();
    EXPECT_TRUE(ui->stdScreenButton->isChecked());

    ui->showAdvancedButton->click();
    EXPECT_TRUE(ui->settingsFrame->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.height(), 420);
    // The caption label animates a click of the fold-out button.
    QTest::mouseClick(ui->advancedSettingsLabel, Qt::LeftButton);
    ASSERT_TRUE(DialogsTest::waitFor([&] { return !ui->showAdvancedButton->isChecked(); }));
    EXPECT_EQ(dialog.height(), 220);

    // A preset chosen in the fold-out marks the ratio without applying.
    Ui_ProjectSettingsWidget* settings = dialog.settings()->form();
    // Index 1 is the 640x480 preset, which is 4:3, so the standard button is checked while the
    // story keeps 1280.
    settings->geometry->setCurrentIndex(1);
    EXPECT_TRUE(ui->stdScreenButton->isChecked());
    EXPECT_EQ(story.width, 1280);
    settings->width->setText("1000");
    emit settings->width->editingFinished();
    // 1000 wide at 4:3 gives 750 high.
    EXPECT_EQ(settings->height->text(), "750");
    // Wide screen sets a 16:9 reference, so 1000 gives 562. A custom size then matches neither
    // button.
    ui->wideScreenButton->click();
    settings->width->setText("1000");
    emit settings->width->editingFinished();
    EXPECT_EQ(settings->height->text(), "562");
    EXPECT_FALSE(ui->wideScreenButton->isChecked());
    EXPECT_FALSE(ui->stdScreenButton->isChecked());
}

TEST_F(ProjectSettingsTest, NewProjectOkWritesTheLastUsedSettings)
{
    NewProjectDialog dialog(nullptr);
    dialog.setStory(&story);
    Ui_ProjectSettingsWidget* settings = dialog.settings()->form();
    settings->geometry->setCurrentIndex(4);
    settings->resizeMethod->setCurrentIndex(2);
    settings->sampleRate->setCurrentIndex(8);
    settings->channels->setCurrentIndex(0);
    EXPECT_FALSE(dialog.isDontShowAgainChecked());
    QTest::mouseClick(dialog.form()->dontShowLabel, Qt::LeftButton);
    // The don't-show caption animates its box, so the test waits for the change.
    ASSERT_TRUE(DialogsTest::waitFor([&] { return dialog.isDontShowAgainChecked(); }));

    dialog.form()->buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(story.width, 1920);
    EXPECT_EQ(Settings::lastUsedVideoWidth(), 1920);
    EXPECT_EQ(Settings::lastUsedVideoHeight(), 1080);
    EXPECT_EQ(Settings::lastUsedVideoResize(), 2);
    EXPECT_EQ(Settings::lastUsedAudioSampleRate(), 48000);
    EXPECT_EQ(Settings::lastUsedAudioChLayout(), 1);
    // No project was opened, so OK leaves the selected path empty.
    EXPECT_TRUE(dialog.selectedProjectPath().isEmpty());

    // The next new project starts from them.
    Story::Object next;
    owner->ownStory(&next);
    NewProjectDialog again(nullptr);
    again.setStory(&next);
    // setStory alone gives the new story the defaults; only loadLastUsed brings in the stored
    // settings.
    EXPECT_EQ(next.width, 1280);
    again.loadLastUsed();
    EXPECT_EQ(next.width, 1920);
    EXPECT_EQ(next.resizeMode, Media::Video::crop);
    EXPECT_EQ(next.sampleRate, 48000);
    EXPECT_EQ(next.channelLayout, Zolvex::Conf::CHANNEL_LAYOUT_MONO);
}

// Open asks for a project file, starting in the project folder or in the folder of the latest
// recent project. A cancel leaves the dialog open; a chosen file accepts it and records the path.
TEST_F(ProjectSettingsTest, OpenRecentProjectClosesWithThePathOnly)
{
    QStringList asked;
    QString answer;
    StandardDialogs::SetTestAnswerer([&](const StandardDialogs::Request& r) {
        asked << r.caption + "|" + r.folder + "|" + r.filter;
        return answer.isEmpty() ? QStringList() : QStringList(answer);
    });
    NewProjectDialog dialog(nullptr);
    dialog.setStory(&story);
    dialog.form()->stdScreenButton->click();

    dialog.form()->openButton->click();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], "Open Project|" + Settings::projectPath() + "|Project files (*.zdp2)");
    EXPECT_TRUE(QDir(Settings::projectPath()).exists());
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    // With a recent project on record, the chooser starts in that project's folder.
    Project::addToRecent(dir.filePath("work/film.zdp2"));
    answer = dir.filePath("chosen.zdp2");
    dialog.form()->openButton->click();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[1].startsWith("Open Project|" + dir.filePath("work") + "|"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.selectedProjectPath(), answer);
    // Still 720, not 960 from the standard-screen click, so opening a project stores no last used
    // settings.
    EXPECT_EQ(Settings::lastUsedVideoHeight(), 720);
}

TEST_F(ProjectSettingsTest, ProjectSettingsDialogAppliesOnlyOnOk)
{
    Settings::setLastUsedVideoWidth(320);
    {
        // The first dialog is scoped so that it is destroyed after Cancel, before the second
        // dialog is built.
        ProjectSettingsDialog dialog(nullptr);
        dialog.setStory(&story);
        dialog.settings()->form()->geometry->setCurrentIndex(2);
        dialog.show();
        const QSize first = dialog.size();
        dialog.resize(first + QSize(100, 100));
        // The dialog has a fixed size and ignores the resize request.
        EXPECT_EQ(dialog.size(), first);
        dialog.form()->buttonBox->button(QDialogButtonBox::Cancel)->click();
        // Cancel leaves the story at 640 and sends the owner no request.
        EXPECT_EQ(story.width, 640);
        EXPECT_TRUE(owner->requests.empty());
    }
    ProjectSettingsDialog dialog(nullptr);
    dialog.setStory(&story);
    dialog.settings()->form()->geometry->setCurrentIndex(2);
    // OK applies index 2, the 1280x720 preset, and keeps the story's crop mode.
    dialog.form()->buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(story.width, 1280);
    EXPECT_EQ(story.height, 720);
    EXPECT_EQ(story.resizeMode, Media::Video::crop);
    EXPECT_EQ(owner->requests, (std::vector<std::string>{"audio", "video"}));
    // Only the new-project dialog remembers settings.
    EXPECT_EQ(Settings::lastUsedVideoWidth(), 320);
}

TEST_F(ProjectSettingsTest, NewProjectAsTheMainWindowRunsIt)
{
    // Closed without OK: the story keeps the last format click, and the
    // last used settings then apply.
    Settings::setLastUsedVideoWidth(640);
    Settings::setLastUsedVideoHeight(480);
    // The answerer clicks standard screen and returns without closing the dialog, so exec reports
    // Rejected while the story keeps 960.
    Dialogs::setTestAnswerer([](QDialog& dialog) {
        dynamic_cast<NewProjectDialog&>(dialog).form()->stdScreenButton->click();
    });
    NewProjectDialog dialog(nullptr);
    dialog.setStory(&story);
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(story.height, 960);
    EXPECT_TRUE(dialog.selectedProjectPath().isEmpty());
    // loadLastUsed then puts the stored 640x480 over it, and the stored width itself is unchanged.
    dialog.loadLastUsed();
    EXPECT_EQ(story.width, 640);
    EXPECT_EQ(story.height, 480);
    EXPECT_EQ(Settings::lastUsedVideoWidth(), 640);
}

} // namespace
