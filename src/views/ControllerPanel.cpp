#include "views/ControllerPanel.h"

#include "views/DeferredRefresh.h"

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
