#include "model/DevicesManager.h"
#include "platform/desktop/DefaultsStore.h"
#include "platform/desktop/ObjectStore.h"
#include "settings/UserSettings.h"
#include "simulator/SimulatedCamera.h"
#include "simulator/SimulatedCameraDiscovery.h"
#include "support/FakeLoginItemService.h"
#include "views/AlertPresenter.h"
#include "views/AppDelegate.h"
#include "views/ContentView.h"
#include "views/SettingsScrollArea.h"
#include "views/SettingsView.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A store whose commit and save answer as the test says, and which never touches the disk.
class ScriptedStore : public ObjectStore {
public:
    struct Script {
        bool commitSucceeds = true;
        bool hasChanges = false;
        bool saveSucceeds = true;
    };
    ScriptedStore(Script script, int& saves) : ObjectStore(QStringLiteral("Corvane")), m_script(script), m_saves(saves) {}

    std::optional<QString> load(const QString&) override { return std::nullopt; }
    bool commitEditing() override { return m_script.commitSucceeds; }
    bool hasChanges() const override { return m_script.hasChanges; }
    std::optional<QString> save() override
    {
        ++m_saves;
        if (m_script.saveSucceeds) {
            m_script.hasChanges = false;
            return std::nullopt;
        }
        return QStringLiteral("disk full");
    }

private:
    Script m_script;
    int& m_saves;
};

// Answers alerts in place of a user and remembers what was shown.
class ScriptedPresenter : public AlertPresenter {
public:
    struct Record {
        bool recoverFromError = false;
        QString answer; // the title of the button to click; empty: dismiss the alert with Escape
        QStringList errors;
        int alerts = 0;
        QString text;
        QString informativeText;
        QStringList buttons;
    };
    explicit ScriptedPresenter(Record& record) : m_record(record) {}

    bool presentError(QWidget*, const QString& description) override
    {
        m_record.errors << description;
        return m_record.recoverFromError;
    }
    void runModal(QMessageBox& alert) override
    {
        ++m_record.alerts;
        m_record.text = alert.text();
        m_record.informativeText = alert.informativeText();
        for (QAbstractButton* button : alert.buttons())
            m_record.buttons << button->text();
        // A message box lays its buttons out by role; the order the alert gave is addButton's.
        if (m_record.answer.isEmpty()) {
            alert.escapeButton() ? alert.escapeButton()->click() : alert.reject();
            return;
        }
        for (QAbstractButton* button : alert.buttons()) {
            if (button->text() == m_record.answer)
                button->click();
        }
    }

private:
    Record& m_record;
};

class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        DefaultsStore::useFile(dir.filePath(QStringLiteral("defaults.db")));
        settings = std::make_unique<UserSettings>(DefaultsStore::standard(), loginItems);
        manager = std::make_unique<DevicesManager>(discovery, *settings);
    }

    std::unique_ptr<AppDelegate> launch(ScriptedStore::Script script = {})
    {
        auto delegate = std::make_unique<AppDelegate>(manager.get());
        delegate->setStoreFactory([this, script] { return std::make_unique<ScriptedStore>(script, saves); });
        delegate->setAlertPresenter(std::make_unique<ScriptedPresenter>(presented));
        delegate->applicationDidFinishLaunching();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(delegate->window()));
        return delegate;
    }

    QTemporaryDir dir;
    FakeLoginItemService loginItems; // the preferences are not under test here
    SimulatedCameraDiscovery discovery;
    std::unique_ptr<UserSettings> settings;
    std::unique_ptr<DevicesManager> manager;
    int saves = 0;
    ScriptedPresenter::Record presented;
};

TEST_F(AppDelegateTest, LaunchOpensTheOneMainWindowCentredAroundTheContent)
{
    auto delegate = launch();
    QMainWindow* window = delegate->window();

    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Corvane"));
    EXPECT_EQ(window->centralWidget(), delegate->contentView());
    EXPECT_EQ(&delegate->contentView()->manager(), manager.get());
    EXPECT_GE(window->centralWidget()->width(), 480);
    EXPECT_GE(window->centralWidget()->height(), 300);
    const QRect screen = window->screen()->availableGeometry();
    EXPECT_LE(std::abs(window->geometry().center().x() - screen.center().x()), 2);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
}

TEST_F(AppDelegateTest, SaveCommandIsInTheFileMenuWithTheStandardShortcut)
{
    auto delegate = launch({.commitSucceeds = true, .hasChanges = true, .saveSucceeds = true});
    QAction* save = nullptr;
    for (QAction* menu : delegate->window()->menuBar()->actions()) {
        if (menu->text().remove(u'&') != QLatin1String("File") || !menu->menu())
            continue;
        for (QAction* item : menu->menu()->actions()) {
            if (item->text().remove(u'&') == QLatin1String("Save"))
                save = item;
        }
    }
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->shortcut(), QKeySequence(QKeySequence::Save));

    save->trigger();
    EXPECT_EQ(saves, 1);
    save->trigger();
    EXPECT_EQ(saves, 1) << "nothing left to save";
}

