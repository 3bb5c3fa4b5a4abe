/*
 * Shows the storage's presets in a tree with one top-level item per group, and a combo above it
 * chooses how the groups are formed. Initialize copies the storage's list into m_sorted; the
 * indices into m_sorted are stored on the items and emitted by PresetSelected. Rebuild regenerates
 * the whole tree from m_sorted, the mode and the last-used history, and every change to these
 * calls it. Acceleration marks are set on the items from outside and carried across rebuilds by
 * preset id. Column 1 shows the mark's label and column 0 shows the name, elided to the viewport
 * width.
 */
#include "UI/ProjectEditor/PresetTreeWidget.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace Zolvex {
namespace Gui {

// The group tag of the last-used group, so ExpandGroup can find that group like any tag group.
const std::string PresetTreeWidget::LastUsedGroup = "last_used";

namespace {

// The largest number of ids kept in the last-used history.
const int kLastUsedLimit = 5;

QString MarkText(int mark)
{
    // The marks come from the pop-up's AccelerationMark. Any other value, including the 0 read
    // from an item with no mark, gives an empty label.
    switch (mark) {
    case 40:
        return QObject::tr("SuperSpeed");
    case 41:
        return QObject::tr("Intel HW");
    case 42:
        return QObject::tr("Intel SW");
    case 43:
        return QObject::tr("CUDA");
    default:
        return QString();
    }
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    // A text shorter than the prefix compares unequal, so it never matches.
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

PresetTreeWidget::PresetTreeWidget(QWidget* parent) : QWidget(parent)
{
    QVBoxLayout* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_modes = new QComboBox(this);
    m_modes->setObjectName("presetDisplayMode");
    // The row order must equal the DisplayMode values, since OnModeChosen casts the row to a mode
    // and Rebuild sets the row from m_mode.
    m_modes->addItem(tr("All presets"));
    m_modes->addItem(tr("By device"));
    m_modes->addItem(tr("By format"));
    layout->addWidget(m_modes);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName("presetTree");
    m_tree->setColumnCount(2);
    m_tree->setHeaderHidden(true);
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // The name column takes the spare width, and the mark column only what its labels need.
    m_tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_tree->setMinimumHeight(300);
    layout->addWidget(m_tree);
    connect(m_tree, SIGNAL(itemClicked(QTreeWidgetItem*, int)), this, SLOT(OnItemClicked(QTreeWidgetItem*, int)));
    connect(m_modes, SIGNAL(activated(int)), this, SLOT(OnModeChosen(int)));
    // Resizes of the viewport reach eventFilter, which elides the names again.
    m_tree->viewport()->installEventFilter(this);
}

bool PresetTreeWidget::eventFilter(QObject* watched, QEvent* event)
{
    // Names elided while the tree was hidden were cut to its default width.
    if (watched == m_tree->viewport() && event->type() == QEvent::Resize)
        ElideTextInAllItems();
    return QWidget::eventFilter(watched, event);
}

void PresetTreeWidget::Initialize(Zolvex::ClientAPI::PresetStoragePtr storage)
{
    m_storage = storage;
    // A null storage leaves an empty list; Rebuild then clears the tree and stops.
    m_sorted = storage ? storage->GetPresets() : Zolvex::ClientAPI::PresetList();
    Rebuild();
}

std::vector<std::string> PresetTreeWidget::GroupsOf(const Zolvex::Conf::IPreset& preset, DisplayMode mode) const
{
    const std::vector<std::string> tags = preset.GetTags();
    std::vector<std::string> groups;
    if (mode == DisplayByFirstTag) {
        // First-tag mode gives exactly one group per preset, which is the storage's no-group tag
        // when the preset has no tags.
        groups.push_back(tags.empty() ? Zolvex::ClientAPI::PresetStorage::PresetGroupNone : tags.front());
        return groups;
    }
    const std::string& prefix =
        mode == DisplayByDevice ? Zolvex::Conf::IPreset::DEVICE_TAG_PREFIX : Zolvex::Conf::IPreset::FORMAT_TAG_PREFIX;
    // The other modes take every tag with the prefix, so a preset may sit in several groups or in
    // none.
    for (const std::string& tag : tags)
        if (StartsWith(tag, prefix))
            groups.push_back(tag);
    return groups;
}

std::string PresetTreeWidget::GetGroupForPreset(int index, DisplayMode mode) const
{
    if (index < 0 || index >= static_cast<int>(m_sorted.size()))
        return std::string();
    const std::vector<std::string> groups = GroupsOf(*m_sorted[index], mode);
    // This is empty when no group matches, just as for an out-of-range index.
    return groups.empty() ? std::string() : groups.front();
}

QTreeWidgetItem* PresetTreeWidget::AddPresetItem(QTreeWidgetItem* group, int index)
{
    const Zolvex::Conf::IPreset& preset = *m_sorted[index];
    QTreeWidgetItem* item = new QTreeWidgetItem(group);
    const QString name = QString::fromStdString(m_storage->LocalizedName(preset.GetId()));
    item->setText(0, name);
    // The tooltip keeps the full name. ElideTextInAllItems always elides from the tooltip, so
    // repeated eliding never shortens a name that is already shortened.
    item->setToolTip(0, name);
    item->setData(0, PresetIdRole, QString::fromStdString(preset.GetId()));
    // This index into m_sorted is what a click passes to ActivatePreset.
    item->setData(0, PresetIndexRole, index);
    return item;
}

void PresetTreeWidget::Rebuild()
{
    // Marks set on the items survive the rebuild.
    std::map<QString, std::pair<QVariant, QVariant> > marks;
    // Marks are keyed by preset id, so a preset shown in several groups, or also in the last-used
    // group, gets its mark back on all of its items.
    for (QTreeWidgetItem* item : PresetItems())
        marks[item->data(0, PresetIdRole).toString()] =
            std::make_pair(item->data(0, AccelerationMarkRole), item->data(0, AdditionalIconRole));
    m_tree->clear();
    if (!m_storage)
        return;
    auto groupItem = [this](const std::string& tag, const QString& text) {
        QTreeWidgetItem* group = new QTreeWidgetItem(m_tree);
        group->setText(0, text);
        group->setData(0, GroupRole, QString::fromStdString(tag));
        // Group rows can be expanded but not selected, and they carry no index, so clicks on them
        // do nothing.
        group->setFlags(Qt::ItemIsEnabled);
        return group;
    };
    // The last-used group comes first, in history order with the newest on top. Ids no longer in
    // m_sorted add no item.
    if (!m_lastUsed.empty()) {
        QTreeWidgetItem* group = groupItem(LastUsedGroup, tr("Last used"));
        for (const std::string& id : m_lastUsed)
            for (std::size_t i = 0; i < m_sorted.size(); ++i)
                if (m_sorted[i]->GetId() == id)
                    AddPresetItem(group, static_cast<int>(i));
    }
    std::vector<std::string> order = m_storage->GetTags();
    std::vector<std::pair<std::string, QTreeWidgetItem*> > groups;
    // Groups appear in the order their tag is first met while walking m_sorted, and the presets in
    // each group keep their m_sorted order.
    for (std::size_t i = 0; i < m_sorted.size(); ++i) {
        for (const std::string& tag : GroupsOf(*m_sorted[i], m_mode)) {
            auto found = std::find_if(groups.begin(), groups.end(),
                                      [&](const std::pair<std::string, QTreeWidgetItem*>& g) { return g.first == tag; });
            if (found == groups.end()) {
                groups.emplace_back(tag, groupItem(tag, QString::fromStdString(m_storage->LocalizedName(tag))));
                found = groups.end() - 1;
            }
            AddPresetItem(found->second, static_cast<int>(i));
        }
    }
    // setCurrentIndex does not emit activated, so this does not call OnModeChosen again.
    m_modes->setCurrentIndex(m_mode);
    for (QTreeWidgetItem* item : PresetItems()) {
        auto found = marks.find(item->data(0, PresetIdRole).toString());
        if (found == marks.end())
            continue;
        item->setData(0, AccelerationMarkRole, found->second.first);
        item->setData(0, AdditionalIconRole, found->second.second);
    }
    // Relabels column 1 from the restored marks.
    PresetsAdditionalIconUpdated();
}

void PresetTreeWidget::SelectDisplayMode(DisplayMode mode)
{
    // Checking the item count lets the first call, or a call after an empty build, still rebuild
    // when the mode is unchanged.
    if (mode == m_mode && m_tree->topLevelItemCount() > 0)
        return;
    m_mode = mode;
    Rebuild();
}

void PresetTreeWidget::ExpandGroup(const std::string& group)
{
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_tree->topLevelItem(i);
        // Expands every top-level item with this tag and scrolls to each in turn.
        if (item->data(0, GroupRole).toString().toStdString() == group) {
            item->setExpanded(true);
            m_tree->scrollToItem(item);
        }
    }
}

void PresetTreeWidget::AddPresetToLastUsedHistory(const std::string& id)
{
    // Moves the id to the front without duplicates and keeps at most kLastUsedLimit ids. For
    // example, [a, b, c, d, e] plus c gives [c, a, b, d, e], and adding f then gives [f, c, a, b,
    // d].
    m_lastUsed.erase(std::remove(m_lastUsed.begin(), m_lastUsed.end(), id), m_lastUsed.end());
    m_lastUsed.insert(m_lastUsed.begin(), id);
    if (m_lastUsed.size() > static_cast<std::size_t>(kLastUsedLimit))
        m_lastUsed.resize(kLastUsedLimit);
    Rebuild();
}

std::vector<QTreeWidgetItem*> PresetTreeWidget::PresetItems() const
{
    std::vector<QTreeWidgetItem*> items;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = m_tree->topLevelItem(i);
        // Group items carry GroupRole rather than a preset id, so they are skipped while their
        // children are taken.
        if (top->data(0, PresetIdRole).isValid())
            items.push_back(top);
        for (int c = 0; c < top->childCount(); ++c)
            items.push_back(top->child(c));
    }
    return items;
}

void PresetTreeWidget::ActivatePreset(int index)
{
    if (index < 0 || index >= static_cast<int>(m_sorted.size()))
        return;
    // The widget is hidden before the signal, so receivers run with it already closed.
    hide();
    emit PresetSelected(index);
}

void PresetTreeWidget::ElideTextInAllItems()
{
    // Keeps 90 pixels off the viewport width, with a floor of 80: a viewport of 300 gives 210, and
    // one of 150 gives 80.
    const int width = std::max(80, m_tree->viewport()->width() - 90);
    const QFontMetrics metrics(m_tree->font());
    for (QTreeWidgetItem* item : PresetItems())
        item->setText(0, metrics.elidedText(item->toolTip(0), Qt::ElideRight, width));
}

void PresetTreeWidget::PresetsAdditionalIconUpdated()
{
    for (QTreeWidgetItem* item : PresetItems())
        item->setText(1, MarkText(item->data(0, AccelerationMarkRole).toInt()));
}

void PresetTreeWidget::OnItemClicked(QTreeWidgetItem* item, int)
{
    // Only preset items carry an index; group rows are ignored.
    if (item && item->data(0, PresetIndexRole).isValid())
        ActivatePreset(item->data(0, PresetIndexRole).toInt());
}

void PresetTreeWidget::OnModeChosen(int mode)
{
    // The combo row is the mode, by the row order set in the constructor.
    m_mode = static_cast<DisplayMode>(mode);
    Rebuild();
}

} // namespace Gui
} // namespace Zolvex
