#pragma once

#include <QWidget>

class DeviceController;

// The "Basic" tab for a camera with UVC access: exposure, image and white balance.
class BasicSettings : public QWidget {
    Q_OBJECT
public:
    explicit BasicSettings(DeviceController& controller, QWidget* parent = nullptr);

    DeviceController& controller;
};
