/*
 * Shows backlight compensation as an Off/On segmented control. Picking a segment writes its index
 * as the value through the panel's write(), so Off gives 0 and On gives 1. refresh() reads the
 * controller back and selects the matching segment, or none, and enables the control only while
 * the camera is capable.
 */
#include "views/BacklightView.h"

#include "views/SegmentedControl.h"

#include <QHBoxLayout>

BacklightView::BacklightView(DeviceController& controller, QWidget* parent)
    : ControllerPanel(tr("Backlight Compensation"), controller, parent)
    , m_compensation(new SegmentedControl({tr("Off"), tr("On")}, this))
{
    // The control has no label of its own; the group's title names it.
    m_compensation->setAccessibleName(title());
    m_compensation->setFrame({300, 20});
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(panelMargins);
    row->addStretch(1);
    row->addWidget(m_compensation, 0, Qt::AlignVCenter);

    connect(m_compensation, &SegmentedControl::segmentPicked, this, [this](int index) {
        // The segment index is the value: 0 for Off, 1 for On.
        const auto value = static_cast<float>(index);
        write(&DeviceController::backlightCompensation, [value](auto& p) { p.setValue(value); });
    });

    refreshNow();
}

void BacklightView::refresh(DeviceController& controller)
{
    const auto& compensation = *controller.backlightCompensation.get();
    const float value = compensation.value();
    const bool known = compensation.control->hasKnownValue;
    // An unknown value, or any level other than 0 or 1 (for example 2), selects index -1, so no
    // segment is selected.
    m_compensation->setSelectedIndex(!known ? -1 : value == 0.0f ? 0 : value == 1.0f ? 1 : -1);
    m_compensation->setEnabled(compensation.isCapable);
}
