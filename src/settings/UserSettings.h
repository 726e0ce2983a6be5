#pragma once

#include "platform/desktop/DefaultsStore.h"
#include "platform/desktop/LoginItemService.h"
#include "foundation/ObservableObject.h"
#include "foundation/Published.h"
#include "settings/RefreshSettingsRate.h"

#include <QString>

#include <optional>

// The application's preferences, read from the defaults store when made and written back as
// soon as each one is assigned:
//
//   openAtLogin         "login"      boolean   (false when nothing is stored)
//   readRate            "readRate"   double    (the rate's period; disabled when no rate matches)
//   writeRate           "writeRate"  double
//   lastSelectedDevice  "lastDevice" string    (removed when absent)
//   keepRunningInBackground "background" boolean (false when nothing is stored)
//
// Each property announces an assignment (objectWillChange, then its subscribers with the new
// value, also when it equals the old one) before it holds the value; the write-back follows.
// Assigning openAtLogin also registers or unregisters the login launcher. When the login-item
// service refuses, or the store cannot keep the new "login", the property goes back to its
// previous value, announcing that too, so a switch showing it springs back; "login" and the
// registration keep what they held.
class UserSettings : public ObservableObject {
    Q_OBJECT
public:
    // Reads the preferences; registers nothing with the login-item service. Both the store
    // and the service must outlive this object.
    UserSettings(DefaultsStore& store, LoginItemService& loginItems, QObject* parent = nullptr);

    // The application's instance over DefaultsStore::standard() and XDG autostart entries, made
    // on first use and never destroyed.
    static UserSettings& shared();

    Published<bool> openAtLogin{false, [this] { emit objectWillChange(); },
                                [this](const bool& enabled) { writeBackOpenAtLogin(enabled); }};
    Published<RefreshSettingsRate> readRate{RefreshSettingsRate::disabled, [this] { emit objectWillChange(); },
                                            [this](const RefreshSettingsRate& rate) { writeBackRate(kReadRateKey, rate); }};
    Published<RefreshSettingsRate> writeRate{RefreshSettingsRate::disabled, [this] { emit objectWillChange(); },
                                             [this](const RefreshSettingsRate& rate) { writeBackRate(kWriteRateKey, rate); }};
    Published<std::optional<QString>> lastSelectedDevice{
        std::nullopt, [this] { emit objectWillChange(); },
        [this](const std::optional<QString>& device) { writeBackLastSelectedDevice(device); }};

    // While on, closing the window hides it and the cameras stay served; a start at login shows
    // no window.
    Published<bool> keepRunningInBackground{false, [this] { emit objectWillChange(); },
                                            [this](const bool& on) { writeBackKeepRunningInBackground(on); }};

    static constexpr const char* kLoginKey = "login";
    static constexpr const char* kBackgroundKey = "background";
    static constexpr const char* kReadRateKey = "readRate";
    static constexpr const char* kWriteRateKey = "writeRate";
    static constexpr const char* kLastDeviceKey = "lastDevice";

private:
    void writeBackOpenAtLogin(bool enabled);
    void writeBackRate(const char* key, RefreshSettingsRate rate);
    void writeBackLastSelectedDevice(const std::optional<QString>& device);
    void writeBackKeepRunningInBackground(bool on);
    RefreshSettingsRate storedRate(const char* key) const;

    DefaultsStore& m_store;
    LoginItemService& m_loginItems;
    // The login state the service last accepted (or the stored one): what a refused change
    // returns to.
    bool m_acceptedOpenAtLogin = false;
    bool m_restoringOpenAtLogin = false;
};
