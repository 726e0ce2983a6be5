#include "controls/ControlSet.h"
#include "views/ProfileSelector.h"

#include "settings/CameraProfileAssignments.h"

#include "ViewTestSupport.h"
#include "ViewsFixture.h"
#include "../model/FakeCameraControl.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace TestCameras;

namespace {

class ProfileSelectorTest : public ViewsFixture {
protected:
    void SetUp() override
    {
        ViewsFixture::SetUp();
        addCamera(QStringLiteral("uvc-a"));
        addCameraWithoutUVC(QStringLiteral("plain-b"));
    }

    ProfileSelector& show(const char* camera = "uvc-a")
    {
        if (!manager)
            start();
        if (camera)
            select(QString::fromLatin1(camera));
        selector = std::make_unique<ProfileSelector>(*manager, *profileManager);
        selector->show();
        viewtest::settle();
        cameras[0]->clearLog();
        return *selector;
    }

    QPushButton* button(QWidget* root, const char* text) const
    {
        auto* b = viewtest::findByText<QPushButton>(root, QString::fromLatin1(text));
        EXPECT_NE(b, nullptr) << "no button " << text;
        return b;
    }
    void press(const char* text, QWidget* root = nullptr)
    {
        QTest::mouseClick(button(root ? root : selector.get(), text), Qt::LeftButton);
        viewtest::settle();
    }
    // Chooses a picker row as the user does; row 0 is "Camera Default", row 1 the separator.
    void choose(int row)
    {
        auto* picker = selector->picker();
        picker->setCurrentIndex(row);
        emit picker->activated(row);
        viewtest::settle();
    }
    QStringList pickerTexts() const
    {
        QStringList texts;
        for (int i = 0; i < selector->picker()->count(); ++i)
            texts << selector->picker()->itemText(i);
        return texts;
    }
    QStringList storedNames() const
    {
        QStringList names;
        for (const auto& p : profileManager->profiles.get())
            names << p.name;
        return names;
    }
    DeviceController& controller() const { return *device(QStringLiteral("uvc-a"))->controller; }
    DeviceSettings settingsWithBrightness(float brightness) const
    {
        DeviceSettings s = controller().currentSettings();
        s.brightness = brightness;
        return s;
    }

