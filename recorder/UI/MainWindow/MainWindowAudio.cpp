// The capture panel's sound sources: the device list, the two switches, the
// chosen device and the recording volume.
#include "UI/MainWindow/MainWindow.h"

#include "ApplicationController/LinksManager.h"
#include "Settings/IGeneralSettingsController.h"
#include "Settings/IUserSettingsController.h"
#include "UI/MainWindow/AudioDeviceSource.h"
#include "UI/MainWindow/MainWindowForm.h"
#include "Utils/Platform.h"

#include <Zolvex/App/AlertBox.h>
#include <Zolvex/Util/Utils.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDesktopServices>
#include <QSlider>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <glog/logging.h>

namespace Zolvex {
namespace Pindrel {

namespace {

// System sound is offered only on macOS or Windows Vista and later, whatever the device source
// reports.
bool PlatformCanGrab() { return IsMac() || IsWinVistaOrNewer(); }

typedef Zolvex::Util::AudioDeviceInfo Info;

// A device that is played to records what it plays (the sound server's
// monitor of it): the sound of an output, never a microphone.
bool IsMonitor(const AudioDeviceInfoEx& device)
{
    return (device.flags & Info::FLAG_INPUT) && (device.flags & Info::FLAG_OUTPUT);
}

// May be taken as the microphone without the user's word: a real input, or
// a monitor the system's default input is set to, unless it is the monitor
// of the output itself, where the sound server falls back when the default
// input goes.
bool CanStandIn(const AudioDeviceInfoEx& device)
{
    if (!IsMonitor(device))
        return true;
    // For example, a monitor flagged as both default input and default output is refused, while
    // one flagged only as default input may stand in.
    return (device.flags & Info::FLAG_DEFAULT_INPUT) &&
        !(device.flags & (Info::FLAG_DEFAULT_OUTPUT | Info::FLAG_DEFAULT_SYSTEM_OUTPUT));
}

} // namespace

// Thin wrappers over the general settings; the rest of the file reads and writes the switches and
// uids only through these.
bool MainWindow::LoadEnabledSystemAudio() const { return Settings()->IsUserSystemAudioEnabled(); }
void MainWindow::SaveEnabledSystemAudio(bool enabled) { Settings()->SetUserSystemAudioEnabled(enabled); }
bool MainWindow::LoadEnabledAudioDevice() const { return Settings()->IsUserAudioDeviceEnabled(); }
void MainWindow::SaveEnabledAudioDevice(bool enabled) { Settings()->SetUserAudioDeviceEnabled(enabled); }
QStringList MainWindow::LoadSelectedAudioDevicesUids() const { return Settings()->GetUserAudioDeviceUids(); }
void MainWindow::SaveSelectedAudioDevicesUids(const QStringList& uids) { Settings()->SetUserAudioDeviceUids(uids); }

std::vector<DeviceTypeId> MainWindow::GetSoundDeviceIds() const
{
    // The order follows GetSelectedAudioDevices: system audio first, then the chosen inputs.
    std::vector<DeviceTypeId> ids;
    for (const AudioDeviceInfoEx& device : GetSelectedAudioDevices())
        ids.push_back(device.deviceType);
    return ids;
}

QVector<AudioDeviceInfoEx> MainWindow::GetSelectedAudioDevices() const
{
    QVector<AudioDeviceInfoEx> devices;
    // Follows the buttons' checked states, not the saved settings. A grabber with an empty uid is
    // left out.
    if (m_ui->systemAudioButton->isChecked()) {
        const Zolvex::Util::AudioDeviceInfo grabber = m_audioDevices->GetGrabber();
        if (!grabber.uid.empty())
            devices.append(AudioDeviceInfoEx(grabber, DEVICE_TYPE_SYSTEM_AUDIO));
    }
    if (m_ui->audioDevicesButton->isChecked())
        devices += m_selectedDevices;
    return devices;
}

bool MainWindow::HasValidAudioDevices() const
{
    // Entries with an empty uid do not count, so a list made only of those gives false.
    for (const AudioDeviceInfoEx& device : m_allDevices)
        if (!device.uid.empty())
            return true;
    return false;
}

QVector<AudioDeviceInfoEx> MainWindow::GetAllAudioDevices() const { return m_allDevices; }

void MainWindow::SelectAudioDevices(const QVector<AudioDeviceInfoEx>& devices)
{
    m_selectedDevices = devices;
    // The order matters: store the uids, rebuild the provider from the new choice, then redraw the
    // box.
    SaveSelectedAudioDevices();
    UpdateAudioDevicesSettings();
    UpdateAudioDevicesComboBox();
}

void MainWindow::OnAudioDeviceListChanged()
{
    // Reading clears the mark, so several device events between two calls lead to a single reload.
    if (m_audioDeviceEventHandler->TakeChanged())
        CheckAudioDevices();
}

void MainWindow::CheckAudioDevices()
{
    // Refreshes m_allDevices; the returned list is not needed here.
    LoadAudioDevices();

    const bool canGrab = m_audioDevices->CanGrab();
    const bool systemAudio = canGrab && PlatformCanGrab() && LoadEnabledSystemAudio();
    // The stored switch is cleared whenever grabbing is impossible, so it stays off on later
    // starts even if grabbing becomes possible.
    SaveEnabledSystemAudio(systemAudio);
    m_ui->systemAudioButton->setChecked(systemAudio);
    VLOG(30) << "System audio is exist: " << (canGrab ? "true" : "false");
    VLOG(30) << "System audio is enabled: " << (systemAudio ? "true" : "false");

    const bool devices = HasValidAudioDevices() && LoadEnabledAudioDevice();
    // In the same way, no usable device turns the device switch off in the settings.
    SaveEnabledAudioDevice(devices);
    m_ui->audioDevicesButton->setChecked(devices);
    m_ui->audioDevicesComboBox->setEnabled(m_ui->audioDevicesButton->isChecked());

    // A chosen device that has gone keeps its place in the settings while
    // another stands in, or none, so the choice comes back with the device.
    // A recording that loses it says so itself.
    QStringList chosen = LoadSelectedAudioDevicesUids();
    // An empty uid in the settings never counts as a choice.
    chosen.removeAll(QString());
    m_selectedDevices = LoadSelectedAudioDevices();
    bool chosenPresent = false;
    for (const AudioDeviceInfoEx& device : m_selectedDevices)
        chosenPresent = chosenPresent || chosen.contains(QString::fromUtf8(device.uid.c_str()));
    if (!chosen.isEmpty() && !chosenPresent && !m_allDevices.isEmpty()) {
        if (m_selectedDevices.isEmpty())
            LOG(WARNING) << "The chosen sound device is missing and no other input can stand in; "
                            "recordings go without a microphone until it is back";
        else
            LOG(WARNING) << "The chosen sound device is missing; \"" << m_selectedDevices.first().name
                         << "\" stands in until it is back";
    } else {
        SaveSelectedAudioDevices();
    }
    UpdateAudioDevicesSettings();
    UpdateAudioDevicesComboBox();
}

QVector<AudioDeviceInfoEx> MainWindow::LoadAudioDevices()
{
    QVector<AudioDeviceInfoEx> list;
    for (const Zolvex::Util::AudioDeviceInfo& device : m_audioDevices->GetInputs()) {
        const bool mix = (device.flags & Zolvex::Util::AudioDeviceInfo::FLAG_WAVE_OUT_MIX) != 0;
        // The device the source grabs system sound from is left out of the microphone list unless
        // it is a wave-out mix.
        if (m_audioDevices->IsGrabber(device) && !mix)
            continue;
        AudioDeviceInfoEx entry(device, DEVICE_TYPE_MICROPHONE);
        // Inputs whose name contains that string get their own type, which
        // UpdateAudioDevicesSettings sends as system audio.
        if (QString::fromUtf8(device.name.c_str()).contains(QLatin1String("Soundflower"), Qt::CaseSensitive))
            entry.deviceType = DEVICE_TYPE_SOUNDFLOWER;
        list.append(entry);
        VLOG(30) << "Add audio devices: " << device.name;
        if (mix && m_preferredDevice.uid.empty())
            m_preferredDevice = entry;
    }
    m_allDevices = list;
    return list;
}

QVector<AudioDeviceInfoEx> MainWindow::LoadSelectedAudioDevices()
{
    const QStringList uids = LoadSelectedAudioDevicesUids();
    QVector<AudioDeviceInfoEx> selected;
    // Matched by uid, in device-list order rather than saved order.
    for (const AudioDeviceInfoEx& device : m_allDevices)
        if (uids.contains(QString::fromUtf8(device.uid.c_str())))
            selected.append(device);
    if (selected.isEmpty() && !m_allDevices.isEmpty()) {
        // Without a mix device the system's default input stands in, else
        // the first real input; an output's monitor never does: its sound
        // would be recorded as the microphone's.
        int preferred = m_preferredDevice.uid.empty() ? -1 : m_allDevices.indexOf(m_preferredDevice);
        // Example: for [an output's monitor flagged default input and default output, a USB
        // microphone], this loop skips the monitor and the next loop picks the microphone. If
        // every device is a monitor, none is chosen.
        for (int i = 0; preferred < 0 && i < m_allDevices.size(); ++i)
            if ((m_allDevices[i].flags & Info::FLAG_DEFAULT_INPUT) && CanStandIn(m_allDevices[i]))
                preferred = i;
        for (int i = 0; preferred < 0 && i < m_allDevices.size(); ++i)
            if (!IsMonitor(m_allDevices[i]))
                preferred = i;
        if (preferred >= 0)
            selected.append(m_allDevices[preferred]);
    }
    m_selectedDevices = selected;
    return selected;
}

void MainWindow::SaveSelectedAudioDevices()
{
    QStringList uids;
    for (const AudioDeviceInfoEx& device : m_selectedDevices)
        uids.append(QString::fromUtf8(device.uid.c_str()));
    SaveSelectedAudioDevicesUids(uids);
}

void MainWindow::UpdateAudioDevicesSettings()
{
    if (!m_provider)
        return;
    // Both audio sources are dropped first, so turning everything off leaves none behind.
    m_provider->UnsetProviderByType(DEVICE_TYPE_MICROPHONE);
    m_provider->UnsetProviderByType(DEVICE_TYPE_SYSTEM_AUDIO);
    const QVector<AudioDeviceInfoEx> sources = GetSelectedAudioDevices();
    if (sources.isEmpty())
        return;
    Provider provider;
    const AudioDeviceInfoEx& first = sources.first();
    // One provider carries every source: the first gives type, id, uid and name, and the rest go
    // into audioDevices. With system sound on and one microphone, the grabber is sent as system
    // audio with the microphone attached.
    provider.type = first.deviceType == DEVICE_TYPE_SOUNDFLOWER ? DEVICE_TYPE_SYSTEM_AUDIO : first.deviceType;
    provider.id = first.id;
    provider.uid = first.uid;
    provider.name = first.name;
    for (int i = 1; i < sources.size(); ++i)
        provider.audioDevices.push_back(sources[i]);
    m_provider->SetProvider(provider);
}

void MainWindow::UpdateAudioDevicesComboBox()
{
    QComboBox* combo = m_ui->audioDevicesComboBox;
    auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    if (!model)
        return;
    // Blocked so that clearing the model and setting the index do not run OnAudioComboBoxChanged
    // and overwrite the choice. The earlier blocked state is restored afterwards.
    const bool wasBlocked = combo->blockSignals(true);
    model->clear();
    int widest = 0;
    for (int i = 0; i < m_allDevices.size(); ++i) {
        const AudioDeviceInfoEx& device = m_allDevices[i];
        auto* item = new QStandardItem(QString::fromUtf8(device.name.c_str()));
        item->setData(QVariant::fromValue(device), Qt::UserRole);
        model->insertRow(i, item);
        widest = std::max(widest, combo->fontMetrics().boundingRect(item->text()).width());
    }
    int index = 0;
    // No device to record from: the box says so instead of naming one, in
    // an item that cannot be chosen (this Qt draws no placeholder text).
    if (m_selectedDevices.isEmpty() && !m_allDevices.isEmpty()) {
        auto* none = new QStandardItem(tr("No microphone"));
        none->setEnabled(false);
        model->appendRow(none);
        widest = std::max(widest, combo->fontMetrics().boundingRect(none->text()).width());
        index = model->rowCount() - 1;
    }
    // The last selected device in list order wins. With none, the index stays 0, or points at the
    // "No microphone" row.
    for (int i = 0; i < m_allDevices.size(); ++i)
        for (const AudioDeviceInfoEx& selected : m_selectedDevices)
            if (m_allDevices[i].uid == selected.uid)
                index = i;
    if (combo->count() >= 2 && m_selectedDevices.size() >= 2)
        combo->setCurrentIndex(combo->count() - 1);
    else
        combo->setCurrentIndex(index);
    combo->blockSignals(wasBlocked);
    // The open list is 50 px wider than the widest name.
    combo->view()->setMinimumWidth(widest + 50);
    // The closed list shows the whole name (up to its widest): the theme's
    // padding and arrow are not in the list's own size hint.
    QStyleOptionComboBox option;
    option.initFrom(combo);
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    // For example, with a widest name of 200, a 180-wide box and a 140-wide edit field, the
    // minimum is 200 + 40 + 4 = 244, capped at the box's maximum width.
    combo->setMinimumWidth(std::min(combo->maximumWidth(), widest + combo->width() - field.width() + 4));
}

void MainWindow::OnAudioComboBoxChanged(int index)
{
    const QVariant data = m_ui->audioDevicesComboBox->itemData(index, Qt::UserRole);
    // The "No microphone" row carries no device, so it changes nothing.
    if (!data.canConvert<AudioDeviceInfoEx>())
        return;
    // A pick from the box always leaves exactly one device chosen.
    m_selectedDevices = QVector<AudioDeviceInfoEx>{data.value<AudioDeviceInfoEx>()};
    SaveSelectedAudioDevices();
    UpdateAudioDevicesSettings();
    UpdateAudioDevicesComboBox();
}

QString MainWindow::SystemSoundHelpUrl() const
{
    LinksManager* links = m_controller->GetLinksManager();
    // Without a links manager the address is empty, and OpenSystemSoundHelp then opens nothing.
    return links ? links->GetSonvikHelpURL() : QString();
}

void MainWindow::OpenSystemSoundHelp()
{
    const QString url = SystemSoundHelpUrl();
    if (!url.isEmpty())
        Zolvex::Util::OpenUrl(QUrl(url), this);
}

void MainWindow::OnSystemAudioButtonToggled(bool checked)
{
    if (!checked) {
        m_audioDevices->StopGrabbing();
        SaveEnabledSystemAudio(false);
        UpdateAudioDevicesSettings();
    } else if (m_audioDevices->CanGrab() && PlatformCanGrab()) {
        m_audioDevices->StartGrabbing();
        SaveEnabledSystemAudio(true);
        UpdateAudioDevicesSettings();
    } else {
        {
            QSignalBlocker blocker(m_ui->systemAudioButton);
            m_ui->systemAudioButton->setChecked(false);
        }
        SaveEnabledSystemAudio(false);
        OpenSystemSoundHelp();
    }
}

void MainWindow::OnAudioDevicesButtonToggled(bool checked)
{
    if (checked && HasValidAudioDevices()) {
        m_ui->audioDevicesComboBox->setEnabled(true);
        // The list opens at once only while the panel is shown.
        if (isVisible())
            m_ui->audioDevicesComboBox->showPopup();
        SaveEnabledAudioDevice(true);
        UpdateAudioDevicesSettings();
    } else if (checked) {
        {
            QSignalBlocker blocker(m_ui->audioDevicesButton);
            m_ui->audioDevicesButton->setChecked(false);
        }
        m_ui->audioDevicesComboBox->setEnabled(false);
        const QString text = tr("No audio devices are available.") + "<br /><br />" +
            tr("To record system sound please download Zolvex Sonvik <a href=\"%1\">here</a>.")
                .arg(SystemSoundHelpUrl());
        Zolvex::App::AlertBox::Exec(0, tr("No Audio Devices"), text, QMessageBox::Ok, this,
                                    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    } else {
        SaveEnabledAudioDevice(false);
        m_ui->audioDevicesComboBox->setEnabled(false);
        // Guarded because m_provider may be null; UpdateAudioDevicesSettings checks for that
        // itself.
        if (m_provider)
            m_provider->UnsetProviderByType(DEVICE_TYPE_MICROPHONE);
        UpdateAudioDevicesSettings();
    }
}

void MainWindow::OnCapturingVolumeSliderValueChanged(int value)
{
    // The volume goes to the controller on every slider step.
    m_controller->SetCaptureVolume(value);
    UpdateVolumeSliderToolTip();
}

void MainWindow::UpdateVolumeSliderToolTip()
{
    // The tooltip updates only while the panel is the active window.
    if (QApplication::activeWindow() != this)
        return;
    const QString text = tr("Volume %1%").arg(m_ui->capturingVolumeSlider->value());
    m_ui->capturingVolumeSlider->setToolTip(text);
    QToolTip::showText(QCursor::pos(), text, m_ui->capturingVolumeSlider);
}

} // namespace Pindrel
} // namespace Zolvex
