/*
 * Draws a grid of round LEDs, each with its own ARGB color, scaled to fit the widget while keeping
 * the grid's proportions. A private object holds the colors as a list of columns, each a list of
 * rows, so every access is colorMap[col][row]. Resizing the grid grows or shrinks these vectors
 * and gives new cells the dark (off) color. Out-of-range reads and writes only log a warning, and
 * such a read returns the dark color. The content is ten units per cell, and painting centers and
 * scales that content into the widget.
 */
#include "QLedMatrix.h"

#include <QBrush>
#include <QPainter>
#include <QtGlobal>

namespace {
// A cell is 10 units and an LED 8, so each LED leaves a 1-unit gap on every side inside its cell.
const double kCellSize = 10.0;
const double kLedSize = 8.0;
} // namespace

class QLedMatrixPrivate
{
public:
    explicit QLedMatrixPrivate(QLedMatrix* owner)
        : widget(owner)
    {
    }

    bool isValid(int row, int col) const
    {
        return row >= 0 && col >= 0 && row < rows && col < columns;
    }

    // The update flag lets setColorMap write many cells and then repaint once.
    void setColorAt(int row, int col, unsigned int argb, bool update)
    {
        if (!isValid(row, col)) {
            qWarning("QLedMatrix::setColorAt: coordinate (row=%d, col=%d) out of range", row, col);
            return;
        }
        colorMap[col][row] = argb;
        if (update)
            widget->update();
    }

    void drawLEDs(QPainter& painter) const
    {
        // Each row starts from the saved row origin, and after the row the painter moves down one
        // cell, so LED (row, col) lands at (col*10, row*10).
        for (int row = 0; row < rows; ++row) {
            painter.save();
            for (int col = 0; col < columns; ++col) {
                painter.setBrush(QBrush(QColor::fromRgba(colorMap[col][row])));
                painter.drawEllipse(QRectF(0, 0, kLedSize, kLedSize));
                painter.translate(kCellSize, 0);
            }
            painter.restore();
            painter.translate(0, kCellSize);
        }
    }

    // Width over height of the content; it is left unchanged while there are no rows, which avoids
    // dividing by zero.
    void calculateAspectRatio()
    {
        if (contentHeight > 0)
            aspectRatio = contentWidth / contentHeight;
    }

    QLedMatrix* widget;
    QBrush backgroundBrush{Qt::black, Qt::SolidPattern};
    Qt::BGMode backgroundMode = Qt::OpaqueMode;
    QColor darkLedColor = QColor::fromRgba(0xff222222u);
    QVector<QVector<unsigned int> > colorMap;
    int rows = 0;
    int columns = 0;
    double contentHeight = 0;
    double contentWidth = 0;
    double aspectRatio = 0;
};

QLedMatrix::QLedMatrix(QWidget* parent)
    : QWidget(parent)
    , d(new QLedMatrixPrivate(this))
{
}

QLedMatrix::~QLedMatrix()
{
    delete d;
}

unsigned int QLedMatrix::colorAt(int row, int col) const
{
    if (!d->isValid(row, col)) {
        qWarning("QLedMatrix::colorAt: coordinate (row=%d, col=%d) out of range", row, col);
        return d->darkLedColor.rgba();
    }
    return d->colorMap[col][row];
}

void QLedMatrix::setColorAt(int row, int col, unsigned int argb)
{
    d->setColorAt(row, col, argb, true);
}

// The outer index of the map is the column and the inner one the row, the same layout as colorMap;
// cells outside the current grid are skipped with a warning, and the grid is never resized here.
void QLedMatrix::setColorMap(QVector<QVector<unsigned int> > map)
{
    for (int i = 0; i < map.size(); ++i) {
        for (int j = 0; j < map[i].size(); ++j)
            d->setColorAt(j, i, map[i][j], false);
    }
    update();
}

void QLedMatrix::clear()
{
    const unsigned int dark = d->darkLedColor.rgba();
    for (auto& column : d->colorMap)
        column.fill(dark);
    update();
}

