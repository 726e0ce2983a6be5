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
    const Pass pass = cameraDefault ? Pass::reset : Pass::apply;
    if (cameraDefault)
        controller.resetToDefaults();
    else
        controller.apply(target);
    // The outcome is judged from the camera's answers to the pass, on its I/O thread right after
    // it: by the time a completion runs, later requests (a tick, the user's first drag) may have
    // changed the caches. The controller goes only with its camera, whose I/O thread then drops
    // the completion.
    auto refused = std::make_shared<QStringList>();
    controller.request(
        [properties = controller.properties(), target, pass, refused] {
            *refused = refusedSettings(properties, target, pass);
        },
        [self = QPointer<CameraProfileApplier>(this), &device, &controller, uniqueID, choice, refused] {
            // The passes announce nothing themselves; the panels of this camera redraw from here.
            emit controller.objectWillChange();
            if (self)
                self->report(device, uniqueID, choice, *refused);
        });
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
    return [reads = std::move(reads), more = c.morePasses()] {
        for (const auto& r : reads)
            r();
        more->readAll();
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
    DeviceSettings defaults{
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
    defaults.controls = c.morePasses()->defaults();
    return defaults;
}

QStringList CameraProfileApplier::refusedSettings(const DeviceController& controller, const DeviceSettings& target,
                                                  Pass pass)
{
    return refusedSettings(controller.properties(), target, pass);
}

QStringList CameraProfileApplier::refusedSettings(const DeviceController::Properties& p, const DeviceSettings& t,
                                                  Pass pass)
{
    QStringList refused;
    // Whether the pass could not have set the control: an offered control whose value the camera
    // never gave nor took, or, for a reset, whose default it never gave (then left as it was).
    const auto unsettled = [pass](const auto& property) {
        return !property->control->hasKnownValue || (pass == Pass::reset && !property->control->hasKnownDefault);
    };
    auto checkNumber = [&](const char* name, const auto& property, float wanted) {
        if (property->isCapable && (unsettled(property) || property->value() != expectedNumber(wanted)))
            refused << QString::fromLatin1(name);
    };
    auto checkBool = [&](const char* name, const auto& property, bool wanted) {
        if (property->isCapable && (unsettled(property) || property->value() != wanted))
            refused << QString::fromLatin1(name);
    };

    const auto& mode = p.exposureMode;
    const BitmapValue wantedMode = fromRawValue<BitmapValue>(t.exposureMode).value_or(BitmapValue::autoMode);
    if (mode->isCapable && (unsettled(mode) || mode->value() != wantedMode))
        refused << QStringLiteral("exposureMode");
    // UVC lets the exposure time be set only in manual and shutter-priority modes.
    const bool exposureTimeFree = !mode->isCapable || mode->value() == BitmapValue::manual
        || mode->value() == BitmapValue::shutterPriority;
    if (exposureTimeFree)
        checkNumber("exposureTime", p.exposureTime, t.exposureTime);
    checkNumber("gain", p.gain, t.gain);
    checkNumber("brightness", p.brightness, t.brightness);
    checkNumber("contrast", p.contrast, t.contrast);
    checkNumber("saturation", p.saturation, t.saturation);
    checkNumber("sharpness", p.sharpness, t.sharpness);
    checkBool("whiteBalanceAuto", p.whiteBalanceAuto, t.whiteBalanceAuto);
    if (!(p.whiteBalanceAuto->isCapable && p.whiteBalanceAuto->value()))
        checkNumber("whiteBalance", p.whiteBalance, t.whiteBalance);
    checkNumber("powerline", p.powerLineFrequency, t.powerline);
    checkNumber("backlightCompensation", p.backlightCompensation, t.backlightCompensation);
    checkNumber("zoom", p.zoomAbsolute, t.zoom);
    const auto& panTilt = p.panTiltAbsolute;
    if (panTilt->isCapable && (unsettled(panTilt) || panTilt->value1() != expectedNumber(t.pan)))
        refused << QStringLiteral("pan");
    if (panTilt->isCapable && (unsettled(panTilt) || panTilt->value2() != expectedNumber(t.tilt)))
        refused << QStringLiteral("tilt");
    checkBool("focusAuto", p.focusAuto, t.focusAuto);
    if (!(p.focusAuto->isCapable && p.focusAuto->value()))
        checkNumber("focus", p.focusAbsolute, t.focus);
    if (p.more)
        refused << p.more->refused(t.controls);
    // What the record does not know was not sent.
    refused.removeIf([&t](const QString& member) { return !t.isKnown(member); });
    return refused;
}
