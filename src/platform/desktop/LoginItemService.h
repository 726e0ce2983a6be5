#pragma once

#include <QString>

// The desktop's list of programs started at login. The application registers its launcher
// there under the launcher's bundle identifier.
class LoginItemService {
public:
    virtual ~LoginItemService();

    // Registers (enabled) or unregisters the launcher with this bundle identifier. True when the
    // desktop will (or will no longer) start it at the next login; false when the change could
    // not be made, in which case the previous registration is left as it was.
    virtual bool setEnabled(const QString& bundleIdentifier, bool enabled) = 0;
};
