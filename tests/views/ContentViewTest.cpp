#include "ViewTestSupport.h"

#include "model/DevicesManager.h"
#include "platform/desktop/DefaultsStore.h"
#include "settings/UserSettings.h"
#include "simulator/SimulatedCamera.h"
#include "simulator/SimulatedCameraDiscovery.h"
#include "support/FakeLoginItemService.h"
#include "views/CameraPreview.h"
#include "views/CameraPreviewInternal.h"
#include "views/ContentView.h"
#include "views/PreviewWidget.h"
#include "views/ProfileSelector.h"
#include "views/SettingsView.h"

#include "support/SmallDisk.h"
#include "support/UnwritableStore.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QVideoSink>

#include <memory>
#include <string>

namespace {

QStringList pickerEntries(const ContentView& view)
{
    QStringList entries;
    for (int i = 0; i < view.cameraPicker()->count(); ++i)
        entries << view.cameraPicker()->itemText(i);
    return entries;
}

class ContentViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        DefaultsStore::useFile(dir.filePath(QStringLiteral("defaults.db")));
        settings = std::make_unique<UserSettings>(DefaultsStore::standard(), loginItems);
    }

    // A camera of the first shipped model under its own unique id.
    std::shared_ptr<SimulatedCamera> camera(const QString& uniqueID)
    {
        const QStringList models = SimulatedCamera::defaultModelFiles();
        EXPECT_FALSE(models.isEmpty());
        auto made = SimulatedCamera::fromModelFile(models.value(0));
        EXPECT_TRUE(made.hasValue());
        auto cam = made.value();
        cam->setUniqueID(uniqueID);
        return cam;
    }

    // The view over a manager that starts with these cameras attached, shown as the window's
    // content is.
    void showView(std::initializer_list<std::shared_ptr<SimulatedCamera>> attached = {})
    {
        for (const auto& cam : attached)
            discovery.plug(cam);
        manager = std::make_unique<DevicesManager>(discovery, *settings);
        view = std::make_unique<ContentView>(*manager);
        view->show();
        viewtest::settle();
    }

    // The user picks this row of the camera picker; the view redraws.
    void pick(int row)
    {
        view->cameraPicker()->setCurrentIndex(row);
        viewtest::settle();
    }

    bool showsPlaceholder() const
    {
        return view->placeholder()->isVisible() && view->cameraPreview() == nullptr;
    }
    // With no camera attached at all the placeholder says what to check, instead of a picture.
    bool saysNoCamera() const
    {
        return showsPlaceholder() && view->placeholder()->text() == ContentView::noCameraText()
            && view->placeholder()->pixmap().isNull();
    }

    QTemporaryDir dir;
    FakeLoginItemService loginItems; // the preferences are not under test here
    SimulatedCameraDiscovery discovery;
    std::unique_ptr<UserSettings> settings;
    std::unique_ptr<DevicesManager> manager;
    std::unique_ptr<ContentView> view;
};

TEST_F(ContentViewTest, WithoutCamerasShowsThePlaceholderAndTheProfileSelectorOnly)
{
    showView();

    EXPECT_EQ(view->cameraPicker()->count(), 0);
    EXPECT_EQ(view->cameraPicker()->currentIndex(), -1);
    EXPECT_TRUE(saysNoCamera());
    EXPECT_TRUE(view->placeholder()->text().contains(QLatin1String("video group")));
    EXPECT_EQ(view->previewArea()->size(), QSize(400, 225));
    EXPECT_EQ(view->placeholder()->palette().color(QPalette::Window), ContentView::placeholderColor());
    EXPECT_EQ(view->settingsView(), nullptr);
    ASSERT_NE(view->profileSelector(), nullptr);
    EXPECT_TRUE(view->profileSelector()->isVisible());
    EXPECT_EQ(view->profileSelector()->size(), viewtest::framedSize(view->profileSelector(), {400, 75}));
}

