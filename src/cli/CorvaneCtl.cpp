#include "cli/CorvaneCtl.h"

#include "cli/CameraSelector.h"
#include "cli/SettingCatalog.h"
#include "model/CameraProfileApplier.h"
#include "model/CaptureDevice.h"
#include "platform/capture/CaptureNodeProbe.h"
#include "platform/capture/CompositeCameraDiscovery.h"
#include "platform/capture/SysfsCameraDiscovery.h"
#include "platform/capture/V4l2CaptureDeviceHandle.h"
#include "platform/v4l2/NodeHolders.h"
#include "platform/v4l2/V4l2NodeIoctl.h"
#include "platform/desktop/DefaultsStore.h"
#include "settings/CameraProfileAssignments.h"
#include "settings/ProfileManager.h"
#include "simulator/SimulatedCameraDiscovery.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace {

const QString kCameraDefaultName = QStringLiteral("Camera Default");
const QString kNoneName = QStringLiteral("none");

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
    {"get", "corvanectl get [-c CAMERA] [SETTING...] [--json]",
     "Prints each setting (all of them when none is named) with its value, range, step and\n"
     "default, and whether the camera does not offer it or an automatic mode holds it. A value\n"
     "the camera did not give is \"unknown\" (null in JSON)."},
    {"set", "corvanectl set [-c CAMERA] SETTING=VALUE... [--json]",
     "Sends the values in the controller's order (automatic modes before the values they\n"
     "govern) and prints what the camera accepted, in the order given. Nothing is sent when\n"
     "any setting is unknown, or a value is of the wrong kind, outside the camera's range, not\n"
     "offered or held by an automatic mode."},
    {"profile", "corvanectl profile list|show NAME|save NAME|apply NAME|delete NAME|default [NAME|none]",
     "Works on the profiles the application keeps:\n"
     "  list               the saved profiles\n"
     "  show NAME          one profile's settings\n"
     "  save NAME          the camera's present settings as profile NAME (replaces one of that name)\n"
     "  apply NAME         applies profile NAME (or \"Camera Default\") to the camera\n"
     "  delete NAME        removes profile NAME\n"
     "  default [NAME|none]  shows or sets the camera's own profile, applied whenever the camera\n"
     "                     appears or the system wakes (\"Camera Default\", a saved profile or none)"},
};

const char* kGeneralHelp =
    "Usage: corvanectl [-c CAMERA] [--json] [--simulate[=FILE]] COMMAND [ARGUMENT...]\n"
    "Reads and changes the picture controls of UVC webcams and the profiles of Corvane.\n"
    "\n"
    "Commands: list, get, set, profile (list, show, save, apply, delete, default).\n"
    "  corvanectl COMMAND --help   tells more about one command.\n"
    "\n"
    "Options:\n"
    "  -c, --camera CAMERA  the camera: its index, unique id or a part of its name\n"
    "  --json               machine-readable output\n"
    "  --simulate[=FILE]    add simulated cameras: the shipped models, or one per model file\n"
    "  -h, --help           this help\n"
    "  --version            the version of corvanectl\n"
    "\n"
    "Settings: exposureMode (manual, auto, shutterPriority, aperturePriority), exposureTime,\n"
    "gain, brightness, contrast, saturation, sharpness, whiteBalanceAuto (on, off), whiteBalance,\n"
    "powerline, backlightCompensation, zoom, pan, tilt, focusAuto (on, off), focus.\n"
    "\n"
    "Exit status: 0 done; 2 bad usage (unknown command or setting, a value of the wrong kind or\n"
    "outside the camera's range, a camera name that fits several cameras); 1 the camera or the\n"
    "store failed, or the named camera or profile is not there.\n";

QJsonValue jsonValue(const SettingCatalog::Setting& setting, double value)
{
    switch (setting.kind) {
    case SettingCatalog::Kind::mode:
        return SettingCatalog::format(setting, value);
    case SettingCatalog::Kind::toggle:
        return value != 0;
    case SettingCatalog::Kind::number:
        break;
    }
    return value;
}


// "cannot write WHAT", with the store's reason (a full disk, a read-only folder) when it has one.
QString storeFailure(const QString& what)
{
    const auto reason = DefaultsStore::standard().writeFailure.get();
    return reason ? QStringLiteral("cannot write %1: %2").arg(what, *reason) : QStringLiteral("cannot write %1").arg(what);
}

