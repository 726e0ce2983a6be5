/*
 * Tests the preferences object built over a DefaultsStore and a fake login-item service. It covers
 * how refresh rates map to and from their period in seconds, how values are read from store text
 * with fallbacks, and that each assignment is on disk at the next start. It also checks the order
 * in which subscribers, the object-wide announcement and the store see a change. For openAtLogin,
 * the launcher is registered before "login" is stored, and the switch springs back when the
 * service or the store refuses. Reloads go through TestStores::nextStart so values come from the
 * file, not the process cache.
 */
#include "settings/UserSettings.h"

#include "support/FakeLoginItemService.h"
#include "support/TestStores.h"
#include "settings/WarningCounter.h"
#include "support/UnwritableStore.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// The logging category the WarningCounter below listens on for the refusal warning.
constexpr const char* kCategory = "corvane.settings.preferences";

// Only exactly 0, 0.5, 1 and 2 map to a rate. -0.0 counts as disabled because it equals 0.0, while
// the next doubles after 0.5 and 2 do not match, so there is no tolerance. Negative values, NaN
// and infinity give no rate.
TEST(RefreshSettingsRateTest, RawValuesAndExactMatching)
{
    const struct {
        double raw;
        std::optional<RefreshSettingsRate> rate;
    } cases[] = {
        {0.0, RefreshSettingsRate::disabled},
        {-0.0, RefreshSettingsRate::disabled},
        {0.5, RefreshSettingsRate::halfSecond},
        {1.0, RefreshSettingsRate::oneSecond},
        {2.0, RefreshSettingsRate::twoSeconds},
        {0.25, std::nullopt},
        {1.5, std::nullopt},
        {0.5000000000000001, std::nullopt},
        {std::nextafter(2.0, 3.0), std::nullopt},
        {-1.0, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refreshSettingsRateFromRawValue(c.raw), c.rate) << c.raw;
        if (c.rate) {
            // Both zeros expect a raw value of +0.0.
            EXPECT_EQ(rawValue(*c.rate), c.raw == 0.0 ? 0.0 : c.raw);
            // With the same seed, a rate and its period in seconds must hash alike.
            EXPECT_EQ(qHash(*c.rate, 3), qHash(rawValue(*c.rate), 3));
        }
    }
}

class UserSettingsTest : public ::testing::Test {
protected:
    // Every UserSettings a test starts shares the fixture's fake service, so its calls from all
    // starts collect in one record.
    std::unique_ptr<UserSettings> startWith(DefaultsStore& store)
    {
        return std::make_unique<UserSettings>(store, m_loginItems);
    }

    TestStores m_stores;
    FakeLoginItemService m_loginItems;
};

// The four values compared together by expectPreferences.
struct Preferences {
    bool openAtLogin;
    RefreshSettingsRate readRate;
    RefreshSettingsRate writeRate;
    std::optional<QString> lastSelectedDevice;
};

void expectPreferences(const UserSettings& settings, const Preferences& expected)
{
    EXPECT_EQ(settings.openAtLogin.get(), expected.openAtLogin);
    EXPECT_EQ(settings.readRate.get(), expected.readRate);
    EXPECT_EQ(settings.writeRate.get(), expected.writeRate);
    EXPECT_EQ(settings.lastSelectedDevice.get(), expected.lastSelectedDevice);
}

