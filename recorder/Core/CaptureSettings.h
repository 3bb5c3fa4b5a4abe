// One recording's settings, copied into every thread that needs them.
#pragma once

#include <QColor>
#include <QString>
#include <string>

namespace Zolvex {
namespace Pindrel {

struct CaptureSettings
{
    // Projects folder (UTF-8).
    std::string projectPath;
    // 0 H.264, 1 Motion JPEG.
    int codecId = -1;
    double frameRate = 0.0;
    int frameSizeId = 0;
    int frameWidth = -1;
    int frameHeight = -1;
    // Kept for another platform's preferences.
    bool compositionDesktopDisable = false;
    bool useDirectXForCapturing = false;
    // Index into the audio quality table.
    int audioQuality = 0;
    bool recordKeystrokes = false;
    bool showCursor = false;
    bool highlightCursor = false;
    int highlightCursorSize = 0;
    QColor highlightCursorColor;
    bool highlightClicks = false;
    QColor highlightClicksColorLeft;
    QColor highlightClicksColorRight;
    bool useClickSounds = false;
    QString customClickDownSound;
};

} // namespace Pindrel
} // namespace Zolvex
