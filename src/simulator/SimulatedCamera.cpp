/*
 * Simulates a UVC camera from a JSON model: it answers control transfers the way a device would,
 * and tests can add stalls, delays, timeouts and short answers. Everything that changes lives in
 * State behind one mutex. handleRequest logs each transfer, waits out any delay without holding
 * the lock, then picks a result by a fixed priority, and State::answer does the control-level
 * work. fromJson registers each camera with SimulatedBus and the destructor takes it out again.
 * pictureSettings turns the current control values into settings for a synthetic picture.
 */
#include "simulator/SimulatedCamera.h"

#include "foundation/FolderEntries.h"
#include "simulator/SimulatedBus.h"
#include "simulator/SimulatedCameraModel.h"
#include "simulator/SimulatedDeviceHandle.h"
#include "simulator/SimulatedUsbInterface.h"

#include "platform/usb/UvcRequestCodes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// Camera terminal and processing unit selectors the camera itself acts on.
namespace ct {
constexpr uint8_t aeMode = 0x02;
constexpr uint8_t exposureTimeAbsolute = 0x04;
constexpr uint8_t exposureTimeRelative = 0x05;
constexpr uint8_t focusAbsolute = 0x06;
constexpr uint8_t focusRelative = 0x07;
constexpr uint8_t focusAuto = 0x08;
constexpr uint8_t irisAbsolute = 0x09;
constexpr uint8_t irisRelative = 0x0A;
constexpr uint8_t zoomAbsolute = 0x0B;
constexpr uint8_t panTiltAbsolute = 0x0D;
} // namespace ct
namespace pu {
constexpr uint8_t brightness = 0x02;
constexpr uint8_t contrast = 0x03;
constexpr uint8_t gain = 0x04;
constexpr uint8_t hue = 0x06;
constexpr uint8_t saturation = 0x07;
constexpr uint8_t gamma = 0x09;
constexpr uint8_t whiteBalanceTemperature = 0x0A;
constexpr uint8_t whiteBalanceTemperatureAuto = 0x0B;
constexpr uint8_t whiteBalanceComponent = 0x0C;
constexpr uint8_t whiteBalanceComponentAuto = 0x0D;
constexpr uint8_t hueAuto = 0x10;
constexpr uint8_t contrastAuto = 0x13;
} // namespace pu

// Auto-exposure mode bits.
constexpr int64_t kAeManual = 0x01;
constexpr int64_t kAeAuto = 0x02;
constexpr int64_t kAeShutterPriority = 0x04;
constexpr int64_t kAeAperturePriority = 0x08;

// A manual control that its automatic mode governs: while the mode is on, UVC devices report
// the control disabled (GET_INFO D2) and stall SET_CUR with "wrong state".
struct AutoLock {
    // True for the model's camera terminal, false for its processing unit; isLocked turns this
    // into the unit's ID.
    bool onCameraTerminal;
    uint8_t selector;
    // The automatic-mode control on the same unit whose current value decides the lock.
    uint8_t modeSelector;
    int64_t lockingModes; // auto-exposure mode bits that lock it; 0: locked while the mode is non-zero
};
// With aeMode at 0x08 (aperture priority), exposure time is locked and the iris is not; with
// focusAuto at any non-zero value, both focus controls are locked.
constexpr AutoLock kAutoLocks[] = {
    // Exposure time is the camera's own under auto and aperture priority; the iris under auto
    // and shutter priority (UVC 1.5, 4.2.2.1.2 to 4.2.2.1.5).
    {true, ct::exposureTimeAbsolute, ct::aeMode, kAeAuto | kAeAperturePriority},
    {true, ct::exposureTimeRelative, ct::aeMode, kAeAuto | kAeAperturePriority},
    {true, ct::irisAbsolute, ct::aeMode, kAeAuto | kAeShutterPriority},
    {true, ct::irisRelative, ct::aeMode, kAeAuto | kAeShutterPriority},
    {true, ct::focusAbsolute, ct::focusAuto, 0},
    {true, ct::focusRelative, ct::focusAuto, 0},
    {false, pu::whiteBalanceTemperature, pu::whiteBalanceTemperatureAuto, 0},
    {false, pu::whiteBalanceComponent, pu::whiteBalanceComponentAuto, 0},
    {false, pu::hue, pu::hueAuto, 0},
    {false, pu::contrast, pu::contrastAuto, 0},
};

} // namespace

