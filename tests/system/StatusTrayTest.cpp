// The tray icon as a tray host sees it, over a private session bus with a stand-in host: the item
// registers while Corvane keeps running in the background, its menu lists the cameras with the
// profiles, choosing one reaches the camera, and a click on the icon brings the window back.

#include "system/CorvaneProcess.h"
#include "system/FakeStatusNotifierWatcher.h"
#include "system/SystemTestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace {

QStringList labels(const FakeStatusNotifierWatcher::MenuEntry& entry)
{
    QStringList texts;
    for (const auto& child : entry.children)
        texts << (child.properties.value(QStringLiteral("type")) == QLatin1String("separator") ? QStringLiteral("-") : child.label());
    return texts;
}

TEST(StatusTrayTest, ItemRegistersInTheBackgroundAndItsMenuAndActivateReachCorvane)
{
    VirtualDisplay display;
    PrivateSessionBus bus;
    FakeStatusNotifierWatcher host(bus.address());
    ASSERT_TRUE(host.isRunning());

    CorvaneProcess app(display.environment());
    app.useSessionBus(bus.address());
    const QProcessEnvironment env = app.process.processEnvironment();

    // A saved profile for the menu to offer (the shipped cameras, in file-name order).
    QProcess save;
    save.setProcessEnvironment(env);
    save.start(QStringLiteral(CORVANE_DRIVEN_CTL_EXECUTABLE),
               {QStringLiteral("--simulate"), QStringLiteral("-c"), QStringLiteral("0"), QStringLiteral("profile"),
                QStringLiteral("save"), QStringLiteral("desk")});
    ASSERT_TRUE(save.waitForFinished(60000));
    ASSERT_EQ(save.exitCode(), 0) << save.readAllStandardError().toStdString();

    ASSERT_TRUE(app.start({QStringLiteral("--simulate")}));
    ASSERT_TRUE(app.waitForWindow()) << app.standardError().toStdString();
    EXPECT_TRUE(host.registeredItems().isEmpty()) << "no icon while the switch is off";

    ASSERT_EQ(app.command(QStringLiteral("background on")), QStringLiteral("ok"));
    ASSERT_TRUE(waitUntil([&] { return !host.registeredItems().isEmpty(); })) << app.standardError().toStdString();
    // Registered under a bus name of Corvane's own connection.
    const QString item = host.registeredItems().first();
    EXPECT_EQ(host.processOf(item), app.process.processId()) << item.toStdString();

    const auto menu = host.menu(item);
    ASSERT_TRUE(menu.has_value());
    EXPECT_EQ(labels(*menu), (QStringList{"Open Corvane", "-", "Simulated Basic USB Webcam", "Simulated HD Pro Webcam 1080p",
                                          "Simulated PTZ Conference Camera", "-", "Quit"}));
    const auto* basic = menu->find(QStringLiteral("Simulated Basic USB Webcam"));
    ASSERT_NE(basic, nullptr);
    EXPECT_EQ(labels(*basic), (QStringList{"Camera Default", "desk"}));

    // The camera is moved away from the profile in the window, then the tray puts it back.
    ASSERT_EQ(app.command(QStringLiteral("select 0")), QStringLiteral("ok"));
    ASSERT_TRUE(app.command(QStringLiteral("slider Brightness: max")).startsWith(QLatin1String("ok")));
    ASSERT_TRUE(waitUntil([&] { return app.setCurRequests() > 0; }));
    const qint64 before = app.setCurRequests();
    // The selection changed what the window shows, not what the menu lists: its entries keep
    // the ids a tray already has.
    const auto* desk = basic->find(QStringLiteral("desk"));
    ASSERT_NE(desk, nullptr);
    EXPECT_EQ(host.entryId(item, QStringLiteral("desk")), desk->id);
    EXPECT_TRUE(host.click(item, desk->id));
    EXPECT_TRUE(waitUntil([&] { return app.setCurRequests() > before; })) << "the profile reached the simulated camera";

    // A click on the icon, and "Open Corvane", bring the hidden window back.
    for (const bool byMenu : {false, true}) {
        SCOPED_TRACE(byMenu ? "Open Corvane" : "Activate");
        ASSERT_EQ(app.command(QStringLiteral("close")), QStringLiteral("ok"));
        ASSERT_EQ(app.command(QStringLiteral("visible")), QStringLiteral("ok 0"));
        EXPECT_TRUE(byMenu ? host.click(item, host.entryId(item, QStringLiteral("Open Corvane"))) : host.activate(item));
        EXPECT_TRUE(app.waitForWindow());
    }
    EXPECT_EQ(app.command(QStringLiteral("activations")), QStringLiteral("ok 2"));

    // "Quit" ends Corvane.
    host.click(item, host.entryId(item, QStringLiteral("Quit")));
    ASSERT_TRUE(app.hasEnded());
    EXPECT_EQ(app.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.process.exitCode(), 0);
}

} // namespace