// What the store file holds at start, and what the preferences read from it.
TEST_F(UserSettingsTest, ReadsStoredValuesWithFallbacks)
{
    using R = RefreshSettingsRate;
    // An empty file gives off, disabled, disabled, no device. Rates that match no period fall back
    // to disabled, "login=maybe" reads false, and "login=1" reads true. "writeRate=true" is
    // expected to read as one second. A byte-array device is ignored, while "lastDevice=" gives an
    // empty name that is present, unlike a missing one. Quotes keep the comma inside the name.
    const struct {
        const char* lines;
        Preferences expected;
    } cases[] = {
        {"", {false, R::disabled, R::disabled, std::nullopt}},
        {"login=true\nreadRate=0.5\nwriteRate=2\nlastDevice=usb-3-1", {true, R::halfSecond, R::twoSeconds, QStringLiteral("usb-3-1")}},
        {"login=false\nreadRate=1\nwriteRate=0", {false, R::oneSecond, R::disabled, std::nullopt}},
        {"readRate=0.25\nwriteRate=1.5", {false, R::disabled, R::disabled, std::nullopt}},
        {"readRate=2.0\nwriteRate=5e-1", {false, R::twoSeconds, R::halfSecond, std::nullopt}},
        {"login=maybe\nreadRate=fast\nwriteRate=true", {false, R::disabled, R::oneSecond, std::nullopt}},
        {"login=1\nreadRate=\nwriteRate=@ByteArray(1)", {true, R::disabled, R::disabled, std::nullopt}},
        {"lastDevice=@ByteArray(usb-3-1)", {false, R::disabled, R::disabled, std::nullopt}},
        {"lastDevice=", {false, R::disabled, R::disabled, QString()}},
        {"lastDevice=\"usb-3-1, port 2\"", {false, R::disabled, R::disabled, QStringLiteral("usb-3-1, port 2")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        // Lines under "[General]" are top-level keys of the INI file.
        auto store = m_stores.fromIniText(QByteArray("[General]\n") + c.lines + "\n");
        auto settings = startWith(*store);
        expectPreferences(*settings, c.expected);
    }
    // Starting up only reads the store; no case may call the login-item service.
    EXPECT_TRUE(m_loginItems.calls.empty()) << "reading registers nothing";
}

// Each assignment is in the store at the next start, and is read back as the same value.
TEST_F(UserSettingsTest, AssignmentsAreWrittenBackAndReadAtTheNextStart)
{
    using R = RefreshSettingsRate;
    // Each step changes all four values. The empty device name must stay present, nullopt must
    // remove the key, and the last name holds quotes, a comma, a semicolon and an equals sign that
    // the INI form has to escape.
    const std::vector<Preferences> sequence = {
        {true, R::twoSeconds, R::halfSecond, QStringLiteral("usb-0000:00:14.0-2")},
        {true, R::oneSecond, R::twoSeconds, QStringLiteral("")},
        {false, R::disabled, R::oneSecond, std::nullopt},
        {false, R::halfSecond, R::disabled, QStringLiteral("a \"quoted\", ;odd=name")},
    };
    auto settings = startWith(m_stores.store());
    for (const auto& p : sequence) {
        settings->openAtLogin = p.openAtLogin;
        settings->readRate = p.readRate;
        settings->writeRate = p.writeRate;
        settings->lastSelectedDevice = p.lastSelectedDevice;

        auto next = m_stores.nextStart();
        // Clearing the device removes the key rather than storing an empty string.
        EXPECT_EQ(next->contains(QStringLiteral("lastDevice")), p.lastSelectedDevice.has_value());
        expectPreferences(*startWith(*next), p);
    }
}

// Off until the user turns it on; each position is what the next start reads, and it never
// touches the login item (the launcher is registered by openAtLogin alone).
TEST_F(UserSettingsTest, KeepRunningInBackgroundIsOffByDefaultAndKeptAcrossStarts)
{
    auto settings = startWith(m_stores.store());
    EXPECT_FALSE(settings->keepRunningInBackground.get());
    for (const bool on : {true, false, true}) {
        settings->keepRunningInBackground = on;
        auto next = m_stores.nextStart();
        // The key is written for false too, not only for true.
        EXPECT_TRUE(next->contains(QStringLiteral("background")));
        EXPECT_EQ(startWith(*next)->keepRunningInBackground.get(), on);
    }
    EXPECT_TRUE(m_loginItems.calls.empty());
}

TEST_F(UserSettingsTest, RatesAreStoredAsTheirPeriodInSeconds)
{
    auto settings = startWith(m_stores.store());
    settings->readRate = RefreshSettingsRate::twoSeconds;
    settings->writeRate = RefreshSettingsRate::halfSecond;
    auto next = m_stores.nextStart();
    // The stored value must compare equal to the double 2.0, and doubleForKey gives 2.0 for two
    // seconds and 0.5 for half a second.
    EXPECT_EQ(next->object(QStringLiteral("readRate")), QVariant(2.0));
    EXPECT_EQ(next->doubleForKey(QStringLiteral("readRate")), 2.0);
    EXPECT_EQ(next->doubleForKey(QStringLiteral("writeRate")), 0.5);
}

// A subscriber gets the present value at once, then every assigned value before the property
// holds it, equal ones too; the object-wide announcement comes first.
TEST_F(UserSettingsTest, SubscriptionsDeliverThePresentValueThenEveryAssignment)
{
    // Stored before start, so the first delivery, the present value, is oneSecond.
    m_stores.store().setDouble(QStringLiteral("readRate"), 1.0);
    auto settings = startWith(m_stores.store());
    QSignalSpy announcements(settings.get(), &ObservableObject::objectWillChange);

    // Each pair records the delivered value and what the property held at that moment, which shows
    // whether delivery comes before the property takes the value.
    std::vector<std::pair<RefreshSettingsRate, RefreshSettingsRate>> delivered; // new, held
    std::vector<int> announcementsSeen;
    Subscription subscription = settings->readRate.subscribe([&](const RefreshSettingsRate& rate) {
        delivered.emplace_back(rate, settings->readRate.get());
        announcementsSeen.push_back(int(announcements.count()));
    });
    settings->readRate = RefreshSettingsRate::oneSecond;
    settings->readRate = RefreshSettingsRate::twoSeconds;
    settings->writeRate = RefreshSettingsRate::halfSecond; // another property: not delivered here
    settings->readRate = RefreshSettingsRate::twoSeconds;

    using R = RefreshSettingsRate;
    // Subscribing gives (one, one) with 0 announcements. Assigning an equal oneSecond still
    // delivers, after announcement 1. twoSeconds is delivered while the old oneSecond is held,
    // after announcement 2. The writeRate change makes announcement 3 but no delivery here, and
    // the repeated twoSeconds comes after announcement 4.
    EXPECT_EQ(delivered, (std::vector<std::pair<R, R>>{{R::oneSecond, R::oneSecond},
                                                       {R::oneSecond, R::oneSecond},
                                                       {R::twoSeconds, R::oneSecond},
                                                       {R::twoSeconds, R::twoSeconds}}));
    EXPECT_EQ(announcementsSeen, (std::vector<int>{0, 1, 2, 4}));
    EXPECT_EQ(announcements.count(), 4);

    // After cancel, later assignments reach nothing, so the count stays at 4.
    subscription.cancel();
    settings->readRate = RefreshSettingsRate::disabled;
    EXPECT_EQ(delivered.size(), 4u);
}

TEST_F(UserSettingsTest, OpenAtLoginRegistersTheLauncherThenStores)
{
    auto settings = startWith(m_stores.store());
    std::vector<bool> storedWhenDelivered;
    Subscription subscription = settings->openAtLogin.subscribe([&](const bool&) {
        // Records whether "login" was already in the store at each delivery.
        storedWhenDelivered.push_back(m_stores.store().contains(QStringLiteral("login")));
    });

    settings->openAtLogin = true;
    ASSERT_EQ(m_loginItems.calls.size(), 1u);
    EXPECT_EQ(m_loginItems.calls[0].identifier, QStringLiteral("app.corvane.Corvane.Helper"));
    EXPECT_TRUE(m_loginItems.calls[0].enabled);
    EXPECT_TRUE(m_stores.nextStart()->boolForKey(QStringLiteral("login")));
    // Both the delivery on subscribing and the one for the assignment came before "login" existed,
    // so storing follows the delivery.
    EXPECT_EQ(storedWhenDelivered, (std::vector<bool>{false, false})) << "stored after the announcement";

    settings->openAtLogin = false;
    ASSERT_EQ(m_loginItems.calls.size(), 2u);
    EXPECT_FALSE(m_loginItems.calls[1].enabled);
    EXPECT_FALSE(m_stores.nextStart()->boolForKey(QStringLiteral("login")));
}

// The service refusing leaves "login" as stored and puts the switch back where it was,
// announcing that so a view redraws it; one warning says why.
TEST_F(UserSettingsTest, RefusedLoginItemChangeSpringsBack)
{
    const struct {
        const char* name;
        bool stored;
        bool assigned;
    } cases[] = {
        {"switching on", false, true},
        {"switching off", true, false},
        {"assigning the same value", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestStores stores;
        // The value is preset so a refusal has a stored value to spring back to.
        stores.store().setBool(QStringLiteral("login"), c.stored);
        FakeLoginItemService refusing;
        refusing.accept = false;
        UserSettings settings(stores.store(), refusing);
        QSignalSpy announcements(&settings, &ObservableObject::objectWillChange);
        std::vector<bool> delivered;
        Subscription subscription = settings.openAtLogin.subscribe([&](const bool& on) { delivered.push_back(on); });
        // Counts warnings in the category from here on only.
        WarningCounter warnings(kCategory);

        settings.openAtLogin = c.assigned;

        EXPECT_EQ(settings.openAtLogin.get(), c.stored);
        EXPECT_EQ(stores.nextStart()->boolForKey(QStringLiteral("login")), c.stored);
        EXPECT_EQ(refusing.calls.size(), 1u) << "putting it back asks the service nothing";
        EXPECT_EQ(warnings.count(), 1);
        // A different value is delivered, then the stored one is delivered again and announced a
        // second time. An equal value needs no put-back, so there is one delivery and one
        // announcement. In both cases the service is called once.
        if (c.assigned != c.stored) {
            EXPECT_EQ(delivered, (std::vector<bool>{c.stored, c.assigned, c.stored}));
            EXPECT_EQ(announcements.count(), 2);
        } else {
            EXPECT_EQ(delivered, (std::vector<bool>{c.stored, c.assigned}));
            EXPECT_EQ(announcements.count(), 1);
        }

        // Once the service accepts again, the next assignment goes through.
        refusing.accept = true;
        // The opposite of the stored value, so this assignment really changes it.
        settings.openAtLogin = !c.stored;
        EXPECT_EQ(settings.openAtLogin.get(), !c.stored);
        EXPECT_EQ(stores.nextStart()->boolForKey(QStringLiteral("login")), !c.stored);
    }
}

// A store that cannot be written refuses the login-item change too: the registration the
// service made is undone and the switch springs back, since the next start would read the old
// "login" beside an autostart entry that disagrees with it. The other preferences keep their
// new values for the run; the store publishes why it cannot save them.
TEST_F(UserSettingsTest, UnwritableStoreRefusesTheLoginItemChange)
{
    const struct {
        const char* name;
        bool stored;
    } cases[] = {{"switching on", false}, {"switching off", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // A store whose file cannot be written; values set on it stay in memory, and its write
        // failure says the path "is not a folder".
        DefaultsStore store(unwritable::pathBelowAFile(dir));
        store.setBool(QStringLiteral("login"), c.stored); // in memory only
        FakeLoginItemService loginItems;
        UserSettings settings(store, loginItems);
        std::vector<bool> delivered;
        Subscription subscription = settings.openAtLogin.subscribe([&](const bool& on) { delivered.push_back(on); });

        settings.openAtLogin = !c.stored;

        EXPECT_EQ(settings.openAtLogin.get(), c.stored);
        EXPECT_EQ(delivered, (std::vector<bool>{c.stored, !c.stored, c.stored})) << "springs back, announced";
        // First registering the new value, then undoing it back to the stored one.
        ASSERT_EQ(loginItems.calls.size(), 2u);
        EXPECT_EQ(loginItems.calls[0].enabled, !c.stored);
        EXPECT_EQ(loginItems.calls[1].enabled, c.stored) << "the registration is undone";
        EXPECT_EQ(store.boolForKey(QStringLiteral("login")), c.stored);

        // Other preferences still take their new values in memory, while writeFailure holds the
        // reason they could not be saved.
        settings.readRate = RefreshSettingsRate::oneSecond;
        EXPECT_EQ(settings.readRate.get(), RefreshSettingsRate::oneSecond);
        ASSERT_TRUE(store.writeFailure.get().has_value());
        EXPECT_TRUE(store.writeFailure.get()->contains(QStringLiteral("is not a folder")));
    }
}

} // namespace