// The camera's changeable state; all of it is read and written only under `mutex`.
struct SimulatedCamera::State {
    // Guards everything below; never held while a request waits out its delay.
    mutable std::mutex mutex;
    SimulatedCameraModel model;
    // A copy of the model's descriptor, so setConfigurationDescriptor can replace it while the
    // model stays as parsed.
    std::vector<uint8_t> descriptor;
    // One record per handled transfer, including failed ones, in arrival order.
    std::vector<SimulatedRequestRecord> log;
    struct StallRule {
        uint8_t bRequest;
        uint8_t unit;
        uint8_t selector;
        // Requests still to stall; a negative count never runs out and 0 means the rule is spent.
        int count;
    };
    // Checked in insertion order; only the first matching rule with a count left applies.
    std::vector<StallRule> stallRules;
    struct FaultRule {
        Fault fault;
        uint8_t bRequest; // 0: any
        uint8_t unit;
        uint8_t selector;
        std::chrono::milliseconds wait;
        // Same counting as StallRule::count.
        int count;
    };
    std::vector<FaultRule> faultRules;
    // Requests that have entered handleRequest and not yet reached the second locked section, so
    // it counts those waiting out a delay.
    int inFlight = 0;
    bool stallAll = false;
    // Counted down once per request; the request that finds it at 0 turns stallAll on and ends the
    // countdown.
    int requestsBeforeStallAll = -1; // -1: no countdown
    // When set, a request made without a claim fails with NotOpen.
    bool requiresOpen = false;
    bool claimed = false;
    // Base wait added to every request before any per-control Delay or Timeout rule.
    std::chrono::milliseconds delay{0};
    // opens and closes count successful claimInterface and releaseClaim calls; released counts
    // noteInterfaceReleased calls and created counts createInterface calls.
    int opens = 0;
    int closes = 0;
    int released = 0;
    int created = 0;
    // Made on the first platformDevice() call and then shared by every PlatformCaptureDevice it
    // returns.
    std::shared_ptr<const SimulatedDeviceHandle> handle;

    // Returns the first control with this unit and selector; a negative unit ID matches no
    // control.
    SimulatedControl* find(int unit, uint8_t selector)
    {
        if (unit < 0)
            return nullptr;
        for (auto& c : model.controls)
            if (c.unit == unit && c.selector == selector)
                return &c;
        return nullptr;
    }
    // Forwards to the non-const lookup, which changes nothing.
    const SimulatedControl* find(int unit, uint8_t selector) const
    {
        return const_cast<State*>(this)->find(unit, selector);
    }

    // A control is locked when any kAutoLocks entry names it and that entry's mode control exists
    // and is in a locking state; a missing mode control locks nothing.
    bool isLocked(const SimulatedControl& control) const
    {
        for (const auto& lock : kAutoLocks) {
            const int unit = lock.onCameraTerminal ? model.cameraTerminalID : model.processingUnitID;
            if (unit != control.unit || lock.selector != control.selector)
                continue;
            const SimulatedControl* mode = find(unit, lock.modeSelector);
            if (!mode)
                continue;
            // With mode bits, aeMode at 0x02 (auto) locks exposure time because 0x02 is among
            // kAeAuto | kAeAperturePriority, and 0x01 (manual) does not; with lockingModes 0, any
            // non-zero mode value locks.
            if (lock.lockingModes ? (mode->current & lock.lockingModes) != 0 : mode->current != 0)
                return true;
        }
        return false;
    }

    // Uses the first matching rule that still has a count and reports whether the request stalls;
    // a rule with count 2 stalls two requests and then stays in the list unused.
    bool consumeStallRule(uint8_t bRequest, uint8_t unit, uint8_t selector)
    {
        for (auto& rule : stallRules) {
            if (rule.count == 0 || rule.bRequest != bRequest || rule.unit != unit || rule.selector != selector)
                continue;
            if (rule.count > 0)
                --rule.count;
            return true;
        }
        return false;
    }

