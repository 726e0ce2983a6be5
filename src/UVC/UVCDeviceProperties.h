#pragma once

#include "UVC/UVCBitmapControl.h"
#include "UVC/UVCBoolControl.h"
#include "UVC/UVCIntControl.h"
#include "UVC/UVCMultipleIntControl.h"

#include <memory>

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
};