// A profile as JSON, its exposure mode by name as everywhere else corvanectl shows it.
QJsonObject profileJson(const Profile& profile)
{
    QJsonObject object = profile.toJson();
    if (!profile.settings)
        return object;
    QJsonObject settings = object.value(QStringLiteral("settings")).toObject();
    const auto* mode = SettingCatalog::find(QStringLiteral("exposureMode"));
    settings[QStringLiteral("exposureMode")] = SettingCatalog::format(*mode, static_cast<double>(profile.settings->exposureMode));
    object[QStringLiteral("settings")] = settings;
    return object;
}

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

struct CorvaneCtl::Invocation {
    QString command;
    QStringList arguments;
    QString camera;
    bool json = false;
    bool help = false;
    bool version = false;
    QStringList simulate;
    bool simulated = false;
};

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
        m_afterCommand(m_devices);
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
    if (command == QLatin1String("list"))
        return invocation.arguments.isEmpty() ? list(invocation) : fail(usage, QStringLiteral("list takes no arguments"));
    if (command == QLatin1String("get"))
        return get(invocation);
    if (command == QLatin1String("set"))
        return set(invocation);
    if (command != QLatin1String("profile"))
        return fail(usage, QStringLiteral("unknown command %1; try corvanectl --help").arg(command));

    const QString sub = invocation.arguments.value(0);
    const qsizetype operands = invocation.arguments.size() - 1;
    auto needsName = [&](int (CorvaneCtl::*action)(const Invocation&)) {
        if (operands != 1)
            return fail(usage, QStringLiteral("profile %1 takes one profile name").arg(sub));
        return (this->*action)(invocation);
    };
    if (sub == QLatin1String("list"))
        return operands == 0 ? profileList(invocation) : fail(usage, QStringLiteral("profile list takes no arguments"));
    if (sub == QLatin1String("show"))
        return needsName(&CorvaneCtl::profileShow);
    if (sub == QLatin1String("save"))
        return needsName(&CorvaneCtl::profileSave);
    if (sub == QLatin1String("apply"))
        return needsName(&CorvaneCtl::profileApply);
    if (sub == QLatin1String("delete"))
        return needsName(&CorvaneCtl::profileDelete);
    if (sub == QLatin1String("default")) {
        if (operands > 1)
            return fail(usage, QStringLiteral("profile default takes at most one profile name"));
        return profileDefault(invocation);
    }
    if (sub.isEmpty())
        return fail(usage, QStringLiteral("profile needs list, show, save, apply, delete or default"));
    return fail(usage, QStringLiteral("unknown profile command %1").arg(sub));
}

// Cameras -------------------------------------------------------------------------------------

const QList<std::shared_ptr<CaptureDevice>>& CorvaneCtl::devices(const Invocation& invocation)
{
    if (m_devicesListed)
        return m_devices;
    m_devicesListed = true;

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
    // One command, one camera, and no event loop: the camera's requests run at once, so a value
    // sent or a profile applied has reached the camera when the line after reads it back.
    // Reading every control of a slow camera takes seconds; a silent shell looks hung, so it
    // says what it waits for. Nothing else writes to the error stream meanwhile.
    m_err.flush();
    const QList<PlatformCaptureDevice> found = discovery->devices();
    noticeIfSlow([&] {
        for (const PlatformCaptureDevice& device : found)
            m_devices.append(CaptureDevice::create(device, CaptureDevice::Requests::atOnce));
    }, std::chrono::seconds(1), [this] {
        m_err << QStringLiteral("Reading camera…\n");
        m_err.flush();
    });
    m_discovery = std::move(discovery);
    return m_devices;
}

std::shared_ptr<CaptureDevice> CorvaneCtl::camera(const Invocation& invocation, bool needsControls, int& exit)
{
    const auto selected = CameraSelector::select(devices(invocation), invocation.camera);
    if (selected.problem != CameraSelector::Problem::none) {
        exit = fail(selected.problem == CameraSelector::Problem::ambiguous ? usage : failure, selected.message);
        return nullptr;
    }
    if (needsControls && !selected.device->controller) {
        exit = fail(failure, QStringLiteral("%1 has no UVC controls").arg(selected.device->name));
        return nullptr;
    }
    exit = success;
    return selected.device;
}

int CorvaneCtl::indexOf(const std::shared_ptr<CaptureDevice>& device) const
{
    return static_cast<int>(m_devices.indexOf(device));
}

