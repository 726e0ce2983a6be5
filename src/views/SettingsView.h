#pragma once

// Stand-in until the settings tabs are merged; replaced by the real class.
#include <QGroupBox>

class DevicesManager;

class SettingsView : public QGroupBox {
    Q_OBJECT
public:
    explicit SettingsView(DevicesManager& manager, QWidget* parent = nullptr);
};
