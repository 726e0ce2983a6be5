#pragma once

#include "platform/capture/CaptureSession.h"
#include "platform/capture/PlatformCaptureDevice.h"

#include <QWidget>

#include <memory>
#include <optional>

class PreviewWidget;
class VideoInput;

// Shows one camera's live picture: owns a capture session whose sink the preview surface
// paints. The camera is changed with updateDevice(); a camera that cannot become an input
// leaves a running session without a picture.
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

protected:
    void resizeEvent(QResizeEvent* event) override;
};
