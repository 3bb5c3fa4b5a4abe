/*
 * Drives SettingsDialog through a fake main controller and checks what the dialog shows from the
 * user store and what it writes back. The Dialog fixture points the default root at a studio
 * folder under the fixture's dir and installs fake codec implementations and default encoder and
 * decoder policies into the CodecPolicies singleton; TearDown clears the answerer and the
 * implementations. Make builds a fresh controller and dialog, W finds a child by object name, Ok
 * and Cancel click the button box, and Answer installs an AlertBox answerer that records each
 * alert's text. WriteLog, attached as an observer only around a click, captures which keys were
 * written and in what order.
 */
#include "settings_fixture.h"

#include "ApplicationController/IGlobalHotkeyManager.h"
#include "ApplicationController/IMainController.h"
#include "../../NullMainController.h"
#include "Settings/GeneralSettingsController.h"
#include "Settings/UserSettingsController.h"
#include "UI/SettingsDialog/HardwareAcceleration.h"
#include "UI/SettingsDialog/SettingsDialog.h"

#include <Zolvex/App/AlertBox.h>
#include <Zolvex/App/CodecPolicyController.h>
#include <Zolvex/App/HotkeyRecordButton.h>
#include <Zolvex/App/LookAndFeelManager.h>
#include <Zolvex/Util/Utils.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTimer>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace Zolvex::Pindrel;
using Zolvex::Conf::CodecAcceleration;
using SettingsTest::SettingsFixture;

namespace {

// The hotkey manager as the dialog relies on it: sequences kept, written
// through the general settings, collisions as configured.
class FakeHotkeyManager : public IGlobalHotkeyManager
{
public:
    // Starts from the three hotkeys already stored, parsed as PortableText, so an unconfigured
    // store shows the defaults the tests expect, such as Ctrl+Alt+2 for start and stop.
    explicit FakeHotkeyManager(boost::shared_ptr<IGeneralSettingsController> settings) : m_settings(settings)
    {
        startStop = QKeySequence(settings->GetGlobalHotkeyStartStopCapture(), QKeySequence::PortableText);
        pauseResume = QKeySequence(settings->GetGlobalHotkeyPauseResumeCapture(), QKeySequence::PortableText);
        screenshot = QKeySequence(settings->GetGlobalHotkeyTakeScreenshot(), QKeySequence::PortableText);
    }
    QKeySequence GetStartStopKeySequence() const override { return startStop; }
    QKeySequence GetPauseResumeKeySequence() const override { return pauseResume; }
    QKeySequence GetTakeScreenshotKeySequence() const override { return screenshot; }
    // Each setter updates both the kept sequence and the stored PortableText string, so a dialog
    // reopened later reads back what was set.
    void SetStartStopKeySequence(const QKeySequence& s) override
    {
        startStop = s;
        m_settings->SetGlobalHotkeyStartStopCapture(s.toString(QKeySequence::PortableText));
    }
    void SetPauseResumeKeySequence(const QKeySequence& s) override
    {
        pauseResume = s;
        m_settings->SetGlobalHotkeyPauseResumeCapture(s.toString(QKeySequence::PortableText));
    }
    void SetTakeScreenshotKeySequence(const QKeySequence& s) override
    {
        screenshot = s;
        m_settings->SetGlobalHotkeyTakeScreenshot(s.toString(QKeySequence::PortableText));
    }
    // Returns an entry only for the sequences found in taken, mapped to their collision kind. An
    // empty map means no collision, and a sequence passed twice yields one entry.
    std::map<QKeySequence, int> CheckCollision(const QKeySequence& a, const QKeySequence& b,
                                               const QKeySequence& c) const override
    {
        std::map<QKeySequence, int> result;
        for (const QKeySequence& s : {a, b, c}) {
            auto it = taken.find(s);
            if (it != taken.end())
                result[s] = it->second;
        }
        return result;
    }

    // Public, so tests can read the kept sequences and fill taken with the collisions to report.
    QKeySequence startStop, pauseResume, screenshot;
    std::map<QKeySequence, int> taken;

private:
    boost::shared_ptr<IGeneralSettingsController> m_settings;
};

class FakeMainController : public ZvTest::NullMainController
{
public:
    // user must be declared before hotkeys, because hotkeys' constructor reads user's general
    // settings and members are initialised in declaration order.
    FakeMainController() : user(new UserSettingsController()), hotkeys(user->GetGeneralSettingsController()) {}
    boost::shared_ptr<IUserSettingsController> GetUserSettingsController() override { return user; }
    IGlobalHotkeyManager* GetGlobalHotkeyManager() override { return &hotkeys; }
    void ForceStopCaptureWithError(const QString&) override {}
    QString GetBundlePath() override { return QString(); }
    bool IsCapturing() const override { return false; }
    bool IsPaused() const override { return false; }
    // Capture calls do nothing, and IsCapturing and IsPaused report false, so the dialog behaves
    // as when idle.
    void StartCapture(ActionSender) override {}
    void PauseCapture(ActionSender) override {}
    void ResumeCapture(ActionSender) override {}
    void StopCapture(bool, ActionSender) override {}
    void TakeScreenshot(ActionSender) override {}

