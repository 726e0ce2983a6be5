#include "model/DeviceController.h"

#include "controls/ControlSet.h"

#include "UVC/UVCDeviceProperties.h"

#include <QLoggingCategory>

#include <type_traits>

namespace {

Q_LOGGING_CATEGORY(lcController, "corvane.model.controller")

// The modes among the fifteen that hold further controls: auto exposure holds the exposure time
// (free in manual and shutter-priority modes) and the iris (free in manual and aperture-priority
// modes), automatic white balance and autofocus hold theirs while they are on.
MoreControlPasses::LockState lockStateOf(const DeviceController::Properties& p)
{
    return [mode = p.exposureMode, whiteBalance = p.whiteBalanceAuto,
            focus = p.focusAuto](const QString& lockedBy, const CameraControl& control) -> std::optional<bool> {
        const auto known = [](const auto& property) { return property->isCapable && property->control->hasKnownValue; };
        if (lockedBy == QLatin1StringView("exposureMode") && known(mode)) {
            const BitmapValue value = mode->value();
            const BitmapValue free = control.name().startsWith(QLatin1StringView("iris")) ? BitmapValue::aperturePriority
                                                                                           : BitmapValue::shutterPriority;
            return value != BitmapValue::manual && value != free;
        }
        if (lockedBy == QLatin1StringView("whiteBalanceAuto") && known(whiteBalance))
            return whiteBalance->value();
        if (lockedBy == QLatin1StringView("focusAuto") && known(focus))
            return focus->value();
        return std::nullopt;
    };
}

// A further control's change, once answered: `then`, and every view over the controller redraws
// (the control shows what the camera took; the controls an automatic mode holds, whether they are
// free).
std::function<void()> thenRedraw(DeviceController* controller, std::function<void()> then)
{
    return [self = QPointer<DeviceController>(controller), then = std::move(then)] {
        if (then)
            then();
        if (self)
            emit self->objectWillChange();
    };
}

} // namespace

std::unique_ptr<DeviceController> DeviceController::create(UVCDeviceProperties* properties)
{
    if (!properties)
        return nullptr;
    return std::make_unique<DeviceController>(*properties);
}

DeviceController::DeviceController(UVCDeviceProperties& p, QObject* parent)
    : ObservableObject(parent)
    , exposureMode(std::make_shared<BitmapCaptureDeviceProperty>(p.exposureMode), [this] { announceChange(); })
    , exposureTime(std::make_shared<NumberCaptureDeviceProperty>(p.exposureTime), [this] { announceChange(); })
    , gain(std::make_shared<NumberCaptureDeviceProperty>(p.gain), [this] { announceChange(); })
    , brightness(std::make_shared<NumberCaptureDeviceProperty>(p.brightness), [this] { announceChange(); })
    , contrast(std::make_shared<NumberCaptureDeviceProperty>(p.contrast), [this] { announceChange(); })
    , saturation(std::make_shared<NumberCaptureDeviceProperty>(p.saturation), [this] { announceChange(); })
    , sharpness(std::make_shared<NumberCaptureDeviceProperty>(p.sharpness), [this] { announceChange(); })
    , whiteBalanceAuto(std::make_shared<BoolCaptureDeviceProperty>(p.whiteBalanceAuto), [this] { announceChange(); })
    , whiteBalance(std::make_shared<NumberCaptureDeviceProperty>(p.whiteBalance), [this] { announceChange(); })
    , powerLineFrequency(std::make_shared<NumberCaptureDeviceProperty>(p.powerLineFrequency),
                         [this] { announceChange(); })
    , backlightCompensation(std::make_shared<NumberCaptureDeviceProperty>(p.backlightCompensation),
                            [this] { announceChange(); })
    , zoomAbsolute(std::make_shared<NumberCaptureDeviceProperty>(p.zoomAbsolute), [this] { announceChange(); })
    , panTiltAbsolute(std::make_shared<MultipleCaptureDeviceProperty>(p.panTiltAbsolute), [this] { announceChange(); })
    , focusAuto(std::make_shared<BoolCaptureDeviceProperty>(p.focusAuto), [this] { announceChange(); })
    , focusAbsolute(std::make_shared<NumberCaptureDeviceProperty>(p.focusAbsolute), [this] { announceChange(); })
    , m_more(std::make_shared<MoreControlPasses>(nullptr))
{
}

