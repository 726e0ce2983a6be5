#include "views/ProfileSelector.h"

ProfileSelector::ProfileSelector(DevicesManager&, ProfileManager&, QWidget* parent) : QGroupBox(tr("Profile"), parent) {}
