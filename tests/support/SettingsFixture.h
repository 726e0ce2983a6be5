#pragma once

#include "support/FakeLoginItemService.h"
#include "support/TestStores.h"

#include "platform/desktop/DefaultsStore.h"
#include "settings/UserSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// Preferences over a store file of the test's own and login items that accept unless told
// otherwise, so no test touches the user's settings or autostart folder.
class SettingsFixture : public ::testing::Test {
protected:
    // The preferences as the application starts with them, after what the test stored.
    UserSettings& makeSettings();

    std::optional<QString> storedLastDevice() const;

    TestStores stores;
    DefaultsStore* const store = &stores.store();
    FakeLoginItemService loginItems;
    std::unique_ptr<UserSettings> settings;
};
