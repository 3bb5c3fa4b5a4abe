// Edits an output preset and keeps the result among the user's presets: a
// standard preset is never changed, its edit becomes a new user preset.
#pragma once

#include <Zolvex/ClientAPI/PresetStorage>

#include <QDialog>

#include <string>
#include <vector>

class QComboBox;
class QLineEdit;

namespace Zolvex {
namespace Gui {

class PresetDialog : public QDialog
{
    Q_OBJECT
public:
    PresetDialog(Zolvex::ClientAPI::PresetStoragePtr storage, const Zolvex::ClientAPI::PresetList& presets,
                 boost::intrusive_ptr<const Zolvex::Conf::IPreset> current, bool readOnly, QWidget* parent);

    // Limits the presets offered to those carrying one of the tags.
    void SetTagList(const std::vector<std::string>& tags);
    // After acceptance: the preset as edited.
    boost::intrusive_ptr<const Zolvex::Conf::IPreset> GetConvertationPreset() const { return m_result; }
    // The storage's user presets, with the edited one in place or appended.
    Zolvex::ClientAPI::PresetList GetUserPresets() const;

    QLineEdit* GetNameEdit() const { return m_name; }
    QComboBox* GetPresetChoice() const { return m_choice; }

public slots:
    void accept() override;

private slots:
    void OnPresetChosen(int index);

private:
    Zolvex::ClientAPI::PresetStoragePtr m_storage;
    Zolvex::ClientAPI::PresetList m_presets;
    boost::intrusive_ptr<const Zolvex::Conf::IPreset> m_current;
    boost::intrusive_ptr<const Zolvex::Conf::IPreset> m_result;
    QComboBox* m_choice;
    QLineEdit* m_name;
};

} // namespace Gui
} // namespace Zolvex