    std::unique_ptr<ProfileSelector> selector;
};

TEST_F(ProfileSelectorTest, LaysOutButtonsPickerAndSheet)
{
    show();
    EXPECT_EQ(selector->title(), "Profile");
    for (const char* text : {"Save Profile", "Update Profile", "Delete Profile"})
        EXPECT_EQ(button(selector.get(), text)->width(), ProfileSelector::buttonWidth);
    EXPECT_NE(viewtest::findByText<QPushButton>(selector.get(), "Apply"), nullptr);
    EXPECT_EQ(pickerTexts(), (QStringList{"Camera Default", ""}));

    auto* sheet = selector->sheet();
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    // A question, not a window to keep: no minimise or maximise button.
    EXPECT_FALSE(sheet->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(sheet->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(sheet->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_NE(viewtest::findByText<QLabel>(sheet, "Please set a name for the new profile"), nullptr);
    EXPECT_EQ(selector->nameField()->placeholderText(), "Profile Name");
    EXPECT_NE(viewtest::findByText<QPushButton>(sheet, "Save"), nullptr);
    EXPECT_NE(viewtest::findByText<QPushButton>(sheet, "Cancel"), nullptr);
}

TEST_F(ProfileSelectorTest, FirstDisplayShowsNoChoiceAndApplyDoesNothing)
{
    start();
    profileManager->addProfile(QStringLiteral("Evening"), settingsWithBrightness(10));
    show();

    EXPECT_EQ(selector->picker()->currentIndex(), -1);
    EXPECT_FALSE(selector->selectedProfile().has_value());
    EXPECT_EQ(pickerTexts(), (QStringList{"Camera Default", "", "Evening"}));
    EXPECT_FALSE(button(selector.get(), "Update Profile")->isEnabled());
    EXPECT_FALSE(button(selector.get(), "Delete Profile")->isEnabled());

    EXPECT_FALSE(button(selector.get(), "Apply")->isEnabled()) << "nothing chosen to apply";
    EXPECT_TRUE(cameras[0]->requestLog().empty());
}

struct EnablingCase {
    const char* name;
    const char* camera; // nullptr: none selected
    int row;            // -1: no choice, 0: "Camera Default", 2: a saved profile
    bool group, save, update, remove, apply;
};

void PrintTo(const EnablingCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProfileSelectorEnabling : public ProfileSelectorTest, public ::testing::WithParamInterface<EnablingCase> {};

TEST_P(ProfileSelectorEnabling, FollowsCameraAccessAndChoice)
{
    const auto& c = GetParam();
    start();
    profileManager->addProfile(QStringLiteral("Saved"), controller().currentSettings());
    show();
    if (c.row >= 0)
        choose(c.row);
    manager->setSelectedDevice(c.camera ? device(QString::fromLatin1(c.camera)) : nullptr);
    viewtest::settle();

    EXPECT_EQ(selector->isEnabled(), c.group);
    EXPECT_EQ(selector->nameField()->isEnabled(), c.group);
    EXPECT_EQ(button(selector->sheet(), "Save")->isEnabled(), c.group);
    // A control is usable when its own state and the group box's allow it.
    EXPECT_EQ(button(selector.get(), "Save Profile")->isEnabled(), c.save);
    EXPECT_EQ(button(selector.get(), "Update Profile")->isEnabled(), c.update);
    EXPECT_EQ(button(selector.get(), "Delete Profile")->isEnabled(), c.remove);
    EXPECT_EQ(button(selector.get(), "Apply")->isEnabled(), c.apply);
    EXPECT_EQ(selector->picker()->isEnabled(), c.group);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileSelectorEnabling,
    ::testing::Values(EnablingCase{"noCameraNoChoice", nullptr, -1, false, false, false, false, false},
                      EnablingCase{"noCameraSavedProfile", nullptr, 2, false, false, false, false, false},
                      EnablingCase{"noUVCSavedProfile", "plain-b", 2, false, false, false, false, false},
                      EnablingCase{"uvcNoChoice", "uvc-a", -1, true, true, false, false, false},
                      EnablingCase{"uvcCameraDefault", "uvc-a", 0, true, true, false, false, true},
                      EnablingCase{"uvcSavedProfile", "uvc-a", 2, true, true, true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileSelectorTest, CameraDefaultAndApplyResetsEveryControlAndRedrawsThePanels)
{
    show();
    auto brightness = controller().brightness.get();
    brightness->setValue(17);
    controller().brightness.set(brightness);
    cameras[0]->clearLog();
    QSignalSpy announced(&controller(), &ObservableObject::objectWillChange);

    choose(0);
    EXPECT_EQ(selector->selectedProfile()->isDefault, true);
    EXPECT_TRUE(cameras[0]->requestLog().empty()) << "choosing a row applied it";
    press("Apply");

    // One SET_CUR per setting (two for pan/tilt), in the controller's order; the camera's further
    // controls with a default (hue, gamma, ...) follow them.
    const auto sent = sets(*cameras[0]);
    const char* order[] = {"exposureMode", "exposureTime", "gain", "brightness", "contrast", "saturation",
                           "sharpness", "whiteBalanceAuto", "whiteBalance", "powerLineFrequency",
                           "backlightCompensation", "zoomAbsolute", "panTiltAbsolute", "panTiltAbsolute",
                           "focusAuto", "focusAbsolute"};
    ASSERT_GE(sent.size(), std::size(order));
    for (size_t i = 0; i < std::size(order); ++i)
        EXPECT_EQ(sent[i].address, address(order[i])) << "request " << i;
    for (size_t i = std::size(order); i < sent.size(); ++i) {
        for (const char* setting : order)
            EXPECT_NE(sent[i].address, address(setting)) << "a setting sent twice, request " << i;
    }
    EXPECT_EQ(controller().brightness.get()->value(), 128.0f);
    EXPECT_GE(announced.count(), 1) << "panels over the controller were not told";
}

TEST_F(ProfileSelectorTest, ApplyingASavedProfileSetsItsValues)
{
    start();
    profileManager->addProfile(QStringLiteral("Dim"), settingsWithBrightness(40));
    show();

    choose(2);
    press("Apply");

    // Only what differs, and the exposure mode, which is always sent.
    const auto sent = sets(*cameras[0]);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].address, address("exposureMode"));
    EXPECT_EQ(sent[1], (Set{address("brightness"), 40, true}));
}

TEST_F(ProfileSelectorTest, SavingWithAnEmptyNameAddsAProfileAndClearsTheField)
{
    start();
    profileManager->addProfile(QStringLiteral("First"), controller().currentSettings());
    show();

    press("Save Profile");
    ASSERT_TRUE(selector->sheet()->isVisible());
    EXPECT_TRUE(selector->showAddProfile());
    press("Save", selector->sheet());

    EXPECT_FALSE(selector->sheet()->isVisible());
    EXPECT_EQ(storedNames(), (QStringList{"First", ""}));
    EXPECT_EQ(pickerTexts(), (QStringList{"Camera Default", "", "First", ""}));
    EXPECT_EQ(selector->picker()->currentIndex(), 3) << "the profile just saved is the one in use";

    press("Save Profile");
    EXPECT_TRUE(selector->nameField()->text().isEmpty());
}

TEST_F(ProfileSelectorTest, SavedProfileHoldsTheCamerasCurrentSettings)
{
    show();
    auto brightness = controller().brightness.get();
    brightness->setValue(99);
    controller().brightness.set(brightness);

    press("Save Profile");
    QTest::keyClicks(selector->nameField(), "Bright");
    QTest::keyClick(selector->nameField(), Qt::Key_Return); // "Save" is the sheet's default button
    viewtest::settle();
    EXPECT_FALSE(selector->sheet()->isVisible());

    ASSERT_EQ(storedNames(), (QStringList{"Bright"}));
    const auto& stored = profileManager->profiles.get().front();
    ASSERT_TRUE(stored.settings.has_value());
    EXPECT_EQ(stored.settings->brightness, 99.0f);
    EXPECT_FALSE(stored.isDefault);
}

// A camera's further controls go into the profile saved and come back when it is applied; a
// profile saved before such controls were kept leaves them as they are.
TEST_F(ProfileSelectorTest, SaveAndApplyCarryTheFurtherControls)
{
    start();
    // Saved before the camera's further controls were known, as a writer before them stored it
    // (the simulated camera's own further controls set aside for it).
    controller().setMoreControls(std::make_shared<ControlSet>());
    profileManager->addProfile(QStringLiteral("Older"), controller().currentSettings());
    ASSERT_TRUE(profileManager->profiles.get().front().settings->controls.isEmpty());
    FakeControlSet fakes;
    const auto gamma = fakes.add(QStringLiteral("gamma"), ControlType::integer, 30);
    fakes.add(QStringLiteral("privacy"), ControlType::boolean, 1, QStringLiteral("camera"));
    fakes.readAll();
    controller().setMoreControls(fakes.set());
    show();

    press("Save Profile");
    QTest::keyClicks(selector->nameField(), "Private");
    QTest::keyClick(selector->nameField(), Qt::Key_Return);
    viewtest::settle();
    ASSERT_EQ(storedNames(), (QStringList{"Older", "Private"}));
    const auto& stored = profileManager->profiles.get().back();
    ASSERT_TRUE(stored.settings);
    EXPECT_EQ(stored.settings->controls,
              (QMap<QString, int64_t>{{QStringLiteral("gamma"), 30}, {QStringLiteral("privacy"), 1}}));

    controller().setControl(gamma, 75);
    viewtest::settle();
    fakes.log->writes.clear();
    choose(2); // "Older"
    press("Apply");
    EXPECT_TRUE(fakes.log->taken().isEmpty()) << fakes.log->taken().join(u',').toStdString();
    EXPECT_EQ(gamma->held, 75);

    choose(3); // "Private"
    press("Apply");
    EXPECT_EQ(fakes.log->taken(), QStringList{QStringLiteral("gamma=30")});
    EXPECT_EQ(gamma->held, 30);
}

TEST_F(ProfileSelectorTest, CancelKeepsTheTypedNameForTheNextOpening)
{
    show();
    press("Save Profile");
    QTest::keyClicks(selector->nameField(), "Evening");

    press("Cancel", selector->sheet());
    EXPECT_FALSE(selector->sheet()->isVisible());
    EXPECT_FALSE(selector->showAddProfile());
    EXPECT_TRUE(storedNames().isEmpty());

    press("Save Profile");
    EXPECT_EQ(selector->nameField()->text(), "Evening");

    // Escape ends the sheet as "Cancel" does.
    QTest::keyClick(selector->nameField(), Qt::Key_Escape);
    viewtest::settle();
    EXPECT_FALSE(selector->showAddProfile());
    press("Save Profile");
    EXPECT_EQ(selector->nameField()->text(), "Evening");
}

TEST_F(ProfileSelectorTest, SheetOpenWhenTheCameraGoesAwayCanStillBeCancelled)
{
    show();
    press("Save Profile");
    QTest::keyClicks(selector->nameField(), "Late");

    manager->deviceRemoved(cameras[0]->platformDevice());
    viewtest::settle();
    ASSERT_TRUE(selector->sheet()->isVisible());
    EXPECT_FALSE(button(selector->sheet(), "Save")->isEnabled());
    EXPECT_TRUE(button(selector->sheet(), "Cancel")->isEnabled());

    press("Cancel", selector->sheet());
    EXPECT_FALSE(selector->sheet()->isVisible());
    EXPECT_FALSE(selector->showAddProfile());
    EXPECT_TRUE(storedNames().isEmpty());
    EXPECT_EQ(selector->profileName(), "Late");
}

// Names need not be unique: "Update Profile", "Delete Profile" and "Apply" act on the row the
// user chose, by its position, and leave the other profile of that name as it was.
struct StoredProfile {
    QString name;
    float brightness;
    friend bool operator==(const StoredProfile&, const StoredProfile&) = default;
    friend std::ostream& operator<<(std::ostream& os, const StoredProfile& p)
    {
        return os << p.name.toStdString() << ":" << p.brightness;
    }
};

struct DuplicateCase {
    const char* name;
    int row; // picker row: 2 the first "Twin", 4 the second
    const char* button;
    std::vector<StoredProfile> stored;
    int shownAfter;        // picker row shown afterwards
    int appliedBrightness; // -1: nothing sent
};

void PrintTo(const DuplicateCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProfileSelectorDuplicates : public ProfileSelectorTest, public ::testing::WithParamInterface<DuplicateCase> {};

TEST_P(ProfileSelectorDuplicates, ActOnTheChosenRow)
{
    const auto& c = GetParam();
    start();
    profileManager->addProfile(QStringLiteral("Twin"), settingsWithBrightness(1));
    profileManager->addProfile(QStringLiteral("Other"), settingsWithBrightness(2));
    profileManager->addProfile(QStringLiteral("Twin"), settingsWithBrightness(3));
    show();
    auto brightness = controller().brightness.get();
    brightness->setValue(77);
    controller().brightness.set(brightness);
    choose(c.row);
    EXPECT_EQ(selector->picker()->currentIndex(), c.row) << "the chosen row shows, not the first of its name";
    cameras[0]->clearLog();

    press(c.button);

    std::vector<StoredProfile> stored;
    for (const auto& p : profileManager->profiles.get())
        stored.push_back({p.name, p.settings->brightness});
    EXPECT_EQ(stored, c.stored);
    EXPECT_EQ(selector->picker()->currentIndex(), c.shownAfter);
    const auto sent = setsTo(*cameras[0], "brightness");
    if (c.appliedBrightness < 0) {
        EXPECT_TRUE(sent.empty());
    } else {
        EXPECT_EQ(sent, (std::vector<Set>{{address("brightness"), c.appliedBrightness, true}}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileSelectorDuplicates,
    ::testing::Values(
        DuplicateCase{"updateFirst", 2, "Update Profile", {{"Twin", 77}, {"Other", 2}, {"Twin", 3}}, 2, -1},
        DuplicateCase{"updateSecond", 4, "Update Profile", {{"Twin", 1}, {"Other", 2}, {"Twin", 77}}, 4, -1},
        DuplicateCase{"deleteFirst", 2, "Delete Profile", {{"Other", 2}, {"Twin", 3}}, -1, -1},
        DuplicateCase{"deleteSecond", 4, "Delete Profile", {{"Twin", 1}, {"Other", 2}}, -1, -1},
        DuplicateCase{"applyFirst", 2, "Apply", {{"Twin", 1}, {"Other", 2}, {"Twin", 3}}, 2, 1},
        DuplicateCase{"applySecond", 4, "Apply", {{"Twin", 1}, {"Other", 2}, {"Twin", 3}}, 4, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileSelectorTest, UpdateProfileStoresTheCurrentSettingsInPlaceAndApplyUsesThem)
{
    start();
    profileManager->addProfile(QStringLiteral("A"), settingsWithBrightness(10));
    profileManager->addProfile(QStringLiteral("B"), settingsWithBrightness(20));
    show();
    choose(2);

    auto brightness = controller().brightness.get();
    brightness->setValue(200);
    controller().brightness.set(brightness);
    press("Update Profile");

    ASSERT_EQ(storedNames(), (QStringList{"A", "B"}));
    EXPECT_EQ(profileManager->profiles.get()[0].settings->brightness, 200.0f);
    EXPECT_EQ(selector->picker()->currentIndex(), 2);

    brightness->setValue(50);
    controller().brightness.set(brightness);
    cameras[0]->clearLog();
    press("Apply");
    EXPECT_EQ(setsTo(*cameras[0], "brightness"), (std::vector<Set>{{address("brightness"), 200, true}}));
}

enum class Button { save, update };
enum class Slow { change, tickAhead };

struct PendingChangeCase {
    const char* name;
    Button button;
    Slow slow; // the change itself is slow to answer, or waits behind a slow read tick
};

void PrintTo(const PendingChangeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProfileSelectorPendingChange : public ProfileSelectorTest,
                                     public ::testing::WithParamInterface<PendingChangeCase> {};

// The user drags brightness to 80 and at once presses Save or Update, while the slow camera has
// not answered the change yet: the profile holds 80, not the value before the drag.
TEST_P(ProfileSelectorPendingChange, TheProfileHoldsTheValueTheUserChose)
{
    const auto& c = GetParam();
    start();
    profileManager->addProfile(QStringLiteral("A"), settingsWithBrightness(10));
    show();
    if (c.button == Button::update)
        choose(2);
    else {
        press("Save Profile");
        QTest::keyClicks(selector->nameField(), "B");
    }

    const auto brightnessAt = address("brightness");
    const auto whiteBalanceAt = address("whiteBalance");
    if (c.slow == Slow::change)
        cameras[0]->injectFault(SimulatedCamera::Fault::Delay, 0x01, brightnessAt.unit, brightnessAt.selector,
                                std::chrono::milliseconds(300), 1);
    else {
        cameras[0]->injectFault(SimulatedCamera::Fault::Delay, 0x81, whiteBalanceAt.unit, whiteBalanceAt.selector,
                                std::chrono::milliseconds(300), 1);
        device(QStringLiteral("uvc-a"))->readValues();
    }
    // As the brightness slider sends its value.
    auto brightness = controller().brightness.get();
    const float before = brightness->value();
    ASSERT_NE(before, 80.0f);
    controller().request([brightness] { brightness->setValue(80); });
    ASSERT_EQ(brightness->value(), before) << "the camera has not answered yet";

    if (c.button == Button::update)
        press("Update Profile");
    else
        press("Save", selector->sheet());
    viewtest::settle();

    const auto stored = profileManager->profileNamed(c.button == Button::update ? QStringLiteral("A") : QStringLiteral("B"));
    ASSERT_TRUE(stored && stored->settings);
    EXPECT_EQ(stored->settings->brightness, 80.0f);
    if (c.button == Button::update) {
        ASSERT_TRUE(selector->selectedProfile() && selector->selectedProfile()->settings);
        EXPECT_EQ(selector->selectedProfile()->settings->brightness, 80.0f) << "Apply uses what was stored";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileSelectorPendingChange,
                         ::testing::Values(PendingChangeCase{"SaveWhileTheChangeIsOnTheWire", Button::save, Slow::change},
                                           PendingChangeCase{"UpdateWhileTheChangeIsOnTheWire", Button::update, Slow::change},
                                           PendingChangeCase{"UpdateWhileTheChangeWaitsBehindATick", Button::update,
                                                             Slow::tickAhead}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileSelectorTest, ListChangesMadeElsewhereAreShownAndKeepTheChoice)
{
    start();
    profileManager->addProfile(QStringLiteral("Keep"), settingsWithBrightness(5));
    show();
    choose(2);

    profileManager->addProfile(QStringLiteral("Later"), settingsWithBrightness(6));
    viewtest::settle();

    // "Keep" holds another brightness than the camera's: the choice shows as modified.
    EXPECT_EQ(pickerTexts(), (QStringList{"Camera Default", "", "Keep (modified)", "Later"}));
    EXPECT_EQ(selector->picker()->currentIndex(), 2);
}

// The picker says which profile is in use, and "(modified)" once a value differs from it.
struct InUseCase {
    const char* name;
    const char* ownProfile; // the camera's own profile ("" none), in use when it is selected
    std::function<void(ProfileSelectorTest&)> act;
    QString shown;          // the picker's current text afterwards ("" nothing chosen)
    bool modified;
    bool applyEnabled;
};

void PrintTo(const InUseCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProfileSelectorInUse : public ProfileSelectorTest, public ::testing::WithParamInterface<InUseCase> {
public:
    void setBrightness(float value)
    {
        auto brightness = controller().brightness.get();
        brightness->setValue(value);
        controller().brightness.set(brightness);
        viewtest::settle();
    }
    void saveAs(const char* name)
    {
        press("Save Profile");
        QTest::keyClicks(selector->nameField(), QString::fromLatin1(name));
        QTest::keyClick(selector->nameField(), Qt::Key_Return);
        viewtest::settle();
    }
    void pick(int row) { choose(row); }
    void apply() { press("Apply"); }
};

TEST_P(ProfileSelectorInUse, ShowsTheProfileInUse)
{
    const auto& c = GetParam();
    start();
    profileManager->addProfile(QStringLiteral("Dim"), settingsWithBrightness(40));
    CameraProfileAssignments assignments(*store);
    if (*c.ownProfile) {
        const QString own = QString::fromLatin1(c.ownProfile);
        assignments.setChoice(QStringLiteral("uvc-a"), own == QLatin1String("Camera Default")
                                                           ? CameraProfileChoice::cameraDefault()
                                                           : CameraProfileChoice::profile(own));
    }
    manager->setSelectedDevice(nullptr);
    selector = std::make_unique<ProfileSelector>(*manager, *profileManager);
    selector->setAssignments(&assignments);
    selector->show();
    select(QStringLiteral("uvc-a")); // as the camera appears, having got its own profile
    viewtest::settle();

    c.act(*this);

    EXPECT_EQ(selector->picker()->currentIndex() < 0 ? QString() : selector->picker()->currentText(), c.shown);
    EXPECT_EQ(selector->isModified(), c.modified);
    EXPECT_EQ(button(selector.get(), "Apply")->isEnabled(), c.applyEnabled);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ProfileSelectorInUse,
    ::testing::Values(
        InUseCase{"nothingChosen", "", [](ProfileSelectorTest&) {}, "", false, false},
        InUseCase{"ownProfileAtStartMatching", "Dim",
                  [](ProfileSelectorTest& t) { static_cast<ProfileSelectorInUse&>(t).setBrightness(40); }, "Dim", false,
                  true},
        InUseCase{"ownProfileAtStartDiffering", "Dim", [](ProfileSelectorTest&) {}, "Dim (modified)", true, true},
        InUseCase{"ownCameraDefault", "Camera Default", [](ProfileSelectorTest&) {}, "Camera Default", false, true},
        InUseCase{"saved", "",
                  [](ProfileSelectorTest& t) { static_cast<ProfileSelectorInUse&>(t).saveAs("Mine"); }, "Mine", false,
                  true},
        InUseCase{"savedThenChanged", "",
                  [](ProfileSelectorTest& t) {
                      auto& s = static_cast<ProfileSelectorInUse&>(t);
                      s.saveAs("Mine");
                      s.setBrightness(3);
                  },
                  "Mine (modified)", true, true},
        InUseCase{"applied", "",
                  [](ProfileSelectorTest& t) {
                      auto& s = static_cast<ProfileSelectorInUse&>(t);
                      s.pick(2);
                      s.apply();
                  },
                  "Dim", false, true},
        InUseCase{"appliedThenChangedBack", "",
                  [](ProfileSelectorTest& t) {
                      auto& s = static_cast<ProfileSelectorInUse&>(t);
                      s.pick(2);
                      s.apply();
                      s.setBrightness(90);
                  },
                  "Dim (modified)", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A value the camera never gave is left out of a saved profile, and applying that profile leaves
// the control as it is.
TEST_F(ProfileSelectorTest, AValueNeverReadIsNotSavedAndNotApplied)
{
    QJsonObject model = TestCameras::hdModel(QStringLiteral("uvc-t"));
    TestCameras::setMember(model, "sharpness", "trouble", QJsonObject{{"failsGetCur", true}});
    TestCameras::setMember(model, "whiteBalanceAuto", "trouble", QJsonObject{{"failsGetCur", true}});
    auto camera = TestCameras::make(model);
    ASSERT_TRUE(camera);
    discovery.add(camera->platformDevice());
    show("uvc-t");

    press("Save Profile");
    QTest::keyClicks(selector->nameField(), "Partial");
    press("Save", selector->sheet());
    ASSERT_EQ(storedNames(), (QStringList{"Partial"}));
    const DeviceSettings stored = *profileManager->profiles.get().front().settings;
    EXPECT_EQ(stored.unknown, (QStringList{"sharpness", "whiteBalanceAuto"}));
    EXPECT_TRUE(stored.isKnown(QLatin1StringView("brightness")));

    camera->clearLog();
    choose(2);
    press("Apply");
    EXPECT_TRUE(setsTo(*camera, "sharpness").empty());
    EXPECT_TRUE(setsTo(*camera, "whiteBalanceAuto").empty());
    EXPECT_FALSE(sets(*camera).empty()) << "the known values were not applied";
}

} // namespace
