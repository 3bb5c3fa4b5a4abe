// The convert panel's preset choice: the combo box, the pop-up tree and the
// preset dialog.
#include "UI/ProjectEditor/ConvertControlWidget.h"

#include "Converter/IConvertationSettingsController.h"
#include "UI/ProjectEditor/ConvertControlWidgetUi.h"
#include "UI/ProjectEditor/ExportManager.h"
#include "UI/ProjectEditor/PresetComboBox.h"
#include "UI/ProjectEditor/PresetDialog.h"
#include "UI/ProjectEditor/PresetTreePopup.h"
#include "Utils/ScreenPlacement.h"

#include <QGuiApplication>
#include <QIcon>
#include <QScreen>

#include <boost/current_function.hpp>
#include <glog/logging.h>

#include <algorithm>
#include <stdexcept>

namespace Zolvex {
namespace Pindrel {

// Builds the row label "name (*.ext)"; for example, a preset named MP4 with extension mp4 gives
// "MP4 (*.mp4)". With a store it uses the storage's localized name; without one it uses the
// preset's own name.
QString ConvertControlWidget::RowText(const boost::intrusive_ptr<const Zolvex::Conf::IPreset>& preset) const
{
    const std::string name = m_store ? m_store->GetPresetStorage()->LocalizedName(preset->GetId()) : preset->GetName();
    return QString("%1 (*.%2)")
        .arg(QString::fromUtf8(name.c_str()), QString::fromStdString(preset->GetDefaultFileExtension()));
}

// A null store leaves the combo box as it was. Otherwise the box is filled with no preset to look
// for, and then the last row is selected, overriding the row FillPresetComboBox picked.
void ConvertControlWidget::SetConvertationSettingsController(boost::shared_ptr<IConvertationSettingsController> store)
{
    m_store = store;
    if (!m_store)
        return;
    FillPresetComboBox(nullptr);
    m_ui->presetComboBox->setCurrentIndex(m_ui->presetComboBox->count() - 1);
}

// Reloads the pop-up tree from storage, rebuilds the combo box from the tree's sorted list, and
// then picks a row. That row is the one whose data is the preset's id, or a new row appended at
// the end when the list lacks it, or the previously current index when no preset is given.
// Requires m_store to be set.
void ConvertControlWidget::FillPresetComboBox(boost::intrusive_ptr<const Zolvex::Conf::IPreset> preset)
{
    // Read before the rebuild, because clear() resets the current index to -1.
    const int previous = m_ui->presetComboBox->currentIndex();
    m_popup->Initialize(m_store->GetPresetStorage());
    SetPresetsList(m_popup->GetPresetsSortedList());
    int row = 0;
    if (preset) {
        row = m_ui->presetComboBox->findData(QVariant(QString::fromStdString(preset->GetId())), Qt::UserRole,
                                             Qt::MatchExactly | Qt::MatchCaseSensitive);
        // findData returns -1 when the id is absent; the bound check covers that case as well.
        if (row < 0 || row >= m_ui->presetComboBox->count()) {
            m_ui->presetComboBox->insertItem(m_ui->presetComboBox->count(), QIcon(), RowText(preset),
                                             QString::fromStdString(preset->GetId()));
            row = m_ui->presetComboBox->count() - 1;
        }
    } else {
        // Example: if row 3 was current before, row 3 is selected again; if no row was current
        // (-1), row 0 is selected. The row keeps its position, not its preset, so a reordered list
        // can put another preset there.
        row = previous < 0 ? 0 : previous;
    }
    m_ui->presetComboBox->setCurrentIndex(row);
}

// Each row carries its preset id as Qt::UserRole data, and findData and GetCurrentPreset look
// presets up by that id.
void ConvertControlWidget::SetPresetsList(const std::vector<boost::intrusive_ptr<const Zolvex::Conf::IPreset> >& presets)
{
    // clear() emits currentIndexChanged, and inserting the first row into the empty list makes it
    // current and emits again, so OnCurrentPresetChanged runs during every rebuild.
    m_ui->presetComboBox->clear();
    for (const auto& preset : presets)
        m_ui->presetComboBox->insertItem(m_ui->presetComboBox->count(), QIcon(), RowText(preset),
                                         QString::fromStdString(preset->GetId()));
}

// Returns null without a store or without a current row; otherwise the store resolves the row's
// id.
boost::intrusive_ptr<const Zolvex::Conf::IPreset> ConvertControlWidget::GetCurrentPreset() const
{
    if (!m_store || m_ui->presetComboBox->currentIndex() < 0)
        return nullptr;
    const QString id = m_ui->presetComboBox->currentData(Qt::UserRole).toString();
    return m_store->GetConvertationPreset(id.toUtf8().toStdString());
}

// Only a preset that resolves reaches the export manager.
void ConvertControlWidget::OnCurrentPresetChanged()
{
    if (!m_exportManager)
        return;
    if (boost::intrusive_ptr<const Zolvex::Conf::IPreset> preset = GetCurrentPreset())
        m_exportManager->OnPresetChanged(preset);
}

void ConvertControlWidget::OnPresetTreePopupShow()
{
    // Opens the tree group of the current row before showing the pop-up.
    m_popup->ExpandGroup(m_popup->GetGroupForPreset(m_ui->presetComboBox->currentIndex()));
    m_popup->show();
    // The pop-up drops down from the list it stands for, as the list's own
    // would: below it, or above it where the screen ends first.
    QComboBox* list = m_ui->presetComboBox;
    const QPoint p = list->mapToGlobal(QPoint(0, 0));
    // Example: the list is at y 900 and 30 high, the pop-up is 300 high, and the free area spans
    // 0..1040. Dropping below would end at 1230, past 1040, while 900-300=600 is at least 0, so
    // the pop-up opens above at y 600.
    QPoint at(p.x(), p.y() + list->height());
    // With no screen under the list's corner, the pop-up goes straight below the list with no
    // adjustment.
    if (const QScreen* screen = QGuiApplication::screenAt(p)) {
        const QRect free = screen->availableGeometry();
        if (at.y() + m_popup->height() > free.bottom() + 1 && p.y() - m_popup->height() >= free.top())
            at.setY(p.y() - m_popup->height());
        // KeptInside then adjusts the point against the free area and the pop-up size.
        at = KeptInside(free, at, m_popup->size());
    }
    m_popup->move(at);
    m_popup->setFocus(Qt::OtherFocusReason);
}

// Rebuilds the combo box from the tree's sorted list before applying the index, because
// presetIndex counts rows in that same list.
void ConvertControlWidget::OnPresetSelected(int presetIndex)
{
    SetPresetsList(m_popup->GetPresetsSortedList());
    m_ui->presetComboBox->setCurrentIndex(presetIndex);
}

void ConvertControlWidget::CheckAndFillSuperSpeed(const std::string& file, bool allowSuperSpeed)
{
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": file=" << file << ", allowSuperSpeed=" << (allowSuperSpeed ? 1 : 0);
    // A project without a recording has nothing to mark.
    if (file.empty())
        return;
    m_popup->CheckAndFillAccelerations(file, allowSuperSpeed);
}

// Opens the preset dialog on the current preset's group. On acceptance it stores the edited preset
// among the user presets and reselects it.
void ConvertControlWidget::OnEditPresetButtonClicked()
{
    if (!m_store)
        return;
    Zolvex::ClientAPI::PresetStoragePtr storage = m_store->GetPresetStorage();
    const std::string id = m_ui->presetComboBox->currentData(Qt::UserRole).toString().toUtf8().toStdString();
    boost::intrusive_ptr<const Zolvex::Conf::IPreset> current = m_store->GetConvertationPreset(id);
    if (!current)
        return;
    // The group comes from the tree. Without one, the preset's first tag picks the list, and a
    // preset with no tags throws logic_error to the caller.
    const std::string group = m_popup->GetGroupForPreset(m_ui->presetComboBox->currentIndex());
    Zolvex::ClientAPI::PresetList presets;
    if (!group.empty()) {
        storage->GetPresetsByTag(group, presets);
    } else {
        const std::vector<std::string> tags = current->GetTags();
        if (tags.empty())
            throw std::logic_error("Tags list is empty for preset with id " + id);
        storage->GetPresetsByTag(tags.front(), presets);
    }
    Zolvex::Gui::PresetDialog dialog(storage, presets, current, false, this);
    dialog.setWindowOpacity(1.0);
    dialog.setWindowModality(Qt::WindowModal);
    const int mode = m_popup->GetVisibleDisplayMode();
    // Only with a group and in display modes 1 or 2 is the dialog limited to that one tag.
    if (!group.empty() && (mode == 1 || mode == 2))
        dialog.SetTagList(std::vector<std::string>(1, group));
    if (dialog.exec() != QDialog::Accepted)
        return;
    boost::intrusive_ptr<const Zolvex::Conf::IPreset> edited = dialog.GetConvertationPreset();
    PresetVector users = dialog.GetUserPresets();
    // The user preset with the edited id is replaced by a new preset built from the edited
    // properties. At most one is replaced; with no match the list is stored unchanged.
    for (auto& user : users) {
        if (user->GetId() == edited->GetId()) {
            user = Zolvex::Conf::Preset::Create(edited->GetProperty());
            break;
        }
    }
    m_store->SetUserPresets(users);
    // Reselects the edited preset by id, appending it when the rebuilt list lacks it.
    FillPresetComboBox(edited);
}

} // namespace Pindrel
} // namespace Zolvex
