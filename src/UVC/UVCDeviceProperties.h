#pragma once

#include "UVC/UVCBitmapControl.h"
#include "UVC/UVCBoolControl.h"
#include "UVC/UVCIntControl.h"
#include "UVC/UVCMultipleIntControl.h"

#include <array>
#include <functional>
#include <memory>
#include <variant>

// The fixed set of 23 controls of one camera, in table order: ten of the camera terminal, then
// thirteen of the processing unit. Building it probes every control (up to 120 transfers).
class UVCDeviceProperties {
public:
    UVCDeviceProperties(std::shared_ptr<UsbInterface> interface, int64_t processingUnitID, int64_t cameraTerminalID,
                        int64_t interfaceID);

    std::shared_ptr<UVCBoolControl> scanningMode;
    std::shared_ptr<UVCBitmapControl> exposureMode;
    std::shared_ptr<UVCIntControl> exposurePriority;
    std::shared_ptr<UVCIntControl> exposureTime;
    std::shared_ptr<UVCIntControl> focusAbsolute;
    std::shared_ptr<UVCBoolControl> focusAuto;
    std::shared_ptr<UVCIntControl> irisAbsolute;
    std::shared_ptr<UVCIntControl> zoomAbsolute;
    std::shared_ptr<UVCMultipleIntControl> panTiltAbsolute;
    std::shared_ptr<UVCIntControl> rollAbsolute;
    std::shared_ptr<UVCIntControl> backlightCompensation;
    std::shared_ptr<UVCIntControl> brightness;
    std::shared_ptr<UVCIntControl> contrast;
    std::shared_ptr<UVCBoolControl> contrastAuto;
    std::shared_ptr<UVCIntControl> gain;
    std::shared_ptr<UVCIntControl> powerLineFrequency;
    std::shared_ptr<UVCIntControl> hue;
    std::shared_ptr<UVCBoolControl> hueAuto;
    std::shared_ptr<UVCIntControl> saturation;
    std::shared_ptr<UVCIntControl> sharpness;
    std::shared_ptr<UVCIntControl> gamma;
    std::shared_ptr<UVCIntControl> whiteBalance;
    std::shared_ptr<UVCBoolControl> whiteBalanceAuto;

    // The unit that hosts a control, addressed with the camera terminal's or the processing
    // unit's ID.
    enum class Unit { cameraTerminal, processingUnit };

    // A control field of this class; the alternative it holds names the control's class.
    using Field = std::variant<std::shared_ptr<UVCBoolControl> UVCDeviceProperties::*,
                               std::shared_ptr<UVCIntControl> UVCDeviceProperties::*,
                               std::shared_ptr<UVCBitmapControl> UVCDeviceProperties::*,
                               std::shared_ptr<UVCMultipleIntControl> UVCDeviceProperties::*>;

    // One control of the set: its field, unit, selector and value length on the wire.
    struct Row {
        const char* name;
        Field field;
        Unit unit;
        Selector selector;
        int64_t length;
        // The control's values are signed numbers (UVC 1.5: brightness, hue, roll).
        bool isSigned = false;
    };

    // Every control in table order, as the base class.
    std::shared_ptr<UVCControl> control(const Row& row) const;
    void forEachControl(const std::function<void(const Row&, const std::shared_ptr<UVCControl>&)>& visit) const;
};

