#include "model/StreamStartRestorer.h"

#include "model/CameraProfileApplier.h"
#include "model/CaptureDevice.h"
#include "model/DevicesManager.h"
#include "model/FloatConversion.h"
#include "platform/v4l2/NodeOpenWatcher.h"
#include "settings/CameraProfileAssignments.h"
#include "settings/ProfileManager.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <vector>

namespace {

Q_LOGGING_CATEGORY(lcStreamStart, "corvane.model.streamstart")

using Properties = DeviceController::Properties;

// How often, and how far apart, the check waits for change reports still being taken.
constexpr int kVerifyRetries = 20;
constexpr std::chrono::milliseconds kVerifyRetryDelay{10};

// One setting of the profile record as a restore sends and reads it, on the camera's I/O thread.
struct Setting {
    const char* member;
    bool (*offered)(const Properties&);
    void (*send)(const Properties&, const DeviceSettings&);
    void (*read)(const Properties&);
};

// A number setting: the property's integer control, sent from the record's field.
template <auto property, auto field>
Setting number(const char* member)
{
    return {member, [](const Properties& p) { return (p.*property)->isCapable; },
            [](const Properties& p, const DeviceSettings& s) {
                if (const auto integer = FloatConversion::toInteger(s.*field))
                    (p.*property)->control->setCurrent(*integer);
            },
            [](const Properties& p) { (p.*property)->control->readCurrent(); }};
}

// An automatic mode's switch.
template <auto property, auto field>
Setting onOff(const char* member)
{
    return {member, [](const Properties& p) { return (p.*property)->isCapable; },
            [](const Properties& p, const DeviceSettings& s) { (p.*property)->control->setIsEnabled(s.*field); },
            [](const Properties& p) { (p.*property)->control->readCurrent(); }};
}

// One angle of the pan/tilt pair (each a request of its own, as in every pass).
template <auto field, void (UVCMultipleIntControl::*set)(int64_t)>
Setting angle(const char* member)
{
    return {member, [](const Properties& p) { return p.panTiltAbsolute->isCapable; },
            [](const Properties& p, const DeviceSettings& s) {
                if (const auto integer = FloatConversion::toInteger(s.*field))
                    ((*p.panTiltAbsolute->control).*set)(*integer);
            },
            [](const Properties& p) { p.panTiltAbsolute->control->readCurrent(); }};
}

// Sent whatever the cache holds: after a reset of the camera's own the driver's copy (and ours)
// still shows the old value. Automatic modes go before the values they govern, as in every pass.
const std::vector<Setting>& settings()
{
    using P = Properties;
    using S = DeviceSettings;
    static const std::vector<Setting> table{
        {"exposureMode", [](const P& p) { return p.exposureMode->isCapable; },
         [](const P& p, const S& s) {
             p.exposureMode->setValue(fromRawValue<BitmapValue>(s.exposureMode).value_or(BitmapValue::autoMode));
         },
         [](const P& p) { p.exposureMode->control->readCurrent(); }},
        number<&P::exposureTime, &S::exposureTime>("exposureTime"),
        number<&P::gain, &S::gain>("gain"),
        number<&P::brightness, &S::brightness>("brightness"),
        number<&P::contrast, &S::contrast>("contrast"),
        number<&P::saturation, &S::saturation>("saturation"),
        number<&P::sharpness, &S::sharpness>("sharpness"),
        onOff<&P::whiteBalanceAuto, &S::whiteBalanceAuto>("whiteBalanceAuto"),
        number<&P::whiteBalance, &S::whiteBalance>("whiteBalance"),
        number<&P::powerLineFrequency, &S::powerline>("powerline"),
        number<&P::backlightCompensation, &S::backlightCompensation>("backlightCompensation"),
        number<&P::zoomAbsolute, &S::zoom>("zoom"),
        angle<&S::pan, &UVCMultipleIntControl::setCurrent1>("pan"),
        angle<&S::tilt, &UVCMultipleIntControl::setCurrent2>("tilt"),
        onOff<&P::focusAuto, &S::focusAuto>("focusAuto"),
        number<&P::focusAbsolute, &S::focus>("focus"),
    };
    return table;
}

// Sends the members in the table's order, reads each control back, and names those whose value
// is not the profile's. Runs on the camera's I/O thread.
QStringList sendAndReadBack(const Properties& p, const DeviceSettings& target, const QStringList& members, bool send)
{
    for (const Setting& s : settings())
        if (send && members.contains(QLatin1String(s.member)))
            s.send(p, target);
    for (const Setting& s : settings())
        if (members.contains(QLatin1String(s.member)))
            s.read(p);
    QStringList differing = CameraProfileApplier::refusedSettings(p, target);
    differing.removeIf([&members](const QString& m) { return !members.contains(m); });
    return differing;
}

QStringList without(QStringList list, const QStringList& removed)
{
    list.removeIf([&removed](const QString& m) { return removed.contains(m); });
    return list;
}

} // namespace

