// The defaults store shared with another program (corvanectl): changes that program wrote are
// taken in, never overwritten, and each camera's own profile is kept under its unique id.

#include "settings/CameraProfileAssignments.h"
#include "settings/ProfileManager.h"
#include "support/TestStores.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// Builds device settings that differ only in gain, so profiles from this test's manager (gain 1 or
// 2) and from the other writer (gain 5) carry different settings.
DeviceSettings settingsWithGain(float gain)
{
    return DeviceSettings{2, 100.0f, gain, 0.0f, 32.0f, 64.0f, 3.0f, true, 4600.0f,
                          1.0f, 1.0f, 100.0f, 0.0f, 0.0f, true, 0.0f};
}

// Keeps list order, so each expectation below checks both which profiles exist and their order.
QStringList names(const QList<Profile>& profiles)
{
    QStringList list;
    for (const Profile& p : profiles)
        list << p.name;
    return list;
}

// Each test gets its own temporary folder, and path() returns the same file inside it on every
// call, so every store a test opens shares one database.
class SharedStoreTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("shared.db")); }

    // Another program writes the file: its own list, through a store and connection of its own.
    void otherProgramStores(const QStringList& profileNames)
    {
        // A second DefaultsStore over the same file, with its own connection and destroyed when
        // this helper returns, replaces the whole "profiles" value without the manager hearing of
        // it.
        DefaultsStore other(path());
        QList<Profile> list;
        for (const QString& name : profileNames)
            list << Profile(name, settingsWithGain(5.0f));
        // The encoded list is dereferenced unchecked. A failed ASSERT here returns only from this
        // helper, so the calling test keeps running.
        ASSERT_TRUE(other.setData(QStringLiteral("profiles"), *Profile::encodeList(list)));
    }

    // The folder and the database inside it are removed when the fixture is destroyed.
    QTemporaryDir m_dir;
};

TEST_F(SharedStoreTest, AChangeStartsFromWhatTheOtherProgramStored)
{
    DefaultsStore store(path());
    ProfileManager manager(store);
    manager.addProfile(QStringLiteral("mine"), settingsWithGain(1.0f));

    // The manager still holds ["mine"]. If its next add started from that copy, the stored result
    // would be ["mine", "later"] and "theirs" would be lost.
    otherProgramStores({QStringLiteral("mine"), QStringLiteral("theirs")});
    manager.addProfile(QStringLiteral("later"), settingsWithGain(2.0f));

    EXPECT_EQ(names(manager.profiles.get()),
              (QStringList{QStringLiteral("mine"), QStringLiteral("theirs"), QStringLiteral("later")}));
    // A new store, synced, reads the file itself, so this checks what was written and not what the
    // manager keeps in memory.
    DefaultsStore fresh(path());
    fresh.sync();
    EXPECT_EQ(names(*Profile::decodeList(*fresh.dataForKey(QStringLiteral("profiles")))),
              (QStringList{QStringLiteral("mine"), QStringLiteral("theirs"), QStringLiteral("later")}));
    EXPECT_TRUE(manager.lastChangeStored());

    // A delete of a profile the other program already removed changes nothing and saves nothing.
    otherProgramStores({QStringLiteral("mine")});
    // The manager still lists "theirs", since nothing has reloaded it, so profileNamed finds it.
    // The delete then meets a stored list that lacks it, and the result is just ["mine"].
    manager.deleteProfile(*manager.profileNamed(QStringLiteral("theirs")));
    EXPECT_EQ(names(manager.profiles.get()), QStringList{QStringLiteral("mine")});
}

TEST_F(SharedStoreTest, ReloadAnnouncesOnlyARealChange)
{
    DefaultsStore store(path());
    ProfileManager manager(store);
    manager.addProfile(QStringLiteral("mine"), settingsWithGain(1.0f));
    // The spy starts counting here, so the add above is not counted.
    QSignalSpy announced(&manager, &ObservableObject::objectWillChange);

    manager.reload();
    EXPECT_EQ(announced.count(), 0) << "its own write read back is no change";

    otherProgramStores({QStringLiteral("mine"), QStringLiteral("theirs")});
    manager.reload();
    EXPECT_EQ(announced.count(), 1);
    EXPECT_EQ(names(manager.profiles.get()), (QStringList{QStringLiteral("mine"), QStringLiteral("theirs")}));

    // A value nobody can read does not empty the list shown.
    store.setString(QStringLiteral("profiles"), QStringLiteral("not a list"));
    // Synced so the manager's reload reads the unreadable value. The expectations that follow
    // require no announcement and the two profiles kept.
    store.sync();
    manager.reload();
    EXPECT_EQ(announced.count(), 1);
    EXPECT_EQ(manager.profiles.get().size(), 2);
}

