#pragma once

#include "UVC/Extensions/UVCError.h"
#include "foundation/Expected.h"

#include <QString>

#include <cstdint>

// The USB IDs of a camera, taken from its model identifier.
struct CameraInformation {
    int64_t productId = 0;
    int64_t vendorId = 0;
};

// Parses a model identifier of the form "UVC Camera VendorID_<decimal> ProductID_<decimal>".
// Any other form fails, with userInfo["query"] holding the string examined.
Expected<CameraInformation, UVCError> cameraInformation(const QString& modelID);
