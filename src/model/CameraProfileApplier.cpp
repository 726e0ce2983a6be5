#include "model/CameraProfileApplier.h"

#include "model/CaptureDevice.h"
#include "model/DevicesManager.h"
#include "model/FloatConversion.h"
#include "settings/CameraProfileAssignments.h"
#include "settings/ProfileManager.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <vector>

namespace {

Q_LOGGING_CATEGORY(lcCameraProfile, "corvane.model.cameraprofile")

// What a number property holds after being asked for `wanted`: its integer part, as a Float.
float expectedNumber(float wanted)
{
    const auto integer = FloatConversion::toInteger(wanted);
    return integer ? FloatConversion::toFloat(*integer) : std::nanf("");
}

QString describe(const CameraProfileChoice& choice)
{
    return choice.kind == CameraProfileChoice::Kind::cameraDefault ? QStringLiteral("Camera Default")
                                                                   : QStringLiteral("\"%1\"").arg(choice.profileName);
}

} // namespace

CameraProfileApplier::CameraProfileApplier(DevicesManager& manager, ProfileManager& profiles,
                                           CameraProfileAssignments& assignments, QObject* parent)
    : QObject(parent), m_manager(manager), m_profiles(profiles), m_assignments(assignments)
{
    m_devicesSubscription = m_manager.devices.subscribe(
        [this](const QList<std::shared_ptr<CaptureDevice>>& next) { devicesChanging(next); });
}

void CameraProfileApplier::devicesChanging(const QList<std::shared_ptr<CaptureDevice>>& next)
{
    std::unordered_set<const CaptureDevice*> present;
    for (const auto& device : next) {
        present.insert(device.get());
        if (!m_known.count(device.get()))
            applyLater(device);
    }
    m_known = std::move(present);
}

void CameraProfileApplier::applyLater(const std::shared_ptr<CaptureDevice>& device)
{
    // The announcement comes before the list holds the camera; serve it once it does.
    QTimer::singleShot(0, this, [this, weak = std::weak_ptr<CaptureDevice>(device)] {
        if (const auto device = weak.lock(); device && m_known.count(device.get()))
            apply(*device);
    });
}

CameraProfileChoice CameraProfileApplier::effectiveChoice(const QString& uniqueID) const
{
    return m_assignments.effectiveChoice(uniqueID, m_profiles);
}

void CameraProfileApplier::apply(CaptureDevice& device)
{
    apply(device, std::nullopt);
}

void CameraProfileApplier::apply(CaptureDevice& device, const CameraProfileChoice& choice)
{
    apply(device, std::optional(choice));
}

void CameraProfileApplier::apply(CaptureDevice& device, const std::optional<CameraProfileChoice>& chosen)
{
    // A camera just plugged in is still being probed; it is served once its controller is there.
    // The camera's I/O thread drops this if the camera goes first.
    if (device.isProbing()) {
        device.whenProbed([self = QPointer<CameraProfileApplier>(this), camera = &device, chosen] {
            if (self)
                self->apply(*camera, chosen);
        });
        return;
    }
    if (!device.avDevice || !device.controller)
        return;
    const QString uniqueID = device.avDevice->uniqueID;
    // Without a choice the camera gets its own profile.
    const CameraProfileChoice choice = chosen ? *chosen : effectiveChoice(uniqueID);
    if (choice.isNone())
        return;
    const auto profile = choice.kind == CameraProfileChoice::Kind::profile ? m_profiles.profileNamed(choice.profileName)
                                                                             : std::nullopt;
    if (choice.kind == CameraProfileChoice::Kind::profile && (!profile || !profile->settings))
        return;

    DeviceController& controller = *device.controller;
    // A camera that slept or was reset by another program holds values the cache does not know;
    // the apply pass sends only what differs from the cache, so the cache is brought up to date
    // first. A read that fails leaves its cached value. The camera's requests run in the order
    // asked, so the pass runs after the reads.
    controller.request(readAllValues(controller));
    const bool cameraDefault = choice.kind == CameraProfileChoice::Kind::cameraDefault;
    const DeviceSettings target =
        cameraDefault ? defaultSettings(controller) : *profile->settings;
    // The outcome is known once the camera has answered the pass. The controller goes only with
    // its camera, whose I/O thread then drops this completion.
    auto served = [self = QPointer<CameraProfileApplier>(this), &device, &controller, uniqueID, choice, target] {
        // The passes announce nothing themselves; the panels of this camera redraw from here.
        emit controller.objectWillChange();
        if (self)
            self->report(device, uniqueID, choice, refusedSettings(controller, target));
    };
    if (cameraDefault)
        controller.resetToDefaults(served);
    else
        controller.apply(target, served);
}

void CameraProfileApplier::report(const CaptureDevice& device, const QString& uniqueID,
                                  const CameraProfileChoice& choice, const QStringList& refused)
{
    const Outcome outcome = refused.isEmpty() ? Outcome::applied : Outcome::refused;
    if (outcome == Outcome::refused) {
        qCWarning(lcCameraProfile).noquote() << QStringLiteral("%1 (%2) did not take its profile %3; refused: %4")
                                                    .arg(device.name, uniqueID, describe(choice),
                                                         refused.join(QStringLiteral(", ")));
    }
    emit applied(uniqueID, outcome);
}