void DeviceController::setMoreControls(std::shared_ptr<ControlSet> controls)
{
    m_more = std::make_shared<MoreControlPasses>(std::move(controls));
}

void DeviceController::announceChange()
{
    emit objectWillChange();
}

DeviceSettings DeviceController::currentSettings() const
{
    return settingsOf(properties());
}

DeviceSettings DeviceController::settingsOf(const Properties& p)
{
    DeviceSettings settings{
        .exposureMode = rawValue(p.exposureMode->value()),
        .exposureTime = p.exposureTime->value(),
        .gain = p.gain->value(),
        .brightness = p.brightness->value(),
        .contrast = p.contrast->value(),
        .saturation = p.saturation->value(),
        .sharpness = p.sharpness->value(),
        .whiteBalanceAuto = p.whiteBalanceAuto->value(),
        .whiteBalance = p.whiteBalance->value(),
        .powerline = p.powerLineFrequency->value(),
        .backlightCompensation = p.backlightCompensation->value(),
        .zoom = p.zoomAbsolute->value(),
        .pan = p.panTiltAbsolute->value1(),
        .tilt = p.panTiltAbsolute->value2(),
        .focusAuto = p.focusAuto->value(),
        .focus = p.focusAbsolute->value(),
    };
    // A value the camera never gave is not saved as if it had: the member is named unknown and
    // holds the camera's default for readers that do not know that list.
    const auto unknown = [&settings](const auto& property, const char* member, auto& field, auto defaultValue) {
        if (!property->isCapable || property->control->hasKnownValue)
            return;
        settings.unknown << QString::fromLatin1(member);
        field = static_cast<std::remove_reference_t<decltype(field)>>(defaultValue);
    };
    const auto& panTilt = *p.panTiltAbsolute->control;
    unknown(p.exposureMode, "exposureMode", settings.exposureMode, rawValue(p.exposureMode->control->defaultValue));
    unknown(p.exposureTime, "exposureTime", settings.exposureTime, p.exposureTime->control->defaultValue);
    unknown(p.gain, "gain", settings.gain, p.gain->control->defaultValue);
    unknown(p.brightness, "brightness", settings.brightness, p.brightness->control->defaultValue);
    unknown(p.contrast, "contrast", settings.contrast, p.contrast->control->defaultValue);
    unknown(p.saturation, "saturation", settings.saturation, p.saturation->control->defaultValue);
    unknown(p.sharpness, "sharpness", settings.sharpness, p.sharpness->control->defaultValue);
    unknown(p.whiteBalanceAuto, "whiteBalanceAuto", settings.whiteBalanceAuto,
            p.whiteBalanceAuto->control->defaultValue);
    unknown(p.whiteBalance, "whiteBalance", settings.whiteBalance, p.whiteBalance->control->defaultValue);
    unknown(p.powerLineFrequency, "powerline", settings.powerline, p.powerLineFrequency->control->defaultValue);
    unknown(p.backlightCompensation, "backlightCompensation", settings.backlightCompensation,
            p.backlightCompensation->control->defaultValue);
    unknown(p.zoomAbsolute, "zoom", settings.zoom, p.zoomAbsolute->control->defaultValue);
    unknown(p.panTiltAbsolute, "pan", settings.pan, panTilt.defaultValue1);
    unknown(p.panTiltAbsolute, "tilt", settings.tilt, panTilt.defaultValue2);
    unknown(p.focusAuto, "focusAuto", settings.focusAuto, p.focusAuto->control->defaultValue);
    unknown(p.focusAbsolute, "focus", settings.focus, p.focusAbsolute->control->defaultValue);
    if (p.more)
        settings.controls = p.more->values();
    return settings;
}

