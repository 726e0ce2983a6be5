#pragma once

#include "views/ControllerPanel.h"

class SliderRow;

// "Zoom/Pan/Tilt": absolute zoom and the two angles of the pan/tilt control.
class OrientationView : public ControllerPanel {
    Q_OBJECT
public:
    explicit OrientationView(DeviceController& controller, QWidget* parent = nullptr);

protected:
    void refresh(DeviceController& controller) override;

private:
    SliderRow* m_zoom;
    SliderRow* m_tilt;
    SliderRow* m_pan;
};
