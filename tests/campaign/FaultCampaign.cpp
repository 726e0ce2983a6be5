// A seeded fault-injection campaign over simulated cameras. Each scenario (one seed) plugs one
// or two cameras of the shipped models into a device manager, injects faults into them (a stalled
// request, a camera that stops answering, slow answers, a request that times out, an answer one
// byte short, a camera that must be opened around each request) before or between the user's
// actions (read and push ticks, slider drags, Apply,
// "Camera Default", saving and applying profiles, switching cameras, unplugging and plugging in),
// and ends by quitting. After each scenario it checks what must hold whatever the faults:
//
//   - every interface object handed out is released exactly once, and every claim is ended;
//   - a push tick sends only values that were read from the camera or set by the user (never
//     a cache that no successful read ever filled);
//   - once the faults end, after one read tick and a push, every control the panels show holds
//     what the camera holds (a camera opened anew reads the same);
//   - no profile is lost: the stored list reads back as the list in memory.
//
// A crash or a sanitizer report ends the program, which fails the run as well.
//
// The cameras' requests run on their I/O threads, as in the application: after each action the
// campaign lets every camera's I/O thread finish and delivers the completions (as the event loop
// does between two user actions) before it reads the request logs. A camera whose work never
// ends within a generous limit is a failure of its own.
//
//   corvane_fault_campaign [--seeds N] [--first S] [--verbose]
//
// Exit status 0 when every scenario holds, 1 otherwise (each failure is printed with its seed,
// so `--first SEED --seeds 1 --verbose` replays it, printing each action and every request the
// cameras answered).
#include "model/CaptureDevice.h"
#include "model/DeviceController.h"
#include "model/DevicesManager.h"
#include "model/MultipleCaptureDeviceProperty.h"
#include "model/NumberCaptureDeviceProperty.h"
#include "model/BitmapCaptureDeviceProperty.h"
#include "model/BoolCaptureDeviceProperty.h"
#include "platform/desktop/DefaultsStore.h"
#include "platform/desktop/LoginItemService.h"
#include "settings/ProfileManager.h"
#include "settings/UserSettings.h"
#include "simulator/SimulatedCamera.h"
#include "simulator/SimulatedCameraDiscovery.h"
#include "support/CameraIoSettle.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kSetCur = 0x01;
constexpr uint8_t kGetCur = 0x81;
constexpr uint8_t kReadingRequests[] = {0x81, 0x82, 0x83, 0x84, 0x86, 0x87};
constexpr int kHighestSelector = 0x14;

class AcceptingLoginItems : public LoginItemService {
public:
    bool setEnabled(const QString&, bool) override { return true; }
};

struct Failure {
    long long seed;
    std::string what;
};

// One camera as the scenario knows it: which controls hold a value the application has seen.
struct Camera {
    std::shared_ptr<SimulatedCamera> simulated;
    bool plugged = false;
    std::size_t logSeen = 0;
    std::set<std::pair<uint8_t, uint8_t>> known; // (unit, selector) read or set since the last plug
};

// One control as the panels show it: whether it is shown at all, and its value.
struct ShownControl {
    std::string name;
    bool capable;
    std::string value;
};

std::vector<ShownControl> shownControls(const DeviceController& c)
{
    const auto number = [](const char* name, const NumberCaptureDeviceProperty& p) {
        return ShownControl{name, p.isCapable, QString::number(p.value()).toStdString()};
    };
    const auto boolean = [](const char* name, const BoolCaptureDeviceProperty& p) {
        return ShownControl{name, p.isCapable, p.value() ? "on" : "off"};
    };
    const auto& panTilt = *c.panTiltAbsolute.get();
    return {
        ShownControl{"exposureMode", c.exposureMode.get()->isCapable, std::to_string(int(c.exposureMode.get()->value()))},
        number("exposureTime", *c.exposureTime.get()),
        number("gain", *c.gain.get()),
        number("brightness", *c.brightness.get()),
        number("contrast", *c.contrast.get()),
        number("saturation", *c.saturation.get()),
        number("sharpness", *c.sharpness.get()),
        boolean("whiteBalanceAuto", *c.whiteBalanceAuto.get()),
        number("whiteBalance", *c.whiteBalance.get()),
        number("powerLineFrequency", *c.powerLineFrequency.get()),
        number("backlightCompensation", *c.backlightCompensation.get()),
        number("zoom", *c.zoomAbsolute.get()),
        ShownControl{"panTilt", panTilt.isCapable,
                     QString::number(panTilt.value1()).toStdString() + "/" + QString::number(panTilt.value2()).toStdString()},
        boolean("focusAuto", *c.focusAuto.get()),
        number("focus", *c.focusAbsolute.get()),
    };
}

