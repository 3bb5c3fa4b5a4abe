// The click-sound list: a combo box whose closed face elides long names.
#pragma once

#include <QComboBox>

namespace Zolvex {
namespace Pindrel {

class ClickSoundComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit ClickSoundComboBox(QWidget* parent);
    // The text the closed box shows for the current entry.
    QString GetDisplayText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace Pindrel
} // namespace Zolvex
