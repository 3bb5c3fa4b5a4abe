// A combo box whose drop-down is someone else's: opening it only announces
// that a pop-up of presets is wanted.
#pragma once

#include <QComboBox>

namespace Zolvex {
namespace Gui {

class PresetComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit PresetComboBox(QWidget* parent = nullptr) : QComboBox(parent) {}

    void showPopup() override { emit ShowPopupActivated(); }

signals:
    void ShowPopupActivated();
};

} // namespace Gui
} // namespace Zolvex
