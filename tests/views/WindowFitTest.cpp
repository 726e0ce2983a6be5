#include "ViewTestSupport.h"
#include "ViewsFixture.h"

#include "views/ContentView.h"
#include "views/SegmentedControl.h"
#include "views/SettingsScrollArea.h"
#include "views/SettingsView.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>

#include <gtest/gtest.h>

#include <memory>

// The window's height as the user moves through it: the same on every tab, with a camera that
// has controls and one whose "no controls" line shows, and never more than the available height
// of its screen (the settings scroll instead). ctest runs this again on a 1920 x 1080 screen at
// scales 1.5 and 2, where the window does not fit without scrolling.

namespace {

class WindowFitTest : public ViewsFixture {
protected:
    void TearDown() override
    {
        window.reset();
        ViewsFixture::TearDown();
    }

    // The window as the application builds it: a menu bar over the content.
    ContentView& showWindow()
    {
        window = std::make_unique<QMainWindow>();
        window->menuBar()->addMenu(QStringLiteral("&File"));
        auto* view = new ContentView(*manager);
        window->setCentralWidget(view);
        window->show();
        viewtest::settle();
        return *view;
    }

    void showTab(ContentView& view, int tab)
    {
        view.settingsView()->tabs()->button(tab)->click();
        viewtest::settle();
    }

    std::unique_ptr<QMainWindow> window;
};

TEST_F(WindowFitTest, KeepsOneHeightAcrossTabsAndStatusLinesAndFitsTheScreen)
{
    // A run on a screen of its own checks that screen: one that silently fell back to the default
    // screen would check nothing new.
    if (qEnvironmentVariable("QT_QPA_PLATFORM").contains(QLatin1String("configfile"))) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_EQ(qRound(screen->geometry().height() * screen->devicePixelRatio()), 1080);
    }
    ASSERT_TRUE(addCamera(QStringLiteral("fit-uvc")));
    addCameraWithoutUVC(QStringLiteral("fit-plain"));
    start();
    ContentView& view = showWindow();
    ASSERT_NE(view.settingsView(), nullptr) << "the first camera is chosen at start";

    const int available = window->screen()->availableGeometry().height();
    struct Seen {
        QString what;
        int window;
        int settings;
    };
    std::vector<Seen> seen;
    const auto record = [&](const QString& what) {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        seen.push_back({what, window->frameGeometry().height(), view.settingsView()->height()});
    };
    const char* tabs[] = {"Basic", "Advanced", "More", "Preferences"};
    for (const char* camera : {"fit-uvc", "fit-plain", "fit-uvc"}) {
        select(QString::fromLatin1(camera));
        viewtest::settle();
        for (int tab : {0, 1, 2, 3, 0}) {
            showTab(view, tab);
            record(QStringLiteral("%1 on %2").arg(QLatin1String(tabs[tab]), QLatin1String(camera)));
        }
    }
    // The camera without controls did show its line: the case is not vacuous.
    select(QStringLiteral("fit-plain"));
    viewtest::settle();
    EXPECT_TRUE(view.settingsView()->noControlsLine()->isVisible());

    for (const Seen& s : seen) {
        EXPECT_EQ(s.window, seen.front().window) << s.what.toStdString() << " changed the window's height";
        EXPECT_EQ(s.settings, seen.front().settings) << s.what.toStdString() << " changed the settings' height";
        EXPECT_LE(s.window, available) << s.what.toStdString() << ": the window outgrew its screen (its minimum "
                                       << window->minimumSizeHint().height() << ", the settings' limit "
                                       << view.settingsView()->scrollArea()->heightLimit() << ", their height "
                                       << view.settingsView()->scrollArea()->height() << ", the content "
                                       << view.height() << ")";
    }
    // Where the screen is too short for every panel, they scroll rather than the window growing.
    SettingsScrollArea* area = view.settingsView()->scrollArea();
    const bool needsScrolling = area->contentHeight() > area->heightLimit();
    EXPECT_EQ(area->height(), needsScrolling ? area->heightLimit() : area->contentHeight());
}

} // namespace
