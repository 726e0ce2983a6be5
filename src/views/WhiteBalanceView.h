#pragma once

#include "views/ControllerPanel.h"

class QCheckBox;
class ValueSlider;

// "White Balance": the automatic switch and the colour temperature.
class WhiteBalanceView : public ControllerPanel {
    Q_OBJECT
public:
    explicit WhiteBalanceView(DeviceController& controller, QWidget* parent = nullptr);

protected:
    void refresh(DeviceController& controller) override;

private:
    QCheckBox* m_auto;
    ValueSlider* m_temperature;
};