TEST_F(ContentViewTest, ChoosingACameraShowsItsPictureAndSettingsAndRemembersIt)
{
    auto a = camera(QStringLiteral("cam-a"));
    auto b = camera(QStringLiteral("cam-b"));
    showView({a, b});
    EXPECT_EQ(pickerEntries(*view), (QStringList{a->name(), b->name()}));
    // The first camera is shown at once; choosing it was not the user's, so it is not remembered.
    EXPECT_EQ(view->cameraPicker()->currentIndex(), 0);
    EXPECT_NE(view->cameraPreview(), nullptr);
    EXPECT_FALSE(DefaultsStore::standard().stringForKey(QStringLiteral("lastDevice")).has_value());

    pick(1);

    ASSERT_NE(manager->selectedDevice(), nullptr);
    EXPECT_EQ(manager->selectedDevice()->avDevice->uniqueID, QStringLiteral("cam-b"));
    EXPECT_EQ(DefaultsStore::standard().stringForKey(QStringLiteral("lastDevice")), QStringLiteral("cam-b"));
    ASSERT_NE(view->cameraPreview(), nullptr);
    EXPECT_TRUE(view->cameraPreview()->isVisible());
    EXPECT_FALSE(view->placeholder()->isVisible());
    EXPECT_EQ(view->cameraPreview()->internalView()->captureDevice->uniqueID, QStringLiteral("cam-b"));
    ASSERT_NE(view->settingsView(), nullptr);
    EXPECT_TRUE(view->settingsView()->isVisible());

    // The simulated camera's synthetic picture reaches the preview.
    PreviewWidget* surface = view->cameraPreview()->internalView()->previewLayer;
    EXPECT_TRUE(QTest::qWaitFor([&] { return surface->hasPicture(); }, 5000));
    const QImage shot = surface->grab().toImage();
    EXPECT_NE(shot.pixelColor(100, 112), shot.pixelColor(300, 112)) << "a picture, not a flat fill";
}

TEST_F(ContentViewTest, SwitchingCamerasKeepsThePreviewAndTheSettingsArea)
{
    auto a = camera(QStringLiteral("cam-a"));
    auto b = camera(QStringLiteral("cam-b"));
    showView({a, b});
    pick(0);
    const QPointer<CameraPreview> preview = view->cameraPreview();
    const QPointer<SettingsView> settingsArea = view->settingsView();

    pick(1);

    EXPECT_EQ(view->cameraPreview(), preview.data());
    EXPECT_EQ(view->settingsView(), settingsArea.data());
    EXPECT_EQ(preview->internalView()->captureDevice->uniqueID, QStringLiteral("cam-b"));
}

TEST_F(ContentViewTest, APluggedCameraIsChosenOnlyWhenNoneIs)
{
    auto a = camera(QStringLiteral("cam-a"));
    auto b = camera(QStringLiteral("cam-b"));
    auto c = camera(QStringLiteral("cam-c"));
    showView();
    EXPECT_TRUE(saysNoCamera());

    // The first camera to appear is shown at once.
    discovery.plug(a);
    viewtest::settle();
    EXPECT_EQ(view->cameraPicker()->currentIndex(), 0);
    EXPECT_NE(view->cameraPreview(), nullptr);
    EXPECT_NE(view->settingsView(), nullptr);

    // Another one joins the list and leaves the choice alone.
    discovery.plug(b);
    viewtest::settle();
    EXPECT_EQ(pickerEntries(*view).size(), 2);
    EXPECT_EQ(manager->selectedDevice()->avDevice->uniqueID, QStringLiteral("cam-a"));
    EXPECT_EQ(view->cameraPicker()->currentIndex(), 0);

    pick(1);
    const QPointer<CameraPreview> preview = view->cameraPreview();

    discovery.plug(c);
    viewtest::settle();
    EXPECT_EQ(pickerEntries(*view).size(), 3);
    EXPECT_EQ(view->cameraPicker()->currentIndex(), 1);
    EXPECT_EQ(manager->selectedDevice()->avDevice->uniqueID, QStringLiteral("cam-b"));
    EXPECT_EQ(view->cameraPreview(), preview.data());
}

TEST_F(ContentViewTest, UnpluggingTheSelectedCameraBringsBackThePlaceholderAndRemovesTheSettings)
{
    auto a = camera(QStringLiteral("cam-a"));
    auto b = camera(QStringLiteral("cam-b"));
    showView({a, b});
    pick(1);
    const QPointer<CameraPreview> preview = view->cameraPreview();
    const QPointer<SettingsView> settingsArea = view->settingsView();

    // An unselected camera leaving changes the list only.
    discovery.unplug(a);
    viewtest::settle();
    EXPECT_EQ(pickerEntries(*view).size(), 1);
    EXPECT_EQ(view->cameraPreview(), preview.data());

    discovery.unplug(b);
    viewtest::settle();
    EXPECT_EQ(pickerEntries(*view).size(), 0);
    EXPECT_EQ(view->cameraPicker()->currentIndex(), -1);
    EXPECT_TRUE(preview.isNull()) << "the preview is released";
    EXPECT_TRUE(settingsArea.isNull());
    EXPECT_EQ(view->settingsView(), nullptr);
    EXPECT_TRUE(saysNoCamera());
    EXPECT_EQ(DefaultsStore::standard().stringForKey(QStringLiteral("lastDevice")), QStringLiteral("cam-b"))
        << "an unplugged camera stays the remembered one";

    // Back again, it is chosen again and starts afresh.
    discovery.plug(b);
    viewtest::settle();
    EXPECT_EQ(view->cameraPicker()->currentIndex(), 0);
    EXPECT_NE(view->cameraPreview(), nullptr);
    EXPECT_NE(view->settingsView(), nullptr);
}

