// Paints the system cursor into captured frames.
#pragma once

#include <Zolvex/Proc/Data>

#include <QPoint>
#include <QRect>

#include <boost/intrusive_ptr.hpp>

namespace Zolvex {
namespace Pindrel {

class CursorProvider
{
public:
    struct Result
    {
        QPoint position; // the mouse position, screen coordinates
        QPoint hotSpot;  // inside the cursor image; (0, 0) without one
    };

    // Draws the cursor into the frame, whose pixel (0, 0) shows screen point
    // rect.topLeft(). The position comes back whether or not a cursor was
    // drawn.
    //
    // X cannot say whether the cursor is hidden. Applications hide it by
    // showing a fully transparent cursor, which draws nothing here, so every
    // cursor image the server gives is treated as shown.
    Result DrawCursor(boost::intrusive_ptr<Zolvex::Proc::IDataVideo> frame, const QRect& rect);
};

} // namespace Pindrel
} // namespace Zolvex
