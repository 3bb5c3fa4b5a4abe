/*
 * Checks AlertBox and ConfirmationAlertBox through a test answerer that stands in for the user's
 * click. The fixture sends QSettings to a fresh temporary folder and installs a hook that counts
 * and records every box shown, ticks its check box when asked, and returns the chosen button. Exec
 * reports the standard button clicked, or NoButton for an added button or no button. A
 * ConfirmationAlertBox whose check box was ticked keeps the answer in a SettingsManager under its
 * id and returns it later without showing a box. The tests show that unticked answers, refusals,
 * answers outside SetRememberOnly and stored answers the box lacks do not skip the box.
 */
#include <Zolvex/App/AlertBox.h>
#include <Zolvex/App/SettingsManager.h>

#include <QCheckBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

using namespace Zolvex::App;

namespace {

// Answers every box with `button` (ticking the "don't ask again" box when
// asked to) and keeps what was shown.
class Answering : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Settings go to the test's own folder, so the stores start empty and the user's real
        // settings stay untouched.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        // Every shown box passes through this hook instead of waiting for a user.
        AlertBox::SetTestAnswerer([this](QMessageBox& box) -> QAbstractButton* {
            ++shown;
            texts << box.text();
            iconShown = box.icon();
            // Only boxes that carry a "don't ask again" check box can be ticked.
            if (tick && box.checkBox())
                box.checkBox()->setChecked(true);
            // An added button is looked up by its text and wins over `answer`; if no button has
            // that text, the box closes without one.
            if (!addedText.isEmpty()) {
                for (QAbstractButton* b : box.buttons())
                    if (b->text() == addedText)
                        return b;
                return nullptr;
            }
            // NoButton stands for closing the box without clicking anything.
            return answer == QMessageBox::NoButton ? nullptr : box.button(answer);
        });
    }
    // The hook is removed so no later test inherits this fixture's answers.
    void TearDown() override { AlertBox::SetTestAnswerer(nullptr); }

    QTemporaryDir dir;
    int shown = 0;
    QStringList texts;
    QMessageBox::Icon iconShown = QMessageBox::NoIcon;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    QString addedText;
    bool tick = false;
};

} // namespace

