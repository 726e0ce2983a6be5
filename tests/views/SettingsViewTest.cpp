#include "views/AdvancedView.h"
#include "views/BasicSettings.h"
#include "views/DisabledAdvancedView.h"
#include "views/DisabledBasicSettings.h"
#include "views/DisabledMoreView.h"
#include "views/MoreView.h"
#include "views/PreferencesView.h"
#include "views/SegmentedControl.h"
#include "views/SettingsView.h"

#include "ViewTestSupport.h"
#include "ViewsFixture.h"

#include <QAbstractButton>
#include <QTest>

namespace {

enum class Shown { Basic, DisabledBasic, Advanced, DisabledAdvanced, More, DisabledMore, Preferences };

Shown kindOf(QWidget* content)
{
    if (qobject_cast<BasicSettings*>(content))
        return Shown::Basic;
    if (qobject_cast<DisabledBasicSettings*>(content))
        return Shown::DisabledBasic;
    if (qobject_cast<AdvancedView*>(content))
        return Shown::Advanced;
    if (qobject_cast<DisabledAdvancedView*>(content))
        return Shown::DisabledAdvanced;
    if (qobject_cast<MoreView*>(content))
        return Shown::More;
    if (qobject_cast<DisabledMoreView*>(content))
        return Shown::DisabledMore;
    if (qobject_cast<PreferencesView*>(content))
        return Shown::Preferences;
    ADD_FAILURE() << "unexpected tab content";
    return Shown::Preferences;
}

class SettingsViewTest : public ViewsFixture {
protected:
    void SetUp() override
    {
        ViewsFixture::SetUp();
        addCamera(QStringLiteral("uvc-a"));
        addCameraWithoutUVC(QStringLiteral("plain-b"));
        addCamera(QStringLiteral("uvc-c"));
        start();
    }

