#include "Utils/CursorPosition.h"

#include "Platforms/X11/Utils/PlatformUtils.h"

QPoint CursorPosition()
{
    return Zolvex::Pindrel::MacCursorPosition();
}
