// An invisible widget through which a style sheet sets two colours of the
// application palette (qproperty-linksColor, qproperty-paletteLight).
#pragma once

#include <QColor>
#include <QWidget>

namespace Zolvex {
namespace Pindrel {

class StyledPalette : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor linksColor READ GetLinksColor WRITE SetLinksColor)
    Q_PROPERTY(QColor paletteLight READ GetPalleteLight WRITE SetPaletteLight)

public:
    explicit StyledPalette(QWidget* parent = nullptr) : QWidget(parent) {}

public slots:
    QColor GetLinksColor();
    void SetLinksColor(QColor color);
    QColor GetPalleteLight();
    void SetPaletteLight(QColor color);
};

} // namespace Pindrel
} // namespace Zolvex
