#pragma once

#include "views/ControllerPanel.h"

#include <array>

class SliderRow;

// "Image": brightness, contrast, saturation and sharpness, each enabled by its own capability.
class ImageView : public ControllerPanel {
    Q_OBJECT
public:
    explicit ImageView(DeviceController& controller, QWidget* parent = nullptr);

protected:
    void refresh(DeviceController& controller) override;

private:
    std::array<SliderRow*, 4> m_rows{};
};
