#pragma once

#include "model/DeviceController.h"
#include "views/ValueSlider.h"

#include <QGroupBox>
#include <QMargins>
#include <QPointer>

#include <memory>

class DeferredRefresh;
class QCheckBox;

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
    // is replaced: a drag sends its latest position next. `answered` runs once the camera has
    // answered, before the panels redraw.
    template <typename Property, typename Change>
    void write(Published<std::shared_ptr<Property>> DeviceController::*published, Change&& change,
               std::function<void()> answered = {})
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
                              [controller, published, property, answered = std::move(answered)] {
                                  if (answered)
                                      answered();
                                  if (controller)
                                      ((*controller).*published).set(property);
                              },
                              {&field, &changeKind});
    }

    // Every value the user sets on the slider goes to the camera through `set(property, value)`;
    // the slider keeps the user's value until the camera has answered for it.
    template <typename Property, typename Set>
    void connectSlider(ValueSlider* slider, Published<std::shared_ptr<Property>> DeviceController::*published, Set set)
    {
        QPointer<ValueSlider> guarded = slider;
        connect(slider, &ValueSlider::valueSet, this, [this, guarded, published, set](float v) {
            write(published, [set, v](Property& p) { set(p, v); }, [guarded, v] {
                if (guarded)
                    guarded->settle(v);
            });
        });
    }

    // A switch shows on or off, or, for a state the camera never gave, the partially-checked
    // state; no signal is emitted.
    static void showSwitch(QCheckBox* box, std::optional<bool> on);
    // The user's click on the switch goes to the camera; from the partially-checked state a click
    // turns the switch on.
    void connectSwitch(QCheckBox* box, Published<std::shared_ptr<BoolCaptureDeviceProperty>> DeviceController::*published);

    // A value the camera never gave (its read failed): shown as unknown, never as 0.
    template <typename Property>
    static std::optional<float> knownValue(const Property& property, float value)
    {
        return property.control->hasKnownValue ? std::optional<float>(value) : std::nullopt;
    }

private:
    QPointer<DeviceController> m_controller;
    DeferredRefresh* m_refresh;
};