struct StreamStartRestorer::Camera {
    std::weak_ptr<CaptureDevice> device;
    std::unique_ptr<NodeOpenWatcher> watcher;
    // The restore under way, if any.
    bool restoring = false;
    QString profileName;
    DeviceSettings target{};
    QStringList sent;
    QStringList refusedAtFirst;
    QStringList changedElsewhere;
    int verifyRetries = 0;
    QMetaObject::Connection followed;
};

StreamStartRestorer::StreamStartRestorer(DevicesManager& manager, ProfileManager& profiles,
                                         CameraProfileAssignments& assignments, Watch watch, QObject* parent)
    : QObject(parent), m_manager(manager), m_profiles(profiles), m_assignments(assignments), m_watch(std::move(watch))
{
    if (!m_watch) {
        m_watch = [](const CaptureDevice& device) -> std::unique_ptr<NodeOpenWatcher> {
            return device.avDevice && device.avDevice->handle ? device.avDevice->handle->watchOtherPrograms() : nullptr;
        };
    }
    m_devicesSubscription = m_manager.devices.subscribe(
        [this](const QList<std::shared_ptr<CaptureDevice>>& next) { devicesChanging(next); });
}

StreamStartRestorer::~StreamStartRestorer() = default;

void StreamStartRestorer::devicesChanging(const QList<std::shared_ptr<CaptureDevice>>& next)
{
    std::map<const CaptureDevice*, std::unique_ptr<Camera>> kept;
    for (const auto& device : next) {
        auto known = m_cameras.find(device.get());
        if (known != m_cameras.end() && known->second->device.lock() == device) {
            kept.insert(std::move(*known));
            continue;
        }
        auto camera = std::make_unique<Camera>();
        camera->device = device;
        kept.emplace(device.get(), std::move(camera));
        startWatching(device);
    }
    m_cameras = std::move(kept);
}

void StreamStartRestorer::startWatching(const std::shared_ptr<CaptureDevice>& device)
{
    // The watcher is made once the list holds the camera (the announcement comes before).
    QTimer::singleShot(0, this, [this, weak = std::weak_ptr<CaptureDevice>(device)] {
        const auto device = weak.lock();
        Camera* camera = device ? cameraOf(*device) : nullptr;
        if (!camera || camera->watcher)
            return;
        camera->watcher = m_watch(*device);
        if (!camera->watcher)
            return;
        connect(camera->watcher.get(), &NodeOpenWatcher::streamStartedElsewhere, this, [this, weak] {
            if (const auto device = weak.lock())
                streamStarted(*device);
        });
    });
}

StreamStartRestorer::Camera* StreamStartRestorer::cameraOf(const CaptureDevice& device)
{
    const auto found = m_cameras.find(&device);
    return found == m_cameras.end() || found->second->device.lock().get() != &device ? nullptr : found->second.get();
}

QStringList StreamStartRestorer::chosenSettings(const DeviceSettings& profile, const Properties& p)
{
    const auto known = [&profile](const char* member) { return profile.isKnown(QLatin1StringView(member)); };
    // A manual value the profile leaves to an automatic mode is the camera's to choose.
    const auto mode = fromRawValue<BitmapValue>(profile.exposureMode).value_or(BitmapValue::autoMode);
    const bool exposureTimeFree = !(p.exposureMode->isCapable && known("exposureMode"))
        || mode == BitmapValue::manual || mode == BitmapValue::shutterPriority;
    const bool whiteBalanceFree = !(p.whiteBalanceAuto->isCapable && known("whiteBalanceAuto") && profile.whiteBalanceAuto);
    const bool focusFree = !(p.focusAuto->isCapable && known("focusAuto") && profile.focusAuto);

    QStringList chosen;
    for (const Setting& s : settings()) {
        const QLatin1StringView member(s.member);
        if (!known(s.member) || !s.offered(p))
            continue;
        if ((member == QLatin1String("exposureTime") && !exposureTimeFree)
            || (member == QLatin1String("whiteBalance") && !whiteBalanceFree)
            || (member == QLatin1String("focus") && !focusFree))
            continue;
        chosen << QString(member);
    }
    return chosen;
}

