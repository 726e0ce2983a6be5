#pragma once

#include "views/ControllerPanel.h"

class SegmentedControl;

// "Powerline Frequency": the anti-flicker setting, one segment per UVC encoding.
class PowerLineView : public ControllerPanel {
    Q_OBJECT
public:
    explicit PowerLineView(DeviceController& controller, QWidget* parent = nullptr);

protected:
    void refresh(DeviceController& controller) override;

private:
    SegmentedControl* m_frequency;
};
