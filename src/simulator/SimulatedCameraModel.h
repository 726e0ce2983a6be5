#pragma once

#include "foundation/Expected.h"
#include "simulator/SimulatedControl.h"
#include "simulator/SimulatedStreamFormat.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

// The contents of a simulated camera's model file (format: simulator/models/README.md),
// checked for consistency: a complete configuration block with a video-control interface, and
// controls that live on its terminals and units with values that fit their lengths.
struct SimulatedCameraModel {
    QString name;
    QString uniqueID;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    std::vector<uint8_t> configurationDescriptor;
    std::vector<SimulatedControl> controls;
    // A slow camera: every request is answered only after this many milliseconds.
    int answerDelayMs = 0;
    // The live picture's pixel format and size ("streamFormat", "streamSize"; optional).
    SimulatedStreamFormat streamFormat = SimulatedStreamFormat::Rgb;
    QSize streamSize{640, 360};

    // Found in the descriptor: the video-control interface named by "videoControlInterface" (a
    // device with several video functions), else the first one.
    uint8_t videoControlInterface = 0;
    int cameraTerminalID = -1;   // the input terminal of type camera (0x0201)
    int processingUnitID = -1;

    // A clear, one-line reason when the document is not a usable model.
    static Expected<SimulatedCameraModel, QString> parse(const QByteArray& json);
};
