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

void ControllerPanel::showSwitch(QCheckBox* box, std::optional<bool> on)
{
    const QSignalBlocker blocker(box);
    box->setTristate(!on.has_value());
    box->setCheckState(!on ? Qt::PartiallyChecked : *on ? Qt::Checked : Qt::Unchecked);
}
