// The colour in the middle of every video frame of a file, decoded with
// libavcodec.
#pragma once

#include "decoded_frame.h"

#include <QColor>
#include <string>
#include <vector>

namespace ZvTest {

inline std::vector<QColor> MiddleColours(const std::string& path)
{
    std::vector<QColor> colours;
    ForEachDecodedFrame(path, [&](const QImage& picture, double) {
        colours.push_back(picture.pixelColor(picture.width() / 2, picture.height() / 2));
        return true;
    });
    return colours;
}

} // namespace ZvTest
