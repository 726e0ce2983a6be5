#include "views/PreferencesView.h"

#include "settings/CameraProfileAssignments.h"

#include "ViewTestSupport.h"
#include "ViewsFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTest>

namespace {

class PreferencesViewTest : public ViewsFixture {
protected:
    PreferencesView& show()
    {
        view = std::make_unique<PreferencesView>(makeSettings());
        view->show();
        return *view;
    }
    // What a fresh start of the application reads back.
    DefaultsStore reopenedStore() const { return DefaultsStore(store->fileName()); }

    std::unique_ptr<PreferencesView> view;
};

QStringList items(QComboBox* picker)
{
    QStringList texts;
    for (int i = 0; i < picker->count(); ++i)
        texts << picker->itemText(i);
    return texts;
}

TEST_F(PreferencesViewTest, NothingStoredShowsOffAndDisabledInItsSections)
{
    show();
    // Without a selected camera its group has a general title.
    EXPECT_EQ(viewtest::groupTitles(view.get()), (QStringList{"Application", "Camera", "Read Settings", "Push Settings"}));
    EXPECT_EQ(view->openAtLoginSwitch()->text(), "Open at login");
    EXPECT_FALSE(view->openAtLoginSwitch()->isChecked());
    const QStringList expected{"Disabled", "Every 0.5 Seconds", "Every 1 Second", "Every 2 Seconds"};
    for (auto* picker : {view->readRatePicker(), view->writeRatePicker()}) {
        EXPECT_EQ(items(picker), expected);
        EXPECT_EQ(picker->currentText(), "Disabled");
        EXPECT_TRUE(picker->isEnabled());
        // One line under each picker says what it does.
        auto* explanation = picker->parentWidget()->findChild<QLabel*>(QStringLiteral("explanation"));
        ASSERT_NE(explanation, nullptr);
        EXPECT_TRUE(explanation->isVisible());
        EXPECT_FALSE(explanation->text().isEmpty());
    }
    EXPECT_NE(view->readRatePicker()->parentWidget()->findChild<QLabel*>(QStringLiteral("explanation"))->text(),
              view->writeRatePicker()->parentWidget()->findChild<QLabel*>(QStringLiteral("explanation"))->text());
}

struct RateChoice {
    const char* name;
    bool push;
    int item;
    RefreshSettingsRate rate;
    double stored;
};

void PrintTo(const RateChoice& c, std::ostream* os)
{
    *os << c.name;
}

class PreferencesRates : public PreferencesViewTest, public ::testing::WithParamInterface<RateChoice> {};

TEST_P(PreferencesRates, ChoosingAnItemStoresItsPeriodAndLeavesTheOtherPicker)
{
    const auto& c = GetParam();
    show();
    auto* chosen = c.push ? view->writeRatePicker() : view->readRatePicker();
    auto* other = c.push ? view->readRatePicker() : view->writeRatePicker();

    chosen->setCurrentIndex(c.item);
    emit chosen->activated(c.item);
    viewtest::settle();

    const auto& changed = c.push ? settings->writeRate : settings->readRate;
    const auto& unchanged = c.push ? settings->readRate : settings->writeRate;
    EXPECT_EQ(changed.get(), c.rate);
    EXPECT_EQ(unchanged.get(), RefreshSettingsRate::disabled);
    EXPECT_EQ(reopenedStore().doubleForKey(c.push ? "writeRate" : "readRate"), c.stored);
    EXPECT_EQ(chosen->currentIndex(), c.item);
    EXPECT_EQ(other->currentText(), "Disabled");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreferencesRates,
    ::testing::Values(RateChoice{"pushHalfSecond", true, 1, RefreshSettingsRate::halfSecond, 0.5},
                      RateChoice{"pushTwoSeconds", true, 3, RefreshSettingsRate::twoSeconds, 2.0},
                      RateChoice{"readOneSecond", false, 2, RefreshSettingsRate::oneSecond, 1.0},
                      RateChoice{"readBackToDisabled", false, 0, RefreshSettingsRate::disabled, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PreferencesViewTest, ShowsStoredValuesAndChangesMadeElsewhere)
{
    store->setDouble("readRate", 1.0);
    store->setBool("login", true);
    show();
    EXPECT_EQ(view->readRatePicker()->currentText(), "Every 1 Second");
    EXPECT_TRUE(view->openAtLoginSwitch()->isChecked());

    settings->writeRate.set(RefreshSettingsRate::twoSeconds);
    settings->openAtLogin.set(false);
    viewtest::settle();

    // Only the text was mended; the stored value is 2 as before.
    EXPECT_EQ(view->writeRatePicker()->currentText(), "Every 2 Seconds");
    EXPECT_FALSE(view->openAtLoginSwitch()->isChecked());
}

TEST_F(PreferencesViewTest, OpenAtLoginIsStoredWhenTheLoginItemIsRegistered)
{
    show();
    QTest::mouseClick(view->openAtLoginSwitch(), Qt::LeftButton);
    viewtest::settle();

    EXPECT_TRUE(settings->openAtLogin.get());
    EXPECT_TRUE(view->openAtLoginSwitch()->isChecked());
    EXPECT_TRUE(reopenedStore().boolForKey("login"));
}

// Beside "Open at login" in the application group; off until clicked, stored when clicked, and
// showing a change made elsewhere (the tray, another view) without writing it back.
TEST_F(PreferencesViewTest, KeepRunningInBackgroundSwitchStoresAndFollowsThePreference)
{
    show();
    QCheckBox* keep = view->keepRunningSwitch();
    EXPECT_EQ(keep->text(), "Keep running in the background");
    EXPECT_EQ(keep->parentWidget(), view->openAtLoginSwitch()->parentWidget());
    EXPECT_FALSE(keep->isChecked());

    QTest::mouseClick(keep, Qt::LeftButton);
    viewtest::settle();
    EXPECT_TRUE(settings->keepRunningInBackground.get());
    EXPECT_TRUE(reopenedStore().boolForKey("background"));
    EXPECT_FALSE(settings->openAtLogin.get()) << "the login item is a switch of its own";

    settings->keepRunningInBackground.set(false);
    viewtest::settle();
    EXPECT_FALSE(keep->isChecked());
}

TEST_F(PreferencesViewTest, RefusedLoginItemLeavesTheStoredStateAndTheSwitchShowsThePreference)
{
    loginItems.accept = false;
    show();
    QTest::mouseClick(view->openAtLoginSwitch(), Qt::LeftButton);
    viewtest::settle();

    EXPECT_FALSE(reopenedStore().contains("login"));
    EXPECT_EQ(view->openAtLoginSwitch()->isChecked(), settings->openAtLogin.get());
}

} // namespace

namespace {

// The selected camera's own profile, beside the open-at-login switch.
class CameraProfilePickerTest : public ViewsFixture {
protected:
    PreferencesView& show()
    {
        assignments = std::make_unique<CameraProfileAssignments>(*store);
        view = std::make_unique<PreferencesView>(*settings, manager.get(), profileManager.get(), assignments.get());
        view->show();
        return *view;
    }
    DeviceSettings someSettings() { return device(QStringLiteral("cam-a"))->controller->currentSettings(); }

    std::unique_ptr<CameraProfileAssignments> assignments;
    std::unique_ptr<PreferencesView> view;
};

TEST_F(CameraProfilePickerTest, ShowsAndStoresTheSelectedCamerasChoice)
{
    addCamera(QStringLiteral("cam-a"));
    addCamera(QStringLiteral("cam-b"));
    start();
    profileManager->addProfile(QStringLiteral("desk"), someSettings());
    profileManager->addProfile(QStringLiteral("night"), someSettings());
    select(QStringLiteral("cam-a"));
    show();

    QComboBox* picker = view->cameraProfilePicker();
    EXPECT_EQ(items(picker), (QStringList{"None", "Camera Default", "desk", "night"}));
    EXPECT_EQ(picker->currentText(), "None");
    EXPECT_TRUE(picker->isEnabled());
    // A setting of the camera, in a group named after it, not among the application's.
    const QString cameraName = device(QStringLiteral("cam-a"))->name;
    EXPECT_EQ(viewtest::groupTitles(view.get()),
              (QStringList{"Application", cameraName, "Read Settings", "Push Settings"}));
    EXPECT_EQ(picker->parentWidget(), view->cameraGroup());
    EXPECT_NE(picker->parentWidget(), view->openAtLoginSwitch()->parentWidget());

    picker->setCurrentIndex(3);
    emit picker->activated(3);
    EXPECT_EQ(assignments->choice(QStringLiteral("cam-a")), CameraProfileChoice::profile(QStringLiteral("night")));
    EXPECT_EQ(assignments->choice(QStringLiteral("cam-b")), CameraProfileChoice::none());

    // Another camera selected: its own choice; back again: the stored one.
    select(QStringLiteral("cam-b"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->currentText() == QStringLiteral("None"); }));
    assignments->setChoice(QStringLiteral("cam-b"), CameraProfileChoice::cameraDefault());
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->currentText() == QStringLiteral("Camera Default"); }));
    select(QStringLiteral("cam-a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->currentText() == QStringLiteral("night"); }));

    // The profile deleted (here or from the shell): the picker falls back to None, no error.
    profileManager->deleteProfile(*profileManager->profileNamed(QStringLiteral("night")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return items(picker) == (QStringList{"None", "Camera Default", "desk"}); }));
    EXPECT_EQ(picker->currentText(), "None");
}

TEST_F(CameraProfilePickerTest, DisabledWithoutASelectedCamera)
{
    start();
    show();
    EXPECT_FALSE(view->cameraProfilePicker()->isEnabled());
    EXPECT_EQ(view->cameraProfilePicker()->currentText(), "None");
}

} // namespace