    boost::shared_ptr<IUserSettingsController> user;
    FakeHotkeyManager hotkeys;
};

// Implementation lists of a machine with the given accelerators.
class FakeImplementations : public Zolvex::Proc::ICodecImplementations
{
public:
    std::vector<std::string> GetDecoderImplementations(const std::string& codec, bool usableOnly) const override
    {
        return List(codec, usableOnly, false);
    }
    std::vector<std::string> GetEncoderImplementations(const std::string& codec, bool usableOnly) const override
    {
        return List(codec, usableOnly, true);
    }
    // The software name (the codec itself) always comes first, followed by the CUDA and then the
    // Intel accelerated name when that type counts. With usableOnly, only usable counts; otherwise
    // usable or present does. So a type only in present is listed as installed but never as
    // usable.
    std::vector<std::string> List(const std::string& codec, bool usableOnly, bool encoder) const
    {
        std::vector<std::string> names{codec};
        for (auto type : {CodecAcceleration::ACCELERATOR_CUDA, CodecAcceleration::ACCELERATOR_INTEL}) {
            const bool has = usableOnly ? usable.count(type) : (usable.count(type) || present.count(type));
            if (has)
                names.push_back(encoder ? CodecAcceleration::GetAcceleratedEncoder(type, codec)
                                        : CodecAcceleration::GetAcceleratedDecoder(type, codec));
        }
        return names;
    }
    // Accelerator types the fake machine can use, and types it only has installed.
    std::set<int> usable;
    std::set<int> present;
};

// Every key written to the user store, in order.
class WriteLog : public Zolvex::App::ISettingsManagerObserver
{
public:
    // Every write is logged whatever its type or value, and repeats are kept, so the order and the
    // number of writes can both be compared.
    void SettingChangedBool(const std::string& k, bool, const boost::optional<bool>&) override { keys.push_back(k); }
    void SettingChangedInt(const std::string& k, int, const boost::optional<int>&) override { keys.push_back(k); }
    void SettingChangedString(const std::string& k, const std::string&, const boost::optional<std::string>&) override
    {
        keys.push_back(k);
    }
    void SettingChangedDouble(const std::string& k, double, const boost::optional<double>&) override
    {
        keys.push_back(k);
    }
    std::vector<std::string> keys;
};

class Dialog : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // The trailing slash matches the form the dialog stores folders in, as results_path shows
        // below.
        root = dir.filePath("studio") + "/";
        user->SetString("pnm_default_root_direcotry", Zolvex::Util::QStringToUtf8(root));
        implementations = boost::make_shared<FakeImplementations>();
        // The singleton is global: each test installs its own fakes and fresh default policies, so
        // exclusions set by one test do not reach the next.
        Zolvex::Proc::CodecPolicies::Instance().SetCodecImplementations(implementations);
        Zolvex::Proc::CodecPolicies::Instance().SetEncoderPolicy(Zolvex::Proc::PolicyDefault::CreateEncoderPolicy());
        Zolvex::Proc::CodecPolicies::Instance().SetDecoderPolicy(Zolvex::Proc::PolicyDefault::CreateDecoderPolicy());
    }
    void TearDown() override
    {
        // The answerer captures this, so it is cleared before the fixture goes away. The dialog is
        // destroyed before the controller it was given as a raw pointer.
        Zolvex::App::AlertBox::SetTestAnswerer(nullptr);
        dialog.reset();
        main.reset();
        Zolvex::Proc::CodecPolicies::Instance().SetCodecImplementations(nullptr);
        SettingsFixture::TearDown();
    }

    // Each call replaces the controller and dialog, so the next show reads the store as it is
    // then.
    SettingsDialog& Make()
    {
        main.reset(new FakeMainController());
        dialog.reset(new SettingsDialog(main.get(), nullptr));
        return *dialog;
    }
    boost::shared_ptr<IGeneralSettingsController> Settings() { return main->user->GetGeneralSettingsController(); }

    template <class T> T* W(const char* name)
    {
        // A failed lookup is reported with the object name, which shows which widget the dialog
        // lacks.
        T* w = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    void Ok() { W<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Ok)->click(); }
    void Cancel() { W<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Cancel)->click(); }

    // Answers every alert with the given button and counts them.
    void Answer(QMessageBox::StandardButton button)
    {
        // Each alert's text is recorded, so tests can count alerts and inspect them. The box is
        // answered with its own button for the requested standard one.
        Zolvex::App::AlertBox::SetTestAnswerer([this, button](QMessageBox& box) {
            alerts << box.text();
            return box.button(button);
        });
    }

    QString root;
    QStringList alerts;
    boost::shared_ptr<FakeImplementations> implementations;
    std::unique_ptr<FakeMainController> main;
    std::unique_ptr<SettingsDialog> dialog;
};

} // namespace

TEST_F(Dialog, NullControllerIsAWiringError)
{
    try {
        SettingsDialog d(nullptr, nullptr);
        FAIL();
    } catch (const std::logic_error& e) {
        // find returning 0 checks that the message starts with the text, not merely contains it.
        EXPECT_EQ(0u, std::string(e.what()).find("Invalid application controller"));
    }
}

