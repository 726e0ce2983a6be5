#include "views/OrientationView.h"

#include "views/SliderRow.h"
#include "views/ValueSlider.h"

#include <QVBoxLayout>

OrientationView::OrientationView(DeviceController& controller, QWidget* parent)
    : ControllerPanel(tr("Zoom/Pan/Tilt"), controller, parent)
    , m_zoom(new SliderRow(tr("&Zoom:"), this))
    , m_tilt(new SliderRow(tr("&Tilt:"), this))
    , m_pan(new SliderRow(tr("&Pan:"), this))
{
    // UVC gives pan and tilt in arc seconds; the model keeps them in whole degrees.
    m_tilt->slider()->setUnit(ValueSlider::Unit::degrees);
    m_pan->slider()->setUnit(ValueSlider::Unit::degrees);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(panelMargins);
    stack->setSpacing(3);
    stack->addWidget(m_zoom);
    stack->addWidget(m_tilt);
    stack->addWidget(m_pan);

    connectSlider(m_zoom->slider(), &DeviceController::zoomAbsolute,
                  [](NumberCaptureDeviceProperty& p, float v) { p.setValue(v); });
    // The pan/tilt control carries both angles; each slider sets only its own one, and the
    // property sends the pair with the other angle as cached.
    connectSlider(m_tilt->slider(), &DeviceController::panTiltAbsolute,
                  [](MultipleCaptureDeviceProperty& p, float v) { p.setValue1(v); });
    connectSlider(m_pan->slider(), &DeviceController::panTiltAbsolute,
                  [](MultipleCaptureDeviceProperty& p, float v) { p.setValue2(v); });

    refreshNow();
}

void OrientationView::refresh(DeviceController& controller)
{
    const auto& zoom = *controller.zoomAbsolute.get();
    m_zoom->slider()->display(zoom.minimum, zoom.maximum, knownValue(zoom, zoom.value()), zoom.isCapable,
                              zoom.resolution);
    const auto& panTilt = *controller.panTiltAbsolute.get();
    m_tilt->slider()->display(panTilt.minimum1, panTilt.maximum1, knownValue(panTilt, panTilt.value1()),
                              panTilt.isCapable, panTilt.resolution1);
    m_pan->slider()->display(panTilt.minimum2, panTilt.maximum2, knownValue(panTilt, panTilt.value2()),
                             panTilt.isCapable, panTilt.resolution2);
}
