#pragma once

#include "model/DeviceController.h"

#include <QGroupBox>
#include <QMargins>
#include <QPointer>

#include <memory>

class DeferredRefresh;

// Group boxes nest three deep in the 450-point-wide window (settings, panel, row); lean side
// margins leave the 300-point sliders room beside their labels (the group box's frame already
// keeps them off its edge).
inline constexpr QMargins panelMargins{2, 4, 2, 4};

// The common part of the control panels: a titled group box over one camera's controller that
// shows the controller's values again after each change it announces.
//
// A panel writes only on the user's action, through write(), which assigns the property object
// back to the controller so that every panel over it redraws. A refresh shows values with the
// widgets' signals blocked, so it never sends anything to the camera.
//
// The controller is watched, not owned: should its camera go away while the panel is still on
// screen (the settings area is rebuilt on the next turn of the event loop), the panel does nothing.
class ControllerPanel : public QGroupBox {
    Q_OBJECT
public:
    ControllerPanel(const QString& title, DeviceController& controller, QWidget* parent = nullptr);

    DeviceController* controller() const { return m_controller; }

protected:
    // Shows the controller's present values and enabled states.
    virtual void refresh(DeviceController& controller) = 0;
    // Derived constructors call this once their widgets exist.
    void refreshNow();

    // The change runs on the camera's I/O thread; once the camera has answered, the property is
    // assigned back so that every panel shows the cached value (the previous one again when the
    // camera refused). A change of the same value of the same property still waiting for its turn
    // is replaced: a drag sends its latest position next.
    template <typename Property, typename Change>
    void write(Published<std::shared_ptr<Property>> DeviceController::*published, Change&& change)
    {
        if (!m_controller)
            return;
        auto& field = (*m_controller).*published;
        auto property = field.get();
        if (!property)
            return;
        // One address per kind of change, so that the two values of pan/tilt are kept apart.
        static const char changeKind = 0;
        QPointer<DeviceController> controller = m_controller;
        m_controller->request([property, change = std::forward<Change>(change)] { change(*property); },
                              [controller, published, property] {
                                  if (controller)
                                      ((*controller).*published).set(property);
                              },
                              {&field, &changeKind});
    }

private:
    QPointer<DeviceController> m_controller;
    DeferredRefresh* m_refresh;
};