TEST_F(Dialog, ShowRestoresTheStoredValues)
{
    user->SetBool("show_countdown_window", false);
    user->SetBool("allow_send_statistics", false);
    user->SetDouble("frame_rate", 25.0);
    user->SetInt("frame_size_id", 9);
    user->SetInt("output_frame_width", 800);
    user->SetInt("output_frame_height", 600);
    user->SetInt("audio_quality_id", 6);
    user->SetString("screenshots_path", Zolvex::Util::QStringToUtf8(dir.filePath("shots/")));
    user->SetString("globalhotkey_pause_resume_capture", "Ctrl+Shift+P");
    Make().show();

    EXPECT_FALSE(W<QCheckBox>("showCountdownCheckBox")->isChecked());
    EXPECT_FALSE(W<QCheckBox>("sendStatisticsCheckBox")->isChecked());
    // Without an update feed the box is unticked whatever is stored.
    EXPECT_FALSE(W<QCheckBox>("autoUpdateCheckCheckBox")->isChecked()) << "no update feed, no check offered";
    EXPECT_EQ(QString("25"), W<QComboBox>("frameRateComboBox")->currentText());
    EXPECT_EQ(9, W<QComboBox>("frameSizeComboBox")->currentIndex());
    EXPECT_EQ(800, W<QSpinBox>("widthFrameSpinBox")->value());
    EXPECT_EQ(600, W<QSpinBox>("heightFrameSpinBox")->value());
    EXPECT_FALSE(W<QFrame>("outputMetricsFrame")->isHidden());
    // The stored audio id 6 is shown at row 4, so ids map to rows and are not row numbers.
    EXPECT_EQ(4, W<QComboBox>("audioQualityComboBox")->currentIndex());
    EXPECT_EQ(QKeySequence("Ctrl+Shift+P"), W<Zolvex::App::HotkeyRecordButton>("hotkeyPauseResumeCapture")->GetHotkey());
    // Nothing was stored for start and stop, so the default from the hotkey manager is shown.
    EXPECT_EQ(QKeySequence("Ctrl+Alt+2"), W<Zolvex::App::HotkeyRecordButton>("hotkeyStartStopCapture")->GetHotkey());

    // Default folder alone, or default, separator and the stored one; both made on disk.
    QComboBox* results = W<QComboBox>("resultsDirectoryComboBox");
    // With no stored results folder, the default root is the only row. The screenshots combo has
    // the default, a separator and the stored folder, so the stored one is row 2.
    ASSERT_EQ(1, results->count());
    EXPECT_EQ(root, results->itemData(0).toString());
    QComboBox* shots = W<QComboBox>("screenshotsDirectoryComboBox");
    ASSERT_EQ(3, shots->count());
    EXPECT_EQ(2, shots->currentIndex());
    EXPECT_EQ(dir.filePath("shots/"), shots->itemData(2).toString());
    // Showing the dialog also creates both the stored and the default screenshot folders on disk.
    EXPECT_TRUE(QDir(dir.filePath("shots")).exists());
    EXPECT_TRUE(QDir(root + "Screenshots").exists());

    EXPECT_TRUE(W<QCheckBox>("disableAeroCheckBox")->isHidden());
    EXPECT_TRUE(W<QCheckBox>("useDirectXCheckBox")->isHidden());
    EXPECT_EQ(QString("Ok"), W<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Ok)->property("SubStyle"));
}

// Without an update feed the automatic check is shown greyed and unticked,
// a click changes nothing and Ok keeps the stored choice; with a feed it is
// offered as stored.
TEST_F(Dialog, TheUpdateCheckIsOfferedOnlyWithAnUpdateFeed)
{
    // The feed given in the second pass stays, while the first pass runs without one.
    for (const bool feed : {false, true}) {
        SCOPED_TRACE(feed ? "with a feed" : "without a feed");
        if (feed)
            GiveUpdateFeed();
        user->SetBool("auto_update_check_enabled", true);
        Make().show();
        QCheckBox* box = W<QCheckBox>("autoUpdateCheckCheckBox");
        EXPECT_EQ(feed, box->isEnabled());
        EXPECT_EQ(feed, W<QWidget>("autoUpdateLabel")->isEnabled());
        EXPECT_EQ(feed, box->isChecked());
        // A real mouse click, so the disabled box ignores it. Either way the box ends up unticked.
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->rect().center());
        EXPECT_FALSE(box->isChecked());
        Ok();
        // Without a feed, the stored true survives Ok. With a feed, the click's false is written.
        EXPECT_EQ(!feed, user->GetBool("auto_update_check_enabled", !feed));
    }
}

