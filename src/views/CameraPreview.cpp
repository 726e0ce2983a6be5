/*
 * Wraps CameraPreviewInternal in a fixed 400 x 225 area. It hands that view the manager's selected
 * platform device at construction and again on each updateView(), and stops the session when
 * destroyed.
 */
#include "views/CameraPreview.h"

#include "model/DevicesManager.h"
#include "views/CameraPreviewInternal.h"

#include <QVBoxLayout>

CameraPreview::CameraPreview(DevicesManager& manager, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_view(new CameraPreviewInternal(selectedPlatformDevice(), QRect(), this))
{
    setFixedSize(400, 225);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

CameraPreview::~CameraPreview()
{
    m_view->stopSession();
}

void CameraPreview::updateView()
{
    m_view->updateDevice(selectedPlatformDevice());
}

std::optional<PlatformCaptureDevice> CameraPreview::selectedPlatformDevice() const
{
    const auto& selected = m_manager.selectedDevice();
    // Gives nullopt when no device is selected, and otherwise passes on the device's own optional
    // avDevice.
    return selected ? selected->avDevice : std::nullopt;
}
