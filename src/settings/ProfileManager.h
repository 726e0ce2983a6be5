#pragma once

#include "platform/desktop/DefaultsStore.h"
#include "foundation/ObservableObject.h"
#include "foundation/Published.h"
#include "settings/DeviceSettings.h"
#include "settings/Profile.h"

#include <QList>

#include <functional>
#include <optional>
#include <QString>

// The user's named profiles as one ordered list (order of addition), kept in the defaults store
// under "profiles" as the UTF-8 JSON text of the whole list, stored as binary data. Every
// change announces itself once (objectWillChange and the subscribers of `profiles`) before the
// list changes, and the whole list is written back after it.
//
// The store is shared with corvanectl, which may change the list while the application runs, so
// every change re-reads the stored list under the store's write lock, changes that, and writes
// it back before letting go (nothing either program wrote is lost); reload() takes in a change
// made from outside.
//
// A stored list that cannot be read leaves the list empty. Before the first save replaces such
// a value it is copied to a backup key, so the user's profiles can still be recovered: the
// first to "profiles.backup", each later distinct one to "profiles.backup.2", ".3", ...; a
// backup is never replaced and a value already kept is not stored twice (see saveProfiles()).
class ProfileManager : public ObservableObject {
    Q_OBJECT
public:
    static constexpr const char* kProfilesKey = "profiles";
    static constexpr const char* kBackupKey = "profiles.backup";

    // Where the n-th distinct unreadable list is kept (n from 1): kBackupKey, then kBackupKey.n.
    static QString backupKey(int number);

    // Loads the list from the store; writes nothing.
    explicit ProfileManager(DefaultsStore& store, QObject* parent = nullptr);

    // The application's instance over DefaultsStore::standard(), made on first use.
    static ProfileManager& shared();

    Published<QList<Profile>> profiles{QList<Profile>{}, [this] { emit objectWillChange(); }};

    // Appends a user profile; the name is not checked, so duplicates and "" make new entries.
    void addProfile(const QString& name, const DeviceSettings& settings);
    // Removes the first profile of that name; no name match, no change and no save.
    void deleteProfile(const Profile& profile);
    // Replaces the first profile of that name in place with a user profile holding settings.
    void updateProfile(const Profile& profile, const DeviceSettings& settings);
    // The same at the position the user chose, so that of two profiles with one name the chosen
    // one changes. Only when that position still holds a profile of the given name: otherwise
    // the list moved under the choice, and nothing changes (false).
    bool deleteProfileAt(qsizetype position, const Profile& profile);
    bool updateProfileAt(qsizetype position, const Profile& profile, const DeviceSettings& settings);
    // Writes the whole list. Nothing is written when the list has no JSON form.
    void saveProfiles();

    // Takes in the stored list when it differs from the one held (announcing it once); a stored
    // value that cannot be read changes nothing here.
    void reload();
    // The first profile of that name in the list, if any.
    std::optional<Profile> profileNamed(const QString& name) const;
    // False when the last change could not be stored (the store's lock or file failed).
    bool lastChangeStored() const { return m_lastChangeStored; }

private:
    qsizetype indexOf(const Profile& profile) const;
    static bool holds(const QList<Profile>& list, qsizetype position, const Profile& profile);
    // Runs `change` over the freshly stored list (or the held one, when the stored value cannot
    // be read); when it reports a change, the result is published and saved.
    void changeStoredList(const std::function<bool(QList<Profile>&)>& change);
    void publishIfDifferent(QList<Profile> list);
    bool backUpUnreadableValue();

    DefaultsStore& m_store;
    // Set when loading found a stored value that is not a readable list; cleared once the value
    // has been dealt with by the first save.
    bool m_unreadableValueStored = false;
    bool m_lastChangeStored = true;
};
