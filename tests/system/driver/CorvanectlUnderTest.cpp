// corvanectl as shipped, plus one option for the whole-program tests: --request-log=FILE writes,
// once the command has run, every control request each simulated camera received, so a test can
// tell exactly what was sent (and that bad input sent nothing). --further-controls gives the
// simulated camera a command opens just the further controls of a small table below that its model
// answers, probed as any control reached by class requests, for the commands that list, get and
// set them.
// Lives beside the tests, so the program users run has no such options.

#include "cli/CorvaneCtl.h"
#include "controls/ControlSet.h"
#include "controls/UvcRequestControl.h"
#include "model/CaptureDevice.h"
#include "simulator/SimulatedCamera.h"
#include "simulator/SimulatedDeviceHandle.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// {"<unique id>": [{"request": n, "unit": n, "selector": n, "data": "hex", "accepted": bool}, ...]}
void writeRequestLog(const QString& file, const QList<PlatformCaptureDevice>& devices)
{
    QJsonObject cameras;
    for (const auto& device : devices) {
        const auto* handle = dynamic_cast<const SimulatedDeviceHandle*>(device.handle.get());
        const auto camera = handle ? handle->camera() : nullptr;
        if (!camera)
            continue;
        QJsonArray requests;
        for (const SimulatedRequestRecord& record : camera->requestLog()) {
            requests.append(QJsonObject{
                {QStringLiteral("request"), record.bRequest},
                {QStringLiteral("unit"), record.unit()},
                {QStringLiteral("selector"), record.selector()},
                {QStringLiteral("data"), QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(record.data.data()),
                                                                        static_cast<qsizetype>(record.data.size()))
                                                                 .toHex())},
                {QStringLiteral("accepted"), record.result == UsbError::Ok},
            });
        }
        cameras[device.uniqueID] = requests;
    }
    QFile out(file);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(QJsonDocument(cameras).toJson(QJsonDocument::Compact));
}

struct FurtherControl {
    const char* name;
    const char* label;
    bool onCameraTerminal; // else on the processing unit
    uint8_t selector;
    int size;
    bool isSigned;
    ControlType type;
    std::vector<ControlMenuEntry> menu;
    const char* lockedBy;
};

// A few standard controls of each kind the command line treats apart: numbers (signed, locked
// by an automatic mode), switches, menus (one of them read-only), and a button. Only those a
// model answers are kept.
const std::vector<FurtherControl>& furtherControls()
{
    static const std::vector<FurtherControl> table{
        {"hueAuto", "Hue, Auto", false, 0x10, 1, false, ControlType::boolean, {}, ""},
        {"hue", "Hue", false, 0x06, 2, true, ControlType::integer, {}, "hueAuto"},
        {"gamma", "Gamma", false, 0x09, 2, false, ControlType::integer, {}, ""},
        {"analogLockStatus", "Analog Lock Status", false, 0x12, 1, false, ControlType::menu,
         {{0, QStringLiteral("Locked")}, {1, QStringLiteral("Not Locked")}}, ""},
        {"rollAbsolute", "Roll (Absolute)", true, 0x0F, 2, true, ControlType::integer, {}, ""},
        {"focusSimpleRange", "Focus, Simple Range", true, 0x10, 1, false, ControlType::menu,
         {{0, QStringLiteral("Full Range")}, {1, QStringLiteral("Macro")}, {2, QStringLiteral("People")},
          {3, QStringLiteral("Scene")}},
         ""},
        {"privacy", "Privacy Shutter", true, 0x11, 1, false, ControlType::boolean, {}, ""},
        // UVC has no standard button; a test model may declare this selector to have one.
        {"test/press", "Press", true, 0x20, 1, false, ControlType::button, {}, ""},
    };
    return table;
}

void addFurtherControls(CaptureDevice& device)
{
    const auto* handle = device.avDevice
        ? dynamic_cast<const SimulatedDeviceHandle*>(device.avDevice->handle.get())
        : nullptr;
    const auto camera = handle ? handle->camera() : nullptr;
    if (!device.uvcDevice || !camera)
        return;
    const UVCDevice& uvc = *device.uvcDevice;
    std::vector<std::shared_ptr<CameraControl>> found;
    for (const FurtherControl& entry : furtherControls()) {
        ControlInfo info;
        info.name = QString::fromLatin1(entry.name);
        info.label = QString::fromLatin1(entry.label);
        info.group = info.name.contains(QLatin1Char('/')) ? info.name.section(QLatin1Char('/'), 0, 0)
            : entry.onCameraTerminal                      ? QStringLiteral("camera")
                                                          : QStringLiteral("image");
        info.type = entry.type;
        info.menu = entry.menu;
        info.maximum = entry.menu.empty() ? 1 : entry.menu.back().value;
        info.lockedBy = QString::fromLatin1(entry.lockedBy);
        UvcWireLayout layout;
        layout.size = entry.size;
        layout.bitWidth = entry.size * 8;
        layout.isSigned = entry.isSigned;
        const auto unit = static_cast<uint8_t>(entry.onCameraTerminal ? uvc.cameraTerminalID : uvc.processingUnitID);
        if (auto control = UvcRequestControl::probe(info, uvc.interface, unit, entry.selector,
                                                    camera->videoControlInterface(), layout, false))
            found.push_back(std::move(control));
    }
    // Exactly the table's controls, in its order, in place of what the camera's own probe found:
    // the tests know this set by heart.
    *uvc.moreControls = ControlSet(std::move(found));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Corvane"));
    QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));

    QStringList arguments;
    QString logFile;
    bool furtherControls = false;
    for (const QString& argument : QCoreApplication::arguments()) {
        if (argument.startsWith(QLatin1String("--request-log=")))
            logFile = argument.mid(14);
        else if (argument == QLatin1String("--further-controls"))
            furtherControls = true;
        else
            arguments << argument;
    }
    QTextStream out(stdout);
    QTextStream err(stderr);
    CorvaneCtl ctl(out, err, [&logFile](const QList<PlatformCaptureDevice>& devices) {
        if (!logFile.isEmpty())
            writeRequestLog(logFile, devices);
    });
    if (furtherControls)
        ctl.setCameraOpened(addFurtherControls);
    return ctl.run(arguments);
}
