#pragma once

// Turns a play position into the cells of the transport bar's time display:
// 59 columns by 7 rows showing hh:mm:ss.zzz, +1 for a lit cell of the
// significant part, -1 for a lit cell of the leading zero groups, 0 dark.

#include "application/player/PlayerControlPanel.h"

#include <QVector>

class PlayerControlPanel::LedFormatter
{
public:
    static constexpr int columns = 59;
    static constexpr int rows = 7;
    // The digit glyphs, 5 columns of 7 rows each, column after column.
    static const int nums[350];

    LedFormatter();

    // Column-major cells for position p in milliseconds.
    QVector<QVector<int>> format(qint64 p);
    void drawDelimeter(int column, int value);

private:
    void drawDigit(int column, int digit, int sign);

    QVector<QVector<int>> matrix;
};
