#include "views/CameraPreviewInternal.h"

#include "platform/capture/VideoInput.h"
#include "views/PreviewWidget.h"

#include <QEvent>
#include <QLabel>

CameraPreviewInternal::CameraPreviewInternal(std::optional<PlatformCaptureDevice> device, const QRect& frame, QWidget* parent)
    : QWidget(parent), captureDevice(std::move(device))
{
    setGeometry(frame);
    // The initialiser's own copy: setupInput() leaves captureDevice as it is when the input
    // is refused, so a camera refused here stays blank until another camera is chosen.
    setupInput(captureDevice);
    setupPreviewLayer(&captureSession);

    m_statusLine = new QLabel(this);
    m_statusLine->setAlignment(Qt::AlignCenter);
    m_statusLine->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    m_statusLine->setGeometry(rect());
    m_statusLine->hide();
    connect(&captureSession, &CaptureSession::inputStatusChanged, this, &CameraPreviewInternal::showInputStatus);

    // The session starts when the preview comes on screen (showEvent), not before.
    followVisibility();
}

CameraPreviewInternal::~CameraPreviewInternal()
{
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    stopSession();
}

void CameraPreviewInternal::setupPreviewLayer(CaptureSession* session)
{
    previewLayer = new PreviewWidget(session->videoSink(), this);
    previewLayer->setGeometry(0, 0, 400, 225);
    previewLayer->show();
    followPreviewSize();
}

void CameraPreviewInternal::followPreviewSize()
{
    // The camera's frames are scaled to the preview's own pixels before they reach the window:
    // a full-size frame scaled down on the window's thread costs several times more.
    const QSize pixels = previewLayer->size() * previewLayer->devicePixelRatio();
    captureSession.setFrameBounds(pixels);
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
    if (isOnScreen())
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
    followPreviewSize();
    m_statusLine->setGeometry(rect());
    m_statusLine->raise();
}

bool CameraPreviewInternal::isOnScreen() const
{
    return isVisible() && !window()->isMinimized();
}

void CameraPreviewInternal::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Shown on a screen, its pixel ratio is known.
    followPreviewSize();
    followVisibility();
}

void CameraPreviewInternal::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    followVisibility();
}

bool CameraPreviewInternal::eventFilter(QObject* watched, QEvent* event)
{
    // Minimising changes only the window's state: its children get no event of their own.
    if (watched == m_watchedWindow && event->type() == QEvent::WindowStateChange)
        followVisibility();
    return QWidget::eventFilter(watched, event);
}

void CameraPreviewInternal::followVisibility()
{
    // The preview may be placed into another window after it was made.
    if (window() != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        if (m_watchedWindow != this)
            m_watchedWindow->installEventFilter(this);
        else
            m_watchedWindow = nullptr;
    }
    if (isOnScreen())
        captureSession.startRunning();
    else
        stopSession();
}

QString CameraPreviewInternal::statusLine() const
{
    return m_statusLine->isHidden() ? QString() : m_statusLine->text();
}

QString CameraPreviewInternal::statusMessage(VideoInputStatus status)
{
    switch (status) {
    case VideoInputStatus::Ok:
        return {};
    case VideoInputStatus::Busy:
        return tr("In use by another application");
    case VideoInputStatus::NoPermission:
        return tr("No access to the camera: join the \"video\" group and log in again");
    case VideoInputStatus::NotCaptureDevice:
        return tr("Not a video capture device");
    case VideoInputStatus::Gone:
        return tr("The camera is no longer connected");
    case VideoInputStatus::Failed:
        break;
    }
    return tr("The camera's picture could not be started");
}

QString CameraPreviewInternal::busyMessage(const QList<NodeHolders::Holder>& holders)
{
    if (holders.isEmpty())
        return tr("In use by another user's program");
    return tr("In use by %1").arg(NodeHolders::describe(holders, {}));
}

void CameraPreviewInternal::showInputStatus(VideoInputStatus status)
{
    std::optional<QList<NodeHolders::Holder>> holders;
    if (status == VideoInputStatus::Busy && captureSession.input())
        holders = captureSession.input()->holders();
    m_statusLine->setText(holders ? busyMessage(*holders) : statusMessage(status));
    m_statusLine->setVisible(status != VideoInputStatus::Ok);
    m_statusLine->raise();
}