DeviceController::Properties DeviceController::properties() const
{
    return Properties{exposureMode.get(),     exposureTime.get(),          gain.get(),
                      brightness.get(),       contrast.get(),              saturation.get(),
                      sharpness.get(),        whiteBalanceAuto.get(),      whiteBalance.get(),
                      powerLineFrequency.get(), backlightCompensation.get(), zoomAbsolute.get(),
                      panTiltAbsolute.get(),  focusAuto.get(),             focusAbsolute.get(),
                      m_more};
}

// The passes over the properties, run on the camera's I/O thread.
struct DeviceController::Snapshot : Properties {
    void writeValues() const
    {
        exposureMode->write();
        exposureTime->write();
        gain->write();
        brightness->write();
        contrast->write();
        saturation->write();
        sharpness->write();
        whiteBalanceAuto->write();
        whiteBalance->write();
        powerLineFrequency->write();
        backlightCompensation->write();
        zoomAbsolute->write();
        panTiltAbsolute->write();
        focusAuto->write();
        focusAbsolute->write();
    }

    void apply(const DeviceSettings& s) const
    {
        // Profiles are not range-checked when read back; a number that names no mode means the
        // camera should pick its exposure itself.
        // A value the record does not know (the camera never gave it when it was saved) leaves
        // the control as it is.
        const auto known = [&s](const char* member) { return s.isKnown(QLatin1StringView(member)); };
        if (known("exposureMode"))
            exposureMode->setValue(fromRawValue<BitmapValue>(s.exposureMode).value_or(BitmapValue::autoMode));
        if (known("exposureTime"))
            exposureTime->setValue(s.exposureTime);
        if (known("gain"))
            gain->setValue(s.gain);
        if (known("brightness"))
            brightness->setValue(s.brightness);
        if (known("contrast"))
            contrast->setValue(s.contrast);
        if (known("saturation"))
            saturation->setValue(s.saturation);
        if (known("sharpness"))
            sharpness->setValue(s.sharpness);
        if (known("whiteBalanceAuto"))
            whiteBalanceAuto->setValue(s.whiteBalanceAuto);
        if (known("whiteBalance"))
            whiteBalance->setValue(s.whiteBalance);
        if (known("powerline"))
            powerLineFrequency->setValue(s.powerline);
        if (known("backlightCompensation"))
            backlightCompensation->setValue(s.backlightCompensation);
        if (known("zoom"))
            zoomAbsolute->setValue(s.zoom);
        if (known("pan"))
            panTiltAbsolute->setValue1(s.pan);
        if (known("tilt"))
            panTiltAbsolute->setValue2(s.tilt);
        if (known("focusAuto"))
            focusAuto->setValue(s.focusAuto);
        if (known("focus"))
            focusAbsolute->setValue(s.focus);
        // After the fifteen: an automatic mode among them is set before the values it holds.
        more->apply(s.controls);
        more->updateLocks(lockStateOf(*this));
    }

    // The three settings a camera may change by itself, through its automatic modes, and every
    // supported control whose value the camera never gave (its first read was refused, the camera
    // was busy): asked again on each re-read, so that once the camera answers the panels show its
    // value rather than a cache no read filled, and the next push may send it. A read the camera
    // let time out is not repeated (see UVCControl::currentReadTimedOut): asking it again would
    // hold every request of this camera, the user's too, for the driver's whole timeout on each
    // tick, and the window would say the camera is not responding after every tick.
    void readValues() const
    {
        const auto askAgain = [](const auto& property) {
            if (!property->control->currentReadTimedOut)
                property->read();
        };
        askAgain(exposureTime);
        askAgain(whiteBalance);
        askAgain(focusAbsolute);
        const auto askIfNeverRead = [](const auto& property) {
            if (property->control->isCapable && !property->control->hasKnownValue
                && !property->control->currentReadTimedOut)
                property->control->readCurrent();
        };
        askIfNeverRead(exposureMode);
        askIfNeverRead(gain);
        askIfNeverRead(brightness);
        askIfNeverRead(contrast);
        askIfNeverRead(saturation);
        askIfNeverRead(sharpness);
        askIfNeverRead(whiteBalanceAuto);
        askIfNeverRead(powerLineFrequency);
        askIfNeverRead(backlightCompensation);
        askIfNeverRead(zoomAbsolute);
        askIfNeverRead(panTiltAbsolute);
        askIfNeverRead(focusAuto);
        more->readValues(lockStateOf(*this));
    }