QString CorvaneCtl::transport(const CaptureDevice& device) const
{
    if (!device.avDevice)
        return {};
    if (const auto* node = dynamic_cast<const V4l2CaptureDeviceHandle*>(device.avDevice->handle.get()))
        return node->device().isUvc() ? QStringLiteral("v4l2") : QStringLiteral("libusb");
    return device.avDevice->backend();
}

QJsonObject CorvaneCtl::describe(const std::shared_ptr<CaptureDevice>& device) const
{
    QJsonObject object;
    object[QStringLiteral("index")] = indexOf(device);
    object[QStringLiteral("name")] = device->name;
    object[QStringLiteral("uniqueID")] = device->avDevice ? device->avDevice->uniqueID : QString();
    object[QStringLiteral("modelID")] = device->avDevice ? device->avDevice->modelID : QString();
    object[QStringLiteral("transport")] = transport(*device);
    QJsonValue node = QJsonValue::Null;
    QJsonValue inUseBy = QJsonValue::Null;
    QJsonArray holders;
    if (device->avDevice) {
        if (const auto* v4l2 = dynamic_cast<const V4l2CaptureDeviceHandle*>(device->avDevice->handle.get())) {
            node = v4l2->device().nodePath;
            // Asked without taking the stream, as the preview asks before it starts.
            if (CaptureNodeProbe::streamStatus(v4l2->device().nodePath, V4l2NodeIoctl::opener()) == VideoInputStatus::Busy) {
                const auto found = NodeHolders::of(v4l2->device().nodePath);
                inUseBy = NodeHolders::describe(found, QStringLiteral("another user's program"));
                for (const auto& holder : found)
                    holders.append(QJsonObject{{QStringLiteral("pid"), holder.pid}, {QStringLiteral("name"), holder.name}});
            }
        }
    }
    object[QStringLiteral("node")] = node;
    object[QStringLiteral("uvcControls")] = device->controller != nullptr;
    // Who streams from the camera (null while nobody does): the user's programs by name and
    // process ID, or another user's program.
    object[QStringLiteral("inUseBy")] = inUseBy;
    object[QStringLiteral("holders")] = holders;
    return object;
}

int CorvaneCtl::list(const Invocation& invocation)
{
    const auto& all = devices(invocation);
    // No camera is an answer, not a failure; a script still sees an empty list.
    if (all.isEmpty())
        m_err << "corvanectl: no camera found (is it plugged in, may your user use it, does another program hold it?)\n";
    if (invocation.json) {
        QJsonArray cameras;
        for (const auto& device : all)
            cameras.append(describe(device));
        printJson({{QStringLiteral("cameras"), cameras}});
        return success;
    }
    if (!all.isEmpty())
        m_out << "INDEX\tNAME\tUNIQUE ID\tMODEL\tTRANSPORT\tNODE\tCONTROLS\tIN USE BY\n";
    for (const auto& device : all) {
        const QJsonObject d = describe(device);
        m_out << d[QStringLiteral("index")].toInt() << '\t' << device->name << '\t'
              << d[QStringLiteral("uniqueID")].toString() << '\t' << d[QStringLiteral("modelID")].toString() << '\t'
              << d[QStringLiteral("transport")].toString() << '\t'
              << (d[QStringLiteral("node")].isNull() ? QStringLiteral("-") : d[QStringLiteral("node")].toString())
              << '\t' << (device->controller ? "uvc" : "no-uvc") << '\t'
              << (d[QStringLiteral("inUseBy")].isNull() ? QStringLiteral("-") : d[QStringLiteral("inUseBy")].toString())
              << '\n';
    }
    return success;
}

// Settings ------------------------------------------------------------------------------------

