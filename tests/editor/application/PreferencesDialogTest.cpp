// The preferences dialog: what it shows from the settings, what OK stores,
// the folder checks and the language actions.

#include "DialogsSupport.h"
#include "SettingsFixture.h"

#include "application/Settings/Settings.h"
#include "application/dialogs/ModalRun.h"
#include "application/dialogs/PreferencesDialog.h"
#include "application/dialogs/PreferencesDialogForm.h"

#include "application/Application/CustomizationManagerEditor.h"

#include <Zolvex/App/UpdateManager.h>
#include <Zolvex/Gui/StandardDialogs.h>

#include <QActionGroup>
#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <memory>

namespace {

using Zolvex::Gui::StandardDialogs;

// The settings come from SettingsFixture, and a checkable action group stands for the language
// menu; each language action holds its locale key as data.
class PreferencesTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // QActionGroup::addAction(QString) makes each new action a child of the group, so
        // resetting this unique_ptr deletes the actions too.
        group.reset(new QActionGroup(nullptr));
        // Listed in another order than their keys sort.
        for (const auto& l : {std::make_pair("ru_RU", "Русский"), std::make_pair("de_DE", "Deutsch"),
                              std::make_pair("en_US", "English")}) {
            QAction* action = group->addAction(QString::fromUtf8(l.second));
            action->setCheckable(true);
            action->setData(QString(l.first));
            actions << action;
        }
        // actions[1] is the de_DE action, so German starts as the current language.
        actions[1]->setChecked(true);
        // An action without data is no language.
        actions << group->addAction("More languages...");
    }
    void TearDown() override
    {
        // Both hooks are cleared so that no later dialog calls a lambda that captured the locals
        // of a finished test.
        StandardDialogs::SetTestAnswerer(nullptr);
        Dialogs::setTestAnswerer(nullptr);
        group.reset();
        SettingsFixture::TearDown();
    }

    // Customizes the application with an update feed.
    void giveUpdateFeed()
    {
        // Writes a customization file with an update feed URL into the fixture folder, loads it
        // through a customization manager and installs that manager on the application. The last
        // check proves the feed is now visible.
        QFile custom(dir.filePath("DorunCustom.ini"));
        ASSERT_TRUE(custom.open(QIODevice::WriteOnly));
        custom.write("[General]\nUPDATE_FEED_URL=https://updates.example.invalid/feed\n");
        custom.close();
        auto customization = boost::make_shared<CustomizationManagerEditor>(Zolvex::ioPath(dir.path().toStdString()));
        customization->InitSettings();
        app->SetCustomizationManager(customization);
        ASSERT_TRUE(Zolvex::App::UpdateManager::HasFeed());
    }

    std::unique_ptr<QActionGroup> group;
    QList<QAction*> actions;
};

// The combo box lists the languages sorted by key (de_DE, en_US, ru_RU), not in action order, and
// selects the checked German action at index 0. The new-project box shows the opposite of the
// stored don't-show flag.
TEST_F(PreferencesTest, ShowsTheSettingsAndLanguagesInKeyOrder)
{
    Settings::setDontShowNewProjectDialog(true);
    Settings::setSendStatistics(false);
    Settings::setProjectPath("/data/projects");
    PreferencesDialog dialog(actions, nullptr);
    Ui_PreferencesDialog* ui = dialog.form();
    EXPECT_EQ(dialog.windowTitle(), "Preferences");
    EXPECT_FALSE(ui->checkForUpdatesCheckBox->isChecked()) << "no update feed, no check offered";
    EXPECT_FALSE(ui->statisticsCheckBox->isChecked());
    EXPECT_FALSE(ui->newProjectCheckBox->isChecked());
    EXPECT_EQ(ui->projectSavePath->text(), "/data/projects");
    // The export path is never set here, so the field must match whatever Settings returns by
    // default.
    EXPECT_EQ(ui->videoSavePath->text(), Settings::exportPath());
    ASSERT_EQ(ui->languageComboBox->count(), 3);
    EXPECT_EQ(ui->languageComboBox->itemText(0), "Deutsch");
    EXPECT_EQ(ui->languageComboBox->itemText(1), "English");
    EXPECT_EQ(ui->languageComboBox->itemText(2), QString::fromUtf8("Русский"));
    EXPECT_EQ(ui->languageComboBox->currentIndex(), 0);
    // originalText keeps the & mnemonic marker of the caption.
    EXPECT_EQ(ui->newProjectLabel->originalText(), "Show 'Create &new project' window on start");
}