TEST_F(ContentViewTest, FollowsPlugAndUnplugOnlyWhileShown)
{
    auto a = camera(QStringLiteral("cam-a"));
    auto b = camera(QStringLiteral("cam-b"));
    showView({a});

    view->hide();
    discovery.plug(b);
    viewtest::settle();
    EXPECT_EQ(manager->devices.get().size(), 1);

    view->show();
    discovery.unplug(a);
    viewtest::settle();
    EXPECT_EQ(manager->devices.get().size(), 0);
}

TEST_F(ContentViewTest, StoredSelectionIsShownAtStart)
{
    settings->lastSelectedDevice = QStringLiteral("cam-b");
    auto a = camera(QStringLiteral("cam-a"));
    auto b = camera(QStringLiteral("cam-b"));
    showView({a, b});

    EXPECT_EQ(view->cameraPicker()->currentIndex(), 1);
    EXPECT_NE(view->cameraPreview(), nullptr);
    EXPECT_NE(view->settingsView(), nullptr);
}

// Settings that cannot be saved are told in the window, once, with the reason; the camera still
// works and later failures add nothing. A settings folder below a file, and a disk with no room
// left.
struct StoreFailureCase {
    const char* name;
    bool fullDisk;
    const char* reason;
};

class ContentViewStoreFailureTest : public ContentViewTest, public ::testing::WithParamInterface<StoreFailureCase> {};

TEST_P(ContentViewStoreFailureTest, TellsOnceThatSettingsCannotBeSaved)
{
    const StoreFailureCase& c = GetParam();
    QTemporaryDir blocked;
    SmallDisk disk;
    if (c.fullDisk && !disk.mounted())
        GTEST_SKIP() << disk.refusal().toStdString();
    auto a = camera(QStringLiteral("cam-a"));
    auto b = camera(QStringLiteral("cam-b"));
    showView({a, b});
    ASSERT_NE(view->storeFailureNotice(), nullptr);
    EXPECT_FALSE(view->storeFailureNotice()->isVisible());

    if (c.fullDisk) {
        DefaultsStore::useFile(disk.path(QStringLiteral("Corvane/Corvane.db")));
        ASSERT_TRUE(disk.leaveFree(0));
    } else {
        DefaultsStore::useFile(unwritable::pathBelowAFile(blocked));
    }
    view->cameraPicker()->setCurrentIndex(1); // the user's choice stores "lastDevice"
    viewtest::settle();

    ASSERT_TRUE(view->storeFailureNotice()->isVisible());
    const QString text = view->storeFailureNotice()->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Settings cannot be saved: "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromLatin1(c.reason))) << text.toStdString();
    ASSERT_NE(manager->selectedDevice(), nullptr) << "the selection still works";

    int changes = 0;
    Subscription counting = DefaultsStore::standard().writeFailure.subscribe([&](const auto&) { ++changes; });
    view->cameraPicker()->setCurrentIndex(1);
    settings->readRate = RefreshSettingsRate::oneSecond;
    viewtest::settle();
    EXPECT_EQ(changes, 1) << "only the present value; no second announcement";
    EXPECT_EQ(view->storeFailureNotice()->text(), text);

    DefaultsStore::useFile(dir.filePath(QStringLiteral("defaults.db")));
    EXPECT_FALSE(view->storeFailureNotice()->isVisible()) << "a store that can be written again clears it";
}

INSTANTIATE_TEST_SUITE_P(Situations, ContentViewStoreFailureTest,
                         ::testing::Values(StoreFailureCase{"FolderPathRunsThroughAFile", false, "is not a folder"},
                                           StoreFailureCase{"FullDisk", true, "is full"}),
                         [](const ::testing::TestParamInfo<StoreFailureCase>& info) { return std::string(info.param.name); });

} // namespace
