#include "settings/ProfileManager.h"

#include "support/TestStores.h"
#include "settings/WarningCounter.h"
#include "support/UnwritableStore.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <limits>
#include <vector>

namespace {

constexpr const char* kCategory = "corvane.settings.profiles";

// Settings told apart by their gain.
DeviceSettings settingsWithGain(float gain)
{
    return DeviceSettings{2, 100.0f, gain, 0.0f, 32.0f, 64.0f, 3.0f, true, 4600.0f,
                          1.0f, 1.0f, 100.0f, 0.0f, 0.0f, true, 0.0f};
}

Profile named(const char* name)
{
    return Profile(QString::fromUtf8(name), settingsWithGain(-1.0f));
}

// What a profile list looks like, for comparing: name, isDefault, gain (or -1 without settings).
struct Entry {
    QString name;
    bool isDefault;
    float gain;
    friend bool operator==(const Entry&, const Entry&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Entry& e)
    {
        return os << "{" << e.name.toStdString() << ", " << e.isDefault << ", " << e.gain << "}";
    }
};

std::vector<Entry> entries(const QList<Profile>& profiles)
{
    std::vector<Entry> result;
    for (const Profile& p : profiles)
        result.push_back({p.name, p.isDefault, p.settings ? p.settings->gain : -1.0f});
    return result;
}

std::vector<Entry> storedEntries(DefaultsStore& store)
{
    const auto data = store.dataForKey(QStringLiteral("profiles"));
    EXPECT_TRUE(data) << "profiles must be stored as binary data";
    if (!data)
        return {};
    const auto list = Profile::decodeList(*data);
    EXPECT_TRUE(list) << data->constData();
    return list ? entries(*list) : std::vector<Entry>{};
}

class ProfileManagerTest : public ::testing::Test {
protected:
    TestStores m_stores;
};

TEST_F(ProfileManagerTest, FirstStartIsEmptyAndOneAddStoresAOneElementArray)
{
    ProfileManager manager(m_stores.store());
    EXPECT_TRUE(manager.profiles.get().isEmpty());
    EXPECT_FALSE(m_stores.store().contains(QStringLiteral("profiles"))) << "loading writes nothing";

    manager.addProfile(QStringLiteral("Desk"), settingsWithGain(7.0f));

    const auto next = m_stores.nextStart();
    const auto data = next->dataForKey(QStringLiteral("profiles"));
    ASSERT_TRUE(data);
    const QJsonDocument document = QJsonDocument::fromJson(*data);
    ASSERT_TRUE(document.isArray()) << data->constData();
    EXPECT_EQ(document.array().size(), 1);

    ProfileManager reloaded(*next);
    EXPECT_EQ(entries(reloaded.profiles.get()), (std::vector<Entry>{{"Desk", false, 7.0f}}));
}

struct OperationCase {
    const char* name;
    std::vector<const char*> added; // added in order, gains 1, 2, 3, ...
    std::function<void(ProfileManager&)> operation;
    std::vector<Entry> expected;
    bool changes;
};

// Each operation leaves the list, in memory and at the next start, as expected, and announces
// itself exactly once when it changes something, before the change.
TEST_F(ProfileManagerTest, OperationsOnTheList)
{
    const std::vector<OperationCase> cases = {
        {"add appends, duplicates and empty names too", {"A", "B"},
         [](ProfileManager& m) { m.addProfile(QStringLiteral("A"), settingsWithGain(9.0f)); },
         {{"A", false, 1.0f}, {"B", false, 2.0f}, {"A", false, 9.0f}}, true},
        {"add an empty name", {},
         [](ProfileManager& m) { m.addProfile(QString(), settingsWithGain(9.0f)); },
         {{"", false, 9.0f}}, true},
        {"delete removes the first of equal names", {"A", "B", "A", "C"},
         [](ProfileManager& m) { m.deleteProfile(named("A")); },
         {{"B", false, 2.0f}, {"A", false, 3.0f}, {"C", false, 4.0f}}, true},
        {"delete finds a canonically equivalent name", {"Caf\u00e9", "B"},
         [](ProfileManager& m) { m.deleteProfile(named("Cafe\u0301")); },
         {{"B", false, 2.0f}}, true},
        {"delete the last one leaves an empty list", {"A"},
         [](ProfileManager& m) { m.deleteProfile(named("A")); }, {}, true},
        {"update replaces the first in place", {"A", "B", "A"},
         [](ProfileManager& m) { m.updateProfile(named("A"), settingsWithGain(9.0f)); },
         {{"A", false, 9.0f}, {"B", false, 2.0f}, {"A", false, 3.0f}}, true},
        {"update keeps the middle position", {"A", "B", "C"},
         [](ProfileManager& m) { m.updateProfile(named("B"), settingsWithGain(9.0f)); },
         {{"A", false, 1.0f}, {"B", false, 9.0f}, {"C", false, 3.0f}}, true},
        {"update keeps the stored name's spelling", {"Caf\u00e9"},
         [](ProfileManager& m) { m.updateProfile(named("Cafe\u0301"), settingsWithGain(9.0f)); },
         {{"Cafe\u0301", false, 9.0f}}, true},
        {"delete of an unknown name", {"A"},
         [](ProfileManager& m) { m.deleteProfile(named("a")); }, {{"A", false, 1.0f}}, false},
        {"update of an unknown name", {"A"},
         [](ProfileManager& m) { m.updateProfile(named("B"), settingsWithGain(9.0f)); },
         {{"A", false, 1.0f}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestStores stores;
        ProfileManager manager(stores.store());
        float gain = 1.0f;
        for (const char* name : c.added)
            manager.addProfile(QString::fromUtf8(name), settingsWithGain(gain++));
        const QByteArray storedBefore = stores.store().dataForKey(QStringLiteral("profiles")).value_or(QByteArray());

        QSignalSpy announcements(&manager, &ObservableObject::objectWillChange);
        qsizetype sizeWhenAnnounced = -1;
        QObject::connect(&manager, &ObservableObject::objectWillChange, &manager,
                         [&] { sizeWhenAnnounced = manager.profiles.get().size(); });
        int delivered = 0;
        Subscription subscription = manager.profiles.subscribe([&](const QList<Profile>&) { ++delivered; });
        delivered = 0; // the present value, delivered at once

        c.operation(manager);

        EXPECT_EQ(entries(manager.profiles.get()), c.expected);
        EXPECT_EQ(announcements.count(), c.changes ? 1 : 0);
        EXPECT_EQ(delivered, c.changes ? 1 : 0);
        if (c.changes) {
            EXPECT_EQ(sizeWhenAnnounced, qsizetype(c.added.size())) << "announced before the change";
        }
        const auto next = stores.nextStart();
        if (c.changes || !c.added.empty()) {
            EXPECT_EQ(storedEntries(*next), c.expected);
        }
        if (!c.changes) {
            EXPECT_EQ(stores.store().dataForKey(QStringLiteral("profiles")).value_or(QByteArray()), storedBefore);
        }
        ProfileManager reloaded(*next);
        EXPECT_EQ(entries(reloaded.profiles.get()), c.expected);
    }
}

TEST_F(ProfileManagerTest, DeletingTheLastProfileStoresAnEmptyArray)
{
    ProfileManager manager(m_stores.store());
    manager.addProfile(QStringLiteral("A"), settingsWithGain(1.0f));
    manager.deleteProfile(named("A"));
    EXPECT_EQ(m_stores.nextStart()->dataForKey(QStringLiteral("profiles")), QByteArray("[]"));
}

TEST_F(ProfileManagerTest, StoredDefaultFlagLoadsAsIsAndAnUpdateClearsIt)
{
    m_stores.store().setData(QStringLiteral("profiles"),
                             R"([{"name":"Camera Default","isDefault":true},{"name":"B","isDefault":false}])");
    const auto next = m_stores.nextStart();
    ProfileManager manager(*next);
    EXPECT_EQ(entries(manager.profiles.get()),
              (std::vector<Entry>{{"Camera Default", true, -1.0f}, {"B", false, -1.0f}}));

    manager.updateProfile(Profile::cameraDefault(), settingsWithGain(4.0f));
    const std::vector<Entry> expected{{"Camera Default", false, 4.0f}, {"B", false, -1.0f}};
    EXPECT_EQ(entries(manager.profiles.get()), expected);
    EXPECT_EQ(storedEntries(*next), expected);
}

TEST_F(ProfileManagerTest, AListWithoutAJsonFormIsNotWritten)
{
    ProfileManager manager(m_stores.store());
    manager.addProfile(QStringLiteral("A"), settingsWithGain(1.0f));
    manager.addProfile(QStringLiteral("B"), settingsWithGain(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(manager.profiles.get().size(), 2) << "the list in memory keeps the change";
    EXPECT_EQ(storedEntries(*m_stores.nextStart()), (std::vector<Entry>{{"A", false, 1.0f}}));
}

// A stored list that cannot be read starts the application with no profiles, but the value is
// kept under "profiles.backup" before the first save replaces it.
struct UnreadableCase {
    const char* name;
    QByteArray fileText; // the whole text of an older INI store taken over, or empty to store `binary`
    QByteArray binary;
    bool backedUp;
};

TEST_F(ProfileManagerTest, UnreadableListIsBackedUpBeforeTheFirstSave)
{
    const QByteArray good = R"({"name":"Old","isDefault":true})";
    ASSERT_TRUE(Profile::decodeList("[" + good + "]"));
    const std::vector<UnreadableCase> cases = {
        {"one broken profile in binary data", {}, "[" + good + R"(,{"name":"X"}])", true},
        {"binary data that is not JSON", {}, QByteArray("\x00\xff[", 4), true},
        {"binary data that is a JSON object", {}, good, true},
        {"a readable list stored as text, not binary data", "[General]\nprofiles=[]\n", {}, true},
        {"a number", "[General]\nprofiles=3\n", {}, true},
        {"a text list", "[General]\nprofiles=a, b\n", {}, true},
        {"empty binary data holds nothing", "[General]\nprofiles=@ByteArray()\n", {}, false},
        {"empty text holds nothing", "[General]\nprofiles=\n", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestStores stores;
        std::unique_ptr<DefaultsStore> store;
        if (c.fileText.isEmpty()) {
            stores.store().setData(QStringLiteral("profiles"), c.binary);
            store = stores.nextStart();
        } else {
            store = stores.fromIniText(c.fileText);
        }
        const QVariant original = store->object(QStringLiteral("profiles"));
        ASSERT_TRUE(original.isValid());

        WarningCounter warnings(kCategory);
        ProfileManager manager(*store);
        EXPECT_TRUE(manager.profiles.get().isEmpty());
        EXPECT_EQ(store->object(QStringLiteral("profiles")), original) << "loading writes nothing";
        EXPECT_FALSE(store->contains(QStringLiteral("profiles.backup"))) << "nor does it back up";
        EXPECT_EQ(warnings.count(), 0);

        manager.addProfile(QStringLiteral("New"), settingsWithGain(5.0f));
        manager.addProfile(QStringLiteral("Newer"), settingsWithGain(6.0f));

        EXPECT_EQ(storedEntries(*store), (std::vector<Entry>{{"New", false, 5.0f}, {"Newer", false, 6.0f}}));
        EXPECT_EQ(warnings.count(), c.backedUp ? 1 : 0);
        if (c.backedUp) {
            EXPECT_EQ(store->object(QStringLiteral("profiles.backup")), original);
            EXPECT_EQ(store->object(QStringLiteral("profiles.backup")).typeId(), original.typeId());
        } else {
            EXPECT_FALSE(store->contains(QStringLiteral("profiles.backup")));
        }
    }
}

TEST_F(ProfileManagerTest, TheBackupSurvivesTheNextStartAsItWasStored)
{
    const QByteArray damaged("[{\"name\":\"Old\",\"isDefault\":true}, {\"name\":", 40);
    m_stores.store().setData(QStringLiteral("profiles"), damaged);
    {
        ProfileManager manager(m_stores.store());
        manager.addProfile(QStringLiteral("New"), settingsWithGain(5.0f));
    }
    const auto next = m_stores.nextStart();
    EXPECT_EQ(next->dataForKey(QStringLiteral("profiles.backup")), damaged);
    ProfileManager reloaded(*next);
    EXPECT_EQ(entries(reloaded.profiles.get()), (std::vector<Entry>{{"New", false, 5.0f}}));
}

// Unreadable lists found at successive starts: every distinct one is kept under a numbered key
// of its own and never replaced; one already kept is not stored again. Each start finds its
// damaged value under "profiles" and saves once; the log says where each went.
TEST_F(ProfileManagerTest, EveryDistinctUnreadableListIsKept)
{
    const struct {
        const char* name;
        std::vector<QByteArray> backupsBefore; // under profiles.backup, .2, ... before the first start
        std::vector<QByteArray> foundAtStarts;
        std::vector<QByteArray> kept;          // profiles.backup, .2, ... afterwards
        std::vector<QString> loggedKeys;        // the key named by each start's warning
    } cases[] = {
        {"two unreadable values in turn", {}, {"first damage", "second damage"},
         {"first damage", "second damage"}, {"profiles.backup", "profiles.backup.2"}},
        {"the same value at two starts is kept once", {}, {"damage", "damage"},
         {"damage"}, {"profiles.backup", "profiles.backup"}},
        {"three in turn, the first again last", {}, {"a", "b", "c", "a"},
         {"a", "b", "c"}, {"profiles.backup", "profiles.backup.2", "profiles.backup.3", "profiles.backup"}},
        {"an earlier backup is never replaced", {"kept before"}, {"new damage"},
         {"kept before", "new damage"}, {"profiles.backup.2"}},
        {"a value equal to a later backup is found there", {"x", "y"}, {"y"},
         {"x", "y"}, {"profiles.backup.2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestStores stores;
        DefaultsStore& store = stores.store();
        for (size_t n = 0; n < c.backupsBefore.size(); ++n)
            store.setData(ProfileManager::backupKey(int(n) + 1), c.backupsBefore[n]);
        std::vector<QString> logged;
        for (size_t start = 0; start < c.foundAtStarts.size(); ++start) {
            store.setData(QStringLiteral("profiles"), c.foundAtStarts[start]);
            const auto next = stores.nextStart();
            LoggedMessages messages(kCategory);
            ProfileManager manager(*next);
            EXPECT_TRUE(manager.profiles.get().isEmpty());
            manager.addProfile(QStringLiteral("New"), settingsWithGain(float(start)));
            ASSERT_EQ(messages.texts().size(), 1u);
            const QString message = messages.texts()[0];
            const qsizetype at = message.indexOf(QStringLiteral("profiles.backup"));
            ASSERT_GE(at, 0) << message.toStdString();
            logged.push_back(message.mid(at).section(QLatin1Char(' '), 0, 0));
            EXPECT_EQ(storedEntries(*next), (std::vector<Entry>{{"New", false, float(start)}}));
            // What this start left is what the next one finds, apart from its own damage.
            for (int n = 1; next->contains(ProfileManager::backupKey(n)); ++n)
                store.setObject(ProfileManager::backupKey(n), next->object(ProfileManager::backupKey(n)));
        }
        const auto last = stores.nextStart();
        std::vector<QByteArray> kept;
        for (int n = 1; last->contains(ProfileManager::backupKey(n)); ++n)
            kept.push_back(last->dataForKey(ProfileManager::backupKey(n)).value_or("(not binary data)"));
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(logged, c.loggedKeys);
    }
}

// The backup cannot be written (the store is not writable): the unreadable value is not
// replaced either, so nothing is lost when the store can be written again.
TEST_F(ProfileManagerTest, AnUnreadableListIsNotReplacedBeforeItIsKept)
{
    QTemporaryDir dir;
    DefaultsStore store(unwritable::pathBelowAFile(dir));
    store.setData(QStringLiteral("profiles"), QByteArray("damage"));
    ProfileManager manager(store);
    manager.addProfile(QStringLiteral("New"), settingsWithGain(1.0f));
    EXPECT_EQ(store.dataForKey(QStringLiteral("profiles")), QByteArray("damage"));
    EXPECT_FALSE(store.contains(QStringLiteral("profiles.backup")));
    EXPECT_EQ(entries(manager.profiles.get()), (std::vector<Entry>{{"New", false, 1.0f}})) << "kept in memory";
}

TEST_F(ProfileManagerTest, AReadableListIsNeverBackedUp)
{
    DefaultsStore& store = m_stores.store();
    store.setData(QStringLiteral("profiles"), R"([{"name":"A","isDefault":false}])");
    WarningCounter warnings(kCategory);
    ProfileManager manager(store);
    manager.deleteProfile(named("A"));
    EXPECT_FALSE(store.contains(QStringLiteral("profiles.backup")));
    EXPECT_EQ(warnings.count(), 0);
}

} // namespace
