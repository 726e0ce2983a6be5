#pragma once

// Stand-in until the profile selector is merged; replaced by the real class.
#include <QGroupBox>

class DevicesManager;
class ProfileManager;

class ProfileSelector : public QGroupBox {
    Q_OBJECT
public:
    ProfileSelector(DevicesManager& devicesManager, ProfileManager& profileManager, QWidget* parent = nullptr);
};
