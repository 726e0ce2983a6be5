#pragma once

#include <QPoint>
#include <QSize>

#include <memory>

class QWidget;
struct xcb_connection_t;

// Puts preview frames straight into the X window that shows them, through a shared-memory
// segment of its own, as a video sink on X11 does.
//
// Painting each frame through the widget's backing store costs the window's thread, per frame, a
// widget repaint, a painter, a copy into the backing store and a round trip to the X server
// (the backing store waits until the server has read its previous upload before it paints into
// the same pixels again), which on a small preview costs more than converting the frame. Here a
// frame costs one copy into the segment and one request; the round trip's answer is asked for
// right after the upload and collected before the next one, a frame later, when it has long
// arrived.
//
// Only for 32-bit pixels laid out as the frames are (blue, green, red, unused byte); anything
// else, and any platform but X11, keeps the widget's own painting.
class X11FrameUploader {
public:
    // An uploader into the X window of `widget`'s top-level window, or null where it cannot
    // work: not on X11, no shared memory in the X server, another pixel layout.
    static std::unique_ptr<X11FrameUploader> create(QWidget* widget);
    ~X11FrameUploader();
    X11FrameUploader(const X11FrameUploader&) = delete;
    X11FrameUploader& operator=(const X11FrameUploader&) = delete;

    // The X window the frames go into; a top-level window made again gets a new one.
    unsigned window() const { return m_window; }

    // Shows `size` pixels of 32-bit BGRx rows at `topLeft` (device pixels inside the window).
    // False when the frame could not be put (the caller then paints it itself).
    bool put(const unsigned char* bits, qsizetype bytesPerLine, const QSize& size, const QPoint& topLeft);

private:
    X11FrameUploader() = default;
    bool ensureSegment(size_t bytes);
    void releaseSegment();
    void waitForLastUpload();

    xcb_connection_t* m_connection = nullptr; // Qt's own connection to the X server, not owned
    unsigned m_window = 0;
    unsigned m_gc = 0;
    unsigned m_segment = 0;
    unsigned char m_depth = 0;
    unsigned char* m_memory = nullptr;
    size_t m_bytes = 0;
    unsigned m_pendingSequence = 0; // the round trip asked for after the last upload
    bool m_pending = false;
    bool m_noSegment = false; // the server could not take one: it is not asked again each frame
};
