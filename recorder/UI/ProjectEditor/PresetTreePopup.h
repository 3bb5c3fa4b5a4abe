// The convert panel's preset pop-up: remembers the display mode the user
// picked from and marks each preset with the acceleration a conversion of
// the recording on show would get.
#pragma once

#include "UI/ProjectEditor/PresetTreeWidget.h"

#include <string>

namespace Zolvex {
namespace Pindrel {

class PresetTreePopup : public Zolvex::Gui::PresetTreeWidget
{
    Q_OBJECT
public:
    explicit PresetTreePopup(QWidget* parent);

    std::string GetGroupForPreset(int index) const;
    void SelectVisibleDisplayMode(Zolvex::Gui::PresetTreeWidget::DisplayMode mode);
    DisplayMode GetVisibleDisplayMode() const { return m_visibleMode; }
    // Opening the file may throw; no item is marked then.
    void CheckAndFillAccelerations(const std::string& file, bool allowSuperSpeed);
    void CheckAndFillAccelerationsForLastFile();

    static int AccelerationMark(int accelerateType);

public slots:
    void OnPresetSelected(int index);

protected:
    void changeEvent(QEvent* event) override;

private:
    DisplayMode m_visibleMode = DisplayByFirstTag;
    std::string m_lastFile;
    bool m_lastSuperSpeed = false;
};

} // namespace Pindrel
} // namespace Zolvex
