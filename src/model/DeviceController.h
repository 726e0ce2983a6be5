#pragma once

#include "model/BitmapCaptureDeviceProperty.h"
#include "model/BoolCaptureDeviceProperty.h"
#include "model/MultipleCaptureDeviceProperty.h"
#include "model/NumberCaptureDeviceProperty.h"
#include "foundation/ObservableObject.h"
#include "foundation/Published.h"
#include "settings/DeviceSettings.h"

#include <memory>

class UVCDeviceProperties;

// The fifteen user-facing settings of one camera, each a capture device property over one of
// the camera's UVC controls, and the whole-camera passes over them.
//
// The properties are declared in the order every pass visits them; it puts each automatic mode
// ahead of the manual value it governs (exposureMode before exposureTime, whiteBalanceAuto before
// whiteBalance, focusAuto before focusAbsolute), because a camera refuses a manual value while
// the automatic mode is on.
//
// Changing a value inside a property object sends the request but announces nothing. A view
// changes a value and makes every view redraw by assigning the object back:
//
//     auto p = controller.brightness.get();
//     p->setValue(v);
//     controller.brightness.set(p); // emits objectWillChange
//
// Any other code that changes values and wants the views to redraw emits objectWillChange
// itself. The passes below (writeValues, apply, resetToDefaults) emit nothing.
class DeviceController : public ObservableObject {
    Q_OBJECT
public:
    // The controller over a camera's controls, or null when the camera has none.
    static std::unique_ptr<DeviceController> create(UVCDeviceProperties* properties);

    explicit DeviceController(UVCDeviceProperties& properties, QObject* parent = nullptr);

    Published<std::shared_ptr<BitmapCaptureDeviceProperty>> exposureMode;
    Published<std::shared_ptr<NumberCaptureDeviceProperty>> exposureTime;
    Published<std::shared_ptr<NumberCaptureDeviceProperty>> gain;
    Published<std::shared_ptr<NumberCaptureDeviceProperty>> brightness;
    Published<std::shared_ptr<NumberCaptureDeviceProperty>> contrast;
    Published<std::shared_ptr<NumberCaptureDeviceProperty>> saturation;
    Published<std::shared_ptr<NumberCaptureDeviceProperty>> sharpness;
    Published<std::shared_ptr<BoolCaptureDeviceProperty>> whiteBalanceAuto;
    Published<std::shared_ptr<NumberCaptureDeviceProperty>> whiteBalance;
    Published<std::shared_ptr<NumberCaptureDeviceProperty>> powerLineFrequency;
    Published<std::shared_ptr<NumberCaptureDeviceProperty>> backlightCompensation;
    Published<std::shared_ptr<NumberCaptureDeviceProperty>> zoomAbsolute;
    Published<std::shared_ptr<MultipleCaptureDeviceProperty>> panTiltAbsolute;
    Published<std::shared_ptr<BoolCaptureDeviceProperty>> focusAuto;
    Published<std::shared_ptr<NumberCaptureDeviceProperty>> focusAbsolute;

    // Sends every cached value to the camera again (one request per property, two for pan/tilt).
    void writeValues();
    // The present values as a record; no request. The record's pan is panTiltAbsolute's first
    // value (the tilt angle) and its tilt the second (the pan angle): profiles are stored and
    // applied with this pairing.
    DeviceSettings currentSettings() const;
    // Sets every property from the record through its value setter: numbers and switches only
    // where they differ, the exposure mode always. An exposure mode that names no mode applies
    // automatic exposure.
    void apply(const DeviceSettings& settings);
    // Every setting back to the camera's default (one request per property, two for pan/tilt).
    void resetToDefaults();

private:
    void announceChange();
};
