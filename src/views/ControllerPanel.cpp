#include "views/ControllerPanel.h"

#include "views/DeferredRefresh.h"

#include <QCheckBox>
#include <QSignalBlocker>

ControllerPanel::ControllerPanel(const QString& title, DeviceController& controller, QWidget* parent)
    : QGroupBox(title, parent), m_controller(&controller), m_refresh(new DeferredRefresh(this, [this] { refreshNow(); }))
{
    m_refresh->watch(controller);
}

void ControllerPanel::refreshNow()
{
    if (m_controller)
        refresh(*m_controller);
}

void ControllerPanel::connectSwitch(QCheckBox* box,
                                    Published<std::shared_ptr<BoolCaptureDeviceProperty>> DeviceController::*published)
{
    // clicked, not toggled: from the partially-checked state a click checks the switch, which
    // toggled does not report (the box counts as checked in both states).
    connect(box, &QCheckBox::clicked, this, [this, box, published] {
        const bool on = box->checkState() != Qt::Unchecked;
        box->setTristate(false);
        write(published, [on](BoolCaptureDeviceProperty& p) { p.setValue(on); });
    });
}

void ControllerPanel::showSwitch(QCheckBox* box, std::optional<bool> on)
{
    const QSignalBlocker blocker(box);
    box->setTristate(!on.has_value());
    box->setCheckState(!on ? Qt::PartiallyChecked : *on ? Qt::Checked : Qt::Unchecked);
}