QColor QLedMatrix::backgroundColor() const
{
    return d->backgroundBrush.color();
}

void QLedMatrix::setBackgroundColor(QColor const& color)
{
    d->backgroundBrush.setColor(color);
    update();
}

Qt::BGMode QLedMatrix::backgroundMode() const
{
    return d->backgroundMode;
}

void QLedMatrix::setBackgroundMode(Qt::BGMode mode)
{
    d->backgroundMode = mode;
    update();
}

QColor QLedMatrix::darkLedColor() const
{
    return d->darkLedColor;
}

void QLedMatrix::setDarkLedColor(QColor const& color)
{
    // Any cell whose color equals the old dark color counts as off and takes the new one.
    const unsigned int oldDark = d->darkLedColor.rgba();
    d->darkLedColor = color;
    const unsigned int newDark = color.rgba();
    // LEDs that were off stay off.
    for (auto& column : d->colorMap) {
        for (auto& cell : column) {
            if (cell == oldDark)
                cell = newDark;
        }
    }
    update();
}

int QLedMatrix::rowCount() const
{
    return d->rows;
}

void QLedMatrix::setRowCount(int rows)
{
    if (rows < 0 || rows == d->rows)
        return;
    const int oldRows = d->rows;
    d->rows = rows;
    d->contentHeight = rows * kCellSize;
    d->calculateAspectRatio();
    const unsigned int dark = d->darkLedColor.rgba();
    // Shrinking only truncates each column; growing fills just the added rows with dark and keeps
    // the colors already set.
    for (auto& column : d->colorMap) {
        column.resize(rows);
        for (int row = oldRows; row < rows; ++row)
            column[row] = dark;
    }
    update();
}

int QLedMatrix::columnCount() const
{
    return d->columns;
}

void QLedMatrix::setColumnCount(int columns)
{
    if (columns < 0 || columns == d->columns)
        return;
    const int oldColumns = d->columns;
    d->columns = columns;
    d->contentWidth = columns * kCellSize;
    d->calculateAspectRatio();
    d->colorMap.resize(columns);
    // New columns get one dark entry per current row, so every column keeps the same length.
    for (int col = oldColumns; col < columns; ++col)
        d->colorMap[col] = QVector<unsigned int>(d->rows, d->darkLedColor.rgba());
    update();
}

QSize QLedMatrix::sizeHint() const
{
    if (d->rows == 0 || d->columns == 0) {
        qWarning("QLedMatrix::sizeHint: no rows or columns to display, defaulting size to (10,10)");
        return QSize(10, 10);
    }
    // For example, 7 columns by 5 rows give a hint of 70 by 50 pixels.
    return QSize(qRound(d->contentWidth), qRound(d->contentHeight));
}

void QLedMatrix::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (d->backgroundMode == Qt::OpaqueMode)
        painter.fillRect(rect(), d->backgroundBrush);
    if (d->contentWidth > 0 && d->contentHeight > 0 && height() > 0) {
        const double w = width();
        const double h = height();
        painter.translate(w / 2, h / 2);
        // A widget relatively wider than the content is limited by its height: content 70x50
        // (ratio 1.4) in a 280x100 widget (ratio 2.8) scales by 100/50 = 2, giving a 140x100 grid.
        const double r = w / h;
        if (r > d->aspectRatio)
            painter.scale(h / d->contentHeight, h / d->contentHeight);
        else if (r < d->aspectRatio)
            painter.scale(w / d->contentWidth, w / d->contentWidth);
        else
            painter.scale(w / d->contentWidth, h / d->contentHeight);
        // The origin is now the widget center, so shifting back by half the content puts the
        // grid's corner there; the extra 1 unit centers each 8-unit LED in its 10-unit cell.
        painter.translate(1 - d->contentWidth / 2, 1 - d->contentHeight / 2);
        d->drawLEDs(painter);
    }
}
