#pragma once

#include "platform/capture/CaptureSession.h"
#include "platform/capture/PlatformCaptureDevice.h"
#include "platform/v4l2/NodeHolders.h"

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class PreviewWidget;
class VideoInput;

// Shows one camera's live picture: owns a capture session whose sink the preview surface
// paints. The camera is changed with updateDevice(); a camera that cannot become an input
// leaves a running session without a picture.
//
// The session runs only while the preview is on screen: its window shown and not minimised.
// Only one program at a time can stream from a camera, and the moment someone adjusts their
// camera is usually during a call that streams from it; a preview nobody sees must not hold it.
// When the picture cannot come (the camera is busy, not permitted, gone), one line in the
// preview area says why; a busy camera's picture comes back by itself once it is free.
class CameraPreviewInternal : public QWidget {
    Q_OBJECT
public:
    CameraPreviewInternal(std::optional<PlatformCaptureDevice> captureDevice, const QRect& frame, QWidget* parent = nullptr);
    ~CameraPreviewInternal() override;

    // The camera shown: set at construction, afterwards changed only by setupInput() when the
    // session took the camera's input.
    std::optional<PlatformCaptureDevice> captureDevice;
    // Created with the view and kept for its lifetime.
    CaptureSession captureSession;
    // The surface painting the session's video; present from construction on.
    PreviewWidget* previewLayer = nullptr;
    // The input most recently created for the session.
    std::shared_ptr<VideoInput> captureInput;

    void setupPreviewLayer(CaptureSession* session);
    void stopSession();
    void updateDevice(const std::optional<PlatformCaptureDevice>& device);
    void setupInput(const std::optional<PlatformCaptureDevice>& device);

    // Whether the preview is on screen, so that its session should run.
    bool isOnScreen() const;
    // The line shown in place of the picture; empty while there is nothing to say.
    QString statusLine() const;
    static QString statusMessage(VideoInputStatus status);
    // The line for a busy camera whose holders are known: the programs by name and process ID.
    static QString busyMessage(const QList<NodeHolders::Holder>& holders);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followVisibility();
    void followPreviewSize();
    void showInputStatus(VideoInputStatus status);

    QLabel* m_statusLine = nullptr;
    QWidget* m_watchedWindow = nullptr;
};