    // The first rule of this kind for the request, used up by one.
    std::optional<FaultRule> consumeFault(Fault fault, uint8_t bRequest, uint8_t unit, uint8_t selector)
    {
        // A bRequest of 0 in the rule matches every request code; the copy returned already
        // carries the lowered count.
        for (auto& rule : faultRules) {
            if (rule.fault != fault || rule.count == 0 || (rule.bRequest != 0 && rule.bRequest != bRequest)
                || rule.unit != unit || rule.selector != selector)
                continue;
            if (rule.count > 0)
                --rule.count;
            return rule;
        }
        return std::nullopt;
    }

    UsbError answer(UsbDevRequest& request, std::vector<uint8_t>& data);
};

// The camera's side of one control transfer, after the transport-level faults. Fills `data`
// with the bytes a GET answers.
UsbError SimulatedCamera::State::answer(UsbDevRequest& request, std::vector<uint8_t>& data)
{
    // The entity ID is in the high byte of wIndex and the interface in the low byte: wIndex 0x0300
    // addresses unit 3 on interface 0.
    const uint8_t unit = static_cast<uint8_t>(request.wIndex >> 8);
    const uint8_t selector = static_cast<uint8_t>(request.wValue >> 8);
    const bool isSet = request.bRequest == UvcRequest::setCurrent;
    // Every code from getCurrent to getDefault counts as a GET.
    const bool isGet = request.bRequest >= UvcRequest::getCurrent && request.bRequest <= UvcRequest::getDefault;

    // Only SET_CUR and the seven GETs exist for a control on the video-control interface, each
    // in its own direction; wValue carries the selector in its high byte and zero below.
    if (!isSet && !isGet)
        return UsbError::Stall;
    // A SET must arrive as a class, interface, host-to-device request and a GET as the
    // device-to-host form; anything else stalls.
    if (request.bmRequestType != (isSet ? UvcRequest::classInterfaceOut : UvcRequest::classInterfaceIn))
        return UsbError::Stall;
    // For example wValue 0x0201 stalls even if selector 2 exists, because the low byte must be 0;
    // a request to another interface number stalls too.
    if ((request.wIndex & 0xFF) != model.videoControlInterface || (request.wValue & 0xFF) != 0)
        return UsbError::Stall;
    SimulatedControl* control = find(unit, selector);
    if (!control)
        return UsbError::Stall;

    if (isSet) {
        // A SET_CUR carries exactly the control's length (UVC 1.5, 4.2.1).
        if (request.wLength != control->length || !(control->info & SimulatedControl::kInfoSet))
            return UsbError::Stall;
        // wLength has already been checked to equal the control's length, so decode works on a
        // buffer of exactly that size.
        const int64_t value = control->decode(static_cast<const uint8_t*>(request.pData));
        // A refused value leaves current as it was, so a later GET_CUR still returns the old
        // value.
        if (isLocked(*control) || !control->accepts(value))
            return UsbError::Stall;
        control->current = value;
        return UsbError::Ok;
    }

    // Stays empty for a GET with no value to give, which then stalls below.
    std::optional<int64_t> value;
    switch (request.bRequest) {
    case UvcRequest::getInfo: {
        // While an automatic mode governs the control, its info gains the disabled-by-auto bit, so
        // the host sees it disabled.
        uint8_t info = control->info;
        if (isLocked(*control))
            info |= SimulatedControl::kInfoDisabledByAuto;
        data = {info};
        break;
    }
    case UvcRequest::getLength:
        // GET_LEN answers two bytes, low byte first: a 4-byte control answers {4, 0}.
        data = {control->length, 0};
        break;
    case UvcRequest::getCurrent:
        // A control without the get bit has no current value to read, so GET_CUR on it stalls.
        if (control->info & SimulatedControl::kInfoGet)
            value = control->current;
        break;
    // A control with no minimum or maximum leaves value empty, so GET_MIN or GET_MAX stalls.
    case UvcRequest::getMinimum: value = control->minimum; break;
    case UvcRequest::getMaximum: value = control->maximum; break;
    case UvcRequest::getResolution: value = control->resolution; break;
    case UvcRequest::getDefault: value = control->defaultValue; break;
    }
    // Only GET_INFO and GET_LEN fill data themselves; every other GET is encoded from value.
    if (data.empty()) {
        if (!value)
            return UsbError::Stall;
        data = control->encode(*value);
    }
    // A host asking for less than the answer gets a stall; one asking for more gets the answer,
    // a short transfer as USB allows for the data stage.
    if (request.wLength < data.size()) {
        // Cleared so handleRequest has nothing to copy out after the stall.
        data.clear();
        return UsbError::Stall;
    }
    return UsbError::Ok;
}

