#include "views/X11FrameUploader.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>

namespace {
// Whether `visual` on this server stores a pixel as 32 bits, little-endian, red in bits 16-23,
// green in 8-15, blue in 0-7: the bytes of a BGRx frame, which can then be copied as they are.
bool takesBgrx(xcb_connection_t* connection, xcb_visualid_t visual, uint8_t depth)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    bool format = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
        if (it.data->depth == depth)
            format = it.data->bits_per_pixel == 32;
    }
    if (!format)
        return false;
    for (auto screen = xcb_setup_roots_iterator(setup); screen.rem; xcb_screen_next(&screen)) {
        for (auto d = xcb_screen_allowed_depths_iterator(screen.data); d.rem; xcb_depth_next(&d)) {
            if (d.data->depth != depth)
                continue;
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
                if (v.data->visual_id == visual)
                    return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xff0000
                           && v.data->green_mask == 0xff00 && v.data->blue_mask == 0xff;
            }
        }
    }
    return false;
}
} // namespace

std::unique_ptr<X11FrameUploader> X11FrameUploader::create(QWidget* widget)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || !widget || !widget->window()->windowHandle())
        return nullptr;
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
    if (!shm || !shm->present)
        return nullptr;
    const auto window = xcb_window_t(widget->window()->winId());
    xcb_get_window_attributes_reply_t* attributes
        = xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    const bool usable = attributes && geometry && takesBgrx(connection, attributes->visual, geometry->depth);
    const uint8_t depth = geometry ? geometry->depth : 0;
    std::free(attributes);
    std::free(geometry);
    if (!usable)
        return nullptr;

    std::unique_ptr<X11FrameUploader> uploader(new X11FrameUploader);
    uploader->m_connection = connection;
    uploader->m_window = window;
    uploader->m_depth = depth;
    uploader->m_gc = xcb_generate_id(connection);
    // No exposure events for the copies: the window repaints itself when it is exposed.
    const uint32_t noExposures = 0;
    xcb_create_gc(connection, uploader->m_gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    return uploader;
}

X11FrameUploader::~X11FrameUploader()
{
    if (!m_connection)
        return;
    if (m_pending)
        xcb_discard_reply(m_connection, m_pendingSequence);
    releaseSegment();
    xcb_free_gc(m_connection, m_gc);
    xcb_flush(m_connection);
}

void X11FrameUploader::waitForLastUpload()
{
    // The server answers in order: once the round trip asked for after the last upload has its
    // answer, the server has read the segment and it may be written again. A frame later that
    // answer is normally waiting already.
    if (!m_pending)
        return;
    xcb_get_input_focus_cookie_t cookie{m_pendingSequence};
    std::free(xcb_get_input_focus_reply(m_connection, cookie, nullptr));
    m_pending = false;
}

bool X11FrameUploader::ensureSegment(size_t bytes)
{
    if (m_memory && bytes <= m_bytes)
        return true;
    if (m_noSegment)
        return false;
    releaseSegment();
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) {
        m_noSegment = true;
        return false;
    }
    void* memory = shmat(id, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        m_noSegment = true;
        return false;
    }
    const xcb_shm_seg_t segment = xcb_generate_id(m_connection);
    xcb_generic_error_t* error = xcb_request_check(m_connection, xcb_shm_attach_checked(m_connection, segment, id, false));
    // Once the server holds it, the segment goes when both sides let go of it, even if either ends
    // without doing so.
    shmctl(id, IPC_RMID, nullptr);
    if (error) {
        // A server on another machine cannot reach this machine's memory.
        std::free(error);
        shmdt(memory);
        m_noSegment = true;
        return false;
    }
    m_segment = segment;
    m_memory = static_cast<unsigned char*>(memory);
    m_bytes = bytes;
    return true;
}

void X11FrameUploader::releaseSegment()
{
    if (!m_memory)
        return;
    waitForLastUpload();
    xcb_shm_detach(m_connection, m_segment);
    shmdt(m_memory);
    m_memory = nullptr;
    m_bytes = 0;
}

bool X11FrameUploader::put(const unsigned char* bits, qsizetype bytesPerLine, const QSize& size, const QPoint& topLeft)
{
    if (size.isEmpty() || size.width() > 0x7fff || size.height() > 0x7fff)
        return false;
    const size_t rowBytes = size_t(size.width()) * 4;
    if (bytesPerLine < qsizetype(rowBytes) || !ensureSegment(rowBytes * size_t(size.height())))
        return false;
    waitForLastUpload();
    if (bytesPerLine == qsizetype(rowBytes)) {
        std::memcpy(m_memory, bits, rowBytes * size_t(size.height()));
    } else {
        for (int y = 0; y < size.height(); ++y)
            std::memcpy(m_memory + size_t(y) * rowBytes, bits + qsizetype(y) * bytesPerLine, rowBytes);
    }
    const auto width = uint16_t(size.width());
    const auto height = uint16_t(size.height());
    xcb_shm_put_image(m_connection, m_window, m_gc, width, height, 0, 0, width, height, int16_t(topLeft.x()),
                      int16_t(topLeft.y()), m_depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, m_segment, 0);
    m_pendingSequence = xcb_get_input_focus(m_connection).sequence;
    m_pending = true;
    xcb_flush(m_connection);
    return true;
}
