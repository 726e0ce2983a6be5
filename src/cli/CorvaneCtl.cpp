#include "cli/CorvaneCtl.h"

#include "cli/CameraSelector.h"
#include "cli/commands/ControlsCommand.h"
#include "cli/commands/GetCommand.h"
#include "cli/commands/ListCommand.h"
#include "cli/commands/ProfileCommands.h"
#include "cli/commands/SetCommand.h"
#include "model/CaptureDevice.h"
#include "platform/capture/CaptureNodeProbe.h"
#include "platform/capture/CompositeCameraDiscovery.h"
#include "platform/capture/SysfsCameraDiscovery.h"
#include "platform/capture/V4l2CaptureDeviceHandle.h"
#include "platform/v4l2/NodeHolders.h"
#include "platform/v4l2/V4l2NodeIoctl.h"
#include "simulator/SimulatedCameraDiscovery.h"
#include "UVC/Extensions/USBDevice.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace {

struct CommandHelp {
    const char* name;
    const char* synopsis;
    const char* text;
};

// The texts --help prints: the synopsis line, then what the command does.
const std::vector<CommandHelp> kHelp{
    {"list", "corvanectl list [--json]",
     "Lists the cameras under a header line: index, name, unique id, model identifier, transport\n"
     "(v4l2, libusb, simulated), capture node (- when there is none), whether UVC controls were\n"
     "found, and who streams from the camera now (program and process ID; - when nobody does).\n"
     "With no camera attached it says so on standard error."},
    {"controls", "corvanectl controls [-c CAMERA] [--json | --names]",
     "Lists the camera's further controls (hue, gamma, privacy, relative zoom, vendor controls\n"
     "such as an LED, ...; everything beyond the settings) under a header line: stable name,\n"
     "type, value, range or menu entries, default, flags (read-only, write-only, inactive and\n"
     "the automatic mode holding it, grabbed, volatile) and group. --names prints one line per\n"
     "control: its name, then the values set takes by name (for shell completion)."},
    {"get", "corvanectl get [-c CAMERA] [NAME...] [--json]",
     "Prints each setting (all of them when none is named) or further control with its value,\n"
     "range, step and default, and whether the camera does not offer it or an automatic mode\n"
     "holds it. A value the camera did not give is \"unknown\" (null in JSON)."},
    {"set", "corvanectl set [-c CAMERA] NAME=VALUE... [--json]",
     "Sends the values in the controller's order (automatic modes before the values they\n"
     "govern) and prints what the camera accepted, in the order given. Nothing is sent when\n"
     "any name is unknown, or a value is of the wrong kind, outside the camera's range, not\n"
     "offered, read-only or held by an automatic mode. A further control's menu entry is given\n"
     "by name (letter case ignored) or number, a switch as on/off, true/false or 1/0; a button\n"
     "is pressed by its name alone or NAME=press. \"set NAME VALUE\" sets one value."},
    {"profile", "corvanectl profile list|show NAME|save NAME|apply NAME|delete NAME|default [NAME|none]",
     "Works on the profiles the application keeps:\n"
     "  list               the saved profiles\n"
     "  show NAME          one profile's settings and further controls\n"
     "  save NAME          the camera's present settings and further controls as profile NAME\n"
     "                     (replaces one of that name)\n"
     "  apply NAME         applies profile NAME (or \"Camera Default\") to the camera\n"
     "  delete NAME        removes profile NAME\n"
     "  default [NAME|none]  shows or sets the camera's own profile, applied whenever the camera\n"
     "                     appears or the system wakes (\"Camera Default\", a saved profile or none)"},
};