SimulatedCamera::SimulatedCamera() : d(std::make_unique<State>()) {}

// Removes itself by address, since the bus's weak reference to this camera has already expired
// here.
SimulatedCamera::~SimulatedCamera()
{
    SimulatedBus::instance().remove(this);
}

Expected<std::shared_ptr<SimulatedCamera>, QString> SimulatedCamera::fromJson(const QByteArray& json)
{
    using Result = Expected<std::shared_ptr<SimulatedCamera>, QString>;
    // A model that cannot be parsed gives its parse error unchanged and makes no camera.
    auto model = SimulatedCameraModel::parse(json);
    if (!model)
        return Result::failure(model.error());
    std::shared_ptr<SimulatedCamera> camera(new SimulatedCamera());
    camera->d->model = std::move(model).value();
    camera->d->descriptor = camera->d->model.configurationDescriptor;
    // The model's troubles become the camera's standing faults.
    camera->d->delay = std::chrono::milliseconds(camera->d->model.answerDelayMs);
    for (const SimulatedControl& c : camera->d->model.controls) {
        using std::chrono::milliseconds;
        if (c.answerDelayMs > 0)
            camera->d->faultRules.push_back({Fault::Delay, 0, c.unit, c.selector, milliseconds(c.answerDelayMs), -1});
        // A timeout that is present, even one of 0 ms, makes every request to this control time
        // out.
        if (c.timeoutMs)
            camera->d->faultRules.push_back({Fault::Timeout, 0, c.unit, c.selector, milliseconds(*c.timeoutMs), -1});
        if (c.shortAnswers)
            camera->d->faultRules.push_back({Fault::ShortAnswer, 0, c.unit, c.selector, milliseconds(0), -1});
        // Only GET_CUR stalls; the other GETs and SET_CUR on this control still get answers.
        if (c.failsGetCur)
            camera->d->stallRules.push_back({UvcRequest::getCurrent, c.unit, c.selector, -1});
    }
    // The camera is registered before it is returned, so SimulatedBus lookups find it at once.
    SimulatedBus::instance().add(camera);
    return Result(std::move(camera));
}

Expected<std::shared_ptr<SimulatedCamera>, QString> SimulatedCamera::fromModelFile(const QString& path)
{
    using Result = Expected<std::shared_ptr<SimulatedCamera>, QString>;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result::failure(QStringLiteral("%1: %2").arg(path, file.errorString()));
    // Model files are small; anything huge is not one.
    if (file.size() > 4 * 1024 * 1024)
        return Result::failure(QStringLiteral("%1: too large for a model file").arg(path));
    auto result = fromJson(file.readAll());
    if (!result)
        return Result::failure(QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), result.error()));
    return result;
}

QStringList SimulatedCamera::defaultModelFiles()
{
    // An installed application finds its models beside it (<exe>/models) or in the shared data
    // folder of its prefix; a build tree uses the source folder.
    QStringList folders;
    // Without an application object only the folder fixed at build time is searched.
    if (QCoreApplication::instance()) {
        const QString exe = QCoreApplication::applicationDirPath();
        folders << exe + QStringLiteral("/models") << exe + QStringLiteral("/../share/corvane/models")
                << exe + QStringLiteral("/../../../share/corvane/models");
    }
#ifdef CORVANE_SIMULATOR_MODELS_DIR
    folders << QStringLiteral(CORVANE_SIMULATOR_MODELS_DIR);
#endif
    // Folders are tried in the order above and the first that lists any .json entries wins; later
    // folders are not searched even if they also hold models.
    for (const QString& folder : folders) {
        const QDir dir(folder);
        const QStringList names = folderEntries(dir, {}, u".json", QDir::Files, QDir::Name);
        if (names.isEmpty())
            continue;
        QStringList files;
        for (const QString& name : names)
            files << QDir::cleanPath(dir.absoluteFilePath(name));
        return files;
    }
    // An empty list when no folder holds any models.
    return {};
}

