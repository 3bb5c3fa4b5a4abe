// A tree of output presets grouped by their tags, in one of three display
// modes, with the last-used presets on top. Picking a preset emits its index
// in GetPresetsSortedList().
#pragma once

#include <Zolvex/ClientAPI/PresetStorage>

#include <QWidget>

#include <string>
#include <vector>

class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace Zolvex {
namespace Gui {

class PresetTreeWidget : public QWidget
{
    Q_OBJECT
public:
    enum DisplayMode
    {
        // Each preset under its first tag.
        DisplayByFirstTag = 0,
        // Under the device tags.
        DisplayByDevice = 1,
        // Under the format tags.
        DisplayByFormat = 2
    };
    // Item data in column 0.
    enum Roles
    {
        PresetIdRole = Qt::UserRole + 1,
        GroupRole = Qt::UserRole + 2,
        PresetIndexRole = Qt::UserRole + 3,
        AccelerationMarkRole = Qt::UserRole + 13,
        AdditionalIconRole = Qt::UserRole + 14
    };
    static const std::string LastUsedGroup;

    explicit PresetTreeWidget(QWidget* parent = nullptr);

    void Initialize(Zolvex::ClientAPI::PresetStoragePtr storage);
    Zolvex::ClientAPI::PresetStoragePtr GetPresetStorage() const { return m_storage; }
    const Zolvex::ClientAPI::PresetList& GetPresetsSortedList() const { return m_sorted; }

    // Empty for an index outside the list.
    std::string GetGroupForPreset(int index, DisplayMode mode) const;
    void SelectDisplayMode(DisplayMode mode);
    DisplayMode GetCurrentDisplayMode() const { return m_mode; }
    void ExpandGroup(const std::string& group);
    void AddPresetToLastUsedHistory(const std::string& id);
    const std::vector<std::string>& GetLastUsedHistory() const { return m_lastUsed; }

    // Every item holding a preset, group children included.
    std::vector<QTreeWidgetItem*> PresetItems() const;
    QTreeWidget* GetTree() const { return m_tree; }
    // Picks the preset as a click would.
    void ActivatePreset(int index);

    void ElideTextInAllItems();
    // Shows the acceleration marks the items carry.
    void PresetsAdditionalIconUpdated();

signals:
    void PresetSelected(int index);

protected:
    // The names are elided again whenever the tree's width changes.
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void OnItemClicked(QTreeWidgetItem* item, int column);
    void OnModeChosen(int mode);

private:
    void Rebuild();
    std::vector<std::string> GroupsOf(const Zolvex::Conf::IPreset& preset, DisplayMode mode) const;
    QTreeWidgetItem* AddPresetItem(QTreeWidgetItem* group, int index);

    Zolvex::ClientAPI::PresetStoragePtr m_storage;
    Zolvex::ClientAPI::PresetList m_sorted;
    std::vector<std::string> m_lastUsed;
    DisplayMode m_mode = DisplayByFirstTag;
    QComboBox* m_modes;
    QTreeWidget* m_tree;
};

} // namespace Gui
} // namespace Zolvex
