#pragma once

#include "foundation/ObservableObject.h"
#include "settings/CameraProfileChoice.h"

#include <QString>

class DefaultsStore;
class ProfileManager;

// Each camera's own profile, by the camera's unique id, in the defaults store under
// "cameraProfiles/<unique id>" (the id percent-encoded, so a slash or any other character in it
// cannot reach into another key). The store is read on every question, so a choice made by
// another program (corvanectl) is seen as soon as the store has been re-read.
//
// Announces objectWillChange before a choice is stored here, and from reload() when the store
// was changed from outside.
class CameraProfileAssignments : public ObservableObject {
    Q_OBJECT
public:
    static constexpr const char* kGroup = "cameraProfiles";

    explicit CameraProfileAssignments(DefaultsStore& store, QObject* parent = nullptr);

    // The application's instance over DefaultsStore::standard(), made on first use.
    static CameraProfileAssignments& shared();

    // The choice as stored; a profile that no longer exists is still named here.
    CameraProfileChoice choice(const QString& uniqueID) const;
    // The choice as it takes effect: a saved profile that has been deleted or renamed away (or
    // holds no settings) is None, without any error.
    CameraProfileChoice effectiveChoice(const QString& uniqueID, const ProfileManager& profiles) const;
    // Stores at once, under the store's write lock. False when the store could not be written.
    bool setChoice(const QString& uniqueID, const CameraProfileChoice& choice);

    // The store was changed by someone else: views showing a choice redraw.
    void reload();

private:
    static QString keyFor(const QString& uniqueID);

    DefaultsStore& m_store;
};