QString SimulatedCamera::name() const { return d->model.name; }
QString SimulatedCamera::uniqueID() const
{
    // Taken under the lock because setUniqueID may change it from another thread.
    std::lock_guard lock(d->mutex);
    return d->model.uniqueID;
}

void SimulatedCamera::setUniqueID(const QString& uniqueID)
{
    std::lock_guard lock(d->mutex);
    d->model.uniqueID = uniqueID;
}

uint16_t SimulatedCamera::vendorId() const { return d->model.vendorId; }
uint16_t SimulatedCamera::productId() const { return d->model.productId; }
SimulatedStreamFormat SimulatedCamera::streamFormat() const { return d->model.streamFormat; }
QSize SimulatedCamera::streamSize() const { return d->model.streamSize; }

QString SimulatedCamera::modelID() const
{
    // The IDs are written in decimal: vendor 1133 and product 2085 give "UVC Camera VendorID_1133
    // ProductID_2085".
    return QStringLiteral("UVC Camera VendorID_%1 ProductID_%2").arg(d->model.vendorId).arg(d->model.productId);
}

// A copy taken under the lock: a test may replace the block while a probe walks it.
std::vector<uint8_t> SimulatedCamera::configurationDescriptor() const
{
    std::lock_guard lock(d->mutex);
    return d->descriptor;
}

void SimulatedCamera::setConfigurationDescriptor(std::vector<uint8_t> block)
{
    std::lock_guard lock(d->mutex);
    d->descriptor = std::move(block);
}

uint8_t SimulatedCamera::videoControlInterface() const { return d->model.videoControlInterface; }
int SimulatedCamera::cameraTerminalID() const { return d->model.cameraTerminalID; }
int SimulatedCamera::processingUnitID() const { return d->model.processingUnitID; }

PlatformCaptureDevice SimulatedCamera::platformDevice()
{
    // Made once, so every device description refers to the same handle; it holds only a weak
    // reference to the camera.
    if (!d->handle)
        d->handle = std::make_shared<SimulatedDeviceHandle>(weak_from_this());
    return PlatformCaptureDevice{name(), uniqueID(), modelID(), d->handle};
}

std::shared_ptr<UsbInterface> SimulatedCamera::createInterface(uint8_t interfaceNumber)
{
    {
        std::lock_guard lock(d->mutex);
        // Counts every interface made, as read back through interfacesCreated().
        ++d->created;
    }
    // The interface holds a weak reference, so it does not keep the camera alive.
    return std::make_shared<SimulatedUsbInterface>(weak_from_this(), interfaceNumber);
}

