#pragma once

#include <QWidget>

class DeviceController;

// The "Advanced" tab for a camera with UVC access: power line, backlight, zoom/pan/tilt, focus.
class AdvancedView : public QWidget {
    Q_OBJECT
public:
    explicit AdvancedView(DeviceController& controller, QWidget* parent = nullptr);

    DeviceController& controller;
};
