// The shared X connection behind the desktop functions.
#pragma once

#include "Desktop/Desktop.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Desktop {
namespace detail {

// Frees an xcb reply or error when it goes out of scope.
struct FreeDeleter
{
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

enum AtomId
{
    kUtf8String,
    kNetSupportingWmCheck,
    kNetClientListStacking,
    kNetWmName,
    kNetWmPid,
    kNetWmWindowType,
    kNetWmWindowTypeDesktop,
    kNetWmWindowTypeDock,
    kEdid,
    kAtomCount
};

// The monitors in root-window coordinates and the offset that turns them
// into global coordinates.
struct Layout
{
    std::vector<Monitor> monitors; // bounds in root coordinates, primary first
    QPoint origin;                 // the primary monitor's top-left corner in root coordinates
    QRect root;                    // the root window
};

class Connection
{
public:
    // The process's connection to $DISPLAY, reopened when the last one broke;
    // null when no server answers.
    static std::shared_ptr<Connection> Shared();

    ~Connection();

    xcb_connection_t* Get() const { return m_c; }
    xcb_window_t Root() const { return m_root; }
    xcb_atom_t Atom(AtomId id) const { return m_atoms[id]; }
    bool Broken() const;

    bool HasShm() const { return m_hasShm; }
    bool HasXfixes() const { return m_hasXfixes; }

    // Whether the root window's pixels come as 32-bit little-endian BGRX.
    bool RootIsBgrx() const { return m_rootBgrx; }

    // The layout: cached, and read again after the server reported a change.
    // Synced makes a round trip first, so that a change made by another client
    // just before is seen; Polled takes only the notices already received,
    // which for a grabber are those sent before its last grab's reply.
    enum class Freshness
    {
        Synced,
        Polled,
    };
    Layout CurrentLayout(Freshness freshness = Freshness::Synced);

private:
    Connection() = default;
    bool Open();
    Layout ReadLayout();
    void DrainEvents(Freshness freshness);

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_atoms[kAtomCount] = {};
    bool m_hasShm = false;
    bool m_hasXfixes = false;
    bool m_hasRandr = false;
    bool m_hasMonitors = false;
    bool m_rootBgrx = false;
    uint8_t m_randrEventBase = 0;

    std::mutex m_layoutMutex;
    bool m_layoutValid = false;
    Layout m_layout;
};

// How many times any connection has read the layout from the server.
uint64_t LayoutReadCount();

std::string AtomName(xcb_connection_t* c, xcb_atom_t atom);

} // namespace detail
} // namespace Desktop
