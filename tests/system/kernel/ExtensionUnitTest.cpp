// Runs inside the test guest against the emulated camera's extension unit, which carries the GUID
// of Logitech's LED unit (described by the shipped data file logitech.json) under the unit number
// the gadget gave it. The device side answers its one 3-byte control: LED mode in byte 0, blink
// frequency in byte 2, first "03 00 14" (auto, 20).
//
// The command line as installed (CORVANE_CTL, the bundle's corvanectl) lists both fields, sets
// them through uvcvideo's raw extension-unit query (each a read-modify-write of the whole control,
// whose bytes the device side logs; the kernel maps nothing for the unit, so no other way leads
// there) and reads them back from the camera in a fresh run; then the window's "More" tab, built
// over the camera as the window opens it, shows the LED mode it set.
//
// Environment: CORVANE_CTL, CORVANE_RESPONDER_LOG, CORVANE_EXTENSION_UNIT (the unit's number).

#include "controls/CameraControl.h"
#include "controls/ControlSet.h"
#include "model/CaptureDevice.h"
#include "model/DeviceController.h"
#include "platform/capture/MultimediaCameraDiscovery.h"
#include "views/MoreControlRow.h"
#include "views/MoreView.h"

#include "CorvanectlRun.h"
#include "ResponderLog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

QJsonObject byName(const QJsonArray& controls, const QString& name)
{
    for (const QJsonValue& value : controls) {
        if (value.toObject()[QStringLiteral("name")].toString() == name)
            return value.toObject();
    }
    return {};
}

// The data of every SET_CUR of the extension unit's control that the device side took, from `from`
// on in its log, once `count` of them are there (its log line comes with the data stage, which may
// follow the host's call).
QStringList setsOfTheUnit(qsizetype from, int count)
{
    const int index = qEnvironmentVariableIntValue("CORVANE_EXTENSION_UNIT") << 8;
    QStringList sets;
    waitFor([&] {
        sets.clear();
        for (const LoggedRequest& r : requestLog().mid(from)) {
            if (r.bmRequestType == 0x21 && r.bRequest == 0x01 && r.wIndex == index && r.wValue == 0x0100 && r.wLength == 3
                && r.result == QLatin1String("ok"))
                sets << r.data;
        }
        return sets.size() >= count;
    }, 10000);
    return sets;
}

TEST(KernelExtensionUnit, CorvanectlListsSetsAndReadsBackTheLedThroughTheRawQuery)
{
    ASSERT_GT(qEnvironmentVariableIntValue("CORVANE_EXTENSION_UNIT"), 0) << "no extension unit declared";
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("CORVANE_CTL"));

    const CorvanectlRun controls = corvanectl({QStringLiteral("controls"), QStringLiteral("--json")});
    ASSERT_EQ(controls.exit, 0);
    const QJsonArray listed = QJsonDocument::fromJson(controls.out).array();
    const QJsonObject mode = byName(listed, QStringLiteral("logitech/led-mode"));
    const QJsonObject frequency = byName(listed, QStringLiteral("logitech/led-frequency"));
    ASSERT_FALSE(mode.isEmpty()) << "the LED mode is not listed: the unit was not found by its GUID";
    ASSERT_FALSE(frequency.isEmpty());
    EXPECT_EQ(mode[QStringLiteral("group")].toString(), QStringLiteral("Logitech")) << "the data file's name";
    EXPECT_EQ(mode[QStringLiteral("type")].toString(), QStringLiteral("menu"));
    EXPECT_EQ(mode[QStringLiteral("menu")].toArray().size(), 4);
    // As the device side answers: mode auto (3), frequency 20.
    EXPECT_EQ(mode[QStringLiteral("value")].toInteger(-1), 3);
    EXPECT_EQ(frequency[QStringLiteral("type")].toString(), QStringLiteral("integer"));
    EXPECT_EQ(frequency[QStringLiteral("value")].toInteger(-1), 0x14);
    EXPECT_EQ(frequency[QStringLiteral("maximum")].toInteger(-1), 0x64) << "the camera's GET_MAX, not the data file's 255";

    // Both fields in one command, each written on its own: the other field's byte goes back as the
    // camera has it (read-modify-write of the whole control).
    const qsizetype from = requestLog().size();
    const CorvanectlRun set = corvanectl({QStringLiteral("set"), QStringLiteral("logitech/led-mode=off"), QStringLiteral("logitech/led-frequency=50")});
    ASSERT_EQ(set.exit, 0);
    EXPECT_EQ(setsOfTheUnit(from, 2), (QStringList{QStringLiteral("000014"), QStringLiteral("000032")}))
        << "byte 0 set with the frequency kept, then byte 2 with the mode kept";

    // Read back by a run of its own, from the camera.
    const CorvanectlRun get = corvanectl({QStringLiteral("get"), QStringLiteral("logitech/led-mode"), QStringLiteral("logitech/led-frequency"),
                                QStringLiteral("--json")});
    ASSERT_EQ(get.exit, 0);
    const QJsonArray read = QJsonDocument::fromJson(get.out).object()[QStringLiteral("controls")].toArray();
    EXPECT_EQ(byName(read, QStringLiteral("logitech/led-mode"))[QStringLiteral("value")].toInteger(-1), 0);
    EXPECT_EQ(byName(read, QStringLiteral("logitech/led-frequency"))[QStringLiteral("value")].toInteger(-1), 50);
}

