#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

// The video sources a user's PipeWire offers, as its registry lists them. On desktops where
// PipeWire manages the cameras (its session manager's V4L2 monitor makes one node per capture
// node), several programs can watch one camera at once through it, while only one at a time
// can stream from the capture node itself. The preview takes a camera's picture through its
// PipeWire node when there is one, so it runs beside a video call that does the same.
//
// Listing talks to the PipeWire daemon and may wait for it: it runs off the window's thread,
// within a time limit.
class PipeWireVideoSources {
public:
    // One registry object with every property it shows (its registry entry's and its own).
    struct Object {
        uint32_t id = 0;
        QMap<QString, QString> properties;
    };
    struct Listing {
        QList<Object> nodes;   // nodes whose media class is Video/Source
        QList<Object> devices; // the devices those nodes may belong to
    };
    // The node chosen: its registry id (for the log) and what pipewiresrc's target-object is set
    // to, the node's serial where the daemon gives one (unique for the daemon's lifetime), its
    // name otherwise.
    struct Target {
        uint32_t id = 0;
        QByteArray object;
        friend bool operator==(const Target&, const Target&) = default;
    };

    virtual ~PipeWireVideoSources() = default;

    // Whether a daemon may be listening, decided without waiting (its socket exists); when not,
    // the preview goes straight to the capture node.
    virtual bool mayBeRunning() const = 0;
    // The video source nodes now offered; absent when no daemon answered within `limit` or the
    // connection broke while listing.
    virtual std::optional<Listing> list(std::chrono::milliseconds limit) = 0;

    // The node that streams from the capture node at `devicePath` (/dev/videoN), matched by the
    // V4L2 path the node, or its device, names. Among several, the session manager's preferred
    // one (highest priority.session), then the oldest. Absent when no node streams from it.
    static std::optional<Target> targetFor(const Listing& listing, const QString& devicePath);

    // The PipeWire of this user's session, through libpipewire.
    static std::shared_ptr<PipeWireVideoSources> session();
};