// The control set: which field holds which control, where the camera hosts it (UVC 1.5, 4.2.2.1
// and 4.2.2.3) and how many bytes its value has.
inline constexpr std::array<UVCDeviceProperties::Row, 23> uvcControlTable{{
    {"scanningMode", &UVCDeviceProperties::scanningMode, UVCDeviceProperties::Unit::cameraTerminal,
     UVCCameraTerminal::scanningMode, 1},
    {"exposureMode", &UVCDeviceProperties::exposureMode, UVCDeviceProperties::Unit::cameraTerminal,
     UVCCameraTerminal::aeMode, 1},
    {"exposurePriority", &UVCDeviceProperties::exposurePriority, UVCDeviceProperties::Unit::cameraTerminal,
     UVCCameraTerminal::aePriority, 1},
    {"exposureTime", &UVCDeviceProperties::exposureTime, UVCDeviceProperties::Unit::cameraTerminal,
     UVCCameraTerminal::exposureTimeAbsolute, 4},
    {"focusAbsolute", &UVCDeviceProperties::focusAbsolute, UVCDeviceProperties::Unit::cameraTerminal,
     UVCCameraTerminal::focusAbsolute, 2},
    {"focusAuto", &UVCDeviceProperties::focusAuto, UVCDeviceProperties::Unit::cameraTerminal,
     UVCCameraTerminal::focusAuto, 1},
    {"irisAbsolute", &UVCDeviceProperties::irisAbsolute, UVCDeviceProperties::Unit::cameraTerminal,
     UVCCameraTerminal::irisAbsolute, 2},
    {"zoomAbsolute", &UVCDeviceProperties::zoomAbsolute, UVCDeviceProperties::Unit::cameraTerminal,
     UVCCameraTerminal::zoomAbsolute, 2},
    {"panTiltAbsolute", &UVCDeviceProperties::panTiltAbsolute, UVCDeviceProperties::Unit::cameraTerminal,
     UVCCameraTerminal::pantiltAbsolute, 8},
    {"rollAbsolute", &UVCDeviceProperties::rollAbsolute, UVCDeviceProperties::Unit::cameraTerminal,
     UVCCameraTerminal::rollAbsolute, 2, true},
    {"backlightCompensation", &UVCDeviceProperties::backlightCompensation, UVCDeviceProperties::Unit::processingUnit,
     UVCProcessingUnit::backlightCompensation, 2},
    {"brightness", &UVCDeviceProperties::brightness, UVCDeviceProperties::Unit::processingUnit,
     UVCProcessingUnit::brightness, 2, true},
    {"contrast", &UVCDeviceProperties::contrast, UVCDeviceProperties::Unit::processingUnit,
     UVCProcessingUnit::contrast, 2},
    {"contrastAuto", &UVCDeviceProperties::contrastAuto, UVCDeviceProperties::Unit::processingUnit,
     UVCProcessingUnit::contrastAuto, 1},
    {"gain", &UVCDeviceProperties::gain, UVCDeviceProperties::Unit::processingUnit, UVCProcessingUnit::gain, 2},
    {"powerLineFrequency", &UVCDeviceProperties::powerLineFrequency, UVCDeviceProperties::Unit::processingUnit,
     UVCProcessingUnit::powerLineFrequency, 1},
    {"hue", &UVCDeviceProperties::hue, UVCDeviceProperties::Unit::processingUnit, UVCProcessingUnit::hue, 2,
     true},
    {"hueAuto", &UVCDeviceProperties::hueAuto, UVCDeviceProperties::Unit::processingUnit,
     UVCProcessingUnit::hueAuto, 1},
    {"saturation", &UVCDeviceProperties::saturation, UVCDeviceProperties::Unit::processingUnit,
     UVCProcessingUnit::saturation, 2},
    {"sharpness", &UVCDeviceProperties::sharpness, UVCDeviceProperties::Unit::processingUnit,
     UVCProcessingUnit::sharpness, 2},
    {"gamma", &UVCDeviceProperties::gamma, UVCDeviceProperties::Unit::processingUnit, UVCProcessingUnit::gamma, 2},
    {"whiteBalance", &UVCDeviceProperties::whiteBalance, UVCDeviceProperties::Unit::processingUnit,
     UVCProcessingUnit::whiteBalanceTemperature, 2},
    {"whiteBalanceAuto", &UVCDeviceProperties::whiteBalanceAuto, UVCDeviceProperties::Unit::processingUnit,
     UVCProcessingUnit::whiteBalanceTemperatureAuto, 1},
}};