// Each case pairs a choice with its stored form. "none" is stored as no value at all, and every
// profile name gets a "profile:" prefix, so a name equal to "default", one holding a colon, or an
// empty one still reads back as a profile.
TEST(CameraProfileChoiceTest, StoredFormRoundTrips)
{
    const std::vector<std::pair<CameraProfileChoice, std::optional<QString>>> cases{
        {CameraProfileChoice::none(), std::nullopt},
        {CameraProfileChoice::cameraDefault(), QStringLiteral("default")},
        {CameraProfileChoice::profile(QStringLiteral("desk")), QStringLiteral("profile:desk")},
        // Names that look like the other forms stay profiles.
        {CameraProfileChoice::profile(QStringLiteral("default")), QStringLiteral("profile:default")},
        {CameraProfileChoice::profile(QStringLiteral("a:b")), QStringLiteral("profile:a:b")},
        {CameraProfileChoice::profile(QString()), QStringLiteral("profile:")},
    };
    for (const auto& [choice, stored] : cases) {
        EXPECT_EQ(choice.toStored(), stored);
        EXPECT_EQ(CameraProfileChoice::fromStored(stored), choice) << stored.value_or(QStringLiteral("<none>")).toStdString();
    }
    // A stored string in none of the known forms reads back as none instead of failing.
    EXPECT_EQ(CameraProfileChoice::fromStored(QStringLiteral("something else")), CameraProfileChoice::none());
}

TEST(CameraProfileAssignmentsTest, EachUniqueIdKeepsItsOwnChoiceAcrossStarts)
{
    TestStores stores;
    // Real unique ids hold slashes, colons and dots; none may reach into another's key.
    const QStringList ids{QStringLiteral("usb-0000:00:14.0-1/1.0"), QStringLiteral("usb-0000:00:14.0-1%2F1.0"),
                          QStringLiteral("a\\b"), QStringLiteral("a/b"), QStringLiteral("caf\u00e9 cam")};
    {
        // Scoped, so this object is destroyed before nextStart() copies the file. ids[2] is
        // cleared after all five are set, which checks that clearing it leaves its look-alike
        // ids[3] alone.
        CameraProfileAssignments assignments(stores.store());
        for (int i = 0; i < ids.size(); ++i) {
            ASSERT_TRUE(assignments.setChoice(ids[i], CameraProfileChoice::profile(QStringLiteral("p%1").arg(i))));
        }
        ASSERT_TRUE(assignments.setChoice(ids[2], CameraProfileChoice::none()));
    }
    // Reads a synced copy of the file, so the choices come from disk and not from the in-process
    // cache.
    const auto next = stores.nextStart();
    CameraProfileAssignments reloaded(*next);
    for (int i = 0; i < ids.size(); ++i) {
        const auto expected = i == 2 ? CameraProfileChoice::none() : CameraProfileChoice::profile(QStringLiteral("p%1").arg(i));
        EXPECT_EQ(reloaded.choice(ids[i]), expected) << ids[i].toStdString();
    }
    // An id that was never assigned reads as none.
    EXPECT_EQ(reloaded.choice(QStringLiteral("never seen")), CameraProfileChoice::none());
}

TEST(CameraProfileAssignmentsTest, AProfileThatIsGoneTakesEffectAsNone)
{
    TestStores stores;
    ProfileManager profiles(stores.store());
    profiles.addProfile(QStringLiteral("desk"), settingsWithGain(1.0f));
    // Both objects share one store, so the manager's delete below is visible to effectiveChoice
    // through the ProfileManager passed in.
    CameraProfileAssignments assignments(stores.store());
    assignments.setChoice(QStringLiteral("cam"), CameraProfileChoice::profile(QStringLiteral("desk")));
    EXPECT_EQ(assignments.effectiveChoice(QStringLiteral("cam"), profiles), CameraProfileChoice::profile(QStringLiteral("desk")));

    profiles.deleteProfile(*profiles.profileNamed(QStringLiteral("desk")));
    EXPECT_EQ(assignments.effectiveChoice(QStringLiteral("cam"), profiles), CameraProfileChoice::none());
    // The choice itself stays stored: a profile of that name made again is used again.
    EXPECT_EQ(assignments.choice(QStringLiteral("cam")), CameraProfileChoice::profile(QStringLiteral("desk")));
}

} // namespace
