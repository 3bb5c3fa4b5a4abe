// The recorder's capture panel: the idle face (capture area, sound sources,
// options, Record) and the recording face (duration, volume, Cancel, Pause,
// Stop), with the menu bar that the form builds.
#pragma once

#include "ApplicationController/IMainController.h"
#include "Core/AudioDeviceInfoEx.h"
#include "Utils/Audio/AudioDeviceManager.h"
#include "Settings/Capture/ICaptureSourceSettingsProvider.h"
#include "UI/Area/SelectionNotifications.h"

#include <Zolvex/App/ISettingsManager.h>

#include <QMainWindow>
#include <QRect>
#include <QSize>
#include <QVector>
#include <atomic>
#include <boost/shared_ptr.hpp>
#include <string>
#include <tuple>
#include <vector>

class QMenuBar;
class Ui_MainWindow;

namespace Zolvex {
namespace App {
class ISettingsManager;
}
namespace Pindrel {

class AudioDeviceSource;
class CursorOptionsWidget;
class IGeneralSettingsController;
class SelectAreaManager;
class TimerOptionsWidget;

enum MainWindowMode : int
{
    Idle = 0,
    Starting = 1,
    Recording = 2,
};

class MainWindow : public QMainWindow,
                   public virtual Zolvex::App::ISettingsManagerObserver,
                   public virtual ISelectionAreaNotificationSubscriber
{
    Q_OBJECT
    Q_INTERFACES(Zolvex::Pindrel::ISelectionAreaNotificationSubscriber)

public:
    // Marks a device change on the audio thread; the panel polls the mark.
    class AudioDeviceEventHandler : public Zolvex::Util::AudioDeviceManager::EventHandler
    {
    public:
        void OnAudioDevicesChanged(const std::vector<Zolvex::Util::AudioDeviceInfo>&) override
        {
            m_changed.exchange(true);
        }
        bool TakeChanged() { return m_changed.exchange(false); }

    private:
        std::atomic<bool> m_changed{false};
    };

    MainWindow(boost::shared_ptr<ICaptureSourceSettingsProvider> provider, IMainController* controller,
               QWidget* parent);
    ~MainWindow() override;

    void SetMainWindowMode(MainWindowMode mode);
    MainWindowMode GetMainWindowMode() const { return m_mode; }
    void OnPause();
    void OnResume();
    void RestoreGeometry();
    void SaveGeometry();
    QMenuBar* GetQMenuBar();
    static long GetMainWindowHandle();
    boost::shared_ptr<Zolvex::App::ISettingsManager> GetSettingsManager();
    void SetStayOnTop(bool stay);

    // Sound sources.
    std::vector<DeviceTypeId> GetSoundDeviceIds() const;
    QVector<AudioDeviceInfoEx> GetSelectedAudioDevices() const;
    bool HasValidAudioDevices() const;
    QVector<AudioDeviceInfoEx> GetAllAudioDevices() const;
    void SelectAudioDevices(const QVector<AudioDeviceInfoEx>& devices);
    void CheckAudioDevices();

    // The duration limit; the main controller reads it when a recording starts and stops.
    TimerOptionsWidget* m_timerOptionsWidget;

    // The panel's selected capture area (null until one is chosen).
    QRect GetSelectedArea() const { return m_selectedArea; }

    // The capture area: saved in the general settings, shown by the frame
    // windows, offered as presets. The default is 640 x 480 centred on the
    // primary screen.
    QRect LoadSelectedArea() const;
    void SaveSelectedArea(const QRect& area);
    QList<QRect> GetDesktopScreens() const;
    QPoint TopLeftPointForSize(const QSize& size) const;
    Provider BuildProviderByArea(QRect area) const;
    // (screen type, width, height) of the chosen preset, for the statistics.
    std::tuple<int, int, int> GetScreenTypeIdAndWindowSize() const;
    // Where the panel goes beside an area: below, right, left, above, else
    // inside its bottom-right corner.
    QPoint CalculateWindowPosition(const QRect& area) const;
    void SetSelectedArea(const QRect& area);
    void ResetSelectedArea();
    void FillPresetComboBox();
    void UpdateSelectedAreaSpinBoxes(QSize size);
    void UpdateSelectedAreaSpinBoxesLimits();

    void OnSelectedAreaChanged(QRect area) override;
    void OnStartSelectedAreaChange(QPoint point) override;
    void OnStopSelectedAreaChange(QRect area) override;
    void OnAreaDidSelected(const Provider& provider) override;

    // Settings observer: keeps the three option buttons' looks in step.
    void SettingChangedBool(const std::string& key, bool value, const boost::optional<bool>& old) override;
    void SettingChangedInt(const std::string&, int, const boost::optional<int>&) override {}
    void SettingChangedString(const std::string&, const std::string&,
                              const boost::optional<std::string>&) override {}
    void SettingChangedByteArray(const std::string&, const std::vector<unsigned char>&,
                                 const boost::optional<std::vector<unsigned char>>&) override {}
    void SettingChangedInt64(const std::string&, long long, const boost::optional<long long>&) override {}
    void SettingChangedDouble(const std::string&, double, const boost::optional<double>&) override {}

    // Where a pop-up of `size` goes beside the pointer on `screen`; false
    // when it fits nowhere there.
    static bool PopupPosition(const QRect& screen, const QPoint& pointer, const QSize& size, QPoint* corner);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void OnAudioDeviceListChanged();
    void OnSelectAreaPushButtonClicked();
    void OnStartRecordingPushButtonClicked();
    void OnDeleteVideoPushButtonClicked();
    void OnPausePushButtonClicked();
    void OnStopPushButtonClicked();
    void OnSystemAudioButtonToggled(bool checked);
    void OnAudioDevicesButtonToggled(bool checked);
    void OnAudioComboBoxChanged(int index);
    void OnCapturingVolumeSliderValueChanged(int value);
    void OnAboutToQuit();
    void OnApplicationStarted();
    void ShowTimerOptionsPopup();
    void ShowCursorOptionsPopup();
    void ShowPopup(QWidget* widget);
    void OnTimerOptionsChanged();
    void OnCursorEffectsChanged();
    void OnCursorEffectsResetToDefaultsRequested();
    void UpdateCursorOptionsWidget();
    void OnRecordKeystrokesClicked();
    void OnSpinBoxValueChanged(int value);
    void OnCapturePresetChanged(int index);
    void OnDesktopAreaChanged();

private:
    boost::shared_ptr<IGeneralSettingsController> Settings() const;
    // The area manager; null while the controller has none.
    SelectAreaManager* Areas() const;
    void ReapplyPanelLook(double opacity);
    void FitWindowToFace(MainWindowMode previous);
    void KeepOnScreen();
    void UpdateWindowTitle();
    void ModifyUIFonts();
    void UpdateToolButtons();
    void ApplyIcons();
    void SetupOptionPopups();

    // Sound sources.
    QVector<AudioDeviceInfoEx> LoadAudioDevices();
    QVector<AudioDeviceInfoEx> LoadSelectedAudioDevices();
    void SaveSelectedAudioDevices();
    void UpdateAudioDevicesSettings();
    void UpdateAudioDevicesComboBox();
    void UpdateVolumeSliderToolTip();
    bool LoadEnabledSystemAudio() const;
    void SaveEnabledSystemAudio(bool enabled);
    bool LoadEnabledAudioDevice() const;
    void SaveEnabledAudioDevice(bool enabled);
    QStringList LoadSelectedAudioDevicesUids() const;
    void SaveSelectedAudioDevicesUids(const QStringList& uids);
    QString SystemSoundHelpUrl() const;
    void OpenSystemSoundHelp();

    Ui_MainWindow* m_ui;
    IMainController* m_controller;
    double m_idleOpacity;
    MainWindowMode m_mode;
    boost::shared_ptr<ICaptureSourceSettingsProvider> m_provider;
    QRect m_selectedArea;
    QVector<AudioDeviceInfoEx> m_allDevices;
    AudioDeviceInfoEx m_preferredDevice;
    QVector<AudioDeviceInfoEx> m_selectedDevices;
    CursorOptionsWidget* m_cursorOptionsWidget;
    boost::shared_ptr<AudioDeviceEventHandler> m_audioDeviceEventHandler;
    boost::shared_ptr<AudioDeviceSource> m_audioDevices;
    bool m_positioned;
    // The window's size while the idle face showed, given back when it shows again.
    QSize m_idleSize;
    bool m_keepOnScreenAtShow;
    bool m_constructing;
    boost::shared_ptr<Zolvex::App::ISettingsManager> m_observedStore;

    static long m_Handle;
};

} // namespace Pindrel
} // namespace Zolvex
