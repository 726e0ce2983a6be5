#include "settings/CameraProfileAssignments.h"

#include "platform/desktop/DefaultsStore.h"
#include "settings/ProfileManager.h"

#include <QUrl>

CameraProfileAssignments::CameraProfileAssignments(DefaultsStore& store, QObject* parent)
    : ObservableObject(parent), m_store(store)
{
}

CameraProfileAssignments& CameraProfileAssignments::shared()
{
    static CameraProfileAssignments* const instance = new CameraProfileAssignments(DefaultsStore::standard());
    return *instance;
}

QString CameraProfileAssignments::keyFor(const QString& uniqueID)
{
    return QString::fromLatin1(kGroup) + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(uniqueID));
}

CameraProfileChoice CameraProfileAssignments::choice(const QString& uniqueID) const
{
    return CameraProfileChoice::fromStored(m_store.stringForKey(keyFor(uniqueID)));
}

CameraProfileChoice CameraProfileAssignments::effectiveChoice(const QString& uniqueID,
                                                             const ProfileManager& profiles) const
{
    const CameraProfileChoice stored = choice(uniqueID);
    if (stored.kind == CameraProfileChoice::Kind::profile) {
        const auto profile = profiles.profileNamed(stored.profileName);
        if (!profile || !profile->settings)
            return CameraProfileChoice::none();
    }
    return stored;
}

bool CameraProfileAssignments::setChoice(const QString& uniqueID, const CameraProfileChoice& choice)
{
    emit objectWillChange();
    const QString key = keyFor(uniqueID);
    return m_store.updateExclusively([&] {
        if (const auto text = choice.toStored())
            m_store.setString(key, *text);
        else
            m_store.remove(key);
    });
}

void CameraProfileAssignments::reload()
{
    emit objectWillChange();
}
