#pragma once

#include "views/ControllerPanel.h"

class SegmentedControl;

// "Backlight Compensation": off or on. UVC allows a level above 1; such a level shows neither.
class BacklightView : public ControllerPanel {
    Q_OBJECT
public:
    explicit BacklightView(DeviceController& controller, QWidget* parent = nullptr);

protected:
    void refresh(DeviceController& controller) override;

private:
    SegmentedControl* m_compensation;
};
