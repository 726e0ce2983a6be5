#pragma once

#include "views/ControllerPanel.h"

class SegmentedControl;
class SliderRow;

// "Exposure": the auto-exposure mode and, for manual exposure only, exposure time and gain.
class ExposureView : public ControllerPanel {
    Q_OBJECT
public:
    explicit ExposureView(DeviceController& controller, QWidget* parent = nullptr);

protected:
    void refresh(DeviceController& controller) override;

private:
    SegmentedControl* m_mode;
    SliderRow* m_exposureTime;
    SliderRow* m_gain;
};
