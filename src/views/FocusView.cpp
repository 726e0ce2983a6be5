#include "views/FocusView.h"

#include "views/ValueField.h"
#include "views/ValueSlider.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QSignalBlocker>

FocusView::FocusView(DeviceController& controller, QWidget* parent)
    : ControllerPanel(tr("Focus"), controller, parent)
    , m_auto(new QCheckBox(tr("Auto"), this))
    , m_position(new ValueSlider(this))
{
    // The slider has no label of its own; the group's title names it.
    m_position->setAccessibleName(title());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(panelMargins);
    row->addWidget(m_auto, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(m_position, 0, Qt::AlignVCenter);
    row->addWidget(m_position->valueField(), 0, Qt::AlignVCenter);

    connectSwitch(m_auto, &DeviceController::focusAuto);
    connectSlider(m_position, &DeviceController::focusAbsolute, [](NumberCaptureDeviceProperty& p, float v) { p.setValue(v); });

    refreshNow();
}

void FocusView::refresh(DeviceController& controller)
{
    const auto& automatic = *controller.focusAuto.get();
    const bool known = !automatic.isCapable || automatic.control->hasKnownValue;
    showSwitch(m_auto, known ? std::optional<bool>(automatic.value()) : std::nullopt);
    m_auto->setEnabled(automatic.isCapable);
    // Left usable under autofocus: the camera decides whether it takes a position then.
    const auto& position = *controller.focusAbsolute.get();
    m_position->display(position.minimum, position.maximum, knownValue(position, position.value()),
                        position.isCapable, position.resolution);
}
