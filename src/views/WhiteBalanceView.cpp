#include "views/WhiteBalanceView.h"

#include "views/ValueField.h"
#include "views/ValueSlider.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QSignalBlocker>

WhiteBalanceView::WhiteBalanceView(DeviceController& controller, QWidget* parent)
    : ControllerPanel(tr("White Balance"), controller, parent)
    , m_auto(new QCheckBox(tr("Auto"), this))
    , m_temperature(new ValueSlider(this))
{
    // The slider has no label of its own; the group's title names it.
    m_temperature->setAccessibleName(title());
    m_temperature->setUnit(ValueSlider::Unit::kelvin);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(panelMargins);
    row->addWidget(m_auto, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(m_temperature, 0, Qt::AlignVCenter);
    row->addWidget(m_temperature->valueField(), 0, Qt::AlignVCenter);

    connectSwitch(m_auto, &DeviceController::whiteBalanceAuto);
    connectSlider(m_temperature, &DeviceController::whiteBalance, [](NumberCaptureDeviceProperty& p, float v) { p.setValue(v); });

    refreshNow();
}

void WhiteBalanceView::refresh(DeviceController& controller)
{
    // The switch is never disabled: a camera without automatic white balance refuses the change
    // and the switch shows the cached state again on the next refresh.
    const auto& autoProperty = *controller.whiteBalanceAuto.get();
    const bool automatic = autoProperty.value();
    // Unknown only where the camera has the switch and did not say how it stands.
    const bool known = !autoProperty.isCapable || autoProperty.control->hasKnownValue;
    showSwitch(m_auto, known ? std::optional<bool>(automatic) : std::nullopt);
    // Follows the switch alone, not the temperature control's capability.
    const auto& temperature = *controller.whiteBalance.get();
    m_temperature->display(temperature.minimum, temperature.maximum, knownValue(temperature, temperature.value()),
                           !automatic, temperature.resolution);
}