int CorvaneCtl::get(const Invocation& invocation)
{
    QList<const SettingCatalog::Setting*> wanted;
    for (const QString& name : invocation.arguments) {
        const auto* setting = SettingCatalog::find(name);
        if (!setting)
            return fail(usage, QStringLiteral("unknown setting %1").arg(name));
        wanted << setting;
    }
    if (wanted.isEmpty()) {
        for (const auto& setting : SettingCatalog::settings())
            wanted << &setting;
    }
    int exit = success;
    const auto device = camera(invocation, true, exit);
    if (!device)
        return exit;

    QJsonArray settings;
    for (const auto* setting : wanted) {
        const auto state = SettingCatalog::state(*setting, *device->controller);
        if (invocation.json) {
            QJsonObject entry{{QStringLiteral("name"), QString::fromLatin1(setting->name)},
                              {QStringLiteral("value"), state.known || !state.offered ? jsonValue(*setting, state.value)
                                                                                      : QJsonValue(QJsonValue::Null)},
                              {QStringLiteral("default"), jsonValue(*setting, state.defaultValue)},
                              {QStringLiteral("offered"), state.offered},
                              {QStringLiteral("locked"), !state.lockedBy.isEmpty()}};
            if (setting->kind == SettingCatalog::Kind::number) {
                entry[QStringLiteral("minimum")] = state.minimum;
                entry[QStringLiteral("maximum")] = state.maximum;
                entry[QStringLiteral("step")] = state.step;
            }
            if (!state.lockedBy.isEmpty())
                entry[QStringLiteral("lockedBy")] = state.lockedBy;
            settings.append(entry);
            continue;
        }
        m_out << setting->name << '\t'
              << (state.known || !state.offered ? SettingCatalog::format(*setting, state.value) : QStringLiteral("unknown"));
        if (setting->kind == SettingCatalog::Kind::number)
            m_out << "\trange " << state.minimum << ".." << state.maximum << " step " << state.step;
        m_out << "\tdefault " << SettingCatalog::format(*setting, state.defaultValue);
        if (!state.offered)
            m_out << "\tnot offered";
        else if (!state.lockedBy.isEmpty())
            m_out << "\tlocked by " << state.lockedBy;
        m_out << '\n';
    }
    if (invocation.json)
        printJson({{QStringLiteral("camera"), describe(device)}, {QStringLiteral("settings"), settings}});
    return success;
}

int CorvaneCtl::set(const Invocation& invocation)
{
    if (invocation.arguments.isEmpty())
        return fail(usage, QStringLiteral("set needs SETTING=VALUE"));
    // By the catalog's position, which is the controller's order.
    std::map<qsizetype, std::pair<const SettingCatalog::Setting*, double>> assignments;
    QList<qsizetype> typed;
    for (const QString& argument : invocation.arguments) {
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        if (equals <= 0)
            return fail(usage, QStringLiteral("%1 is not SETTING=VALUE").arg(argument));
        const QString name = argument.left(equals);
        const auto* setting = SettingCatalog::find(name);
        if (!setting)
            return fail(usage, QStringLiteral("unknown setting %1").arg(name));
        const auto value = SettingCatalog::parse(*setting, argument.mid(equals + 1));
        if (!value) {
            const char* kind = setting->kind == SettingCatalog::Kind::mode
                ? "manual, auto, shutterPriority or aperturePriority"
                : setting->kind == SettingCatalog::Kind::toggle ? "on or off" : "a whole number";
            return fail(usage, QStringLiteral("%1 takes %2, not \"%3\"").arg(name, QLatin1String(kind), argument.mid(equals + 1)));
        }
        const qsizetype position = setting - SettingCatalog::settings().constData();
        if (assignments.count(position))
            return fail(usage, QStringLiteral("%1 is given twice").arg(name));
        assignments[position] = {setting, *value};
        typed << position;
    }

    int exit = success;
    const auto device = camera(invocation, true, exit);
    if (!device)
        return exit;
    DeviceController& controller = *device->controller;

    // The modes as they will be once the command's own mode changes have been sent, which come
    // first: a value is held fixed only if its mode is still automatic then.
    auto modeAfter = [&](const char* name) {
        const auto* setting = SettingCatalog::find(QString::fromLatin1(name));
        for (const auto& [position, assignment] : assignments) {
            if (assignment.first == setting)
                return assignment.second;
        }
        return SettingCatalog::state(*setting, controller).value;
    };
    const double exposureMode = modeAfter("exposureMode");
    const double whiteBalanceAuto = modeAfter("whiteBalanceAuto");
    const double focusAuto = modeAfter("focusAuto");

    for (const auto& [position, assignment] : assignments) {
        const auto& [setting, value] = assignment;
        const auto state = SettingCatalog::state(*setting, controller);
        if (!state.offered)
            return fail(failure, QStringLiteral("%1 does not offer %2").arg(device->name, QLatin1String(setting->name)));
        if (setting->kind == SettingCatalog::Kind::number && (value < state.minimum || value > state.maximum))
            return fail(usage, QStringLiteral("%1=%2 is outside %3's range %4..%5")
                                   .arg(QLatin1String(setting->name), SettingCatalog::format(*setting, value), device->name)
                                   .arg(state.minimum)
                                   .arg(state.maximum));
        const QString lock = SettingCatalog::lockingSetting(*setting, exposureMode, whiteBalanceAuto, focusAuto);
        if (!lock.isEmpty())
            return fail(failure, QStringLiteral("%1 is held by %2; change %2 first (in the same command)")
                                     .arg(QLatin1String(setting->name), lock));
    }

    for (const auto& [position, assignment] : assignments)
        SettingCatalog::send(*assignment.first, controller, assignment.second);

    // Answered in the order typed, whatever order the camera needed them in.
    QJsonArray accepted;
    QStringList refused;
    for (const qsizetype position : typed) {
        const auto& [setting, value] = assignments.at(position);
        const auto state = SettingCatalog::state(*setting, controller);
        if (!state.known || state.value != value) {
            refused << QString::fromLatin1(setting->name);
            continue;
        }
        accepted.append(QJsonObject{{QStringLiteral("name"), QString::fromLatin1(setting->name)},
                                    {QStringLiteral("value"), jsonValue(*setting, state.value)}});
        if (!invocation.json)
            m_out << setting->name << '=' << SettingCatalog::format(*setting, state.value) << '\n';
    }
    if (invocation.json) {
        QJsonArray refusedNames;
        for (const QString& name : refused)
            refusedNames.append(name);
        printJson({{QStringLiteral("camera"), describe(device)},
                   {QStringLiteral("accepted"), accepted},
                   {QStringLiteral("refused"), refusedNames}});
    }
    if (!refused.isEmpty())
        return fail(failure, QStringLiteral("%1 refused %2").arg(device->name, refused.join(QStringLiteral(", "))));
    return success;
}