// OK stores the new-project box inverted and the folders normalized. Example:
// "/data//projects/./mine/" becomes "/data/projects/mine", and "/data/movies/../films" becomes
// "/data/films". It also triggers the selected language action.
TEST_F(PreferencesTest, OkStoresCleanedValuesAndTriggersTheLanguage)
{
    Settings::setDontShowNewProjectDialog(true);
    PreferencesDialog dialog(actions, nullptr);
    Ui_PreferencesDialog* ui = dialog.form();
    QSignalSpy german(actions[1], &QAction::triggered);
    QSignalSpy russian(actions[0], &QAction::triggered);

    // The caption label toggles its box with a click animation.
    QTest::mouseClick(ui->newProjectLabel, Qt::LeftButton);
    // The label's click is animated, so the test waits for the box to change and does not read it
    // at once.
    ASSERT_TRUE(DialogsTest::waitFor([&] { return ui->newProjectCheckBox->isChecked(); }));
    ui->checkForUpdatesCheckBox->setChecked(false);
    ui->projectSavePath->setText("/data//projects/./mine/");
    ui->videoSavePath->setText("/data/movies/../films");
    ui->buttonBox->button(QDialogButtonBox::Ok)->click();

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(Settings::dontShowNewProjectDialog());
    EXPECT_TRUE(Settings::checkForUpdates()) << "without an update feed the stored choice stays";
    EXPECT_TRUE(Settings::sendStatistics());
    EXPECT_EQ(Settings::projectPath(), "/data/projects/mine");
    EXPECT_EQ(Settings::exportPath(), "/data/films");
    // The unchanged language is chosen again, once.
    EXPECT_EQ(german.count(), 1);
    EXPECT_EQ(russian.count(), 0);

    // In key order index 2 is the Russian action; accept() triggers it, and the exclusive group
    // makes it the checked one.
    PreferencesDialog again(actions, nullptr);
    again.form()->languageComboBox->setCurrentIndex(2);
    again.accept();
    EXPECT_EQ(russian.count(), 1);
    EXPECT_TRUE(actions[0]->isChecked());
}

// Without an update feed the automatic check is shown greyed and unticked,
// clicks on it or its caption change nothing and OK keeps the stored choice;
// with a feed it is offered as stored and OK stores the answer.
TEST_F(PreferencesTest, TheUpdateCheckIsOfferedOnlyWithAnUpdateFeed)
{
    // Covers all four combinations of a feed being present and the stored choice.
    const struct
    {
        bool feed;
        bool stored;
    } rows[] = {{false, true}, {false, false}, {true, true}, {true, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.feed ? "with a feed" : "without a feed") + (row.stored ? ", on" : ", off"));
        if (row.feed)
            giveUpdateFeed();
        Settings::setCheckForUpdates(row.stored);
        PreferencesDialog dialog(actions, nullptr);
        Ui_PreferencesDialog* ui = dialog.form();
        dialog.show();
        // The dialog must be exposed on screen so that the simulated mouse clicks reach the label
        // and the box.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QCheckBox* box = ui->checkForUpdatesCheckBox;
        EXPECT_EQ(row.feed, box->isEnabled());
        EXPECT_EQ(row.feed, ui->checkForUpdatesLabel->isEnabled());
        EXPECT_EQ(row.feed && row.stored, box->isChecked());

        // The caption toggles its box with a click animation, and only an offered one.
        QTest::mouseClick(ui->checkForUpdatesLabel, Qt::LeftButton);
        // Example: with a feed and the choice stored on, the caption click turns the box off, so
        // expected is false. Without a feed it stays false.
        const bool expected = row.feed ? !row.stored : false;
        if (row.feed)
            ASSERT_TRUE(DialogsTest::waitFor([&] { return box->isChecked() == expected; }));
        // Two clicks on an enabled box cancel each other, and a disabled box ignores them, so
        // expected still holds afterwards.
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->rect().center());
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->rect().center());
        EXPECT_EQ(expected, box->isChecked());
        ui->buttonBox->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // With a feed the box's state is stored; without one the earlier choice stays.
        EXPECT_EQ(row.feed ? expected : row.stored, Settings::checkForUpdates());
    }
}

