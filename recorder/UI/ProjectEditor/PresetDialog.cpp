/*
 * Lets the user pick one of the given presets, optionally narrowed by tags, and give it a name,
 * then builds the edited preset on acceptance. The combo box lists presets by localized name and
 * keeps each preset's id as item data. Choosing a row replaces m_current and refills the name
 * field. accept() copies m_current's property tree, turns a standard preset into a new user preset
 * and stores the outcome in m_result, which GetConvertationPreset and GetUserPresets read
 * afterwards.
 */
#include "UI/ProjectEditor/PresetDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QUuid>

#include <algorithm>

namespace Zolvex {
namespace Gui {

PresetDialog::PresetDialog(Zolvex::ClientAPI::PresetStoragePtr storage, const Zolvex::ClientAPI::PresetList& presets,
                           boost::intrusive_ptr<const Zolvex::Conf::IPreset> current, bool readOnly, QWidget* parent)
    : QDialog(parent), m_storage(storage), m_presets(presets), m_current(current)
{
    setObjectName("PresetDialog");
    setWindowTitle(tr("Preset"));
    QFormLayout* form = new QFormLayout(this);
    m_choice = new QComboBox(this);
    m_choice->setObjectName("presetChoice");
    m_name = new QLineEdit(this);
    m_name->setObjectName("presetName");
    // readOnly only locks the name field; the preset choice stays open.
    m_name->setReadOnly(readOnly);
    form->addRow(tr("Preset:"), m_choice);
    form->addRow(tr("Name:"), m_name);
    QDialogButtonBox* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, SIGNAL(accepted()), this, SLOT(accept()));
    connect(buttons, SIGNAL(rejected()), this, SLOT(reject()));
    // An empty tag list shows every preset. The list is filled before the connect below, so this
    // first fill never runs OnPresetChosen.
    SetTagList(std::vector<std::string>());
    connect(m_choice, SIGNAL(currentIndexChanged(int)), this, SLOT(OnPresetChosen(int)));
}

void PresetDialog::SetTagList(const std::vector<std::string>& tags)
{
    // Signals stay blocked while the rows are cleared and refilled, so the passing index changes
    // do not replace m_current.
    m_choice->blockSignals(true);
    m_choice->clear();
    for (const auto& preset : m_presets) {
        const std::vector<std::string> own = preset->GetTags();
        // A preset is shown when it shares at least one tag with the filter: for the filter {a,
        // b}, a preset tagged {b, c} is listed and one tagged {c} is not.
        const bool shown = tags.empty() || std::any_of(tags.begin(), tags.end(), [&](const std::string& t) {
                               return std::find(own.begin(), own.end(), t) != own.end();
                           });
        if (shown)
            m_choice->addItem(QString::fromStdString(m_storage->LocalizedName(preset->GetId())),
                              QString::fromStdString(preset->GetId()));
    }
    // This is the current preset's row, or row 0 when there is no current preset or it was
    // filtered out, since findData then gives -1.
    const int row = m_current ? m_choice->findData(QString::fromStdString(m_current->GetId())) : -1;
    m_choice->setCurrentIndex(std::max(row, 0));
    m_choice->blockSignals(false);
    if (m_current)
        m_name->setText(QString::fromStdString(m_storage->LocalizedName(m_current->GetId())));
}

void PresetDialog::OnPresetChosen(int index)
{
    if (index < 0)
        return;
    // The id comes from the item data set in SetTagList. If the storage finds no preset for it,
    // m_current becomes null and the name field keeps its text.
    m_current = m_storage->GetPreset(m_choice->itemData(index).toString().toStdString());
    if (m_current)
        m_name->setText(QString::fromStdString(m_storage->LocalizedName(m_current->GetId())));
}

void PresetDialog::accept()
{
    // Without a preset the dialog simply stays open.
    if (!m_current)
        return;
    Zolvex::Core::Property tree = m_current->GetProperty();
    if (!m_current->CheckKey(Zolvex::Conf::IPreset::KEY_USER_PRESET)) {
        // A standard preset stays as shipped; its edit is a user preset of its own.
        tree.SetChild(Zolvex::Conf::IPreset::KEY_ID,
                      "user_" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString());
        tree.SetChild(Zolvex::Conf::IPreset::KEY_USER_PRESET, true);
    }
    const QString name = m_name->text().trimmed();
    // A blank or whitespace-only name keeps the name the tree already holds.
    if (!name.isEmpty())
        tree.SetChild(Zolvex::Conf::IPreset::KEY_NAME, name.toUtf8().toStdString());
    m_result = Zolvex::Conf::Preset::Create(tree);
    QDialog::accept();
}

Zolvex::ClientAPI::PresetList PresetDialog::GetUserPresets() const
{
    Zolvex::ClientAPI::PresetList users;
    // Collects the storage's user presets into a local list, then merges m_result into it by id.
    for (const auto& preset : m_storage->GetPresets())
        if (preset->CheckKey(Zolvex::Conf::IPreset::KEY_USER_PRESET))
            users.push_back(preset);
    if (m_result) {
        auto same = std::find_if(users.begin(), users.end(), [&](const boost::intrusive_ptr<const Zolvex::Conf::IPreset>& p) {
            return p->GetId() == m_result->GetId();
        });
        // A user preset newly made in accept() has a fresh id and is appended. An edited user
        // preset keeps its id and replaces its old entry in place.
        if (same == users.end())
            users.push_back(m_result);
        else
            *same = m_result;
    }
    return users;
}

} // namespace Gui
} // namespace Zolvex
