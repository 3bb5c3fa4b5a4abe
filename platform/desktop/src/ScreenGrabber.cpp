#include "Connection.h"
#include "OpaqueRootCopier.h"

#include <glog/logging.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace Desktop {

using detail::Connection;
using detail::OpaqueRootCopier;
using detail::Reply;

namespace {

// Grabs handed out and not yet destroyed may hold at most this many segments;
// beyond that, images are copied to ordinary memory.
const int kMaxSegmentsInUse = 8;
// Segments kept for later grabs.
const size_t kMaxFreeSegments = 3;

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

void MakeOpaque(uint8_t* pixels, size_t count)
{
    // Segments are page-aligned, so whole words can be used.
    auto* words = reinterpret_cast<uint32_t*>(pixels);
    for (size_t i = 0; i < count; ++i)
        words[i] |= 0xFF000000u;
}

void FillBlack(uint8_t* dst, int stride, int width, int height)
{
    const uint32_t black = 0xFF000000u;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memcpy(dst + y * stride + 4 * x, &black, 4);
}

// A System V shared-memory segment attached to the X server.
struct Segment
{
    std::shared_ptr<Connection> conn;
    xcb_shm_seg_t id = 0;
    uint8_t* memory = nullptr;
    size_t size = 0;

    static std::unique_ptr<Segment> Create(const std::shared_ptr<Connection>& conn, size_t size)
    {
        const int shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (shmid < 0) {
            PLOG(WARNING) << "shmget of " << size << " bytes failed";
            return nullptr;
        }
        void* address = shmat(shmid, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) {
            PLOG(WARNING) << "shmat failed";
            shmctl(shmid, IPC_RMID, nullptr);
            return nullptr;
        }
        xcb_connection_t* c = conn->Get();
        const xcb_shm_seg_t seg = xcb_generate_id(c);
        Reply<xcb_generic_error_t> error(xcb_request_check(c, xcb_shm_attach_checked(c, seg, shmid, 0)));
        // The segment goes away once both sides detach.
        shmctl(shmid, IPC_RMID, nullptr);
        if (error) {
            LOG(WARNING) << "The X server cannot attach shared memory (error " << int(error->error_code) << ")";
            shmdt(address);
            return nullptr;
        }
        std::unique_ptr<Segment> s(new Segment);
        s->conn = conn;
        s->id = seg;
        s->memory = static_cast<uint8_t*>(address);
        s->size = size;
        return s;
    }

    ~Segment()
    {
        if (!conn->Broken()) {
            xcb_shm_detach(conn->Get(), id);
            xcb_flush(conn->Get());
        }
        shmdt(memory);
    }
};

// The segments of one grabber, shared with the images that hold some.
struct SegmentPool
{
    std::mutex mutex;
    std::vector<std::unique_ptr<Segment>> free;
    int inUse = 0;

    // A segment of at least `size` bytes on this connection; null when none
    // can be had.
    std::unique_ptr<Segment> Take(const std::shared_ptr<Connection>& conn, size_t size, bool forImage)
    {
        std::unique_ptr<Segment> old;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (forImage && inUse >= kMaxSegmentsInUse)
                return nullptr;
            for (auto it = free.begin(); it != free.end(); ++it)
                if ((*it)->conn == conn && (*it)->size >= size) {
                    std::unique_ptr<Segment> s = std::move(*it);
                    free.erase(it);
                    ++inUse;
                    return s;
                }
            // Make room: the smallest free segment goes.
            if (free.size() >= kMaxFreeSegments) {
                old = std::move(free.front());
                free.erase(free.begin());
            }
        }
        old.reset();
        std::unique_ptr<Segment> s = Segment::Create(conn, size);
        if (s) {
            std::lock_guard<std::mutex> lock(mutex);
            ++inUse;
        }
        return s;
    }

    void Give(std::unique_ptr<Segment> s)
    {
        std::unique_ptr<Segment> dropped;
        {
            std::lock_guard<std::mutex> lock(mutex);
            --inUse;
            if (s->conn->Broken() || free.size() >= kMaxFreeSegments) {
                dropped = std::move(s);
            } else {
                free.push_back(std::move(s));
                std::sort(free.begin(), free.end(), [](const auto& a, const auto& b) { return a->size < b->size; });
            }
        }
    }
};

} // namespace

struct GrabbedImage::Storage
{
    std::shared_ptr<SegmentPool> pool;
    std::unique_ptr<Segment> segment;
    std::vector<uint8_t> heap;

    ~Storage()
    {
        if (segment)
            pool->Give(std::move(segment));
    }
};

GrabbedImage::GrabbedImage(std::unique_ptr<Storage> storage)
    : m_storage(std::move(storage))
{
}

GrabbedImage::~GrabbedImage() = default;