TEST_F(AppDelegateTest, FailedSaveCommandIsPresentedAndTheApplicationCarriesOn)
{
    auto delegate = launch({.commitSucceeds = false, .hasChanges = true, .saveSucceeds = false});

    delegate->saveAction();

    EXPECT_EQ(saves, 1) << "a failed commit is logged, and saving goes on";
    EXPECT_EQ(presented.errors, QStringList{QStringLiteral("disk full")});
    EXPECT_EQ(presented.alerts, 0);
    EXPECT_TRUE(delegate->window()->isVisible());
}

struct QuitCase {
    const char* name;
    ScriptedStore::Script store;
    bool recoverFromError;
    const char* answer;
    AppDelegate::TerminateReply expected;
    int saves;
    bool errorShown;
    bool alertShown;
};

class AppDelegateQuitTest : public AppDelegateTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(AppDelegateQuitTest, AnswersTheQuitRequest)
{
    const QuitCase& c = GetParam();
    auto delegate = launch(c.store);
    presented.recoverFromError = c.recoverFromError;
    presented.answer = QString::fromUtf8(c.answer);

    EXPECT_EQ(delegate->applicationShouldTerminate(), c.expected);

    EXPECT_EQ(saves, c.saves);
    EXPECT_EQ(!presented.errors.isEmpty(), c.errorShown);
    EXPECT_EQ(presented.alerts, c.alertShown ? 1 : 0);
    if (c.alertShown) {
        EXPECT_EQ(presented.text, QStringLiteral("Could not save changes while quitting. Quit anyway?"));
        EXPECT_EQ(presented.informativeText,
                  QStringLiteral("Quitting now will lose any changes you have made since the last successful save"));
        EXPECT_EQ(presented.buttons, (QStringList{QStringLiteral("Quit anyway"), QStringLiteral("Cancel")}));
    }
}

using Reply = AppDelegate::TerminateReply;
INSTANTIATE_TEST_SUITE_P(
    Stores, AppDelegateQuitTest,
    ::testing::Values(
        QuitCase{"CommitFails", {false, true, true}, false, "", Reply::TerminateCancel, 0, false, false},
        QuitCase{"NothingToSave", {true, false, true}, false, "", Reply::TerminateNow, 0, false, false},
        QuitCase{"SaveSucceeds", {true, true, true}, false, "", Reply::TerminateNow, 1, false, false},
        QuitCase{"SaveFailsErrorRecovered", {true, true, false}, true, "", Reply::TerminateCancel, 1, true, false},
        QuitCase{"SaveFailsQuitAnyway", {true, true, false}, false, "Quit anyway", Reply::TerminateNow, 1, true, true},
        QuitCase{"SaveFailsCancel", {true, true, false}, false, "Cancel", Reply::TerminateCancel, 1, true, true},
        QuitCase{"SaveFailsAlertDismissed", {true, true, false}, false, "", Reply::TerminateCancel, 1, true, true}),
    [](const ::testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.name); });

TEST_F(AppDelegateTest, ClosingTheWindowQuitsUnlessTheUserCancels)
{
    {
        auto delegate = launch({.commitSucceeds = true, .hasChanges = true, .saveSucceeds = false});
        presented.answer = QStringLiteral("Cancel");

        EXPECT_FALSE(delegate->window()->close());

        EXPECT_EQ(presented.alerts, 1);
        EXPECT_TRUE(delegate->window()->isVisible()) << "the application keeps running with its window open";
    }
    {
        auto delegate = launch({.commitSucceeds = true, .hasChanges = false});
        EXPECT_TRUE(delegate->applicationShouldTerminateAfterLastWindowClosed());

        EXPECT_TRUE(delegate->window()->close());

        EXPECT_FALSE(delegate->window()->isVisible());
        EXPECT_EQ(presented.alerts, 1) << "nothing to save: no second alert";
    }
}

// "Keep running in the background": closing hides the window without asking to quit, the cameras
// are still followed while it is hidden, and another start brings it back.
TEST_F(AppDelegateTest, WithTheSwitchOnClosingHidesTheWindowAndHotPlugIsStillFollowed)
{
    settings->keepRunningInBackground.set(true);
    auto delegate = launch({.commitSucceeds = true, .hasChanges = true, .saveSucceeds = false});
    delegate->setUserSettings(*settings);
    EXPECT_FALSE(delegate->applicationShouldTerminateAfterLastWindowClosed());

    EXPECT_TRUE(delegate->window()->close());
    QCoreApplication::processEvents();
    EXPECT_TRUE(delegate->isInBackground());
    EXPECT_EQ(presented.alerts, 0) << "closing asks nothing: the application is not quitting";
    EXPECT_EQ(saves, 0);

    auto camera = SimulatedCamera::fromModelFile(SimulatedCamera::defaultModelFiles().value(0));
    ASSERT_TRUE(camera.hasValue());
    discovery.plug(camera.value());
    EXPECT_EQ(manager->devices.get().size(), 1) << "a camera plugged in while the window is hidden is listed";

    delegate->bringWindowToFront();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(delegate->window()));
    EXPECT_FALSE(delegate->isInBackground());
}

