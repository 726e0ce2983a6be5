#include "views/WhiteBalanceView.h"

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

    connect(m_auto, &QCheckBox::toggled, this,
            [this](bool on) { write(&DeviceController::whiteBalanceAuto, [on](auto& p) { p.setValue(on); }); });
    connect(m_temperature, &ValueSlider::valueSet, this,
            [this](float v) { write(&DeviceController::whiteBalance, [v](auto& p) { p.setValue(v); }); });

    refreshNow();
}

void WhiteBalanceView::refresh(DeviceController& controller)
{
    // The switch is never disabled: a camera without automatic white balance refuses the change
    // and the switch shows the cached state again on the next refresh.
    const bool automatic = controller.whiteBalanceAuto.get()->value();
    {
        const QSignalBlocker blocker(m_auto);
        m_auto->setChecked(automatic);
    }
    // Follows the switch alone, not the temperature control's capability.
    const auto& temperature = *controller.whiteBalance.get();
    m_temperature->display(temperature.minimum, temperature.maximum, temperature.value(), !automatic,
                            temperature.resolution);
}