const char* kGeneralHelp =
    "Usage: corvanectl [-c CAMERA] [--json] [--simulate[=FILE]] COMMAND [ARGUMENT...]\n"
    "Reads and changes the picture controls of UVC webcams and the profiles of Corvane.\n"
    "\n"
    "Commands: list, controls, get, set, profile (list, show, save, apply, delete, default).\n"
    "  corvanectl COMMAND --help   tells more about one command.\n"
    "\n"
    "Options:\n"
    "  -c, --camera CAMERA  the camera: its index, unique id or a part of its name\n"
    "  --json               machine-readable output\n"
    "  --names              (controls) names and value words, for shell completion\n"
    "  --simulate[=FILE]    add simulated cameras: the shipped models, or one per model file\n"
    "  -h, --help           this help\n"
    "  --version            the version of corvanectl\n"
    "\n"
    "Settings: exposureMode (manual, auto, shutterPriority, aperturePriority), exposureTime,\n"
    "gain, brightness, contrast, saturation, sharpness, whiteBalanceAuto (on, off), whiteBalance,\n"
    "powerline, backlightCompensation, zoom, pan, tilt, focusAuto (on, off), focus.\n"
    "Further controls (corvanectl controls lists a camera's) go by their stable names: hue,\n"
    "gamma, privacy, zoomRelative, ..., vendor controls as FILE/CONTROL (logitech/led-mode),\n"
    "other driver controls as v4l2/NAME.\n"
    "\n"
    "Exit status: 0 done; 2 bad usage (unknown command, setting or control, a value of the wrong\n"
    "kind or outside the camera's range, a read-only control, a camera name that fits several\n"
    "cameras); 1 the camera or the store failed, a value is held by an automatic mode or by\n"
    "another program's stream, or the named camera or profile is not there.\n";

// Runs `work`; should it take longer than `patience`, `notice` runs once meanwhile, on a thread
// of its own, while the caller's thread is inside `work` (so the two never run at once on
// anything the caller touches after `work`).
void noticeIfSlow(const std::function<void()>& work, std::chrono::milliseconds patience, const std::function<void()>& notice)
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread watcher([&] {
        std::unique_lock lock(mutex);
        if (!done.wait_for(lock, patience, [&] { return finished; }))
            notice();
    });
    work();
    {
        const std::lock_guard lock(mutex);
        finished = true;
    }
    done.notify_one();
    watcher.join();
}

} // namespace

CorvaneCtl::CorvaneCtl(QTextStream& out, QTextStream& err, AfterCommand afterCommand)
    : m_out(out), m_err(err), m_afterCommand(std::move(afterCommand))
{
}

CorvaneCtl::~CorvaneCtl() = default;

int CorvaneCtl::run(const QStringList& arguments)
{
    Invocation invocation;
    int exit = parse(arguments, invocation);
    if (exit == success && invocation.version && !invocation.help) {
        m_out << "corvanectl " << CORVANE_VERSION << '\n';
    } else if (exit == success) {
        if (invocation.help || invocation.command.isEmpty() || invocation.command == QLatin1String("help"))
            exit = help(invocation.command == QLatin1String("help") ? invocation.arguments.value(0) : invocation.command);
        else
            exit = dispatch(invocation);
    }
    if (m_afterCommand)
        m_afterCommand(m_cameras);
    m_out.flush();
    m_err.flush();
    return exit;
}

int CorvaneCtl::parse(const QStringList& arguments, Invocation& invocation)
{
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (!optionsEnded && argument.startsWith(QLatin1Char('-'))) {
            if (argument == QLatin1String("--")) {
                optionsEnded = true;
            } else if (argument == QLatin1String("--json")) {
                invocation.json = true;
            } else if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
                invocation.help = true;
            } else if (argument == QLatin1String("--names")) {
                invocation.names = true;
            } else if (argument == QLatin1String("--version")) {
                invocation.version = true;
            } else if (argument == QLatin1String("--simulate")) {
                invocation.simulated = true;
                invocation.simulate << QString();
            } else if (argument.startsWith(QLatin1String("--simulate="))) {
                const QString file = argument.mid(11);
                if (file.isEmpty())
                    return fail(usage, QStringLiteral("--simulate= needs a model file"));
                invocation.simulated = true;
                invocation.simulate << file;
            } else if (argument == QLatin1String("-c") || argument == QLatin1String("--camera")) {
                // An option where the camera should be means the camera was left out.
                if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty()
                    || arguments.at(i + 1).startsWith(QLatin1String("--")))
                    return fail(usage, QStringLiteral("%1 needs a camera").arg(argument));
                invocation.camera = arguments.at(++i);
            } else if (argument.startsWith(QLatin1String("--camera="))) {
                invocation.camera = argument.mid(9);
                if (invocation.camera.isEmpty())
                    return fail(usage, QStringLiteral("--camera= needs a camera"));
            } else {
                return fail(usage, QStringLiteral("unknown option %1").arg(argument));
            }
            continue;
        }
        if (invocation.command.isEmpty())
            invocation.command = argument;
        else
            invocation.arguments << argument;
    }
    return success;
}