// Profiles ------------------------------------------------------------------------------------

int CorvaneCtl::profileList(const Invocation& invocation)
{
    ProfileManager profiles(DefaultsStore::standard());
    if (invocation.json) {
        QJsonArray list;
        for (const Profile& profile : profiles.profiles.get())
            list.append(profileJson(profile));
        printJson({{QStringLiteral("profiles"), list}});
        return success;
    }
    for (const Profile& profile : profiles.profiles.get())
        m_out << profile.name << '\n';
    return success;
}

int CorvaneCtl::profileShow(const Invocation& invocation)
{
    const QString name = invocation.arguments.at(1);
    ProfileManager profiles(DefaultsStore::standard());
    const auto profile = profiles.profileNamed(name);
    if (!profile)
        return fail(failure, QStringLiteral("no profile named \"%1\"").arg(name));
    if (invocation.json) {
        printJson(profileJson(*profile));
        return success;
    }
    m_out << profile->name << '\n';
    if (profile->settings) {
        const QJsonObject settings = profile->settings->toJson();
        for (const auto& setting : SettingCatalog::settings()) {
            const QJsonValue value = settings.value(QLatin1String(setting.name));
            const double number = value.isBool() ? (value.toBool() ? 1 : 0) : value.toDouble();
            // Left out when the profile is applied.
            m_out << "  " << setting.name << '\t'
                  << (profile->settings->isKnown(QLatin1String(setting.name)) ? SettingCatalog::format(setting, number)
                                                                             : QStringLiteral("unknown"))
                  << '\n';
        }
    }
    return success;
}

int CorvaneCtl::profileSave(const Invocation& invocation)
{
    const QString name = invocation.arguments.at(1);
    if (name.trimmed().isEmpty())
        return fail(usage, QStringLiteral("a profile needs a name"));
    int exit = success;
    const auto device = camera(invocation, true, exit);
    if (!device)
        return exit;
    const DeviceSettings settings = device->controller->currentSettings();
    ProfileManager profiles(DefaultsStore::standard());
    // Saving under a name that exists replaces that profile's settings: a script that saves
    // "desk" every evening keeps one "desk".
    if (const auto existing = profiles.profileNamed(name))
        profiles.updateProfile(*existing, settings);
    else
        profiles.addProfile(name, settings);
    if (!profiles.lastChangeStored())
        return fail(failure, storeFailure(QStringLiteral("the profiles to %1").arg(DefaultsStore::standard().fileName())));
    if (invocation.json)
        printJson({{QStringLiteral("saved"), profileJson(Profile(name, settings))}, {QStringLiteral("camera"), describe(device)}});
    else
        m_out << "saved " << name << " from " << device->name << '\n';
    return success;
}