TEST_F(Dialog, RestoringAFrameSizeShowsItsOwnSize)
{
    struct Case { int id; int w; int h; bool framesShown; };
    // Ids 4 and 8 show their own fixed sizes over the stored 641x481 and show the metrics frame.
    // Id 1 keeps the stored 641x481 and hides the frame.
    for (const Case& k : {Case{4, 852, 480, true}, Case{8, 320, 240, true}, Case{1, 641, 481, false}}) {
        user->SetInt("frame_size_id", k.id);
        user->SetInt("output_frame_width", 641);
        user->SetInt("output_frame_height", 481);
        Make().show();
        EXPECT_EQ(k.id, W<QComboBox>("frameSizeComboBox")->currentIndex());
        EXPECT_EQ(k.w, W<QSpinBox>("widthFrameSpinBox")->value());
        EXPECT_EQ(k.h, W<QSpinBox>("heightFrameSpinBox")->value());
        EXPECT_EQ(k.framesShown, !W<QFrame>("outputMetricsFrame")->isHidden());
        dialog.reset();
    }
}

TEST_F(Dialog, EditingASpinBoxSelectsCustomSize)
{
    user->SetInt("frame_size_id", 3);
    Make().show();
    // Typing a width no fixed size has moves the combo to row 9, the custom row.
    W<QSpinBox>("widthFrameSpinBox")->setValue(1000);
    EXPECT_EQ(9, W<QComboBox>("frameSizeComboBox")->currentIndex());

    // Choosing a fixed size fills the spin boxes without falling back to "Custom size".
    QComboBox* sizes = W<QComboBox>("frameSizeComboBox");
    sizes->setCurrentIndex(6);
    // setCurrentIndex does not emit activated, so it is emitted by hand to run the dialog's
    // user-choice handling.
    emit sizes->activated(6);
    EXPECT_EQ(6, sizes->currentIndex());
    EXPECT_EQ(640, W<QSpinBox>("widthFrameSpinBox")->value());
    EXPECT_EQ(360, W<QSpinBox>("heightFrameSpinBox")->value());
}

