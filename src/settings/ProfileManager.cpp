#include "settings/ProfileManager.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcProfiles, "corvane.settings.profiles")

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

} // namespace

ProfileManager::ProfileManager(DefaultsStore& store, QObject* parent)
    : ObservableObject(parent), m_store(store)
{
    const QString profilesKey = key(kProfilesKey);
    if (!m_store.contains(profilesKey))
        return;
    if (const auto data = m_store.dataForKey(profilesKey)) {
        if (auto loaded = Profile::decodeList(*data)) {
            profiles.setSilently(std::move(*loaded));
            return;
        }
    }
    m_unreadableValueStored = true;
}

ProfileManager& ProfileManager::shared()
{
    static ProfileManager* const instance = new ProfileManager(DefaultsStore::standard());
    return *instance;
}

qsizetype ProfileManager::indexOf(const Profile& profile) const
{
    return profiles.get().indexOf(profile);
}

// The row the user chose, checked against the stored list as it is now: another program may
// have changed the list since the row was shown, and then nothing is changed.
bool ProfileManager::holds(const QList<Profile>& list, qsizetype position, const Profile& profile)
{
    return position >= 0 && position < list.size() && list[position] == profile;
}

bool ProfileManager::deleteProfileAt(qsizetype position, const Profile& profile)
{
    bool done = false;
    changeStoredList([&](QList<Profile>& list) {
        if (!holds(list, position, profile))
            return false;
        list.removeAt(position);
        done = true;
        return true;
    });
    return done;
}

bool ProfileManager::updateProfileAt(qsizetype position, const Profile& profile, const DeviceSettings& settings)
{
    bool done = false;
    changeStoredList([&](QList<Profile>& list) {
        if (!holds(list, position, profile))
            return false;
        list[position] = Profile(profile.name, settings);
        done = true;
        return true;
    });
    return done;
}

void ProfileManager::addProfile(const QString& name, const DeviceSettings& settings)
{
    changeStoredList([&](QList<Profile>& list) {
        list.append(Profile(name, settings));
        return true;
    });
}

void ProfileManager::deleteProfile(const Profile& profile)
{
    changeStoredList([&](QList<Profile>& list) {
        const qsizetype index = list.indexOf(profile);
        if (index < 0)
            return false;
        list.removeAt(index);
        return true;
    });
}

void ProfileManager::updateProfile(const Profile& profile, const DeviceSettings& settings)
{
    changeStoredList([&](QList<Profile>& list) {
        const qsizetype index = list.indexOf(profile);
        if (index < 0)
            return false;
        list[index] = Profile(profile.name, settings);
        return true;
    });
}

void ProfileManager::changeStoredList(const std::function<bool(QList<Profile>&)>& change)
{
    const QString profilesKey = key(kProfilesKey);
    m_lastChangeStored = m_store.updateExclusively([&] {
        QList<Profile> list = profiles.get();
        if (m_store.contains(profilesKey)) {
            const auto data = m_store.dataForKey(profilesKey);
            auto stored = data ? Profile::decodeList(*data) : std::nullopt;
            if (stored)
                list = std::move(*stored);
            else
                m_unreadableValueStored = true;
        }
        const bool changed = change(list);
        // Also without a change of its own, the list held takes in what another program stored.
        publishIfDifferent(list);
        if (changed)
            saveProfiles();
    });
}

void ProfileManager::publishIfDifferent(QList<Profile> list)
{
    // Profiles compare by name only; the encoded lists tell a changed setting too.
    if (Profile::encodeList(list) == Profile::encodeList(profiles.get()) && list.size() == profiles.get().size())
        return;
    profiles = std::move(list);
}

void ProfileManager::reload()
{
    m_store.sync();
    const auto data = m_store.dataForKey(key(kProfilesKey));
    auto stored = data ? Profile::decodeList(*data) : std::nullopt;
    if (!stored) {
        // Someone removed the list (or left one nobody can read); keep what is held rather
        // than emptying the picker, and let the next save decide.
        return;
    }
    publishIfDifferent(std::move(*stored));
}

std::optional<Profile> ProfileManager::profileNamed(const QString& name) const
{
    // Found as the list finds a profile: by name, canonically equivalent names alike.
    Profile probe = Profile::cameraDefault();
    probe.name = name;
    const qsizetype index = indexOf(probe);
    if (index < 0)
        return std::nullopt;
    return profiles.get().at(index);
}

void ProfileManager::saveProfiles()
{
    const auto data = Profile::encodeList(profiles.get());
    if (!data)
        return;
    // The unreadable value stays where it is until a copy of it is safely kept.
    if (m_unreadableValueStored && !backUpUnreadableValue())
        return;
    m_store.setData(key(kProfilesKey), *data);
}

QString ProfileManager::backupKey(int number)
{
    const QString first = key(kBackupKey);
    return number <= 1 ? first : first + QLatin1Char('.') + QString::number(number);
}

// Losing every profile because one byte of the stored list went bad is not acceptable, so the
// value that could not be read is kept, as it was stored, under a backup key of its own. No
// backup is ever replaced: each may be the only copy of lists the user wants back, and an
// unreadable value found at a later start (a second damage, a downgrade, a hand edit) is just
// as much the user's. The same value found again (the damage survived another start) is not
// stored twice. An empty value holds no profiles and needs no backup.
bool ProfileManager::backUpUnreadableValue()
{
    m_unreadableValueStored = false;
    const QVariant unreadable = m_store.object(key(kProfilesKey));
    const bool empty = (unreadable.typeId() == QMetaType::QByteArray && unreadable.toByteArray().isEmpty())
        || (unreadable.typeId() == QMetaType::QString && unreadable.toString().isEmpty());
    if (!unreadable.isValid() || empty)
        return true;
    int number = 1;
    for (; m_store.contains(backupKey(number)); ++number) {
        const QVariant kept = m_store.object(backupKey(number));
        if (kept.typeId() == unreadable.typeId() && kept == unreadable) {
            qCWarning(lcProfiles).noquote() << "The stored profile list could not be read and is replaced; the same"
                                            << "list is already kept under" << backupKey(number);
            return true;
        }
    }
    const QString target = backupKey(number);
    if (!m_store.setObject(target, unreadable)) {
        qCWarning(lcProfiles).noquote() << "The stored profile list could not be read, and keeping it under" << target
                                        << "failed; it is not replaced";
        // The store keeps a failed write in memory; taken back, so that the next save tries
        // again instead of finding the copy "already kept".
        m_store.remove(target);
        m_unreadableValueStored = true;
        return false;
    }
    qCWarning(lcProfiles).noquote() << "The stored profile list could not be read; it is kept under" << target;
    return true;
}
