#include "views/PowerLineView.h"

#include "views/SegmentedControl.h"

#include <QAbstractButton>
#include <QHBoxLayout>

namespace {

// Segment i is the UVC power line frequency value i: 0 disabled, 1 50 Hz, 2 60 Hz, 3 auto.
int segmentFor(float value)
{
    for (int i = 0; i < 4; ++i) {
        if (value == static_cast<float>(i))
            return i;
    }
    return -1;
}

} // namespace

PowerLineView::PowerLineView(DeviceController& controller, QWidget* parent)
    : ControllerPanel(tr("Powerline Frequency"), controller, parent)
    , m_frequency(new SegmentedControl({tr("Disabled"), tr("50 Hz"), tr("60 Hz"), tr("Auto")}, this))
{
    // The control has no label of its own; the group's title names it.
    m_frequency->setAccessibleName(title());
    m_frequency->setSegmentWidth(100);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(panelMargins);
    row->addStretch(1);
    row->addWidget(m_frequency, 0, Qt::AlignVCenter);
    row->addStretch(1);

    connect(m_frequency, &SegmentedControl::segmentPicked, this, [this](int index) {
        const auto value = static_cast<float>(index);
        write(&DeviceController::powerLineFrequency, [value](auto& p) { p.setValue(value); });
    });

    refreshNow();
}

void PowerLineView::refresh(DeviceController& controller)
{
    const auto& frequency = *controller.powerLineFrequency.get();
    m_frequency->setSelectedIndex(frequency.control->hasKnownValue ? segmentFor(frequency.value()) : -1);
    m_frequency->setEnabled(frequency.isCapable);
    // Many cameras offer 0..2 only: a segment the camera would refuse is not offered, rather than
    // snapping back without a word when picked.
    for (int i = 0; i < m_frequency->count(); ++i) {
        const auto value = static_cast<float>(i);
        const bool offered = value >= frequency.minimum && value <= frequency.maximum;
        QAbstractButton* segment = m_frequency->button(i);
        segment->setEnabled(offered);
        segment->setToolTip(offered ? QString() : tr("This camera does not offer this setting."));
    }
}