UsbError SimulatedCamera::handleRequest(UsbDevRequest& request)
{
    // Copied before anything else so the log shows the request as it arrived.
    SimulatedRequestRecord record;
    record.bmRequestType = request.bmRequestType;
    record.bRequest = request.bRequest;
    record.wValue = request.wValue;
    record.wIndex = request.wIndex;
    record.wLength = request.wLength;
    // Reset first so a transfer that fails reports no bytes moved.
    request.wLenDone = 0;

    // A slow or silent camera keeps the caller waiting, as a synchronous transfer does; the
    // camera itself stays free for everyone else meanwhile.
    std::chrono::milliseconds wait{0};
    bool timesOut = false;
    {
        std::lock_guard lock(d->mutex);
        // Raised before the wait so requestsInFlight() counts requests still sleeping.
        ++d->inFlight;
        wait = d->delay;
        // The base delay, one Delay rule and one Timeout rule add up, and each matching rule uses
        // up one of its count: a 100 ms base plus a 50 ms Delay rule waits 150 ms.
        if (auto rule = d->consumeFault(Fault::Delay, record.bRequest, record.unit(), record.selector()))
            wait += rule->wait;
        if (auto rule = d->consumeFault(Fault::Timeout, record.bRequest, record.unit(), record.selector())) {
            wait += rule->wait;
            timesOut = true;
        }
    }
    // The lock is released during the sleep, so other requests and test calls go on meanwhile.
    if (wait.count() > 0)
        std::this_thread::sleep_for(wait);

    std::lock_guard lock(d->mutex);
    --d->inFlight;
    // Bit 7 of bmRequestType set means device-to-host.
    const bool hostToDevice = (request.bmRequestType & 0x80) == 0;
    // The bytes a host sends are logged whatever the outcome.
    if (hostToDevice && request.pData)
        record.data.assign(static_cast<const uint8_t*>(request.pData),
                           static_cast<const uint8_t*>(request.pData) + request.wLength);

    // With stallAllRequestsAfter(2), the first two requests count down to 0 and the third turns
    // stallAll on and stalls itself.
    if (d->requestsBeforeStallAll == 0) {
        d->stallAll = true;
        d->requestsBeforeStallAll = -1;
    } else if (d->requestsBeforeStallAll > 0) {
        --d->requestsBeforeStallAll;
    }

    UsbError result = UsbError::Ok;
    std::vector<uint8_t> answer;
    // Fixed priority: a missing buffer, then stall-all, then an injected timeout, then a missing
    // claim, then a stall rule, and only then the control itself. The countdown above has already
    // ticked for every request.
    if (request.wLength > 0 && !request.pData)
        result = UsbError::InvalidParam;
    else if (d->stallAll)
        result = UsbError::Stall;
    else if (timesOut)
        result = UsbError::Timeout;
    else if (d->requiresOpen && !d->claimed)
        result = UsbError::NotOpen;
    else if (d->consumeStallRule(request.bRequest, record.unit(), record.selector()))
        result = UsbError::Stall;
    else
        result = d->answer(request, answer);

    // The answer is shortened after State::answer has checked it against wLength, and it loses
    // exactly one byte per matching rule use.
    if (result == UsbError::Ok && !hostToDevice && !answer.empty()
        && d->consumeFault(Fault::ShortAnswer, record.bRequest, record.unit(), record.selector()))
        answer.pop_back();

    if (result == UsbError::Ok) {
        if (hostToDevice) {
            request.wLenDone = request.wLength;
        } else {
            // The answer is never longer than wLength here: State::answer stalls any longer one
            // and a short answer only removes bytes.
            std::memcpy(request.pData, answer.data(), answer.size());
            request.wLenDone = static_cast<uint32_t>(answer.size());
            // GET answers are logged as delivered, so a shortened answer appears shortened.
            record.data = answer;
        }
    }
    record.result = result;
    // Every request is logged, whatever its result.
    d->log.push_back(std::move(record));
    return result;
}

std::vector<SimulatedRequestRecord> SimulatedCamera::requestLog() const
{
    std::lock_guard lock(d->mutex);
    return d->log;
}

void SimulatedCamera::clearLog()
{
    std::lock_guard lock(d->mutex);
    d->log.clear();
}

// Empty when the model has no such control.
std::optional<int64_t> SimulatedCamera::currentValue(uint8_t unit, uint8_t selector) const
{
    std::lock_guard lock(d->mutex);
    if (const auto* control = d->find(unit, selector))
        return control->current;
    return std::nullopt;
}

bool SimulatedCamera::setCurrentValue(uint8_t unit, uint8_t selector, int64_t raw)
{
    std::lock_guard lock(d->mutex);
    auto* control = d->find(unit, selector);
    if (!control)
        return false;
    // Goes through the control's normalized() instead of accepts(), and the auto locks are not
    // consulted, so a test can set values a SET_CUR would have been refused.
    control->current = control->normalized(raw);
    return true;
}

void SimulatedCamera::stallRequest(uint8_t bRequest, uint8_t unit, uint8_t selector, int count)
{
    std::lock_guard lock(d->mutex);
    // A count of 0 adds nothing; a negative count stalls matching requests until
    // clearStalledRequests(), which also removes the model's standing GET_CUR stalls.
    if (count != 0)
        d->stallRules.push_back({bRequest, unit, selector, count});
}

