#pragma once

#include "platform/desktop/DefaultsStore.h"
#include "settings/UserSettings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// Preferences over a store file of the test's own and a login-item service that accepts
// everything, so no test touches the user's settings or autostart folder.
class SettingsFixture : public ::testing::Test {
protected:
    class AcceptingLoginItems : public LoginItemService {
    public:
        bool setEnabled(const QString&, bool) override { return true; }
    };

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        store = std::make_unique<DefaultsStore>(m_dir.filePath(QStringLiteral("defaults.ini")));
    }

    // The preferences as the application starts with them, after what the test stored.
    UserSettings& makeSettings()
    {
        settings = std::make_unique<UserSettings>(*store, loginItems);
        return *settings;
    }

    std::optional<QString> storedLastDevice() const { return store->stringForKey(QStringLiteral("lastDevice")); }

    QTemporaryDir m_dir;
    std::unique_ptr<DefaultsStore> store;
    AcceptingLoginItems loginItems;
    std::unique_ptr<UserSettings> settings;
};
