#include "views/OrientationView.h"

#include "views/SliderRow.h"
#include "views/ValueSlider.h"

#include <QVBoxLayout>

OrientationView::OrientationView(DeviceController& controller, QWidget* parent)
    : ControllerPanel(QStringLiteral("Zoom/Pan/Tilt"), controller, parent)
    , m_zoom(new SliderRow(QStringLiteral("Zoom:"), this))
    , m_tilt(new SliderRow(QStringLiteral("Tilt:"), this))
    , m_pan(new SliderRow(QStringLiteral("Pan:"), this))
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(panelMargins);
    stack->setSpacing(3);
    stack->addWidget(m_zoom);
    stack->addWidget(m_tilt);
    stack->addWidget(m_pan);

    connect(m_zoom->slider(), &ValueSlider::valueSet, this,
            [this](float v) { write(&DeviceController::zoomAbsolute, [v](auto& p) { p.setValue(v); }); });
    // The pan/tilt control carries both angles; each slider sets only its own one, and the
    // property sends the pair with the other angle as cached.
    connect(m_tilt->slider(), &ValueSlider::valueSet, this,
            [this](float v) { write(&DeviceController::panTiltAbsolute, [v](auto& p) { p.setValue1(v); }); });
    connect(m_pan->slider(), &ValueSlider::valueSet, this,
            [this](float v) { write(&DeviceController::panTiltAbsolute, [v](auto& p) { p.setValue2(v); }); });

    refreshNow();
}

void OrientationView::refresh(DeviceController& controller)
{
    const auto& zoom = *controller.zoomAbsolute.get();
    m_zoom->slider()->display(zoom.minimum, zoom.maximum, zoom.value(), zoom.isCapable);
    const auto& panTilt = *controller.panTiltAbsolute.get();
    m_tilt->slider()->display(panTilt.minimum1, panTilt.maximum1, panTilt.value1(), panTilt.isCapable);
    m_pan->slider()->display(panTilt.minimum2, panTilt.maximum2, panTilt.value2(), panTilt.isCapable);
}