void SimulatedCamera::stallAllRequests(bool stall)
{
    std::lock_guard lock(d->mutex);
    d->stallAll = stall;
}

void SimulatedCamera::stallAllRequestsAfter(int requests)
{
    std::lock_guard lock(d->mutex);
    // A negative count becomes 0, so the very next request turns stall-all on.
    d->requestsBeforeStallAll = std::max(requests, 0);
}

// SimulatedBus::firstCamera reads this and passes over a camera that stalls everything, as if it
// were unplugged.
bool SimulatedCamera::stallsAllRequests() const
{
    std::lock_guard lock(d->mutex);
    return d->stallAll;
}

void SimulatedCamera::setRequiresOpenAroundRequest(bool required)
{
    std::lock_guard lock(d->mutex);
    d->requiresOpen = required;
}

bool SimulatedCamera::requiresOpenAroundRequest() const
{
    std::lock_guard lock(d->mutex);
    return d->requiresOpen;
}

void SimulatedCamera::setResponseDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(d->mutex);
    d->delay = delay;
}

int SimulatedCamera::openCount() const
{
    std::lock_guard lock(d->mutex);
    return d->opens;
}

int SimulatedCamera::closeCount() const
{
    std::lock_guard lock(d->mutex);
    return d->closes;
}

int SimulatedCamera::interfacesReleased() const
{
    std::lock_guard lock(d->mutex);
    return d->released;
}

void SimulatedCamera::clearStalledRequests()
{
    std::lock_guard lock(d->mutex);
    d->stallRules.clear();
}

int SimulatedCamera::interfacesCreated() const
{
    std::lock_guard lock(d->mutex);
    return d->created;
}

void SimulatedCamera::clearInjectedFaults()
{
    std::lock_guard lock(d->mutex);
    // Removes every fault rule, including those fromJson made from the model.
    d->faultRules.clear();
}

int SimulatedCamera::requestsInFlight() const
{
    std::lock_guard lock(d->mutex);
    return d->inFlight;
}

void SimulatedCamera::injectFault(Fault fault, uint8_t bRequest, uint8_t unit, uint8_t selector,
                                  std::chrono::milliseconds wait, int count)
{
    std::lock_guard lock(d->mutex);
    if (count != 0)
        d->faultRules.push_back({fault, bRequest, unit, selector, wait, count});
}

// A camera that stalls everything refuses claims with NoDevice, and a second claim gets Busy until
// releaseClaim.
UsbError SimulatedCamera::claimInterface()
{
    std::lock_guard lock(d->mutex);
    if (d->stallAll)
        return UsbError::NoDevice;
    if (d->claimed)
        return UsbError::Busy;
    d->claimed = true;
    ++d->opens;
    return UsbError::Ok;
}

UsbError SimulatedCamera::releaseClaim()
{
    std::lock_guard lock(d->mutex);
    if (!d->claimed)
        return UsbError::NotOpen;
    d->claimed = false;
    ++d->closes;
    return UsbError::Ok;
}

// Dropping an interface that held the claim frees the claim without counting a close; released
// counts every call.
void SimulatedCamera::noteInterfaceReleased(bool wasClaimed)
{
    std::lock_guard lock(d->mutex);
    if (wasClaimed)
        d->claimed = false;
    ++d->released;
}

namespace {

// Where a control stands in its range, 0 .. 1, and where its default stands.
struct Position {
    // Both default to mid-range.
    double at = 0.5;
    double neutral = 0.5;
};

std::optional<Position> positionOf(const SimulatedControl* c)
{
    // No position for a missing control, one without both bounds, or one whose maximum is not
    // above its minimum.
    if (!c || !c->minimum || !c->maximum || *c->maximum <= *c->minimum)
        return std::nullopt;
    const double span = static_cast<double>(*c->maximum - *c->minimum);
    // Range 0..255 with default 128 and current 255 gives at 1.0 and neutral about 0.502.
    return Position{std::clamp((c->current - *c->minimum) / span, 0.0, 1.0),
                    std::clamp((c->defaultValue - *c->minimum) / span, 0.0, 1.0)};
}

} // namespace

