// Every window of the recorder under its shipped theme, through the look
// check: the capture panel in each mode, the preferences on every tab and
// the review window with a recording loaded. Pictures go to
// ZV_SCREENSHOT_DIR when it is set.
#include "ReviewWindowFixture.h"

#include "../MainWindow/PanelTestSupport.h"

#include "Application/Startup.h"
#include "ApplicationController/IGlobalHotkeyManager.h"
#include "Application/StyledPalette.h"
#include "UI/MainWindow/MainWindow.h"
#include "UI/SettingsDialog/SettingsDialog.h"

#include <Zolvex/App/LookAndFeelManager.h>
#include <Zolvex/App/Paths.h>

#include <ZSliderThumb.h>
#include <ZTimelineSlider.h>

#include <QApplication>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QProgressBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest/QtTest>
#include <algorithm>
#include <gtest/gtest.h>

#include "look_check.h"
#include "../../../support/qt_checks.h"

using namespace ReviewTest;

namespace {

// The panel's and the preferences' controller: real settings, a hotkey
// manager that keeps what it is given.
class LookController : public PanelTest::FakeController
{
public:
    class Hotkeys : public IGlobalHotkeyManager
    {
    public:
        QKeySequence GetStartStopKeySequence() const override { return QKeySequence("Ctrl+Alt+1"); }
        QKeySequence GetPauseResumeKeySequence() const override { return QKeySequence("Ctrl+Alt+2"); }
        QKeySequence GetTakeScreenshotKeySequence() const override { return QKeySequence("Ctrl+Alt+3"); }
        void SetStartStopKeySequence(const QKeySequence&) override {}
        void SetPauseResumeKeySequence(const QKeySequence&) override {}
        void SetTakeScreenshotKeySequence(const QKeySequence&) override {}
        std::map<QKeySequence, int> CheckCollision(const QKeySequence&, const QKeySequence&,
                                                   const QKeySequence&) const override
        {
            return {};
        }
    };
    IGlobalHotkeyManager* GetGlobalHotkeyManager() override { return &hotkeys; }
    QString GetBundlePath() override { return QString(); }
    Hotkeys hotkeys;
};

// The widest band along an edge of the panel's shown face that none of its
// controls covers, beyond the face's own side margins: a face left in a
// larger window sits in such a band.
int EmptyBand(MainWindow& panel)
{
    QWidget* face = panel.findChild<QWidget*>("capturingMainWidget");
    if (!face || !face->isVisible())
        face = panel.findChild<QWidget*>("defaultMainWidget");
    QRect used;
    for (QWidget* control : face->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (control->isVisible())
            used |= control->geometry();
    const int sideMargin = 14;
    return std::max({used.left() - sideMargin, face->width() - 1 - used.right() - sideMargin, used.top(),
                     face->height() - 1 - used.bottom()});
}

// Where along its inked width a picture is tallest, from 0 (left) to 1
// (right): a triangle pointing right is tallest at its flat left side.
double TallestAt(const QImage& picture)
{
    int left = picture.width(), right = -1, tallest = -1, tallestX = 0;
    for (int x = 0; x < picture.width(); ++x) {
        int ink = 0;
        for (int y = 0; y < picture.height(); ++y)
            ink += qAlpha(picture.pixel(x, y)) > 128;
        if (ink == 0)
            continue;
        left = std::min(left, x);
        right = x;
        if (ink > tallest) {
            tallest = ink;
            tallestX = x;
        }
    }
    return right > left ? double(tallestX - left) / (right - left) : 0.5;
}

class RecorderLook : public ReviewFixture
{
protected:
    void SetUp() override
    {
        ReviewFixture::SetUp();
        // The theme as the program loads it, from the bundle beside the test.
        Zolvex::Pindrel::StyledPalette palette;
        looks.reset(new Zolvex::App::LookAndFeelManager(Zolvex::App::GetPathToResources(),
                                                       Zolvex::Pindrel::kThemeSettingsKey,
                                                       Zolvex::Pindrel::TranslationModules()));
        looks->Start(Zolvex::App::LookAndFeelManager::SOURCE_LOCALE, Zolvex::Pindrel::kDefaultTheme);
        ASSERT_EQ(looks->GetCurrentTheme(), Zolvex::Pindrel::kDefaultTheme);
        qApp->setStyleSheet(looks->GetStyleSheet());
        palette.ensurePolished();
        devices = boost::make_shared<PanelTest::FakeAudioDevices>();
        AudioDeviceSource::SetCurrent(devices);
        panelController.reset(new LookController);
        shots = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
    }
    void TearDown() override
    {
        AudioDeviceSource::SetCurrent(nullptr);
        panelController.reset();
        qApp->setStyleSheet(QString());
        looks.reset();
        ReviewFixture::TearDown();
    }

    // The look check's findings for a shown window, one a line, after its
    // picture is kept.
    std::string Look(QWidget& shown, const QString& name)
    {
        [&] { ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown)); }();
        QCoreApplication::processEvents();
        if (!shots.isEmpty())
            shown.grab().save(shots + "/recorder-" + name + ".png");
        return LookCheck::Problems(&shown).join("\n").toStdString();
    }

    std::unique_ptr<Zolvex::App::LookAndFeelManager> looks;
    boost::shared_ptr<PanelTest::FakeAudioDevices> devices;
    std::unique_ptr<LookController> panelController;
    QString shots;
};

