/*
 * Draws the current system cursor into a captured frame. It blends the cursor image with straight
 * alpha so that its hot spot lands on the mouse position, which the capture rectangle translates
 * from screen to frame coordinates.
 */
#include "Core/CaptureSource/Cursor/CursorProvider.h"

#include "Core/CaptureSource/Cursor/BlitImage.h"
#include "Utils/CursorPosition.h"

#include <Desktop/Desktop.h>

namespace Zolvex {
namespace Pindrel {

CursorProvider::Result CursorProvider::DrawCursor(boost::intrusive_ptr<Zolvex::Proc::IDataVideo> frame,
                                                  const QRect& rect)
{
    Result result;
    const Desktop::CursorImage cursor = Desktop::CurrentCursor();
    // The position is read before any early return, so the caller gets it even when nothing is
    // drawn.
    result.position = CursorPosition();
    if (cursor.image.isNull())
        return result;
    result.hotSpot = cursor.hotSpot;
    // Without a frame or its pixels, only the position and hot spot come back.
    if (!frame || !frame->GetData())
        return result;

    // Straight-alpha ARGB32 is B, G, R, A in memory: the layout BlendBGRA takes.
    const QImage& image = cursor.image;
    const int w = image.width();
    const int h = image.height();
    // Example: with the mouse at (500, 300), rect at (100, 50) and hot spot (2, 3), the image's
    // top-left corner goes to frame pixel (398, 247).
    const QRect dstRect(result.position.x() - rect.left() - result.hotSpot.x(),
                        result.position.y() - rect.top() - result.hotSpot.y(), w, h);
    // The frame's stride is its row length times four bytes. BlitImage clips at the frame's edges,
    // so a cursor partly outside is cut.
    Zolvex::Util::BlitImage<4>(Zolvex::Util::BlendBGRA(), frame->GetData(),
                               QSize(frame->GetWidth(), frame->GetHeight()), frame->GetRowLength() * 4, dstRect,
                               image.constBits(), QSize(w, h), image.bytesPerLine(), QRect(0, 0, w, h));
    return result;
}

} // namespace Pindrel
} // namespace Zolvex
