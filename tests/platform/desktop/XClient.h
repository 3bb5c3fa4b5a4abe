// A second X client for tests: makes windows, paints them, moves the pointer.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <vector>

class XClient
{
public:
    XClient();
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool Ok() const;
    int Error() const { return xcb_connection_has_error(m_c); }
    xcb_connection_t* Connection() const { return m_c; }
    xcb_window_t Root() const { return m_screen->root; }

    // A mapped top-level window; overrideRedirect keeps window managers away.
    xcb_window_t CreateWindow(const QRect& rect, bool overrideRedirect = false);
    void SetTitle(xcb_window_t w, const std::string& utf8Title, const std::string& latin1Title);
    void SetClass(xcb_window_t w, const std::string& instance, const std::string& cls);
    void SetPid(xcb_window_t w, uint32_t pid);
    void SetAtomList(xcb_window_t w, const std::string& property, const std::string& type,
                     const std::vector<uint32_t>& values);
    void Move(xcb_window_t w, const QPoint& topLeft);
    void Raise(xcb_window_t w);
    void Destroy(xcb_window_t w);
    // Fills the window with the image's pixels (its alpha is ignored).
    void Paint(xcb_window_t w, const QImage& image);
    // Moves the pointer through XTest to root coordinates.
    void MovePointer(const QPoint& rootPosition);
    // Presses or releases a pointer button (1 left, 2 middle, 3 right) through XTest.
    void Button(int button, bool press);
    // Presses or releases a key through XTest.
    void Key(uint8_t keycode, bool press);
    // The first key whose unshifted symbol is the keysym; 0 when none is.
    uint8_t Keycode(uint32_t keysym);
    // Gives the window a cursor made from premultiplied ARGB pixels.
    void SetArgbCursor(xcb_window_t w, const QImage& premultiplied, const QPoint& hotSpot);
    // Defines a RandR monitor over part of the screen; with the server's
    // output it replaces that output's own monitor. False when refused.
    bool SetMonitor(const std::string& name, const QRect& rect, bool primary, bool withOutput);
    bool DeleteMonitor(xcb_atom_t name);
    // The screen's first RandR output; 0 without one.
    uint32_t FirstOutput();
    xcb_atom_t Atom(const std::string& name);
    // Waits until the server has handled every request sent so far.
    void Sync();

private:
    xcb_connection_t* m_c = nullptr;
    xcb_screen_t* m_screen = nullptr;
};

// A test image whose every pixel differs from its neighbours.
QImage PatternImage(const QSize& size);
