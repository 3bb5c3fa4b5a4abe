// The desktop as the recorder sees it: monitors, windows, pixels, the pointer
// and its cursor image. Backed by the X server named by $DISPLAY.
//
// Coordinates are global and y-down, with the origin at the top-left corner of
// the primary monitor (the first monitor when none is marked primary). Rectangles
// are QRect with inclusive corners; a default QRect (0, 0, -1, -1) means "none".
//
// Every function may be called from any thread. Without a reachable display
// the queries return empty lists, empty rectangles and false.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Desktop {

struct Monitor
{
    uint32_t id = 0;      // stable for the server's life; 0 is never a monitor
    std::string name;     // the product name from EDID, else the server's monitor name
    QRect bounds;         // global coordinates
    bool primary = false; // the monitor the coordinates start from
};

enum class WindowRole
{
    Normal,
    Desktop, // draws the desktop background
    Dock,    // panels and docks
};

struct Window
{
    uint64_t id = 0;       // the window number
    int64_t ownerPid = 0;  // 0 when the window does not say
    std::string ownerName; // the application's class name, else its process name
    std::string name;      // the title, UTF-8; may be empty
    QRect bounds;          // global coordinates of the window's contents
    WindowRole role = WindowRole::Normal;
};

struct CursorImage
{
    QImage image;   // Format_ARGB32, straight (not premultiplied) alpha; null when unknown
    QPoint hotSpot; // inside the image
    QPoint position; // the pointer's global position when the image was taken
    uint32_t serial = 0; // changes whenever the cursor's shape changes
};

struct SystemVersion
{
    unsigned major = 0, minor = 0, patch = 0;
    std::string name;    // e.g. "Linux"
    std::string release; // the full release text
};

// Active monitors, primary first when one is marked, else in the server's order.
std::vector<Monitor> Monitors();
// The primary monitor's id; 0 without a display.
uint32_t PrimaryMonitorId();
// True while a monitor of that id is active.
bool MonitorExists(uint32_t id);

// On-screen top-level windows, front to back. Read from the window manager's
// stacking list when one runs, else from the window tree.
std::vector<Window> Windows();
// The window's current contents rectangle; the empty QRect when it is gone.
QRect WindowRect(uint64_t windowId);
// True while the window exists.
bool WindowExists(uint64_t windowId);

QPoint PointerPosition();
// The cursor image now shown; a null image when the server cannot say.
CursorImage CurrentCursor();

SystemVersion GetSystemVersion();

// How many times the monitor layout has been read from the server; it is read
// again only after the server reports a change.
uint64_t LayoutReadCount();

// A one-off copy of a rectangle of the desktop (areas outside every screen are
// black). Null when the rectangle is empty or the display is unreachable.
QImage Screenshot(const QRect& rect);

// The pixels of one grab: BGRA rows, alpha 255. Held in memory shared with
// the X server where possible; that memory serves later grabs again once the
// image is destroyed, which may happen on any thread.
class GrabbedImage
{
public:
    ~GrabbedImage();
    GrabbedImage(const GrabbedImage&) = delete;
    GrabbedImage& operator=(const GrabbedImage&) = delete;

    uint8_t* Data() const { return m_data; }
    int Stride() const { return m_stride; }
    QSize Size() const { return m_size; }

private:
    friend class ScreenGrabber;
    struct Storage;
    explicit GrabbedImage(std::unique_ptr<Storage> storage);

    std::unique_ptr<Storage> m_storage;
    uint8_t* m_data = nullptr;
    int m_stride = 0;
    QSize m_size;
};

// Grabs rectangles of the desktop repeatedly, reusing its shared-memory
// segments between grabs. One grabber per thread.
class ScreenGrabber
{
public:
    enum class Transport
    {
        Auto,     // shared memory when the server offers it
        GetImage, // plain image requests
    };

    explicit ScreenGrabber(Transport transport = Transport::Auto);
    ~ScreenGrabber();
    ScreenGrabber(const ScreenGrabber&) = delete;
    ScreenGrabber& operator=(const ScreenGrabber&) = delete;

    // Writes rect's pixels as BGRA (alpha 255) rows of rect.width() * 4 bytes,
    // `stride` bytes apart, to dst. Areas outside every screen are black.
    // False when the rectangle is empty or the server refuses the grab.
    bool Grab(const QRect& rect, uint8_t* dst, int stride);
    // The same without a copy: the image keeps its pixels until destroyed.
    // Null when the rectangle is empty or the server refuses the grab.
    std::shared_ptr<GrabbedImage> Grab(const QRect& rect);
    bool UsesSharedMemory() const;
    // Whether the monitor is active as of this grabber's latest grab: asks
    // the server nothing, layout changes reach it with the grabs.
    bool MonitorActive(uint32_t id);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Desktop
