#include "FakeLoginItemService.h"

bool FakeLoginItemService::setEnabled(const QString& bundleIdentifier, bool enabled)
{
    calls.push_back({bundleIdentifier, enabled});
    return accept;
}