    void pickTab(SettingsView& view, int index)
    {
        QTest::mouseClick(view.tabs()->button(index), Qt::LeftButton);
        viewtest::settle();
    }
};

TEST_F(SettingsViewTest, StartsOnBasicWithTheLivePanelsAndFixedWidthTabs)
{
    select("uvc-a");
    SettingsView view(*manager, *settings);
    view.resize(800, 600);
    view.show();

    EXPECT_EQ(view.title(), "Settings");
    EXPECT_EQ(view.currentView(), 1);
    EXPECT_EQ(view.tabs()->selectedIndex(), 0);
    const QStringList tabTexts{"Basic", "Advanced", "More", "Preferences"};
    ASSERT_EQ(view.tabs()->count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(view.tabs()->button(i)->text(), tabTexts[i]);
    // 300 as with three tabs, wider only where the four labels need it.
    EXPECT_EQ(view.tabs()->width(), std::max(300, view.tabs()->sizeHint().width()));
    EXPECT_LE(view.tabs()->width(), 400);
    ASSERT_EQ(kindOf(view.content()), Shown::Basic);
    EXPECT_EQ(&static_cast<BasicSettings*>(view.content())->controller, device("uvc-a")->controller.get());
}

struct TabCase {
    const char* name;
    const char* camera;
    int tab;
    Shown shown;
};

void PrintTo(const TabCase& c, std::ostream* os)
{
    *os << c.name;
}

class SettingsViewTabs : public SettingsViewTest, public ::testing::WithParamInterface<TabCase> {};

TEST_P(SettingsViewTabs, ShowLivePanelsOnlyForACameraWithAController)
{
    const auto& c = GetParam();
    select(QString::fromLatin1(c.camera));
    SettingsView view(*manager, *settings);
    pickTab(view, c.tab - 1);

    EXPECT_EQ(view.currentView(), c.tab);
    EXPECT_EQ(kindOf(view.content()), c.shown);
    const bool placeholder = c.shown == Shown::DisabledBasic || c.shown == Shown::DisabledAdvanced
                             || c.shown == Shown::DisabledMore;
    EXPECT_EQ(view.content()->isEnabled(), !placeholder);
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsViewTabs,
                         ::testing::Values(TabCase{"basicLive", "uvc-a", 1, Shown::Basic},
                                           TabCase{"advancedLive", "uvc-a", 2, Shown::Advanced},
                                           TabCase{"moreLive", "uvc-a", 3, Shown::More},
                                           TabCase{"preferencesWithController", "uvc-a", 4, Shown::Preferences},
                                           TabCase{"basicPlaceholder", "plain-b", 1, Shown::DisabledBasic},
                                           TabCase{"advancedPlaceholder", "plain-b", 2, Shown::DisabledAdvanced},
                                           TabCase{"morePlaceholder", "plain-b", 3, Shown::DisabledMore},
                                           TabCase{"preferencesWithoutController", "plain-b", 4, Shown::Preferences}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsViewTest, KeepsTheTabWhenAnotherCameraIsSelected)
{
    select("uvc-a");
    SettingsView view(*manager, *settings);
    pickTab(view, 1);

    select("plain-b");
    viewtest::settle();
    EXPECT_EQ(view.currentView(), 2);
    EXPECT_EQ(kindOf(view.content()), Shown::DisabledAdvanced);

    select("uvc-c");
    viewtest::settle();
    EXPECT_EQ(view.currentView(), 2);
    EXPECT_EQ(view.tabs()->selectedIndex(), 1);
    ASSERT_EQ(kindOf(view.content()), Shown::Advanced);
    EXPECT_EQ(&static_cast<AdvancedView*>(view.content())->controller, device("uvc-c")->controller.get());
}

TEST_F(SettingsViewTest, LivePanelsMoveToTheNewlySelectedCamerasController)
{
    select("uvc-a");
    SettingsView view(*manager, *settings);

    select("uvc-c");
    viewtest::settle();

    ASSERT_EQ(kindOf(view.content()), Shown::Basic);
    EXPECT_EQ(&static_cast<BasicSettings*>(view.content())->controller, device("uvc-c")->controller.get());
}

TEST_F(SettingsViewTest, ReleasesAnUnpluggedCameraAndShowsThePlaceholders)
{
    select("uvc-a");
    SettingsView view(*manager, *settings);
    std::weak_ptr<CaptureDevice> unplugged = device("uvc-a");

    manager->deviceRemoved(cameras[0]->platformDevice());
    viewtest::settle();

    EXPECT_EQ(kindOf(view.content()), Shown::DisabledBasic);
    EXPECT_TRUE(unplugged.expired()) << "the settings area kept the unplugged camera alive";
}

} // namespace

namespace {

// The status line under the tabs follows what the selected camera's I/O thread is doing: reading
// the camera after it was chosen, or waiting on a camera that does not answer.
class CameraStatusLineTest : public ViewsFixture {};

TEST_F(CameraStatusLineTest, SaysWhenTheCameraIsBeingReadAndWhenItDoesNotAnswer)
{
    using Fault = SimulatedCamera::Fault;
    constexpr uint8_t kGetCur = 0x81;
    auto camera = addCamera(QStringLiteral("slow"));
    ASSERT_TRUE(camera);
    // The probe's brightness read waits long enough for the window to be looked at meanwhile.
    camera->injectFault(Fault::Delay, kGetCur, TestCameras::PU, 0x02, std::chrono::milliseconds(3000), 1);
    makeSettings();
    manager = std::make_unique<DevicesManager>(discovery, *settings);
    select("slow");
    SettingsView view(*manager, *settings);
    view.resize(800, 600);
    view.show();
    QCoreApplication::processEvents();

    ASSERT_TRUE(device("slow")->isProbing());
    EXPECT_FALSE(view.cameraStatus()->isHidden());
    EXPECT_EQ(view.cameraStatus()->text(), QStringLiteral("Reading camera…"));
    EXPECT_EQ(kindOf(view.content()), Shown::DisabledBasic);
    EXPECT_TRUE(view.noControlsLine()->isHidden()) << "nothing is wrong with a camera still being read";

    ASSERT_TRUE(settleCameraIo());
    viewtest::settle();
    EXPECT_TRUE(view.cameraStatus()->isHidden());
    EXPECT_EQ(kindOf(view.content()), Shown::Basic);

    // A read pass in which a request (the white-balance temperature's) times out; the next pass is
    // answered again.
    camera->injectFault(Fault::Timeout, kGetCur, TestCameras::PU, 0x0A, std::chrono::milliseconds(5), 1);
    device("slow")->readValues();
    ASSERT_TRUE(settleCameraIo());
    viewtest::settle();
    EXPECT_FALSE(view.cameraStatus()->isHidden());
    EXPECT_EQ(view.cameraStatus()->text(), QStringLiteral("Camera not responding"));
    EXPECT_EQ(kindOf(view.content()), Shown::Basic) << "the settings stay usable";

    device("slow")->readValues();
    ASSERT_TRUE(settleCameraIo());
    viewtest::settle();
    EXPECT_TRUE(view.cameraStatus()->isHidden());
}

} // namespace
