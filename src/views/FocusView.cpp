#include "views/FocusView.h"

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

    connect(m_auto, &QCheckBox::toggled, this,
            [this](bool on) { write(&DeviceController::focusAuto, [on](auto& p) { p.setValue(on); }); });
    connect(m_position, &ValueSlider::valueSet, this,
            [this](float v) { write(&DeviceController::focusAbsolute, [v](auto& p) { p.setValue(v); }); });

    refreshNow();
}

void FocusView::refresh(DeviceController& controller)
{
    const auto& automatic = *controller.focusAuto.get();
    {
        const QSignalBlocker blocker(m_auto);
        m_auto->setChecked(automatic.value());
    }
    m_auto->setEnabled(automatic.isCapable);
    // Left usable under autofocus: the camera decides whether it takes a position then.
    const auto& position = *controller.focusAbsolute.get();
    m_position->display(position.minimum, position.maximum, position.value(), position.isCapable,
                         position.resolution);
}
