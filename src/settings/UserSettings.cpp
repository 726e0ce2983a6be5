#include "settings/UserSettings.h"

#include "platform/desktop/XdgAutostartLoginItemService.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcUserSettings, "corvane.settings.preferences")

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

// The launcher's identifier, which its autostart entry is named after.
const QString& helperBundleIdentifier()
{
    static const QString identifier = QStringLiteral(CORVANE_HELPER_BUNDLE_ID);
    return identifier;
}

} // namespace

UserSettings::UserSettings(DefaultsStore& store, LoginItemService& loginItems, QObject* parent)
    : ObservableObject(parent), m_store(store), m_loginItems(loginItems)
{
    m_acceptedOpenAtLogin = m_store.boolForKey(key(kLoginKey));
    openAtLogin.setSilently(m_acceptedOpenAtLogin);
    readRate.setSilently(storedRate(kReadRateKey));
    writeRate.setSilently(storedRate(kWriteRateKey));
    lastSelectedDevice.setSilently(m_store.stringForKey(key(kLastDeviceKey)));
    keepRunningInBackground.setSilently(m_store.boolForKey(key(kBackgroundKey)));
}

UserSettings& UserSettings::shared()
{
    static XdgAutostartLoginItemService* const loginItems = new XdgAutostartLoginItemService();
    static UserSettings* const instance = new UserSettings(DefaultsStore::standard(), *loginItems);
    return *instance;
}

RefreshSettingsRate UserSettings::storedRate(const char* name) const
{
    return refreshSettingsRateFromRawValue(m_store.doubleForKey(key(name))).value_or(RefreshSettingsRate::disabled);
}

void UserSettings::writeBackOpenAtLogin(bool enabled)
{
    if (m_restoringOpenAtLogin)
        return;
    if (m_loginItems.setEnabled(helperBundleIdentifier(), enabled)) {
        if (m_store.setBool(key(kLoginKey), enabled)) {
            m_acceptedOpenAtLogin = enabled;
            return;
        }
        // The next start would read the old "login" and show a switch that disagrees with the
        // desktop's autostart entry, so a change that cannot be stored is undone and refused.
        qCWarning(lcUserSettings).noquote() << "The login item change could not be stored; it is undone";
        m_loginItems.setEnabled(helperBundleIdentifier(), m_acceptedOpenAtLogin);
        // The store keeps the failed write in memory and would save it if it could later on.
        m_store.setBool(key(kLoginKey), m_acceptedOpenAtLogin);
    } else {
        qCWarning(lcUserSettings).noquote() << "The login item" << helperBundleIdentifier() << "could not be"
                                            << (enabled ? "registered" : "unregistered");
    }
    // Leaving the switch in a position the desktop does not follow would tell the user the
    // launcher starts at login when it does not (or the other way round).
    if (enabled == m_acceptedOpenAtLogin)
        return;
    m_restoringOpenAtLogin = true;
    openAtLogin.set(m_acceptedOpenAtLogin);
    m_restoringOpenAtLogin = false;
}

void UserSettings::writeBackRate(const char* name, RefreshSettingsRate rate)
{
    m_store.setDouble(key(name), rawValue(rate));
}

void UserSettings::writeBackLastSelectedDevice(const std::optional<QString>& device)
{
    if (device)
        m_store.setString(key(kLastDeviceKey), *device);
    else
        m_store.remove(key(kLastDeviceKey));
}

void UserSettings::writeBackKeepRunningInBackground(bool on)
{
    m_store.setBool(key(kBackgroundKey), on);
}