struct ScreenGrabber::Impl
{
    Transport transport;
    std::shared_ptr<Connection> conn;
    std::shared_ptr<SegmentPool> pool = std::make_shared<SegmentPool>();
    bool useShm = false;
    // Null when the server cannot, or refused once.
    std::unique_ptr<OpaqueRootCopier> copier;

    // Takes the shared connection again when the last one broke.
    bool Connect()
    {
        if (conn && !conn->Broken())
            return true;
        copier.reset();
        conn = Connection::Shared();
        useShm = conn && transport == Transport::Auto && conn->HasShm();
        if (useShm)
            copier = OpaqueRootCopier::Create(conn);
        return conn != nullptr;
    }

    // The root-window rectangle r into a segment; false when the server
    // refuses. Failing segments turn shared memory off for this grabber.
    // `opaque` (may be null) tells whether the server already made the
    // pixels opaque.
    std::unique_ptr<Segment> GrabToSegment(const QRect& r, bool forImage, bool* opaque = nullptr)
    {
        const size_t bytes = size_t(r.width()) * r.height() * 4;
        std::unique_ptr<Segment> s = pool->Take(conn, bytes, forImage);
        if (!s) {
            if (!forImage) {
                LOG(WARNING) << "Grabbing without shared memory";
                useShm = false;
            }
            return nullptr;
        }
        if (opaque && copier) {
            *opaque = copier->Copy(r, s->id);
            if (*opaque)
                return s;
            copier.reset();
        }
        xcb_connection_t* c = conn->Get();
        Reply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
            c,
            xcb_shm_get_image(c, conn->Root(), r.x(), r.y(), r.width(), r.height(), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                              s->id, 0),
            nullptr));
        if (!reply) {
            pool->Give(std::move(s));
            return nullptr;
        }
        return s;
    }

    // Copies the root-window rectangle r (inside the root) to dst.
    bool GrabInside(const QRect& r, uint8_t* dst, int stride)
    {
        if (useShm) {
            if (std::unique_ptr<Segment> s = GrabToSegment(r, false)) {
                for (int y = 0; y < r.height(); ++y)
                    CopyOpaque(s->memory + size_t(y) * r.width() * 4, dst + size_t(y) * stride, r.width());
                pool->Give(std::move(s));
                return true;
            }
            if (useShm)
                return false; // the server refused the grab itself
        }
        xcb_connection_t* c = conn->Get();
        Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, conn->Root(), r.x(), r.y(), r.width(), r.height(), ~0u),
            nullptr));
        if (!reply || size_t(xcb_get_image_data_length(reply.get())) < size_t(r.width()) * r.height() * 4)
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

bool ScreenGrabber::MonitorActive(uint32_t id)
{
    if (id == 0 || !m_impl->Connect())
        return false;
    const detail::Layout layout = m_impl->conn->CurrentLayout(Connection::Freshness::Polled);
    return std::any_of(layout.monitors.begin(), layout.monitors.end(),
                       [id](const Monitor& m) { return m.id == id; });
}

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
    const detail::Layout layout = m_impl->conn->CurrentLayout(Connection::Freshness::Polled);
    const QRect wanted = rect.translated(layout.origin);
    const QRect inside = wanted & layout.root;
    if (inside != wanted)
        FillBlack(dst, stride, rect.width(), rect.height());
    if (inside.isEmpty())
        return true;
    const QPoint offset = inside.topLeft() - wanted.topLeft();
    return m_impl->GrabInside(inside, dst + size_t(offset.y()) * stride + size_t(offset.x()) * 4, stride);
}

std::shared_ptr<GrabbedImage> ScreenGrabber::Grab(const QRect& rect)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return nullptr;
    if (!m_impl->Connect() || !m_impl->conn->RootIsBgrx())
        return nullptr;
    std::unique_ptr<GrabbedImage::Storage> storage(new GrabbedImage::Storage);
    storage->pool = m_impl->pool;

    // A rectangle wholly on the screen goes straight into a segment, which
    // the image then keeps.
    const detail::Layout layout = m_impl->conn->CurrentLayout(Connection::Freshness::Polled);
    const QRect wanted = rect.translated(layout.origin);
    bool opaque = false;
    if (m_impl->useShm && (wanted & layout.root) == wanted)
        storage->segment = m_impl->GrabToSegment(wanted, true, &opaque);

    uint8_t* data;
    if (storage->segment) {
        data = storage->segment->memory;
        if (!opaque)
            MakeOpaque(data, size_t(rect.width()) * rect.height());
    } else {
        storage->heap.resize(size_t(rect.width()) * rect.height() * 4);
        data = storage->heap.data();
        if (!Grab(rect, data, rect.width() * 4))
            return nullptr;
    }
    std::shared_ptr<GrabbedImage> image(new GrabbedImage(std::move(storage)));
    image->m_data = data;
    image->m_stride = rect.width() * 4;
    image->m_size = rect.size();
    return image;
}

} // namespace Desktop