SyntheticPictureSettings SimulatedCamera::pictureSettings() const
{
    std::lock_guard lock(d->mutex);
    const int ctId = d->model.cameraTerminalID;
    const int puId = d->model.processingUnitID;
    // find takes no lock of its own, so these lookups run under the lock held above.
    const auto control = [&](int unit, uint8_t selector) { return d->find(unit, selector); };
    const auto isOn = [&](int unit, uint8_t selector) {
        const auto* c = control(unit, selector);
        return c && c->current != 0;
    };

    SyntheticPictureSettings s;
    // name() takes no lock, so calling it here does not block on d->mutex; uniqueID() would.
    s.label = name();
    // Brightness at the top of 0..255 from default 128 gives about (1.0 - 0.502) * 0.6 = 0.30.
    if (auto p = positionOf(control(puId, pu::brightness)))
        s.brightness = (p->at - p->neutral) * 0.6;
    // Skipped while automatic contrast is on; at the top with a centred default, 4^0.5 = 2, and at
    // the bottom 0.5.
    if (auto p = positionOf(control(puId, pu::contrast)); p && !isOn(puId, pu::contrastAuto))
        s.contrast = std::pow(4.0, p->at - p->neutral);
    if (auto p = positionOf(control(puId, pu::saturation)))
        s.saturation = p->neutral > 0.01 ? std::clamp(p->at / p->neutral, 0.0, 3.0) : 1.0 + 2.0 * p->at;
    if (const auto* c = control(puId, pu::hue); c && !isOn(puId, pu::hueAuto)) {
        // UVC hue is in hundredths of a degree.
        s.hueDegrees = (c->current - c->defaultValue) / 100.0;
    }
    if (auto p = positionOf(control(puId, pu::gain)))
        s.level *= std::pow(2.0, (p->at - p->neutral) * 2.0);
    const auto* ae = control(ctId, ct::aeMode);
    // Exposure time counts only when the manual or shutter-priority bit is set in aeMode.
    const bool manualExposure = ae && (ae->current & (kAeManual | kAeShutterPriority));
    if (const auto* c = control(ctId, ct::exposureTimeAbsolute); c && manualExposure && c->defaultValue > 0 && c->current > 0) {
        // Four times the default exposure is log2(4) = 2 stops, giving 2^(2 * 0.5), twice the
        // level; the stops are capped at ±4.
        const double stops = std::clamp(std::log2(double(c->current) / double(c->defaultValue)), -4.0, 4.0);
        s.level *= std::pow(2.0, stops * 0.5);
    }
    if (const auto* c = control(puId, pu::gamma); c && c->current > 0 && c->defaultValue > 0)
        s.gamma = double(c->current) / double(c->defaultValue);
    if (const auto* c = control(puId, pu::whiteBalanceTemperature); c && !isOn(puId, pu::whiteBalanceTemperatureAuto)) {
        if (auto p = positionOf(c))
            s.warmth = std::clamp((p->at - p->neutral) * 2.0, -1.0, 1.0);
    }
    if (auto p = positionOf(control(ctId, ct::zoomAbsolute)))
        s.zoom = 1.0 + 3.0 * p->at;
    if (const auto* c = control(ctId, ct::panTiltAbsolute); c && c->minimum && c->maximum) {
        // Pan and tilt are each scaled by the larger magnitude of their bounds, at least 1: bounds
        // -36000..36000 with pan 18000 give panX 0.5.
        const auto reach = [](int32_t low, int32_t high) { return std::max(1.0, std::max(std::abs(double(low)), std::abs(double(high)))); };
        s.panX = SimulatedControl::panOf(c->current) / reach(SimulatedControl::panOf(*c->minimum), SimulatedControl::panOf(*c->maximum));
        s.panY = SimulatedControl::tiltOf(c->current) / reach(SimulatedControl::tiltOf(*c->minimum), SimulatedControl::tiltOf(*c->maximum));
    }
    if (auto p = positionOf(control(ctId, ct::focusAbsolute)); p && !isOn(ctId, ct::focusAuto))
        s.blur = std::min(1.0, std::abs(p->at - p->neutral) * 3.0);
    return s;
}