// A folder with an unsupported character keeps the dialog open. Focus goes to the bad field, with
// project checked before video when both are bad, the field's text is selected, a tooltip appears
// and nothing is stored.
TEST_F(PreferencesTest, AnUnsupportedFolderKeepsTheDialogOpen)
{
    const struct
    {
        const char* project;
        const char* video;
        const char* focused;
    } cases[] = {
        {"/data/what?", "/data/ok", "projectSavePath"},
        {"/data/ok", "/data/a|b", "videoSavePath"},
        {"/data/x:y", "/data/<bad>", "projectSavePath"},
    };
    for (const auto& c : cases) {
        PreferencesDialog dialog(actions, nullptr);
        Ui_PreferencesDialog* ui = dialog.form();
        dialog.show();
        // The window must be active, or the field could never gain focus.
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        ui->statisticsCheckBox->setChecked(false);
        ui->projectSavePath->setText(c.project);
        ui->videoSavePath->setText(c.video);
        ui->buttonBox->button(QDialogButtonBox::Ok)->click();
        EXPECT_TRUE(dialog.isVisible()) << c.project;
        QLineEdit* field = dialog.findChild<QLineEdit*>(c.focused);
        ASSERT_TRUE(field);
        EXPECT_TRUE(DialogsTest::waitFor([&] { return field->hasFocus(); })) << c.focused;
        EXPECT_EQ(field->selectedText(), field->text());
        EXPECT_EQ(QToolTip::text(), "Unsupported symbols");
        // The statistics box was unticked before OK, so a value still true shows that nothing was
        // stored.
        EXPECT_TRUE(Settings::sendStatistics());
        EXPECT_NE(Settings::projectPath(), QString(c.project));
        // The tooltip is hidden so that the next case reads a fresh one.
        QToolTip::hideText();
    }
}

TEST_F(PreferencesTest, NoLanguageOfferedStillStores)
{
    // With no language actions the combo box stays empty, yet accept still stores the other
    // settings.
    PreferencesDialog dialog(QList<QAction*>(), nullptr);
    EXPECT_EQ(dialog.form()->languageComboBox->count(), 0);
    dialog.form()->projectSavePath->setText("/p");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Settings::projectPath(), "/p");
}

// Browse opens the chooser at the nearest existing folder above the field's path and puts the
// normalized answer in the field. Example: "exports/not/there" starts at "exports", and "picked//"
// is shown as "picked". An empty answer leaves the field as it was.
TEST_F(PreferencesTest, BrowseStartsAtTheFieldAndCancelKeepsIt)
{
    QStringList asked;
    QString answer = dir.filePath("picked//");
    // The hook records each request and replies with answer, or with no selection when answer is
    // empty, as a cancel would.
    StandardDialogs::SetTestAnswerer([&](const StandardDialogs::Request& r) {
        asked << r.caption + "|" + r.folder;
        return answer.isEmpty() ? QStringList() : QStringList(answer);
    });
    QDir(dir.path()).mkpath("exports");
    PreferencesDialog dialog(actions, nullptr);
    Ui_PreferencesDialog* ui = dialog.form();
    ui->videoSavePath->setText(dir.filePath("exports/not/there"));
    ui->videoSavePathButton->click();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], "Select Folder|" + dir.filePath("exports"));
    EXPECT_EQ(ui->videoSavePath->text(), dir.filePath("picked"));

    answer.clear();
    ui->projectSavePath->setText("/kept");
    ui->projectSavePathButton->click();
    ASSERT_EQ(asked.size(), 2);
    // "/kept" does not exist, so the chooser falls back to the root.
    EXPECT_EQ(asked[1], "Select Folder|/");
    EXPECT_EQ(ui->projectSavePath->text(), "/kept");
    // Nothing is stored before OK.
    EXPECT_NE(Settings::exportPath(), dir.filePath("picked"));
}

// exec() goes through the Dialogs hook, which acts on the open dialog. If the hook leaves the
// dialog open, exec returns Rejected.
TEST_F(PreferencesTest, RunModallyAndAnsweredThroughTheHook)
{
    Dialogs::setTestAnswerer([](QDialog& dialog) {
        // The reference form of dynamic_cast throws std::bad_cast if the hook is handed any other
        // dialog type.
        PreferencesDialog& preferences = dynamic_cast<PreferencesDialog&>(dialog);
        preferences.form()->statisticsCheckBox->setChecked(false);
        preferences.form()->buttonBox->button(QDialogButtonBox::Ok)->click();
    });
    {
        PreferencesDialog dialog(actions, nullptr);
        EXPECT_EQ(dialog.exec(), QDialog::Accepted);
        EXPECT_FALSE(Settings::sendStatistics());
    }
    // A dialog the answerer leaves open is cancelled: nothing is stored.
    Dialogs::setTestAnswerer([](QDialog& dialog) {
        dynamic_cast<PreferencesDialog&>(dialog).form()->statisticsCheckBox->setChecked(true);
    });
    PreferencesDialog dialog(actions, nullptr);
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    // Still false from the first run, although the second answerer ticked the box.
    EXPECT_FALSE(Settings::sendStatistics());
}

} // namespace