void StreamStartRestorer::streamStarted(CaptureDevice& device)
{
    Camera* camera = cameraOf(device);
    // One restore at a time: a stream that starts again meanwhile is served by the one under way.
    if (!camera || camera->restoring || device.isProbing() || !device.controller || !device.avDevice)
        return;
    const CameraProfileChoice choice = m_assignments.effectiveChoice(device.avDevice->uniqueID, m_profiles);
    if (choice.kind != CameraProfileChoice::Kind::profile)
        return;
    const auto profile = m_profiles.profileNamed(choice.profileName);
    if (!profile || !profile->settings)
        return;
    DeviceController& controller = *device.controller;
    const QStringList members = chosenSettings(*profile->settings, controller.properties());
    if (members.isEmpty())
        return;

    camera->restoring = true;
    camera->profileName = choice.profileName;
    camera->target = *profile->settings;
    camera->sent = members;
    camera->refusedAtFirst.clear();
    camera->changedElsewhere.clear();
    camera->verifyRetries = 0;
    if (device.changeFollower) {
        camera->followed = connect(device.changeFollower.get(), &ControlChangeFollower::changedElsewhere, this,
                                   [camera](const QStringList& changed) { camera->changedElsewhere << changed; });
    }

    auto refused = std::make_shared<QStringList>();
    controller.request(
        [properties = controller.properties(), target = camera->target, members, refused] {
            *refused = sendAndReadBack(properties, target, members, true);
        },
        [self = QPointer<StreamStartRestorer>(this), &device, refused] {
            emit device.controller->objectWillChange();
            Camera* camera = self ? self->cameraOf(device) : nullptr;
            if (!camera)
                return;
            camera->refusedAtFirst = *refused;
            QTimer::singleShot(self->m_verifyDelay, self, [self, key = &device] {
                // The camera may have left the list meanwhile; then its entry is gone.
                if (Camera* camera = self->m_cameras.count(key) ? self->m_cameras.at(key).get() : nullptr)
                    if (const auto device = camera->device.lock())
                        self->verify(*device);
            });
        });
}

void StreamStartRestorer::verify(CaptureDevice& device)
{
    Camera* camera = cameraOf(device);
    if (!camera || !device.controller)
        return;
    auto differing = std::make_shared<QStringList>();
    device.controller->request(
        [properties = device.controller->properties(), target = camera->target, members = camera->sent, differing] {
            *differing = sendAndReadBack(properties, target, members, false);
        },
        [self = QPointer<StreamStartRestorer>(this), &device, differing] {
            Camera* camera = self ? self->cameraOf(device) : nullptr;
            if (!camera)
                return;
            // A value another program set reaches the camera with its event queued: if one waits,
            // the check is made again once it has been taken, so that it counts as theirs.
            if (device.changeFollower && device.changeFollower->hasPending() && camera->verifyRetries++ < kVerifyRetries) {
                QTimer::singleShot(kVerifyRetryDelay, self, [self, key = &device] {
                    if (Camera* camera = self->m_cameras.count(key) ? self->m_cameras.at(key).get() : nullptr)
                        if (const auto device = camera->device.lock())
                            self->verify(*device);
                });
                return;
            }
            // What the camera reset once more; not what it refused, nor what another program chose.
            const QStringList again = without(without(*differing, camera->refusedAtFirst), camera->changedElsewhere);
            if (again.isEmpty()) {
                self->finish(device, {}, without(*differing, camera->changedElsewhere));
                return;
            }
            auto refused = std::make_shared<QStringList>();
            device.controller->request(
                [properties = device.controller->properties(), target = camera->target, again, refused] {
                    *refused = sendAndReadBack(properties, target, again, true);
                },
                [self, &device, again, refused] {
                    emit device.controller->objectWillChange();
                    if (self && self->cameraOf(device))
                        self->finish(device, again, without(*refused, self->cameraOf(device)->changedElsewhere)
                                                        + self->cameraOf(device)->refusedAtFirst);
                });
        });
}

void StreamStartRestorer::finish(CaptureDevice& device, const QStringList& sentAgain, const QStringList& refused)
{
    Camera* camera = cameraOf(device);
    if (!camera)
        return;
    disconnect(camera->followed);
    camera->restoring = false;
    QStringList notTaken = refused;
    notTaken.removeDuplicates();
    const QString uniqueID = device.avDevice->uniqueID;
    QString line = QStringLiteral("%1 (%2): restored %3 from its profile \"%4\" after another program started streaming")
                       .arg(device.name, uniqueID, camera->sent.join(QStringLiteral(", ")), camera->profileName);
    if (!sentAgain.isEmpty())
        line += QStringLiteral("; again %1, which the camera reset once more").arg(sentAgain.join(QStringLiteral(", ")));
    if (!notTaken.isEmpty())
        line += QStringLiteral("; not taken: %1").arg(notTaken.join(QStringLiteral(", ")));
    qCInfo(lcStreamStart).noquote() << line;
    emit restored(uniqueID, camera->sent, sentAgain, notTaken);
}
