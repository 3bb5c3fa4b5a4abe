#pragma once

// The duration text of a storyboard tile.

#include <QString>
#include <QtGlobal>

namespace Format {

// "59s 999ms" under a minute, "59m 59s" under an hour, then "1h 0m 0s";
// negative durations carry the sign on every unit ("-1s -500ms").
QString format(qint64 ms);

} // namespace Format