// What a start with --background does, by the position of the switch.
TEST_F(AppDelegateTest, BackgroundLaunchShowsNoWindowOnlyWhileTheSwitchIsOn)
{
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "switch on" : "switch off");
        settings->keepRunningInBackground.set(on);
        AppDelegate delegate(manager.get());
        delegate.setUserSettings(*settings);
        delegate.setStoreFactory([this] { return std::make_unique<ScriptedStore>(ScriptedStore::Script{}, saves); });
        delegate.setLaunchInBackground(true);
        delegate.applicationDidFinishLaunching();
        QCoreApplication::processEvents();
        ASSERT_NE(delegate.window(), nullptr);
        EXPECT_EQ(delegate.window()->isVisible(), !on);
        EXPECT_EQ(delegate.isInBackground(), on);
    }
}

TEST_F(AppDelegateTest, WindowThatGrowsForTheSettingsTabsStaysOnTheScreen)
{
    auto camera = SimulatedCamera::fromModelFile(SimulatedCamera::defaultModelFiles().value(0));
    ASSERT_TRUE(camera.hasValue());
    auto delegate = launch();
    QMainWindow* window = delegate->window();
    const QRect screen = window->screen()->availableGeometry();
    const int heightBefore = window->height();

    // The camera appears and is chosen: the settings tabs come.
    discovery.plug(camera.value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->height() > heightBefore; }, 5000));
    // The settings are fitted to the screen once more when laid out.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();

    // Fully on the screen: the window grows no taller than the screen; the settings scroll.
    const QRect frame = window->frameGeometry();
    EXPECT_LE(frame.bottom(), screen.bottom())
        << "frame y " << frame.y() << " h " << frame.height() << ", screen y " << screen.y() << " h " << screen.height()
        << ", its minimum " << window->minimumSizeHint().height() << ", the settings' limit "
        << delegate->contentView()->settingsView()->scrollArea()->heightLimit() << " of "
        << delegate->contentView()->settingsView()->scrollArea()->contentHeight() << ", the content "
        << delegate->contentView()->height() << " (hint " << delegate->contentView()->sizeHint().height() << ")";
    EXPECT_GE(frame.top(), screen.top());
}

QAction* menuItem(QMainWindow* window, const char* menuTitle, const char* itemText)
{
    for (QAction* menu : window->menuBar()->actions()) {
        if (menu->text().remove(u'&') != QLatin1String(menuTitle) || !menu->menu())
            continue;
        for (QAction* item : menu->menu()->actions()) {
            if (item->text().remove(u'&') == QString::fromUtf8(itemText))
                return item;
        }
    }
    return nullptr;
}

TEST_F(AppDelegateTest, PreferencesAreInTheEditMenuAndOpenTheirTab)
{
    auto delegate = launch();
    QAction* preferences = menuItem(delegate->window(), "Edit", "Preferences…");
    ASSERT_NE(preferences, nullptr);
    EXPECT_EQ(preferences, delegate->preferencesAction());
    EXPECT_EQ(preferences->shortcut(), QKeySequence(QKeySequence::Preferences));
    EXPECT_FALSE(preferences->isEnabled()) << "no camera, no settings tabs to open";

    auto camera = SimulatedCamera::fromModelFile(SimulatedCamera::defaultModelFiles().value(0));
    ASSERT_TRUE(camera.hasValue());
    discovery.plug(camera.value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate->contentView()->settingsView() != nullptr; }, 5000));
    EXPECT_TRUE(preferences->isEnabled());
    EXPECT_EQ(delegate->contentView()->settingsView()->currentView(), 1);

    preferences->trigger();
    EXPECT_EQ(delegate->contentView()->settingsView()->currentView(), 4);
}

TEST_F(AppDelegateTest, AboutTellsVersionLicenceAndWhereToReadMore)
{
    QCoreApplication::setApplicationVersion(QStringLiteral("9.8.7"));
    auto delegate = launch();
    QAction* about = menuItem(delegate->window(), "Help", "About Corvane");
    ASSERT_NE(about, nullptr);

    about->trigger();
    ASSERT_EQ(presented.alerts, 1);
    EXPECT_TRUE(presented.text.contains(QLatin1String("9.8.7"))) << presented.text.toStdString();
    EXPECT_TRUE(presented.text.contains(QLatin1String("MIT licence")));
    EXPECT_TRUE(presented.text.contains(QLatin1String("<a href=")));
    QCoreApplication::setApplicationVersion(QString());
}

TEST_F(AppDelegateTest, SecondLaunchRestoresTheFrameLeftByTheFirst)
{
    QRect left;
    {
        auto first = launch();
        QMainWindow* window = first->window();
        window->resize(window->width() + 40, window->height() + 30);
        window->move(window->pos() + QPoint(-37, 23));
        QCoreApplication::processEvents();
        left = window->geometry();
    }

    auto second = launch();

    EXPECT_EQ(second->window()->geometry(), left);
}

} // namespace
