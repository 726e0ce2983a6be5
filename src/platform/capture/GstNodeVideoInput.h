#pragma once

#include "platform/capture/GstPreviewPipeline.h"
#include "platform/capture/PipeWireVideoSources.h"
#include "platform/capture/VideoInput.h"
#include "platform/v4l2/V4l2Ioctl.h"

#include <QPointer>
#include <QString>
#include <QVideoSink>

#include <chrono>
#include <memory>

// A real camera's picture taken from its exact capture node (/dev/videoN) by the preview's
// GStreamer pipeline (v4l2src on that node). Naming the node, not a camera number, keeps two
// identical cameras apart.
//
// Before the pipeline opens the node, the input asks the driver, the way a second program may
// without disturbing the first, whether it could stream now: so a busy camera, a missing
// permission or a node that is not a camera is told apart from other failures.
//
// Where the user's PipeWire offers a node for this capture node, the picture comes through it
// instead (pipewiresrc on that node): PipeWire lets several programs watch one camera, so the
// preview runs beside a video call that streams through PipeWire too, where the capture node
// itself would be busy. Finding the node asks the daemon, which happens off the calling thread:
// start() then returns at once and the picture (or a failure report) follows. Without a daemon,
// without a node, or when the PipeWire stream fails, the input goes to the capture node.
// The camera's settings never go through PipeWire; they keep going to the capture node.
class GstNodeVideoInput : public VideoInput {
public:
    // Where the picture comes from now.
    enum class Route { None, Node, PipeWire };
    // How long the daemon may take to list its nodes before the input takes the capture node.
    static constexpr std::chrono::milliseconds kPipeWireLimit{2000};

    // `pipeWire` null: always the capture node.
    GstNodeVideoInput(QString nodePath, V4l2IoctlOpener opener, std::shared_ptr<PipeWireVideoSources> pipeWire = nullptr);
    ~GstNodeVideoInput() override;

    bool start(QVideoSink* sink) override;
    void stop() override;
    bool isActive() const override { return m_lookingUp || m_route != Route::None; }
    VideoInputStatus status() const override { return m_status; }
    void setFrameBounds(const QSize& bounds) override;
    std::optional<QList<NodeHolders::Holder>> holders() const override { return NodeHolders::of(m_nodePath); }

    const QString& nodePath() const { return m_nodePath; }
    Route route() const { return m_route; }
    // Whether the daemon is being asked for the camera's node.
    bool isLookingUp() const { return m_lookingUp; }
    // The size the camera streams at (the preview may show its frames smaller); empty while it
    // does not stream.
    QSize streamSize() const;

    // Whether the node could stream now, learned without taking it (CaptureNodeProbe).
    static VideoInputStatus probe(const QString& nodePath, const V4l2IoctlOpener& opener);

protected:
    // Starts the pipeline of `route` on `target` (the capture node's path, or the PipeWire
    // node's target object); false when it refused to start. Tests replace the pipelines.
    virtual bool startPipeline(Route route, const QByteArray& target);
    virtual void stopPipelines();
    // The running pipeline stopped by itself.
    void pipelineFailed(const QString& message);

private:
    struct Lookup;

    bool startNode();
    void lookUpPipeWireNode();
    void pipeWireLookedUp(quint64 generation, bool reached, std::optional<PipeWireVideoSources::Target> target);

    QString m_nodePath;
    V4l2IoctlOpener m_opener;
    std::shared_ptr<PipeWireVideoSources> m_pipeWire;
    VideoInputStatus m_status = VideoInputStatus::Ok;
    QPointer<QVideoSink> m_sink;
    Route m_route = Route::None;
    bool m_lookingUp = false;
    quint64 m_generation = 0;
    std::shared_ptr<Lookup> m_lookup;
    GstPreviewPipeline m_nodePipeline{"v4l2src"};
    GstPreviewPipeline m_pipeWirePipeline{"pipewiresrc", "target-object"};
};