TEST_F(RecorderLook, CapturePanelInEachMode)
{
    devices->inputs = {PanelTest::Device(1, "speakers", "Speakers")};
    auto provider = boost::make_shared<CaptureSourceSettingsProvider>();
    MainWindow panel(provider, panelController.get(), nullptr);
    panel.show();
    EXPECT_EQ(Look(panel, "panel-idle"), "");
    // On a first start the panel takes its face's size; the closed device
    // list still shows its whole name (the check leaves lists alone).
    auto* list = panel.findChild<QComboBox*>("audioDevicesComboBox");
    ASSERT_TRUE(list);
    QStyleOptionComboBox option;
    option.initFrom(list);
    const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
    EXPECT_EQ(list->currentText(), "Speakers");
    EXPECT_GE(field.width(), list->fontMetrics().horizontalAdvance(list->currentText()));
    // Each face fills the window: no band of it stays empty.
    const int kLeeway = 4;
    EXPECT_LE(EmptyBand(panel), kLeeway);
    const QSize idle = panel.size();
    panelController->capturing = true;
    for (auto mode : {Starting, Recording}) {
        panel.SetMainWindowMode(mode);
        EXPECT_EQ(Look(panel, QString("panel-%1").arg(int(mode))), "");
        EXPECT_LE(EmptyBand(panel), kLeeway) << "mode " << int(mode) << ", panel " << panel.width() << " x "
                                             << panel.height();
    }
    // Paused, the button offers to go on: its picture points forward, not back.
    panel.OnPause();
    // The longer "Resume" widens the window once the layouts, one within the
    // other, have caught up.
    QTRY_COMPARE(Look(panel, "panel-paused"), std::string());
    auto* pause = panel.findChild<QToolButton*>("pauseCapturingPushButton");
    ASSERT_TRUE(pause);
    EXPECT_LT(TallestAt(pause->icon().pixmap(pause->iconSize()).toImage()), 0.5);
    panel.OnResume();
    panelController->capturing = false;
    panel.SetMainWindowMode(Idle);
    EXPECT_EQ(Look(panel, "panel-idle-again"), "");
    EXPECT_EQ(panel.size(), idle);
    EXPECT_LE(EmptyBand(panel), kLeeway);
}

TEST_F(RecorderLook, CapturePanelWithoutAMicrophoneSaysSo)
{
    // The speakers' monitor alone, the sound server's default input once the
    // microphone went: no microphone is recorded, and the list says so whole.
    devices->inputs = {PanelTest::Device(3, "speakers", "Speakers", 1 | 2 | 4 | 8 | 16)};
    auto provider = boost::make_shared<CaptureSourceSettingsProvider>();
    MainWindow panel(provider, panelController.get(), nullptr);
    panel.show();
    EXPECT_EQ(Look(panel, "panel-no-microphone"), "");
    auto* list = panel.findChild<QComboBox*>("audioDevicesComboBox");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->currentText(), "No microphone");
    QStyleOptionComboBox option;
    option.initFrom(list);
    const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
    EXPECT_GE(field.width(), list->fontMetrics().horizontalAdvance(list->currentText()));
}

TEST_F(RecorderLook, PreferencesOnEveryTab)
{
    SettingsDialog dialog(panelController.get(), nullptr);
    dialog.show();
    QTabWidget* tabs = dialog.findChild<QTabWidget*>();
    ASSERT_TRUE(tabs);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    for (int i = 0; i < tabs->count() && !shots.isEmpty(); ++i) {
        tabs->setCurrentIndex(i);
        QCoreApplication::processEvents();
        dialog.grab().save(QString("%1/recorder-preferences-%2.png").arg(shots).arg(i));
    }
    tabs->setCurrentIndex(0);
    // The look check visits every tab itself.
    EXPECT_EQ(Look(dialog, "preferences"), "");
}

TEST_F(RecorderLook, ReviewWindowWithARecording)
{
    Show(MakeProject("PindrelProject3.zpnproj", "short.mkv"));
    window->resize(900, 640);
    EXPECT_EQ(Look(*window, "review"), "");
    // A trim handle taken shows its time beside it.
    auto* slider = window->findChild<ZTimelineSlider*>("seekSlider");
    ASSERT_TRUE(slider);
    for (const char* handle : {"leftCutBorder", "rightCutBorder"}) {
        SCOPED_TRACE(handle);
        ZSliderThumb* thumb = slider->thumb(handle);
        ASSERT_TRUE(thumb);
        thumb->setChecked(true);
        EXPECT_EQ(Look(*window, QString("review-") + handle), "");
        thumb->setChecked(false);
    }
    // While saving, Cancel keeps as far off the window's right edge as the
    // progress bar keeps off the left one.
    Form().convertationOptions->hide();
    Form().convertationProgress->show();
    QTRY_COMPARE(Look(*window, "review-saving"), std::string());
    QWidget* cancel = Form().cancelButton;
    QWidget* bar = Form().convertationProgressBar;
    EXPECT_GE(window->width() - cancel->mapTo(window.get(), QPoint(cancel->width(), 0)).x(),
              bar->mapTo(window.get(), QPoint(0, 0)).x());
}

} // namespace