// The "More" tab as the window builds it: the camera found by the window's discovery, opened with
// its I/O thread, the tab over its controller once the probe is done.
TEST(KernelExtensionUnit, TheMoreTabShowsTheLedUnderItsDataFilesName)
{
    MultimediaCameraDiscovery discovery;
    ASSERT_TRUE(waitFor([&] { return !discovery.devices().isEmpty(); }, 20000)) << "Qt Multimedia listed no camera";
    const auto device = CaptureDevice::create(discovery.devices()[0]);
    bool probed = false;
    device->whenProbed([&] { probed = true; });
    ASSERT_TRUE(waitFor([&] { return probed; })) << "the probe did not end";
    ASSERT_TRUE(device->controller) << "the camera was not opened as a UVC device";

    MoreView view(*device->controller);
    view.show();
    MoreControlRow* mode = nullptr;
    MoreControlRow* frequency = nullptr;
    // The tab builds its rows on the event loop.
    waitFor([&] {
        for (MoreControlRow* row : view.rows()) {
            if (row->control()->name() == QLatin1String("logitech/led-mode"))
                mode = row;
            else if (row->control()->name() == QLatin1String("logitech/led-frequency"))
                frequency = row;
        }
        return mode && frequency;
    }, 10000);
    ASSERT_TRUE(mode) << "no row for the LED mode";
    ASSERT_TRUE(frequency) << "no row for the LED blink frequency";
    EXPECT_TRUE(mode->label().startsWith(QLatin1String("LED mode"))) << qPrintable(mode->label());
    auto* group = qobject_cast<QGroupBox*>(mode->parentWidget());
    ASSERT_TRUE(group);
    EXPECT_EQ(group->title(), QStringLiteral("Logitech"));
    EXPECT_TRUE(mode->isEnabled()) << qPrintable(mode->reason());
    // What corvanectl set a moment ago, as the camera gives it.
    auto* menu = qobject_cast<QComboBox*>(mode->input());
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->currentText(), QStringLiteral("Off"));
    EXPECT_EQ(frequency->control()->value.load(), 50);
    std::printf("More tab: \"%s\" %s under \"%s\"; \"%s\" %lld\n", qPrintable(mode->label()), qPrintable(menu->currentText()),
                qPrintable(group->title()), qPrintable(frequency->label()), static_cast<long long>(frequency->control()->value.load()));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