int CorvaneCtl::help(const QString& command)
{
    if (command.isEmpty()) {
        m_out << kGeneralHelp;
        return success;
    }
    for (const CommandHelp& entry : kHelp) {
        if (command == QLatin1String(entry.name)) {
            m_out << "Usage: " << entry.synopsis << "\n" << entry.text << "\n"
                  << "Options: -c CAMERA (index, unique id or part of the name), --json, --simulate[=FILE].\n";
            return success;
        }
    }
    return fail(usage, QStringLiteral("unknown command %1; try corvanectl --help").arg(command));
}

int CorvaneCtl::dispatch(const Invocation& invocation)
{
    const QString& command = invocation.command;
    if (invocation.names && command != QLatin1String("controls"))
        return fail(usage, QStringLiteral("--names belongs to the controls command"));
    if (command == QLatin1String("controls"))
        return invocation.arguments.isEmpty() ? ControlsCommand::run(*this, invocation)
                                              : fail(usage, QStringLiteral("controls takes no arguments"));
    if (command == QLatin1String("list"))
        return invocation.arguments.isEmpty() ? ListCommand::run(*this, invocation) : fail(usage, QStringLiteral("list takes no arguments"));
    if (command == QLatin1String("get"))
        return GetCommand::run(*this, invocation);
    if (command == QLatin1String("set"))
        return SetCommand::run(*this, invocation);
    if (command != QLatin1String("profile"))
        return fail(usage, QStringLiteral("unknown command %1; try corvanectl --help").arg(command));

    const QString sub = invocation.arguments.value(0);
    const qsizetype operands = invocation.arguments.size() - 1;
    auto needsName = [&](int (*action)(CorvaneCtl&, const Invocation&)) {
        if (operands != 1)
            return fail(usage, QStringLiteral("profile %1 takes one profile name").arg(sub));
        return action(*this, invocation);
    };
    if (sub == QLatin1String("list"))
        return operands == 0 ? ProfileCommands::list(*this, invocation) : fail(usage, QStringLiteral("profile list takes no arguments"));
    if (sub == QLatin1String("show"))
        return needsName(&ProfileCommands::show);
    if (sub == QLatin1String("save"))
        return needsName(&ProfileCommands::save);
    if (sub == QLatin1String("apply"))
        return needsName(&ProfileCommands::apply);
    if (sub == QLatin1String("delete"))
        return needsName(&ProfileCommands::remove);
    if (sub == QLatin1String("default")) {
        if (operands > 1)
            return fail(usage, QStringLiteral("profile default takes at most one profile name"));
        return ProfileCommands::setDefault(*this, invocation);
    }
    if (sub.isEmpty())
        return fail(usage, QStringLiteral("profile needs list, show, save, apply, delete or default"));
    return fail(usage, QStringLiteral("unknown profile command %1").arg(sub));
}

// Cameras -------------------------------------------------------------------------------------

const QList<PlatformCaptureDevice>& CorvaneCtl::cameras(const Invocation& invocation)
{
    if (m_camerasListed)
        return m_cameras;
    m_camerasListed = true;

    auto discovery = std::make_unique<CompositeCameraDiscovery>();
    // The video nodes as sysfs lists them: the same cameras, under the same unique ids, as the
    // application's camera framework gives, without starting a media framework for a listing.
    discovery->addBackend(std::make_unique<SysfsCameraDiscovery>());
    if (invocation.simulated) {
        QStringList problems;
        discovery->addBackend(SimulatedCameraDiscovery::fromRequests(invocation.simulate, problems));
        for (const QString& problem : problems)
            m_err << "corvanectl: " << problem << '\n';
    }
    m_cameras = discovery->devices();
    m_opened.resize(m_cameras.size());
    m_discovery = std::move(discovery);
    return m_cameras;
}

// One command, one camera, and no event loop: the camera's requests run at once, so a value
// sent or a profile applied has reached the camera when the line after reads it back. Reading
// every control of a slow camera takes seconds; a silent shell looks hung, so it says what it
// waits for. Nothing else writes to the error stream meanwhile.
void CorvaneCtl::announceIfSlow(const std::function<void()>& work)
{
    m_err.flush();
    noticeIfSlow(work, std::chrono::seconds(1), [this] {
        m_err << QStringLiteral("Reading camera…\n");
        m_err.flush();
    });
}

