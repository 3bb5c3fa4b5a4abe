// The recorder's preferences dialog: five pages on a side tab bar, restored
// from the stored preferences on every show and written back on OK.
#pragma once

#include "UI/SettingsDialog/HardwareAcceleration.h"

#include <QDialog>
#include <boost/container/flat_map.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>
#include <string>

class QCheckBox;
class QComboBox;
class QKeySequence;
class Ui_SettingsDialog;

namespace Zolvex {
namespace Pindrel {

class IGeneralSettingsController;
class IMainController;

class SettingsDialog : public QDialog
{
    Q_OBJECT
public:
    enum SettingDialogPage
    {
        GeneralPage = 0,
        FilesPage = 1,
        KeyboardShortcutsPage = 2,
        VideoPage = 3,
        AudioPage = 4,
    };

    SettingsDialog(IMainController* controller, QWidget* parent);
    ~SettingsDialog() override;

    void SetSelectedPage(SettingDialogPage page);

    bool eventFilter(QObject* object, QEvent* event) override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void OnLanguageChanged(int langIndex);
    void OnChangeResultsDirectoryPushButtonClicked();
    void OnChangeScreenshotsDirectoryPushButtonClicked();
    void OnChangeProjectsDirectoryPushButtonClicked();
    void OnCleanProjectDirectoryPushButtonClicked();
    void OnHotkeyChanged();
    void ResetDefaultHotkey();
    void AnalyseRecordingKeySequence(const QKeySequence& keySequence);
    void OnFrameSizeComboBoxChanged(int sizeType);
    void OnFrameSpinBoxValueChanged(int value);
    void DisableTristateForCheckBox(QWidget* checkbox);
    void OnAccelerationStateChanged(int acceleratorType);
    void OnOkButtonClicked();

private:
    void RetranslateLinks();
    void RestoreSettings();
    void RestoreAcceleration();
    void CheckHotkeysCollision();
    void ApplySettings();
    void ApplyCodecPolicy();
    bool CheckPathAndAnnoyUserIfInvalid(const std::string& path);
    void SelectDirectoryFromOpenDialog(QComboBox* box);
    static void CreateDirectoryPath(const QString& path);
    static void AddItemPathIntoComboBox(QComboBox* box, const QString& path);

    boost::intrusive_ptr<Zolvex::Proc::IPolicyEx> m_encoderPolicy;
    boost::intrusive_ptr<Zolvex::Proc::IPolicyEx> m_decoderPolicy;
    boost::container::flat_map<AcceleratorType, QCheckBox*> m_accelerationCheckBoxes;
    Ui_SettingsDialog* m_ui;
    boost::shared_ptr<IGeneralSettingsController> m_generalSettings;
    IMainController* m_controller;
    bool m_systemCollision = false;
    bool m_applicationCollision = false;

    // The user's acceleration choices of this show, applied to the live
    // policies only on OK: type -> excluded.
    boost::container::flat_map<AcceleratorType, bool> m_pendingAcceleration;
    // A stored frame rate that no row shows is kept until the user picks a row.
    bool m_keepStoredFrameRate = false;
};

} // namespace Pindrel
} // namespace Zolvex
