#include "model/DeviceController.h"

#include "UVC/UVCDeviceProperties.h"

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
{
}

void DeviceController::announceChange()
{
    emit objectWillChange();
}

void DeviceController::writeValues()
{
    exposureMode.get()->write();
    exposureTime.get()->write();
    gain.get()->write();
    brightness.get()->write();
    contrast.get()->write();
    saturation.get()->write();
    sharpness.get()->write();
    whiteBalanceAuto.get()->write();
    whiteBalance.get()->write();
    powerLineFrequency.get()->write();
    backlightCompensation.get()->write();
    zoomAbsolute.get()->write();
    panTiltAbsolute.get()->write();
    focusAuto.get()->write();
    focusAbsolute.get()->write();
}

DeviceSettings DeviceController::currentSettings() const
{
    return DeviceSettings{
        .exposureMode = rawValue(exposureMode.get()->value()),
        .exposureTime = exposureTime.get()->value(),
        .gain = gain.get()->value(),
        .brightness = brightness.get()->value(),
        .contrast = contrast.get()->value(),
        .saturation = saturation.get()->value(),
        .sharpness = sharpness.get()->value(),
        .whiteBalanceAuto = whiteBalanceAuto.get()->value(),
        .whiteBalance = whiteBalance.get()->value(),
        .powerline = powerLineFrequency.get()->value(),
        .backlightCompensation = backlightCompensation.get()->value(),
        .zoom = zoomAbsolute.get()->value(),
        .pan = panTiltAbsolute.get()->value1(),
        .tilt = panTiltAbsolute.get()->value2(),
        .focusAuto = focusAuto.get()->value(),
        .focus = focusAbsolute.get()->value(),
    };
}

void DeviceController::apply(const DeviceSettings& s)
{
    // Profiles are not range-checked when read back; a number that names no mode means the
    // camera should pick its exposure itself.
    exposureMode.get()->setValue(fromRawValue<BitmapValue>(s.exposureMode).value_or(BitmapValue::autoMode));
    exposureTime.get()->setValue(s.exposureTime);
    gain.get()->setValue(s.gain);
    brightness.get()->setValue(s.brightness);
    contrast.get()->setValue(s.contrast);
    saturation.get()->setValue(s.saturation);
    sharpness.get()->setValue(s.sharpness);
    whiteBalanceAuto.get()->setValue(s.whiteBalanceAuto);
    whiteBalance.get()->setValue(s.whiteBalance);
    powerLineFrequency.get()->setValue(s.powerline);
    backlightCompensation.get()->setValue(s.backlightCompensation);
    zoomAbsolute.get()->setValue(s.zoom);
    panTiltAbsolute.get()->setValue1(s.pan);
    panTiltAbsolute.get()->setValue2(s.tilt);
    focusAuto.get()->setValue(s.focusAuto);
    focusAbsolute.get()->setValue(s.focus);
}

void DeviceController::resetToDefaults()
{
    exposureMode.get()->reset();
    exposureTime.get()->reset();
    gain.get()->reset();
    brightness.get()->reset();
    contrast.get()->reset();
    saturation.get()->reset();
    sharpness.get()->reset();
    whiteBalanceAuto.get()->reset();
    whiteBalance.get()->reset();
    powerLineFrequency.get()->reset();
    backlightCompensation.get()->reset();
    zoomAbsolute.get()->reset();
    panTiltAbsolute.get()->reset();
    focusAuto.get()->reset();
    focusAbsolute.get()->reset();
}