TEST_F(Dialog, OkAppliesInOrder)
{
    Make().show();
    // Row 4 is written as 15.0 below.
    W<QComboBox>("frameRateComboBox")->setCurrentIndex(4);
    emit W<QComboBox>("frameRateComboBox")->activated(4);
    W<QCheckBox>("deleteAfterConversionCheckBox")->setChecked(true);
    // Row 0 is written as audio id 2.
    W<QComboBox>("audioQualityComboBox")->setCurrentIndex(0);
    W<Zolvex::App::HotkeyRecordButton>("hotkeyTakeScreenshot")->SetHotkey(QKeySequence("Ctrl+Alt+9"));

    WriteLog log;
    user->AddObserver(&log);
    Ok();
    user->RemoveObserver(&log);

    // Ok writes every setting in this fixed order, changed or not, including the decoder and
    // encoder exclusion lists under the policy controller prefixes.
    const std::vector<std::string> expected{
        "auto_update_check_enabled", "allow_send_statistics", "show_countdown_window", "results_path",
        "screenshots_path", "projects_path", "delete_project_after_conversion", "globalhotkey_start_stop_capture",
        "globalhotkey_pause_resume_capture", "globalhotkey_take_screenshot", "video_codec_id", "frame_rate",
        "frame_size_id", "output_frame_width", "output_frame_height", "super_speed_enabled",
        Zolvex::App::CodecPolicyController::PREFIX_DECODER + "excluded",
        Zolvex::App::CodecPolicyController::PREFIX_ENCODER + "excluded", "use_directX_for_capturing",
        "audio_quality_id"};
    EXPECT_EQ(expected, log.keys);
    EXPECT_EQ(15.0, user->GetDouble("frame_rate", 0));
    EXPECT_TRUE(user->GetBool("delete_project_after_conversion", false));
    EXPECT_EQ(2, user->GetInt("audio_quality_id", 0));
    EXPECT_EQ(std::string("Ctrl+Alt+9"), user->GetString("globalhotkey_take_screenshot", ""));
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(Dialog, CancelChangesNothing)
{
    Make().show();
    W<QCheckBox>("showCountdownCheckBox")->setChecked(false);
    W<QComboBox>("frameRateComboBox")->setCurrentIndex(0);
    W<Zolvex::App::HotkeyRecordButton>("hotkeyStartStopCapture")->SetHotkey(QKeySequence("Ctrl+K"));
    WriteLog log;
    user->AddObserver(&log);
    Cancel();
    user->RemoveObserver(&log);
    EXPECT_TRUE(log.keys.empty());
    EXPECT_FALSE(dialog->isVisible());
    // Cancel leaves even the hotkey manager's kept sequence untouched, not only the store.
    EXPECT_EQ(QKeySequence("Ctrl+Alt+2"), main->hotkeys.startStop);

    // The next show forgets what was cancelled.
    dialog->show();
    EXPECT_TRUE(W<QCheckBox>("showCountdownCheckBox")->isChecked());
    EXPECT_EQ(QString("30"), W<QComboBox>("frameRateComboBox")->currentText());
    EXPECT_EQ(QKeySequence("Ctrl+Alt+2"), W<Zolvex::App::HotkeyRecordButton>("hotkeyStartStopCapture")->GetHotkey());
}

TEST_F(Dialog, CollisionsAreStyledByKind)
{
    // The collisions are set after Make, because the hotkey manager lives in the controller that
    // Make creates, and before show, which is when they are checked.
    Make();
    main->hotkeys.taken[QKeySequence("Ctrl+Alt+2")] = IGlobalHotkeyManager::CollisionApplication;
    main->hotkeys.taken[QKeySequence("Ctrl+Alt+3")] = IGlobalHotkeyManager::CollisionSystem;
    dialog->show();
    auto* startStop = W<Zolvex::App::HotkeyRecordButton>("hotkeyStartStopCapture");
    auto* pause = W<Zolvex::App::HotkeyRecordButton>("hotkeyPauseResumeCapture");
    auto* shot = W<Zolvex::App::HotkeyRecordButton>("hotkeyTakeScreenshot");
    // Ctrl+Alt+2 is the stored start and stop default, so that button takes the application style.
    // The screenshot button takes the system one, and pause, not in taken, has none.
    EXPECT_EQ(QString("AppCollision"), startStop->property("SubStyle").toString());
    EXPECT_TRUE(startStop->toolTip().contains("Zolvex Pindrel shortcut"));
    EXPECT_EQ(QString("SystemCollision"), shot->property("SubStyle").toString());
    EXPECT_TRUE(shot->toolTip().contains("system shortcut"));
    EXPECT_EQ(QString(""), pause->property("SubStyle").toString());

    // A new recording clears the style of a button that no longer collides.
    startStop->SetHotkey(QKeySequence("Ctrl+Alt+7"));
    // Emitted by hand with the new and the previous sequence. Ctrl+Alt+7 is not in taken, so the
    // style and tooltip are cleared.
    emit startStop->RecordingSuccessfully(QKeySequence("Ctrl+Alt+7"), QKeySequence("Ctrl+Alt+2"));
    EXPECT_EQ(QString(""), startStop->property("SubStyle").toString());
    EXPECT_TRUE(startStop->toolTip().isEmpty());
}

TEST_F(Dialog, ApplicationCollisionBlocksOk)
{
    Make();
    main->hotkeys.taken[QKeySequence("Ctrl+Alt+1")] = IGlobalHotkeyManager::CollisionApplication;
    dialog->show();
    Answer(QMessageBox::Ok);
    WriteLog log;
    user->AddObserver(&log);
    Ok();
    user->RemoveObserver(&log);
    // An application collision gives one alert and no way through: nothing is written and the
    // dialog stays open.
    EXPECT_EQ(1, alerts.size());
    EXPECT_TRUE(log.keys.empty());
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(Dialog, SystemCollisionOnlyContinueApplies)
{
    Make();
    main->hotkeys.taken[QKeySequence("Ctrl+Alt+3")] = IGlobalHotkeyManager::CollisionSystem;
    dialog->show();
    W<QCheckBox>("showCountdownCheckBox")->setChecked(false);

    // "Change Shortcuts" returns to the dialog with nothing written.
    Answer(QMessageBox::Cancel);
    Ok();
    EXPECT_EQ(1, alerts.size());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(user->GetBool("show_countdown_window", true));

    // Continue applies and closes.
    Answer(QMessageBox::Ok);
    Ok();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(user->GetBool("show_countdown_window", true));
}

TEST_F(Dialog, StoredFrameRateWithoutARowIsKeptUnlessTheUserPicksOne)
{
    user->SetDouble("frame_rate", 29.97);
    Make().show();
    // 29.97 has no row. Ok without a pick keeps it exactly, both in the store and through the
    // general settings.
    Ok();
    EXPECT_EQ(29.97, user->GetDouble("frame_rate", 0));
    EXPECT_EQ(29.97, Settings()->GetFrameRate());

    dialog->show();
    QComboBox* rates = W<QComboBox>("frameRateComboBox");
    // Picking row 2 replaces the kept rate with that row's 30.
    rates->setCurrentIndex(2);
    emit rates->activated(2);
    Ok();
    EXPECT_EQ(30.0, user->GetDouble("frame_rate", 0));
}

TEST_F(Dialog, InvalidFolderKeepsTheDialogOpen)
{
    Make().show();
    QComboBox* results = W<QComboBox>("resultsDirectoryComboBox");
    // A relative path appended by hand is rejected on Ok. Its alert ends with the path, and
    // nothing is written.
    results->addItem("relative/folder", "relative/folder");
    results->setCurrentIndex(results->count() - 1);
    Answer(QMessageBox::Ok);
    WriteLog log;
    user->AddObserver(&log);
    Ok();
    user->RemoveObserver(&log);
    ASSERT_EQ(1, alerts.size());
    EXPECT_TRUE(alerts[0].endsWith(": relative/folder"));
    EXPECT_TRUE(log.keys.empty());
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(Dialog, CleanUpDeletesProjectsInTheStoredFolderAfterConfirmation)
{
    Make().show();
    const QString projects = Settings()->GetProjectsFolderPath();
    // The project folder is created inside the stored projects folder, next to an unrelated
    // folder.
    ASSERT_TRUE(QDir().mkpath(projects + "PindrelProject1.zpnproj/inner"));
    ASSERT_TRUE(QDir().mkpath(projects + "keep"));

    // Answering No leaves the project. After Yes, only the project folder, with its inner folder,
    // is removed, and the unrelated folder stays.
    Answer(QMessageBox::No);
    W<QToolButton>("cleanProjectDirectoryButton")->click();
    EXPECT_EQ(1, alerts.size());
    EXPECT_TRUE(QDir(projects + "PindrelProject1.zpnproj").exists());

    Answer(QMessageBox::Yes);
    W<QToolButton>("cleanProjectDirectoryButton")->click();
    EXPECT_FALSE(QDir(projects + "PindrelProject1.zpnproj").exists());
    EXPECT_TRUE(QDir(projects + "keep").exists());
}

TEST_F(Dialog, InvalidCombinationLabelWhileRecording)
{
    Make().show();
    auto* button = W<Zolvex::App::HotkeyRecordButton>("hotkeyStartStopCapture");
    QLabel* label = W<QLabel>("labelInvalidHotkeyCombination");
    EXPECT_TRUE(label->isHidden());
    // A key without a modifier shows the invalid-combination label, and adding Ctrl hides it
    // again.
    emit button->RecordingHotkeyChanged(QKeySequence(Qt::Key_A));
    EXPECT_FALSE(label->isHidden());
    emit button->RecordingHotkeyChanged(QKeySequence(Qt::CTRL | Qt::Key_A));
    EXPECT_TRUE(label->isHidden());
    emit button->RecordingHotkeyChanged(QKeySequence(Qt::Key_B));
    // Ending a recording hides the label even though the last key seen was invalid.
    emit button->RecordingStoped();
    EXPECT_TRUE(label->isHidden());
}

TEST_F(Dialog, ResetDefaultHotkeysStoresNothingBeforeOk)
{
    main.reset();
    user->SetString("globalhotkey_start_stop_capture", "Ctrl+K");
    Make().show();
    WriteLog log;
    user->AddObserver(&log);
    // Reset only changes what the buttons show: Ctrl+K gives way to the Ctrl+Alt+2 default, and
    // nothing is written until Ok.
    W<QPushButton>("hotkeysResetDefaultSettings")->click();
    user->RemoveObserver(&log);
    EXPECT_TRUE(log.keys.empty());
    EXPECT_EQ(QKeySequence("Ctrl+Alt+2"), W<Zolvex::App::HotkeyRecordButton>("hotkeyStartStopCapture")->GetHotkey());
}

TEST_F(Dialog, AccelerationGroupFollowsTheMachine)
{
    struct Case { std::set<int> usable; std::set<int> present; bool group; bool cudaShown; bool cudaEnabled; bool intelShown; };
    // No type usable or present hides the group. A type only present shows its box but disabled. A
    // usable type shows its own box and leaves the other hidden.
    for (const Case& k : {Case{{}, {}, false, false, false, false}, Case{{}, {0}, true, true, false, false},
                          Case{{1}, {}, true, false, false, true}}) {
        implementations->usable = k.usable;
        implementations->present = k.present;
        Make().show();
        EXPECT_EQ(k.group, !W<QWidget>("accelerationWidget")->isHidden());
        EXPECT_EQ(k.cudaShown, !W<QCheckBox>("cudaCheckBox")->isHidden());
        EXPECT_EQ(k.cudaEnabled, W<QCheckBox>("cudaCheckBox")->isEnabled());
        EXPECT_EQ(k.intelShown, !W<QCheckBox>("intelHWCheckBox")->isHidden());
        dialog.reset();
    }
}

TEST_F(Dialog, LockedCudaEncoderHidesTheNvidiaGroup)
{
    implementations->usable = {0};
    // A locked CUDA encoder entry in the live policy is enough to hide the whole NVIDIA widget.
    Zolvex::Proc::CodecPolicies::Instance().GetEncoderPolicy()->SetLocked("h264", "h264_nvenc", true);
    Make().show();
    EXPECT_TRUE(W<QWidget>("cudaWidget")->isHidden());
}

TEST_F(Dialog, AccelerationChangesLivePoliciesOnlyOnOk)
{
    implementations->usable = {1};
    auto encoder = Zolvex::Proc::CodecPolicies::Instance().GetEncoderPolicy();
    auto decoder = Zolvex::Proc::CodecPolicies::Instance().GetDecoderPolicy();
    encoder->SetExcluded("h264", "h264_qsv", true);
    // As the tests here show, IsAcceleratorEnabled gives 2 with nothing of the type excluded, 1
    // with part excluded, and 0 with all excluded.
    EXPECT_EQ(1, IsAcceleratorEnabled(CodecAcceleration::ACCELERATOR_INTEL, encoder, decoder));

    // A partly allowed type shows as checked, a two-state box; showing and
    // cancelling leave the live policies alone.
    Make().show();
    QCheckBox* intel = W<QCheckBox>("intelHWCheckBox");
    // Partly allowed is shown as a plain checked box, never as a third state.
    EXPECT_TRUE(intel->isChecked());
    EXPECT_FALSE(intel->isTristate());
    Cancel();
    EXPECT_TRUE(encoder->IsExcluded("h264", "h264_qsv"));
    // Cancel leaves the live exclusion as it was and stores no encoder exclusion list.
    EXPECT_FALSE(user->Contains(Zolvex::App::CodecPolicyController::PREFIX_ENCODER + "excluded"));

    // A click unchecks; only OK excludes everything, saves and installs.
    dialog->show();
    EXPECT_TRUE(intel->isChecked());
    intel->click();
    EXPECT_EQ(Qt::Unchecked, intel->checkState());
    // The click unchecks the box but leaves the live policy as it is until Ok.
    EXPECT_FALSE(encoder->IsExcluded("hevc", "hevc_qsv"));
    Ok();
    EXPECT_EQ(0, IsAcceleratorEnabled(CodecAcceleration::ACCELERATOR_INTEL, encoder, decoder));
    // Ok changes the installed policy object in place rather than installing a new one.
    EXPECT_EQ(encoder.get(), Zolvex::Proc::CodecPolicies::Instance().GetEncoderPolicy().get());

    auto loaded = Zolvex::Proc::PolicyDefault::CreateEncoderPolicy();
    Zolvex::App::CodecPolicyController::LoadFromSettings(loaded, Zolvex::App::CodecPolicyController::PREFIX_ENCODER,
                                                         *user);
    // What Ok stored loads back into a fresh default policy as the same exclusions, two encoder
    // entries.
    EXPECT_EQ(encoder->GetExcluded(), loaded->GetExcluded());
    EXPECT_EQ(2u, loaded->GetExcluded().size());

    // Shown unchecked now; OK as shown keeps it so.
    dialog->show();
    EXPECT_EQ(Qt::Unchecked, intel->checkState());
    Ok();
    EXPECT_EQ(0, IsAcceleratorEnabled(CodecAcceleration::ACCELERATOR_INTEL, encoder, decoder));
}

// The box shows a partly allowed type as checked, so Ok on it clears the one decoder exclusion and
// the type returns to fully enabled (2).
TEST_F(Dialog, OkWithAPartlyAllowedTypeAllowsWhatTheBoxShows)
{
    implementations->usable = {1};
    auto encoder = Zolvex::Proc::CodecPolicies::Instance().GetEncoderPolicy();
    auto decoder = Zolvex::Proc::CodecPolicies::Instance().GetDecoderPolicy();
    decoder->SetExcluded("hevc", "hevc_qsv", true);
    Make().show();
    EXPECT_TRUE(decoder->IsExcluded("hevc", "hevc_qsv"));
    Ok();
    EXPECT_EQ(2, IsAcceleratorEnabled(CodecAcceleration::ACCELERATOR_INTEL, encoder, decoder));
}

TEST_F(Dialog, SelectedPage)
{
    Make();
    dialog->SetSelectedPage(SettingsDialog::KeyboardShortcutsPage);
    EXPECT_EQ(2, W<QTabWidget>("settingsTab")->currentIndex());
    EXPECT_EQ(QTabWidget::West, W<QTabWidget>("settingsTab")->tabPosition());
    EXPECT_EQ(QSize(490, 455), dialog->minimumSize());
    EXPECT_EQ(QSize(490, 455), dialog->maximumSize());
}

TEST(HardwareAcceleration, EnabledCountsEveryAcceleratedImplementation)
{
    auto encoder = Zolvex::Proc::PolicyDefault::CreateEncoderPolicy();
    auto decoder = Zolvex::Proc::PolicyDefault::CreateDecoderPolicy();
    // Default policies have nothing excluded (2). One CUDA decoder excluded gives 1, and every
    // CUDA encoder and decoder excluded gives 0, while Intel stays at 2.
    EXPECT_EQ(2, IsAcceleratorEnabled(CodecAcceleration::ACCELERATOR_CUDA, encoder, decoder));
    decoder->SetExcluded("hevc", "hevc_cuvid", true);
    EXPECT_EQ(1, IsAcceleratorEnabled(CodecAcceleration::ACCELERATOR_CUDA, encoder, decoder));
    for (const char* c : {"h264", "hevc"}) {
        encoder->SetExcluded(c, std::string(c) + "_nvenc", true);
        decoder->SetExcluded(c, std::string(c) + "_cuvid", true);
    }
    EXPECT_EQ(0, IsAcceleratorEnabled(CodecAcceleration::ACCELERATOR_CUDA, encoder, decoder));
    EXPECT_EQ(2, IsAcceleratorEnabled(CodecAcceleration::ACCELERATOR_INTEL, encoder, decoder));
}

TEST(HardwareAcceleration, ThisMachineIsAskedNotAssumed)
{
    // Removing the fake makes the checks below query the real machine.
    Zolvex::Proc::CodecPolicies::Instance().SetCodecImplementations(nullptr);
    using Zolvex::Proc::FFmpegCodecImplementations;
    // Usable only when the accelerator's device really opens; usable implies built in.
    EXPECT_EQ(FFmpegCodecImplementations::DeviceOpens(AV_HWDEVICE_TYPE_CUDA) &&
                  IsAcceleratorAvailable(CodecAcceleration::ACCELERATOR_CUDA, false),
              IsAcceleratorAvailable(CodecAcceleration::ACCELERATOR_CUDA, true));
    // A type usable on this machine must also count as available when only installed types are
    // asked for.
    for (auto type : {CodecAcceleration::ACCELERATOR_CUDA, CodecAcceleration::ACCELERATOR_INTEL})
        if (IsAcceleratorAvailable(type, true))
            EXPECT_TRUE(IsAcceleratorAvailable(type, false));
    // Software implementations are always usable.
    const auto h264 = Zolvex::Proc::CodecPolicies::Instance().GetCodecImplementations()->GetDecoderImplementations("h264", true);
    EXPECT_NE(h264.end(), std::find(h264.begin(), h264.end(), "h264"));
}

TEST_F(Dialog, LanguageSwitchAppliesAtOnceAndRetranslationKeepsRows)
{
    // An empty .qm file in the locales folder is enough for de_DE to be listed next to en_US.
    QDir().mkpath(dir.filePath("res/resources/locales"));
    QFile qm(dir.filePath("res/resources/locales/Pindrel_de_DE.qm"));
    ASSERT_TRUE(qm.open(QIODevice::WriteOnly));
    qm.close();
    auto lookAndFeel = boost::make_shared<Zolvex::App::LookAndFeelManager>(
        Zolvex::App::QStringToPath(dir.filePath("res")), "PindrelThemeName", std::vector<std::string>{"Pindrel"});
    lookAndFeel->Start("en_US", "DarkPN");
    app->SetLookAndFeelManager(lookAndFeel);

    Make().show();
    QComboBox* languages = W<QComboBox>("languageComboBox");
    ASSERT_EQ(2, languages->count());
    EXPECT_EQ(QString("en_US"), languages->currentData().toString());
    const int german = languages->findData(QString("de_DE"));
    ASSERT_GE(german, 0);
    // The switch applies to the look-and-feel manager and is stored at once, before Ok. Cancel
    // does not undo it.
    languages->setCurrentIndex(german);
    EXPECT_EQ("de_DE", lookAndFeel->GetCurrentLocale());
    EXPECT_EQ(std::string("de_DE"), user->GetString("locale", ""));
    Cancel();
    EXPECT_EQ(std::string("de_DE"), user->GetString("locale", ""));

    dialog->show();
    W<QComboBox>("frameSizeComboBox")->setCurrentIndex(5);
    W<QComboBox>("audioQualityComboBox")->setCurrentIndex(1);
    W<QLabel>("codecLabel")->setText("stale");
    QEvent change(QEvent::LanguageChange);
    // A LanguageChange event retranslates texts, overwriting "stale", while keeping the rows
    // chosen in the combos.
    QCoreApplication::sendEvent(dialog.get(), &change);
    EXPECT_EQ(QString("Codec:"), W<QLabel>("codecLabel")->text());
    EXPECT_EQ(5, W<QComboBox>("frameSizeComboBox")->currentIndex());
    EXPECT_EQ(1, W<QComboBox>("audioQualityComboBox")->currentIndex());
    // The manager is detached because it points into the fixture's dir.
    app->SetLookAndFeelManager(nullptr);
}

TEST_F(Dialog, ChoosingAFolderSelectsOrAppendsIt)
{
    Make().show();
    QComboBox* results = W<QComboBox>("resultsDirectoryComboBox");
    const QString chosen = dir.filePath("chosen");
    ASSERT_TRUE(QDir().mkpath(chosen));
    // Answers the folder dialog with `folder`, or cancels it when empty.
    auto answer = [this](const QString& folder) {
        // click opens the folder dialog modally, so the answer is queued on a zero timer and runs
        // inside that dialog's event loop.
        QTimer::singleShot(0, [this, folder] {
            QFileDialog* fd = dialog->findChild<QFileDialog*>();
            ASSERT_TRUE(fd);
            if (folder.isEmpty()) {
                fd->reject();
                return;
            }
            fd->setDirectory(folder);
            fd->selectFile(folder);
            static_cast<QDialog*>(fd)->accept();
        });
    };
    answer(QString());
    // A cancelled folder dialog adds no row.
    W<QToolButton>("changeResultsDirectoryButton")->click();
    EXPECT_EQ(1, results->count());

    answer(chosen);
    W<QToolButton>("changeResultsDirectoryButton")->click();
    ASSERT_EQ(2, results->count());
    EXPECT_EQ(1, results->currentIndex());
    // A new folder is appended with a trailing slash and selected, and a folder already listed
    // selects its row instead of adding another.
    EXPECT_EQ(chosen + "/", results->currentData().toString());

    // The same folder again selects its row.
    results->setCurrentIndex(0);
    answer(chosen);
    W<QToolButton>("changeResultsDirectoryButton")->click();
    EXPECT_EQ(2, results->count());
    EXPECT_EQ(1, results->currentIndex());

    Ok();
    // Ok stores the chosen folder in the same slash-ended form.
    EXPECT_EQ(Zolvex::Util::QStringToUtf8(chosen + "/"), user->GetString("results_path", ""));
}