TEST_F(Answering, HookAnswersAnAlertBoxAndExecReportsTheButton)
{
    answer = QMessageBox::No;
    AlertBox box(AlertBox::Question, "Title", "Overwrite it?", QMessageBox::Yes | QMessageBox::No, nullptr,
                 Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    EXPECT_EQ(QMessageBox::No, box.Exec());
    EXPECT_EQ(1, shown);
    EXPECT_EQ(QStringList{"Overwrite it?"}, texts);
    EXPECT_EQ(QMessageBox::Question, iconShown);
    EXPECT_EQ(box.button(QMessageBox::No), box.clickedButton());
}

TEST_F(Answering, StaticExecShowsOneBox)
{
    answer = QMessageBox::Ok;
    EXPECT_EQ(QMessageBox::Ok, AlertBox::Exec(AlertBox::Warning, "t", "warned", QMessageBox::Ok, nullptr));
    EXPECT_EQ(QMessageBox::Warning, iconShown);
    EXPECT_EQ(1, shown);
}

TEST_F(Answering, AddedButtonIsReportedThroughClickedButton)
{
    addedText = "Switch";
    // An added button has no standard value, so Exec reports NoButton while clickedButton names
    // it.
    AlertBox box(0, "Attention", "Running another copy", QMessageBox::NoButton, nullptr);
    QPushButton* interrupt = box.addButton("Interrupt", QMessageBox::AcceptRole);
    QPushButton* switchButton = box.addButton("Switch", QMessageBox::RejectRole);
    EXPECT_EQ(QMessageBox::NoButton, box.Exec());
    EXPECT_EQ(switchButton, box.clickedButton());
    EXPECT_NE(interrupt, box.clickedButton());
}

TEST_F(Answering, NullAnswerClosesWithoutAButton)
{
    answer = QMessageBox::NoButton;
    AlertBox box(0, "t", "x", QMessageBox::NoButton, nullptr);
    box.addButton("Browse", QMessageBox::AcceptRole);
    EXPECT_EQ(QMessageBox::NoButton, box.Exec());
    EXPECT_EQ(nullptr, box.clickedButton());
}

TEST_F(Answering, RememberedConfirmationSkipsTheBox)
{
    auto store = boost::make_shared<SettingsManager>("Confirmations", "Zolvex");
    auto ask = [&]() {
        ConfirmationAlertBox box(store, AlertBox::Question, "", "The recording will be permanently deleted.",
                                 QMessageBox::Ok | QMessageBox::Cancel, nullptr);
        // The id is the settings key under which a ticked answer is kept.
        box.SetConfirmationId("remove_current_recording");
        box.SetConfirmationText("Always delete");
        box.button(QMessageBox::Ok)->setText("Delete");
        return box.Exec();
    };
    tick = true;
    EXPECT_EQ(QMessageBox::Ok, ask());
    EXPECT_EQ(1, shown);
    tick = false;
    // A Cancel here would make ask return Cancel, so Ok proves the box was skipped.
    answer = QMessageBox::Cancel; // would be the answer, were the box shown
    EXPECT_EQ(QMessageBox::Ok, ask());
    EXPECT_EQ(QMessageBox::Ok, ask());
    EXPECT_EQ(1, shown);
    // Kept in the store under the id, across instances.
    EXPECT_EQ(int(QMessageBox::Ok), SettingsManager("Confirmations", "Zolvex").GetInt("remove_current_recording", 0));
}

TEST_F(Answering, UntickedAnswerIsNotRemembered)
{
    auto store = boost::make_shared<SettingsManager>("Confirmations2", "Zolvex");
    for (int i = 0; i < 2; ++i) {
        // Here `tick` is false and the hook answers Ok, so each Exec shows the box and nothing is
        // kept.
        ConfirmationAlertBox box(store, 2, "", "sure?", QMessageBox::Ok | QMessageBox::Cancel, nullptr);
        box.SetConfirmationId("project_automatically_saved");
        EXPECT_EQ(QMessageBox::Ok, box.Exec());
    }
    EXPECT_EQ(2, shown);
    EXPECT_FALSE(store->Contains("project_automatically_saved"));
}

TEST_F(Answering, RefusalIsNeverRememberedByDefault)
{
    auto store = boost::make_shared<SettingsManager>("Confirmations3", "Zolvex");
    tick = true;
    // A ticked Cancel is still not kept, so the box appears both times.
    answer = QMessageBox::Cancel;
    for (int i = 0; i < 2; ++i) {
        ConfirmationAlertBox box(store, 2, "", "delete?", QMessageBox::Ok | QMessageBox::Cancel, nullptr);
        box.SetConfirmationId("remove_current_project");
        EXPECT_EQ(QMessageBox::Cancel, box.Exec());
    }
    EXPECT_EQ(2, shown);
}

TEST_F(Answering, RememberOnlyLimitsWhatIsKept)
{
    auto store = boost::make_shared<SettingsManager>("Confirmations4", "Zolvex");
    tick = true;
    auto ask = [&]() {
        ConfirmationAlertBox box(store, 0, "", "clean?", QMessageBox::Yes | QMessageBox::No, nullptr);
        box.SetConfirmationId("clean_project_directory");
        box.SetConfirmationText("Always yes");
        // Only a Yes is kept: the ticked No is shown but forgotten, the ticked Yes is kept, and
        // the third call returns Yes unseen, so two boxes are shown.
        box.SetRememberOnly(QMessageBox::Yes);
        return box.Exec();
    };
    answer = QMessageBox::No;
    EXPECT_EQ(QMessageBox::No, ask());
    answer = QMessageBox::Yes;
    EXPECT_EQ(QMessageBox::Yes, ask());
    answer = QMessageBox::No;
    EXPECT_EQ(QMessageBox::Yes, ask());
    EXPECT_EQ(2, shown);
}

TEST_F(Answering, StoredAnswerOutsideTheBoxButtonsIsIgnored)
{
    auto store = boost::make_shared<SettingsManager>("Confirmations5", "Zolvex");
    // A stored Yes on a box offering only Ok is not used, so the box is shown and answered.
    store->SetInt("some_id", int(QMessageBox::Yes));
    ConfirmationAlertBox box(store, 0, "", "ok?", QMessageBox::Ok, nullptr);
    box.SetConfirmationId("some_id");
    EXPECT_EQ(QMessageBox::Ok, box.Exec());
    EXPECT_EQ(1, shown);
}
