#pragma once

#include "views/ControllerPanel.h"

class QCheckBox;
class ValueSlider;

// "Focus": autofocus and the focus position.
class FocusView : public ControllerPanel {
    Q_OBJECT
public:
    explicit FocusView(DeviceController& controller, QWidget* parent = nullptr);

protected:
    void refresh(DeviceController& controller) override;

private:
    QCheckBox* m_auto;
    ValueSlider* m_position;
};
