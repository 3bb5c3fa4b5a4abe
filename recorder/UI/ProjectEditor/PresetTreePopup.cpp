/*
 * Turns the preset tree into a fixed-width pop-up that remembers the display mode in effect when a
 * preset was picked. It also labels each preset with the acceleration a conversion of a given file
 * would get. The file and the super-speed flag of the last check are kept, so the labels can be
 * recomputed after a language change.
 */
#include "UI/ProjectEditor/PresetTreePopup.h"

#include "Converter/AccelerateChecker.h"

#include <QEvent>
#include <QFileInfo>
#include <QTreeWidgetItem>

namespace Zolvex {
namespace Pindrel {

PresetTreePopup::PresetTreePopup(QWidget* parent) : PresetTreeWidget(parent)
{
    setFixedWidth(455);
    setWindowFlags(Qt::Popup);
    // Connected to its own signal, so the visible mode is recorded on every pick.
    connect(this, SIGNAL(PresetSelected(int)), this, SLOT(OnPresetSelected(int)));
}

int PresetTreePopup::AccelerationMark(int accelerateType)
{
    // Types 1 to 4 become marks 40 to 43, which MarkText labels, and anything else becomes 39,
    // which shows no label; type 2, for example, gives 41.
    return accelerateType >= 1 && accelerateType <= 4 ? 39 + accelerateType : 39;
}

std::string PresetTreePopup::GetGroupForPreset(int index) const
{
    // Uses the mode recorded at the last pick, not the one the combo shows now.
    return PresetTreeWidget::GetGroupForPreset(index, m_visibleMode);
}

void PresetTreePopup::SelectVisibleDisplayMode(DisplayMode mode)
{
    m_visibleMode = mode;
    SelectDisplayMode(mode);
}

void PresetTreePopup::CheckAndFillAccelerations(const std::string& file, bool allowSuperSpeed)
{
    // Stored before the check, so a later language change can redo it even if this call throws.
    m_lastFile = file;
    m_lastSuperSpeed = allowSuperSpeed;
    AccelerateChecker checker;
    const std::vector<boost::intrusive_ptr<Zolvex::ClientAPI::StreamInfoBase> > streams =
        checker.GetListStreamInfoBase(Zolvex::ioPath(file), allowSuperSpeed);
    for (QTreeWidgetItem* item : PresetItems()) {
        const std::string id = item->data(0, PresetIdRole).toString().toUtf8().toStdString();
        const AccelerateType type = checker.Detect(GetPresetStorage()->GetPreset(id), streams);
        item->setData(0, AccelerationMarkRole, AccelerationMark(type));
        item->setData(0, AdditionalIconRole, true);
    }
    ElideTextInAllItems();
    PresetsAdditionalIconUpdated();
}

void PresetTreePopup::CheckAndFillAccelerationsForLastFile()
{
    // Does nothing when no file has been checked yet or the file has since gone.
    if (!m_lastFile.empty() && QFileInfo::exists(QString::fromUtf8(m_lastFile.c_str())))
        CheckAndFillAccelerations(m_lastFile, m_lastSuperSpeed);
}

void PresetTreePopup::OnPresetSelected(int)
{
    m_visibleMode = GetCurrentDisplayMode();
}

void PresetTreePopup::changeEvent(QEvent* event)
{
    PresetTreeWidget::changeEvent(event);
    // Redoing the check relabels the marks in the new language.
    if (event->type() == QEvent::LanguageChange)
        CheckAndFillAccelerationsForLastFile();
}

} // namespace Pindrel
} // namespace Zolvex
