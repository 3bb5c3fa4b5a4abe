/*
 * Declares QLedMatrix, whose whole state sits behind a private class reached through d. Colours
 * are plain unsigned ARGB words, read and written per LED or replaced as a whole map. The row and
 * column counts and the background and dark LED colours are also exposed as Qt properties.
 */
#pragma once

#include <QColor>
#include <QVector>
#include <QWidget>

class QLedMatrixPrivate;

// A grid of round LEDs, each with its own ARGB colour, centred in the widget
// and scaled to fit while keeping the grid's proportions.
class QLedMatrix : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(Qt::BGMode backgroundMode READ backgroundMode WRITE setBackgroundMode)
    Q_PROPERTY(QColor darkLedColor READ darkLedColor WRITE setDarkLedColor)
    Q_PROPERTY(int rows READ rowCount WRITE setRowCount)
    Q_PROPERTY(int columns READ columnCount WRITE setColumnCount)

public:
    // Each value is an ARGB word with ff in its top alpha byte, so it can be passed straight to
    // setColorAt.
    enum LEDColor : unsigned int {
        NoColor = 0xff222222u,
        Red = 0xffff0000u,
        Green = 0xff00ff00u,
        Blue = 0xff0000ffu,
        White = 0xffffffffu,
        Orange = 0xffff8800u,
        OrangeRed = 0xffff2200u,
        Yellow = 0xffffff00u,
    };
    Q_ENUM(LEDColor)

    explicit QLedMatrix(QWidget* parent = nullptr);
    ~QLedMatrix() override;

    unsigned int colorAt(int row, int col) const;
    // argb uses the same word layout as LEDColor.
    void setColorAt(int row, int col, unsigned int argb);
    // Indexed first by column, then by row.
    void setColorMap(QVector<QVector<unsigned int> > map);
    void clear();

    QColor backgroundColor() const;
    void setBackgroundColor(QColor const& color);
    Qt::BGMode backgroundMode() const;
    void setBackgroundMode(Qt::BGMode mode);
    QColor darkLedColor() const;
    void setDarkLedColor(QColor const& color);

    int rowCount() const;
    void setRowCount(int rows);
    int columnCount() const;
    void setColumnCount(int columns);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Holds the widget's state.
    QLedMatrixPrivate* d;
};
