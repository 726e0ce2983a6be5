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

bool ProfileManager::holds(qsizetype position, const Profile& profile) const
{
    const QList<Profile>& list = profiles.get();
    return position >= 0 && position < list.size() && list[position] == profile;
}

bool ProfileManager::deleteProfileAt(qsizetype position, const Profile& profile)
{
    if (!holds(position, profile))
        return false;
    QList<Profile> list = profiles.get();
    list.removeAt(position);
    profiles = std::move(list);
    saveProfiles();
    return true;
}

bool ProfileManager::updateProfileAt(qsizetype position, const Profile& profile, const DeviceSettings& settings)
{
    if (!holds(position, profile))
        return false;
    QList<Profile> list = profiles.get();
    list[position] = Profile(profile.name, settings);
    profiles = std::move(list);
    saveProfiles();
    return true;
}

void ProfileManager::addProfile(const QString& name, const DeviceSettings& settings)
{
    QList<Profile> list = profiles.get();
    list.append(Profile(name, settings));
    profiles = std::move(list);
    saveProfiles();
}

void ProfileManager::deleteProfile(const Profile& profile)
{
    deleteProfileAt(indexOf(profile), profile);
}

void ProfileManager::updateProfile(const Profile& profile, const DeviceSettings& settings)
{
    updateProfileAt(indexOf(profile), profile, settings);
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
