#include "SettingsFixture.h"

UserSettings& SettingsFixture::makeSettings()
{
    settings = std::make_unique<UserSettings>(*store, loginItems);
    return *settings;
}

std::optional<QString> SettingsFixture::storedLastDevice() const
{
    return store->stringForKey(QStringLiteral("lastDevice"));
}
