#pragma once

#include "platform/desktop/LoginItemService.h"

#include <QString>

#include <vector>

// The desktop's login items as the test tells them to answer (accepting unless told to refuse),
// with every registration asked of them, so no test touches the user's autostart folder.
class FakeLoginItemService : public LoginItemService {
public:
    struct Call {
        QString identifier;
        bool enabled;
    };

    bool setEnabled(const QString& bundleIdentifier, bool enabled) override;

    bool accept = true;
    std::vector<Call> calls;
};