class Scenario {
public:
    Scenario(long long seed, const QStringList& models, bool verbose)
        : m_seed(seed)
        , m_random(static_cast<std::mt19937::result_type>(seed))
        , m_verbose(verbose)
    {
        m_store = std::make_unique<DefaultsStore>(m_dir.filePath(QStringLiteral("defaults.db")));
        m_settings = std::make_unique<UserSettings>(*m_store, m_loginItems);
        m_profiles = std::make_unique<ProfileManager>(*m_store);
        const int count = 1 + pick(2);
        for (int i = 0; i < count; ++i) {
            auto made = SimulatedCamera::fromModelFile(models[pick(int(models.size()))]);
            if (!made.hasValue())
                fail("model file: " + made.error().toStdString());
            Camera camera;
            camera.simulated = made.value();
            camera.simulated->setUniqueID(QStringLiteral("campaign-%1-%2").arg(seed).arg(i));
            m_cameras.push_back(camera);
        }
    }

    std::vector<Failure> run()
    {
        // Faults present before the probe: some requests of some controls stall, or the camera
        // stops answering part-way through the control table.
        for (auto& camera : m_cameras) {
            if (pick(2))
                injectProbeFaults(camera);
        }
        for (auto& camera : m_cameras)
            plug(camera);
        m_manager = std::make_unique<DevicesManager>(m_discovery, *m_settings);
        m_manager->addObservers();
        settle("probe");
        for (auto& camera : m_cameras)
            observe(camera, false);
        select(pick(int(m_cameras.size())));
        settle("selection");

        const int steps = 10 + pick(30);
        for (int step = 0; step < steps; ++step)
            act();

        quitAndCheck();
        return m_failures;
    }

private:
    int pick(int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    void log(const std::string& text)
    {
        if (m_verbose)
            std::printf("  [%lld] %s\n", m_seed, text.c_str());
    }
    void fail(const std::string& what) { m_failures.push_back({m_seed, what}); }

    // Every camera's I/O thread done and its completions delivered, as between two user actions.
    void settle(const char* after)
    {
        if (!settleCameraIo())
            fail(std::string("a camera's I/O work never ended: after ") + after);
    }

    // A request to one of the camera's two units, a reading request or SET_CUR, and a selector.
    struct Target {
        uint8_t request;
        uint8_t unit;
        uint8_t selector;
    };
    Target anyTarget(SimulatedCamera& sim, bool readingOnly)
    {
        const int unit = pick(2) ? sim.cameraTerminalID() : sim.processingUnitID();
        const uint8_t request = !readingOnly && pick(2) ? kSetCur : kReadingRequests[pick(int(std::size(kReadingRequests)))];
        return {request, static_cast<uint8_t>(unit), static_cast<uint8_t>(1 + pick(kHighestSelector))};
    }

    // One of the troublesome camera's faults on a few requests: a late answer, no answer until a
    // timeout, or an answer one byte short. The waits are a few milliseconds: what matters is
    // that the caller waits, not how long.
    void injectTrouble(SimulatedCamera& sim, bool readingOnly)
    {
        const Target t = anyTarget(sim, readingOnly);
        const auto wait = std::chrono::milliseconds(1 + pick(3));
        const int count = 1 + pick(3);
        switch (pick(3)) {
        case 0:
            sim.injectFault(SimulatedCamera::Fault::Delay, t.request, t.unit, t.selector, wait, count);
            log("fault: late answers");
            break;
        case 1:
            sim.injectFault(SimulatedCamera::Fault::Timeout, t.request, t.unit, t.selector, wait, count);
            log("fault: timeouts");
            break;
        default:
            sim.injectFault(SimulatedCamera::Fault::ShortAnswer, t.request, t.unit, t.selector, wait, count);
            log("fault: short answers");
            break;
        }
    }

    void injectProbeFaults(Camera& camera)
    {
        SimulatedCamera& sim = *camera.simulated;
        const int stalls = 1 + pick(6);
        for (int i = 0; i < stalls; ++i) {
            const Target t = anyTarget(sim, true);
            sim.stallRequest(t.request, t.unit, t.selector, 1 + pick(3));
        }
        log("probe faults: " + std::to_string(stalls) + " stalled requests");
        for (int i = pick(3); i > 0; --i)
            injectTrouble(sim, true);
    }

    void plug(Camera& camera)
    {
        camera.known.clear();
        camera.plugged = true;
        m_discovery.plug(camera.simulated);
    }

    // Reads the camera's new log entries: what the application learnt, and whether a push tick
    // sent a value it never had. A read is learnt only when the whole answer came: a short
    // answer is a failed read.
    void observe(Camera& camera, bool pushTick)
    {
        const auto entries = camera.simulated->requestLog();
        for (std::size_t i = camera.logSeen; i < entries.size(); ++i) {
            const SimulatedRequestRecord& r = entries[i];
            const std::pair<uint8_t, uint8_t> control{r.unit(), r.selector()};
            if (m_verbose) {
                std::string bytes;
                for (const uint8_t b : r.data)
                    bytes += " " + std::to_string(b);
                log("    " + camera.simulated->uniqueID().toStdString() + " request " + std::to_string(r.bRequest) + " unit "
                    + std::to_string(r.unit()) + " selector " + std::to_string(r.selector()) + " length "
                    + std::to_string(r.wLength) + " result " + std::to_string(int(r.result)) + " data" + bytes);
            }
            if (r.bRequest == kSetCur && pushTick && !camera.known.count(control))
                fail("a push tick sent a value never read from the camera: unit " + std::to_string(r.unit())
                     + " selector " + std::to_string(r.selector()));
            const bool whole = r.bRequest == kSetCur || r.data.size() == r.wLength;
            if ((r.bRequest == kGetCur || r.bRequest == kSetCur) && r.result == UsbError::Ok && whole)
                camera.known.insert(control);
        }
        camera.logSeen = entries.size();
    }
    void observeAll(bool pushTick)
    {
        for (auto& camera : m_cameras)
            observe(camera, pushTick);
    }

    std::shared_ptr<CaptureDevice> selected() const { return m_manager->selectedDevice(); }

    void select(int index)
    {
        const QString id = m_cameras[std::size_t(index)].simulated->uniqueID();
        for (const auto& device : m_manager->devices.get()) {
            if (device->avDevice && device->avDevice->uniqueID == id) {
                m_manager->setSelectedDevice(device);
                log("select " + id.toStdString());
                return;
            }
        }
    }

    std::vector<std::shared_ptr<NumberCaptureDeviceProperty>> numbers(DeviceController& c)
    {
        return {c.exposureTime.get(), c.gain.get(), c.brightness.get(), c.contrast.get(), c.saturation.get(),
                c.sharpness.get(), c.whiteBalance.get(), c.powerLineFrequency.get(), c.backlightCompensation.get(),
                c.zoomAbsolute.get(), c.focusAbsolute.get()};
    }

    void act()
    {
        Camera& camera = m_cameras[std::size_t(pick(int(m_cameras.size())))];
        SimulatedCamera& sim = *camera.simulated;
        const auto device = selected();
        DeviceController* controller = device ? device->controller.get() : nullptr;
        switch (pick(14)) {
        case 0: { // a request of a control stalls for a while
            const Target t = anyTarget(sim, false);
            sim.stallRequest(t.request, t.unit, t.selector, 1 + pick(4));
            log("fault: stall one request");
            break;
        }
        case 13: // late, missing or short answers to a few requests
            injectTrouble(sim, false);
            break;
        case 1: // the camera stops answering, or answers again
            sim.stallAllRequests(!sim.stallsAllRequests());
            log(std::string("fault: camera ") + (sim.stallsAllRequests() ? "stops answering" : "answers again"));
            break;
        case 2: // slow answers (a camera near its timeout)
            sim.setResponseDelay(std::chrono::milliseconds(pick(3)));
            log("fault: response delay");
            break;
        case 3:
            sim.setRequiresOpenAroundRequest(!sim.requiresOpenAroundRequest());
            log("fault: open around each request toggled");
            break;
        case 4:
            if (device) {
                device->readValues();
                log("read tick");
            }
            break;
        case 5:
            if (device) {
                observeAll(false);
                device->writeValues();
                log("push tick");
                settle("a push tick");
                observeAll(true);
                return;
            }
            break;
        case 6: // a slider drag: several values on the way, as the slider moves
            if (controller) {
                // As a panel sends them: each on the camera's I/O thread, a value still waiting
                // replaced by the next, the views told once the camera has answered.
                const auto properties = numbers(*controller);
                const auto property = properties[std::size_t(pick(int(properties.size())))];
                static const char drag = 0;
                QPointer<DeviceController> target = controller;
                for (int i = 0; i < 1 + pick(4); ++i) {
                    const float span = property->maximum - property->minimum;
                    const float value = property->minimum + span * float(pick(101)) / 100.0f;
                    controller->request([property, value] { property->setValue(value); },
                                        [target] {
                                            if (target)
                                                emit target->objectWillChange();
                                        },
                                        {property.get(), &drag});
                }
                log("slider drag");
            }
            break;
        case 7:
            if (controller) {
                controller->resetToDefaults();
                log("Camera Default");
            }
            break;
        case 8:
            if (controller) {
                m_profiles->addProfile(QStringLiteral("P%1").arg(pick(3)), controller->currentSettings());
                log("save profile");
            }
            break;
        case 9:
            if (controller && !m_profiles->profiles.get().isEmpty()) {
                const auto& list = m_profiles->profiles.get();
                const Profile chosen = list[pick(int(list.size()))];
                if (chosen.settings)
                    controller->apply(*chosen.settings);
                log("apply profile");
            }
            break;
        case 10:
            select(pick(int(m_cameras.size())));
            break;
        case 11: // unplug or plug in
            if (camera.plugged) {
                observe(camera, false);
                camera.plugged = false;
                m_discovery.unplug(camera.simulated);
                log("unplug");
            } else {
                sim.stallAllRequests(false);
                observe(camera, false);
                plug(camera);
                log("plug in");
            }
            break;
        case 12:
            if (controller && !m_profiles->profiles.get().isEmpty()) {
                const Profile first = m_profiles->profiles.get().front();
                m_profiles->updateProfileAt(0, first, controller->currentSettings());
                log("update profile");
            }
            break;
        }
        settle("an action");
        observeAll(false);
    }

    void quitAndCheck()
    {
        // The faults end; one push makes the camera hold what the model shows, and a camera
        // opened anew must read the same.
        for (auto& camera : m_cameras) {
            camera.simulated->stallAllRequests(false);
            camera.simulated->clearStalledRequests();
            camera.simulated->clearInjectedFaults();
            camera.simulated->setResponseDelay(std::chrono::milliseconds(0));
        }
        // A read tick learns what the faults kept from the model; the pushes then send it all.
        if (const auto device = selected(); device && device->controller) {
            device->readValues();
            settle("the closing read tick");
            observeAll(false);
            device->writeValues();
            settle("the first closing push");
            observeAll(true);
            device->writeValues(); // a stall injected for one request is spent by now
            settle("the second closing push");
            observeAll(true);
            const auto fresh = CaptureDevice::create(*device->avDevice, CaptureDevice::Requests::atOnce);
            if (!fresh->controller) {
                fail("a camera opened anew has no controller");
            } else {
                // Controls the panels show: a control the probe found unsupported (its GET_INFO
                // stalled) is not shown, so it shows nothing wrong either.
                const auto shown = shownControls(*device->controller);
                const auto held = shownControls(*fresh->controller);
                std::string diff;
                for (std::size_t i = 0; i < shown.size(); ++i) {
                    if (shown[i].capable && held[i].capable && shown[i].value != held[i].value)
                        diff += " " + shown[i].name + " shown " + shown[i].value + " held " + held[i].value;
                }
                if (!diff.empty())
                    fail("the model shows other settings than the camera holds:" + diff);
            }
        }

        // No profile lost: what is stored reads back as the list in memory.
        {
            DefaultsStore next(m_store->fileName());
            ProfileManager reloaded(next);
            const auto a = Profile::encodeList(reloaded.profiles.get());
            const auto b = Profile::encodeList(m_profiles->profiles.get());
            if (a != b)
                fail("the stored profile list differs from the one in memory");
        }

        // Quit: everything the manager holds goes.
        m_manager->removeObservers();
        m_manager.reset();
        settle("quit");
        for (auto& camera : m_cameras) {
            if (camera.plugged)
                m_discovery.unplug(camera.simulated);
            const SimulatedCamera& sim = *camera.simulated;
            if (sim.interfacesReleased() != sim.interfacesCreated())
                fail("interfaces created " + std::to_string(sim.interfacesCreated()) + ", released "
                     + std::to_string(sim.interfacesReleased()));
            if (sim.openCount() != sim.closeCount())
                fail("claims " + std::to_string(sim.openCount()) + ", ended " + std::to_string(sim.closeCount()));
        }
    }

    long long m_seed;
    std::mt19937 m_random;
    bool m_verbose;
    QTemporaryDir m_dir;
    AcceptingLoginItems m_loginItems;
    std::unique_ptr<DefaultsStore> m_store;
    std::unique_ptr<UserSettings> m_settings;
    std::unique_ptr<ProfileManager> m_profiles;
    SimulatedCameraDiscovery m_discovery;
    std::vector<Camera> m_cameras;
    std::unique_ptr<DevicesManager> m_manager;
    std::vector<Failure> m_failures;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    long long seeds = 1000;
    long long first = 1;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seeds" && i + 1 < argc)
            seeds = std::atoll(argv[++i]);
        else if (arg == "--first" && i + 1 < argc)
            first = std::atoll(argv[++i]);
        else if (arg == "--verbose")
            verbose = true;
        else {
            std::fprintf(stderr, "usage: %s [--seeds N] [--first S] [--verbose]\n", argv[0]);
            return 2;
        }
    }
    const QStringList models = SimulatedCamera::defaultModelFiles();
    if (models.isEmpty()) {
        std::fprintf(stderr, "no camera models found\n");
        return 1;
    }
    std::map<std::string, int> byKind;
    long long failed = 0;
    for (long long seed = first; seed < first + seeds; ++seed) {
        Scenario scenario(seed, models, verbose);
        const auto failures = scenario.run();
        if (!failures.empty())
            ++failed;
        for (const auto& f : failures) {
            std::printf("seed %lld: %s\n", f.seed, f.what.c_str());
            ++byKind[f.what.substr(0, f.what.find(':'))];
        }
    }
    std::printf("%lld scenarios (seeds %lld-%lld), %lld failed\n", seeds, first, first + seeds - 1, failed);
    for (const auto& [kind, count] : byKind)
        std::printf("  %d x %s\n", count, kind.c_str());
    return failed == 0 ? 0 : 1;
}
