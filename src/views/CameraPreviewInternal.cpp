#include "views/CameraPreviewInternal.h"

#include "platform/capture/VideoInput.h"
#include "views/PreviewWidget.h"

CameraPreviewInternal::CameraPreviewInternal(std::optional<PlatformCaptureDevice> device, const QRect& frame, QWidget* parent)
    : QWidget(parent), captureDevice(std::move(device))
{
    setGeometry(frame);
    // The initialiser's own copy: setupInput() leaves captureDevice as it is when the input
    // is refused, so a camera refused here stays blank until another camera is chosen.
    setupInput(captureDevice);
    setupPreviewLayer(&captureSession);
    captureSession.startRunning();
}

CameraPreviewInternal::~CameraPreviewInternal()
{
    stopSession();
}

void CameraPreviewInternal::setupPreviewLayer(CaptureSession* session)
{
    previewLayer = new PreviewWidget(session->videoSink(), this);
    previewLayer->setGeometry(0, 0, 400, 225);
    previewLayer->show();
}

void CameraPreviewInternal::stopSession()
{
    if (captureSession.isRunning())
        captureSession.stopRunning();
}

void CameraPreviewInternal::updateDevice(const std::optional<PlatformCaptureDevice>& device)
{
    if (device == captureDevice)
        return;
    captureSession.stopRunning();
    setupInput(device);
    captureSession.startRunning();
}

void CameraPreviewInternal::setupInput(const std::optional<PlatformCaptureDevice>& device)
{
    if (!device) {
        captureDevice.reset();
        return;
    }
    if (captureInput)
        captureSession.removeInput(captureInput);

    std::shared_ptr<VideoInput> input;
    if (device->handle)
        input = device->handle->createVideoInput();
    if (!input)
        return;

    captureInput = std::move(input);
    if (captureSession.canAddInput(captureInput)) {
        captureSession.addInput(captureInput);
        captureDevice = device;
    }
}

void CameraPreviewInternal::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    previewLayer->setGeometry(rect());
    previewLayer->raise();
}