    void resetToDefaults() const
    {
        exposureMode->reset();
        exposureTime->reset();
        gain->reset();
        brightness->reset();
        contrast->reset();
        saturation->reset();
        sharpness->reset();
        whiteBalanceAuto->reset();
        whiteBalance->reset();
        powerLineFrequency->reset();
        backlightCompensation->reset();
        zoomAbsolute->reset();
        panTiltAbsolute->reset();
        focusAuto->reset();
        focusAbsolute->reset();
        more->resetToDefaults();
        more->updateLocks(lockStateOf(*this));
    }
};

DeviceController::Snapshot DeviceController::snapshot() const
{
    return Snapshot{properties()};
}

void DeviceController::setIoThread(CameraIoThread* io)
{
    m_io = io;
}

void DeviceController::request(std::function<void()> requests, std::function<void()> then, CameraIoThread::Key key)
{
    if (m_io) {
        m_io->submit(std::move(requests), std::move(then), key);
        return;
    }
    requests();
    if (then)
        then();
}

// The passes capture the property objects here, on the model's thread: the I/O thread never
// looks at the published fields, which the views assign.
void DeviceController::writeValues(std::function<void()> then)
{
    request([passes = snapshot()] { passes.writeValues(); }, std::move(then));
}

void DeviceController::readValues(std::function<void()> then)
{
    request([passes = snapshot()] { passes.readValues(); }, std::move(then));
}

void DeviceController::whenAnswered(std::function<void(const DeviceSettings&)> then)
{
    auto taken = std::make_shared<DeviceSettings>();
    request([properties = properties(), taken] { *taken = settingsOf(properties); },
            [taken, then = std::move(then)] { then(*taken); });
}

void DeviceController::setControl(const std::shared_ptr<CameraControl>& control, int64_t value,
                                  std::function<void()> then)
{
    if (!control)
        return;
    static const char setKind = 0;
    request(
        [control, value, more = m_more, locks = lockStateOf(properties())] {
            control->write(value);
            more->updateLocks(locks);
        },
        thenRedraw(this, std::move(then)), {control.get(), &setKind});
}

void DeviceController::setControlText(const std::shared_ptr<CameraControl>& control, const QString& text,
                                      std::function<void()> then)
{
    if (!control)
        return;
    static const char setTextKind = 0;
    request([control, text] { control->writeText(text); }, thenRedraw(this, std::move(then)), {control.get(), &setTextKind});
}

void DeviceController::pressControl(const std::shared_ptr<CameraControl>& control, int64_t value,
                                    std::function<void()> then)
{
    if (!control)
        return;
    request([control, value] { control->write(value); }, std::move(then));
}

void DeviceController::apply(const DeviceSettings& settings, std::function<void()> then)
{
    // The set is fixed once the camera is probed: what it lacks is known here, before the pass.
    QStringList unsaid;
    for (const QString& name : m_more->skipped(settings.controls)) {
        if (!m_saidSkipped.contains(name))
            unsaid << name;
    }
    if (!unsaid.isEmpty()) {
        m_saidSkipped << unsaid;
        qCWarning(lcController).noquote()
            << QStringLiteral("%1 lacks controls its profile sets; skipped: %2")
                   .arg(m_cameraName.isEmpty() ? QStringLiteral("camera") : m_cameraName, unsaid.join(QStringLiteral(", ")));
    }
    request([passes = snapshot(), settings] { passes.apply(settings); }, std::move(then));
}

void DeviceController::resetToDefaults(std::function<void()> then)
{
    request([passes = snapshot()] { passes.resetToDefaults(); }, std::move(then));
}