int CorvaneCtl::profileApply(const Invocation& invocation)
{
    const QString name = invocation.arguments.at(1);
    ProfileManager profiles(DefaultsStore::standard());
    const auto profile = profiles.profileNamed(name);
    const bool cameraDefault = !profile && name == kCameraDefaultName;
    if (!profile && !cameraDefault)
        return fail(failure, QStringLiteral("no profile named \"%1\"").arg(name));
    if (profile && !profile->settings)
        return fail(failure, QStringLiteral("profile \"%1\" holds no settings").arg(name));
    int exit = success;
    const auto device = camera(invocation, true, exit);
    if (!device)
        return exit;

    DeviceController& controller = *device->controller;
    DeviceSettings target = CameraProfileApplier::defaultSettings(controller);
    if (cameraDefault) {
        controller.resetToDefaults();
    } else {
        target = *profile->settings;
        controller.apply(target);
    }
    const QStringList refused = CameraProfileApplier::refusedSettings(
        controller, target, cameraDefault ? CameraProfileApplier::Pass::reset : CameraProfileApplier::Pass::apply);
    if (invocation.json) {
        QJsonArray refusedNames;
        for (const QString& setting : refused)
            refusedNames.append(setting);
        printJson({{QStringLiteral("applied"), name},
                   {QStringLiteral("camera"), describe(device)},
                   {QStringLiteral("refused"), refusedNames}});
    } else if (refused.isEmpty()) {
        m_out << "applied " << name << " to " << device->name << '\n';
    }
    if (!refused.isEmpty())
        return fail(failure, QStringLiteral("%1 refused %2").arg(device->name, refused.join(QStringLiteral(", "))));
    return success;
}

int CorvaneCtl::profileDelete(const Invocation& invocation)
{
    const QString name = invocation.arguments.at(1);
    ProfileManager profiles(DefaultsStore::standard());
    const auto profile = profiles.profileNamed(name);
    if (!profile)
        return fail(failure, QStringLiteral("no profile named \"%1\"").arg(name));
    profiles.deleteProfile(*profile);
    if (!profiles.lastChangeStored())
        return fail(failure, storeFailure(QStringLiteral("the profiles to %1").arg(DefaultsStore::standard().fileName())));
    if (invocation.json)
        printJson({{QStringLiteral("deleted"), name}});
    else
        m_out << "deleted " << name << '\n';
    return success;
}

int CorvaneCtl::profileDefault(const Invocation& invocation)
{
    if (invocation.camera.isEmpty())
        return fail(usage, QStringLiteral("profile default needs -c CAMERA"));
    ProfileManager profiles(DefaultsStore::standard());
    CameraProfileAssignments assignments(DefaultsStore::standard());

    std::optional<CameraProfileChoice> wanted;
    if (invocation.arguments.size() == 2) {
        const QString name = invocation.arguments.at(1);
        if (name == kNoneName)
            wanted = CameraProfileChoice::none();
        else if (profiles.profileNamed(name))
            wanted = CameraProfileChoice::profile(profiles.profileNamed(name)->name);
        else if (name == kCameraDefaultName)
            wanted = CameraProfileChoice::cameraDefault();
        else
            return fail(failure, QStringLiteral("no profile named \"%1\"").arg(name));
    }
    int exit = success;
    const auto device = camera(invocation, false, exit);
    if (!device)
        return exit;
    const QString uniqueID = device->avDevice->uniqueID;
    if (wanted && !assignments.setChoice(uniqueID, *wanted))
        return fail(failure, storeFailure(DefaultsStore::standard().fileName()));

    const CameraProfileChoice choice = assignments.effectiveChoice(uniqueID, profiles);
    const QString shown = choice.kind == CameraProfileChoice::Kind::none ? kNoneName
        : choice.kind == CameraProfileChoice::Kind::cameraDefault   ? kCameraDefaultName
                                                                    : choice.profileName;
    if (invocation.json) {
        QJsonObject object{{QStringLiteral("camera"), describe(device)},
                           {QStringLiteral("kind"), choice.kind == CameraProfileChoice::Kind::none ? QStringLiteral("none")
                                                    : choice.kind == CameraProfileChoice::Kind::cameraDefault
                                                        ? QStringLiteral("cameraDefault")
                                                        : QStringLiteral("profile")}};
        object[QStringLiteral("profile")] =
            choice.kind == CameraProfileChoice::Kind::profile ? QJsonValue(choice.profileName) : QJsonValue::Null;
        printJson(object);
    } else {
        m_out << device->name << '\t' << shown << '\n';
    }
    return success;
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
