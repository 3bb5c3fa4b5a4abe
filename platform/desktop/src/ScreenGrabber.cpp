#include "Connection.h"

#include <glog/logging.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>

#include <cstring>

namespace Desktop {

using detail::Connection;
using detail::Reply;

namespace {

// Copies one row of BGRX pixels, making every pixel opaque.
void CopyOpaque(const uint8_t* src, uint8_t* dst, int pixels)
{
    for (int i = 0; i < pixels; ++i) {
        uint32_t p;
        std::memcpy(&p, src + 4 * i, 4);
        p |= 0xFF000000u;
        std::memcpy(dst + 4 * i, &p, 4);
    }
}

void FillBlack(uint8_t* dst, int stride, int width, int height)
{
    const uint32_t black = 0xFF000000u;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memcpy(dst + y * stride + 4 * x, &black, 4);
}

} // namespace

struct ScreenGrabber::Impl
{
    Transport transport;
    std::shared_ptr<Connection> conn;
    bool useShm = false;
    xcb_shm_seg_t segment = 0;
    uint8_t* memory = nullptr;
    size_t size = 0;

    ~Impl() { ReleaseSegment(); }

    // Takes the shared connection again when the last one broke.
    bool Connect()
    {
        if (conn && !conn->Broken())
            return true;
        ReleaseSegment();
        conn = Connection::Shared();
        useShm = conn && transport == Transport::Auto && conn->HasShm();
        return conn != nullptr;
    }

    void ReleaseSegment()
    {
        if (memory) {
            if (conn && !conn->Broken()) {
                xcb_shm_detach(conn->Get(), segment);
                xcb_flush(conn->Get());
            }
            shmdt(memory);
        }
        memory = nullptr;
        size = 0;
    }

    bool EnsureSegment(size_t needed)
    {
        if (memory && size >= needed)
            return true;
        ReleaseSegment();
        const int id = shmget(IPC_PRIVATE, needed, IPC_CREAT | 0600);
        if (id < 0) {
            PLOG(WARNING) << "shmget of " << needed << " bytes failed; grabbing without shared memory";
            return false;
        }
        void* address = shmat(id, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) {
            PLOG(WARNING) << "shmat failed; grabbing without shared memory";
            shmctl(id, IPC_RMID, nullptr);
            return false;
        }
        xcb_connection_t* c = conn->Get();
        const xcb_shm_seg_t seg = xcb_generate_id(c);
        Reply<xcb_generic_error_t> error(xcb_request_check(c, xcb_shm_attach_checked(c, seg, id, 0)));
        // The segment goes away once both sides detach.
        shmctl(id, IPC_RMID, nullptr);
        if (error) {
            LOG(WARNING) << "The X server cannot attach shared memory (error " << int(error->error_code)
                         << "); grabbing without it";
            shmdt(address);
            return false;
        }
        segment = seg;
        memory = static_cast<uint8_t*>(address);
        size = needed;
        return true;
    }

    // Copies the root-window rectangle r (inside the root) to dst.
    bool GrabInside(const QRect& r, uint8_t* dst, int stride)
    {
        xcb_connection_t* c = conn->Get();
        const size_t bytes = size_t(r.width()) * r.height() * 4;
        if (useShm && !EnsureSegment(bytes))
            useShm = false;
        if (useShm) {
            Reply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
                c,
                xcb_shm_get_image(c, conn->Root(), r.x(), r.y(), r.width(), r.height(), ~0u,
                                  XCB_IMAGE_FORMAT_Z_PIXMAP, segment, 0),
                nullptr));
            if (!reply)
                return false;
            for (int y = 0; y < r.height(); ++y)
                CopyOpaque(memory + size_t(y) * r.width() * 4, dst + size_t(y) * stride, r.width());
            return true;
        }
        Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, conn->Root(), r.x(), r.y(), r.width(), r.height(), ~0u),
            nullptr));
        if (!reply || size_t(xcb_get_image_data_length(reply.get())) < bytes)
            return false;
        const uint8_t* data = xcb_get_image_data(reply.get());
        for (int y = 0; y < r.height(); ++y)
            CopyOpaque(data + size_t(y) * r.width() * 4, dst + size_t(y) * stride, r.width());
        return true;
    }
};

ScreenGrabber::ScreenGrabber(Transport transport)
    : m_impl(new Impl)
{
    m_impl->transport = transport;
    m_impl->Connect();
}

ScreenGrabber::~ScreenGrabber() = default;

bool ScreenGrabber::UsesSharedMemory() const
{
    return m_impl->conn && m_impl->useShm;
}

bool ScreenGrabber::Grab(const QRect& rect, uint8_t* dst, int stride)
{
    if (rect.width() <= 0 || rect.height() <= 0 || !dst || stride < rect.width() * 4)
        return false;
    if (!m_impl->Connect() || !m_impl->conn->RootIsBgrx())
        return false;
    const detail::Layout layout = m_impl->conn->CurrentLayout();
    const QRect wanted = rect.translated(layout.origin);
    const QRect inside = wanted & layout.root;
    if (inside != wanted)
        FillBlack(dst, stride, rect.width(), rect.height());
    if (inside.isEmpty())
        return true;
    const QPoint offset = inside.topLeft() - wanted.topLeft();
    return m_impl->GrabInside(inside, dst + size_t(offset.y()) * stride + size_t(offset.x()) * 4, stride);
}

} // namespace Desktop