std::function<void()> CameraProfileApplier::readAllValues(const DeviceController& c)
{
    // The property objects are taken here, on the model's thread; the reads run on the camera's.
    std::vector<std::function<void()>> reads;
    auto read = [&reads](const auto& property) {
        if (property->isCapable)
            reads.emplace_back([property] { property->control->readCurrent(); });
    };
    read(c.exposureMode.get());
    read(c.exposureTime.get());
    read(c.gain.get());
    read(c.brightness.get());
    read(c.contrast.get());
    read(c.saturation.get());
    read(c.sharpness.get());
    read(c.whiteBalanceAuto.get());
    read(c.whiteBalance.get());
    read(c.powerLineFrequency.get());
    read(c.backlightCompensation.get());
    read(c.zoomAbsolute.get());
    read(c.panTiltAbsolute.get());
    read(c.focusAuto.get());
    read(c.focusAbsolute.get());
    return [reads = std::move(reads)] {
        for (const auto& r : reads)
            r();
    };
}

void CameraProfileApplier::applyToAll()
{
    // A copy: serving a camera may change the list (a camera that is gone is removed).
    const auto devices = m_manager.devices.get();
    for (const auto& device : devices)
        apply(*device);
}

DeviceSettings CameraProfileApplier::defaultSettings(const DeviceController& c)
{
    using FloatConversion::toFloat;
    const auto& panTilt = *c.panTiltAbsolute.get()->control;
    return DeviceSettings{
        .exposureMode = rawValue(c.exposureMode.get()->control->defaultValue),
        .exposureTime = toFloat(c.exposureTime.get()->control->defaultValue),
        .gain = toFloat(c.gain.get()->control->defaultValue),
        .brightness = toFloat(c.brightness.get()->control->defaultValue),
        .contrast = toFloat(c.contrast.get()->control->defaultValue),
        .saturation = toFloat(c.saturation.get()->control->defaultValue),
        .sharpness = toFloat(c.sharpness.get()->control->defaultValue),
        .whiteBalanceAuto = c.whiteBalanceAuto.get()->control->defaultValue,
        .whiteBalance = toFloat(c.whiteBalance.get()->control->defaultValue),
        .powerline = toFloat(c.powerLineFrequency.get()->control->defaultValue),
        .backlightCompensation = toFloat(c.backlightCompensation.get()->control->defaultValue),
        .zoom = toFloat(c.zoomAbsolute.get()->control->defaultValue),
        .pan = toFloat(panTilt.defaultValue1),
        .tilt = toFloat(panTilt.defaultValue2),
        .focusAuto = c.focusAuto.get()->control->defaultValue,
        .focus = toFloat(c.focusAbsolute.get()->control->defaultValue),
    };
}

QStringList CameraProfileApplier::refusedSettings(const DeviceController& c, const DeviceSettings& t)
{
    QStringList refused;
    auto checkNumber = [&](const char* name, const auto& property, float wanted) {
        if (property->isCapable && property->value() != expectedNumber(wanted))
            refused << QString::fromLatin1(name);
    };
    auto checkBool = [&](const char* name, const auto& property, bool wanted) {
        if (property->isCapable && property->value() != wanted)
            refused << QString::fromLatin1(name);
    };

    const auto& mode = c.exposureMode.get();
    const BitmapValue wantedMode = fromRawValue<BitmapValue>(t.exposureMode).value_or(BitmapValue::autoMode);
    if (mode->isCapable && mode->value() != wantedMode)
        refused << QStringLiteral("exposureMode");
    // UVC lets the exposure time be set only in manual and shutter-priority modes.
    const bool exposureTimeFree = !mode->isCapable || mode->value() == BitmapValue::manual
        || mode->value() == BitmapValue::shutterPriority;
    if (exposureTimeFree)
        checkNumber("exposureTime", c.exposureTime.get(), t.exposureTime);
    checkNumber("gain", c.gain.get(), t.gain);
    checkNumber("brightness", c.brightness.get(), t.brightness);
    checkNumber("contrast", c.contrast.get(), t.contrast);
    checkNumber("saturation", c.saturation.get(), t.saturation);
    checkNumber("sharpness", c.sharpness.get(), t.sharpness);
    checkBool("whiteBalanceAuto", c.whiteBalanceAuto.get(), t.whiteBalanceAuto);
    if (!(c.whiteBalanceAuto.get()->isCapable && c.whiteBalanceAuto.get()->value()))
        checkNumber("whiteBalance", c.whiteBalance.get(), t.whiteBalance);
    checkNumber("powerline", c.powerLineFrequency.get(), t.powerline);
    checkNumber("backlightCompensation", c.backlightCompensation.get(), t.backlightCompensation);
    checkNumber("zoom", c.zoomAbsolute.get(), t.zoom);
    const auto& panTilt = c.panTiltAbsolute.get();
    if (panTilt->isCapable && panTilt->value1() != expectedNumber(t.pan))
        refused << QStringLiteral("pan");
    if (panTilt->isCapable && panTilt->value2() != expectedNumber(t.tilt))
        refused << QStringLiteral("tilt");
    checkBool("focusAuto", c.focusAuto.get(), t.focusAuto);
    if (!(c.focusAuto.get()->isCapable && c.focusAuto.get()->value()))
        checkNumber("focus", c.focusAbsolute.get(), t.focus);
    // What the record does not know was not sent.
    refused.removeIf([&t](const QString& member) { return !t.isKnown(member); });
    return refused;
}