bool CorvaneCtl::hasUvcControls(int index)
{
    if (index < 0 || index >= m_cameras.size())
        return false;
    if (const auto& opened = m_opened.at(index))
        return opened->controller != nullptr;
    // Every camera at the first question, under one notice: the lookup a probe starts with, and
    // nothing after it (whether the camera's controls can be reached at all).
    if (m_reachable.size() != m_cameras.size()) {
        m_reachable.resize(m_cameras.size());
        announceIfSlow([&] {
            for (qsizetype i = 0; i < m_cameras.size(); ++i)
                m_reachable[i] = usbDevice(m_cameras.at(i)).hasValue();
        });
    }
    return m_reachable.at(index);
}

std::shared_ptr<CaptureDevice> CorvaneCtl::camera(const Invocation& invocation, Needs needs, int& exit)
{
    const auto& found = cameras(invocation);
    const auto selected = CameraSelector::select(found, invocation.camera);
    if (selected.problem != CameraSelector::Problem::none) {
        exit = fail(selected.problem == CameraSelector::Problem::ambiguous ? usage : failure, selected.message);
        return nullptr;
    }
    // Only the camera named is opened: the others are not asked anything.
    auto& device = m_opened[selected.index];
    if (!device) {
        announceIfSlow([&] {
            device = CaptureDevice::create(found.at(selected.index), CaptureDevice::Requests::atOnce,
                                           CaptureDevice::FurtherControls::whenAsked);
            if (needs == Needs::everyControl)
                device->probeFurtherControls();
        });
        if (m_cameraOpened)
            m_cameraOpened(*device);
    }
    if (needs != Needs::camera && !device->controller) {
        exit = fail(failure, QStringLiteral("%1 has no UVC controls").arg(device->name));
        return nullptr;
    }
    exit = success;
    return device;
}

int CorvaneCtl::indexOf(const std::shared_ptr<CaptureDevice>& device) const
{
    return static_cast<int>(m_opened.indexOf(device));
}

QString CorvaneCtl::transport(const PlatformCaptureDevice& device) const
{
    if (const auto* node = dynamic_cast<const V4l2CaptureDeviceHandle*>(device.handle.get()))
        return node->device().isUvc() ? QStringLiteral("v4l2") : QStringLiteral("libusb");
    return device.backend();
}

QJsonObject CorvaneCtl::describe(const std::shared_ptr<CaptureDevice>& device) const
{
    return describe(indexOf(device), device->controller != nullptr);
}

QJsonObject CorvaneCtl::describe(int index, bool uvcControls) const
{
    const PlatformCaptureDevice& device = m_cameras.at(index);
    QJsonObject object;
    object[QStringLiteral("index")] = index;
    object[QStringLiteral("name")] = device.localizedName;
    object[QStringLiteral("uniqueID")] = device.uniqueID;
    object[QStringLiteral("modelID")] = device.modelID;
    object[QStringLiteral("transport")] = transport(device);
    QJsonValue node = QJsonValue::Null;
    QJsonValue inUseBy = QJsonValue::Null;
    QJsonArray holders;
    if (const auto* v4l2 = dynamic_cast<const V4l2CaptureDeviceHandle*>(device.handle.get())) {
        node = v4l2->device().nodePath;
        // Asked without taking the stream, as the preview asks before it starts.
        if (CaptureNodeProbe::streamStatus(v4l2->device().nodePath, V4l2NodeIoctl::opener()) == VideoInputStatus::Busy) {
            const auto found = NodeHolders::of(v4l2->device().nodePath);
            inUseBy = NodeHolders::describe(found, QStringLiteral("another user's program"));
            for (const auto& holder : found)
                holders.append(QJsonObject{{QStringLiteral("pid"), holder.pid}, {QStringLiteral("name"), holder.name}});
        }
    }
    object[QStringLiteral("node")] = node;
    object[QStringLiteral("uvcControls")] = uvcControls;
    // Who streams from the camera (null while nobody does): the user's programs by name and
    // process ID, or another user's program.
    object[QStringLiteral("inUseBy")] = inUseBy;
    object[QStringLiteral("holders")] = holders;
    return object;
}

// Output --------------------------------------------------------------------------------------

int CorvaneCtl::fail(int exit, const QString& message)
{
    m_err << "corvanectl: " << message << '\n';
    return exit;
}

void CorvaneCtl::printJson(const QJsonObject& object)
{
    m_out << QJsonDocument(object).toJson(QJsonDocument::Indented);
}

void CorvaneCtl::printJsonArray(const QJsonArray& array)
{
    m_out << QJsonDocument(array).toJson(QJsonDocument::Indented);
}
