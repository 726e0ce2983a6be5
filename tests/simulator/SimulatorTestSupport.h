#pragma once

#include "simulator/SimulatedCamera.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The three shipped models, by file name.
inline QString modelPath(const char* file)
{
    return QStringLiteral(CORVANE_SIMULATOR_MODELS_DIR "/") + QLatin1String(file);
}

inline std::shared_ptr<SimulatedCamera> loadModel(const char* file)
{
    auto camera = SimulatedCamera::fromModelFile(modelPath(file));
    if (!camera) {
        ADD_FAILURE() << camera.error().toStdString();
        return nullptr;
    }
    return camera.value();
}

inline QJsonObject modelObject(const char* file)
{
    QFile f(modelPath(file));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(f.readAll()).object();
}

// One request on the wire and what came back.
struct WireAnswer {
    UsbError result = UsbError::Ok;
    std::vector<uint8_t> bytes; // the data stage as the camera filled it (wLenDone bytes)
};

inline WireAnswer getRequest(SimulatedCamera& camera, uint8_t bRequest, uint8_t unit, uint8_t selector, uint16_t wLength,
                             uint8_t interfaceNumber = 0, uint8_t bmRequestType = 0xA1)
{
    std::vector<uint8_t> buffer(wLength + 8u, 0xEE);
    UsbDevRequest request;
    request.bmRequestType = bmRequestType;
    request.bRequest = bRequest;
    request.wValue = static_cast<uint16_t>(selector << 8);
    request.wIndex = static_cast<uint16_t>((unit << 8) | interfaceNumber);
    request.wLength = wLength;
    request.pData = buffer.data();
    WireAnswer answer;
    answer.result = camera.handleRequest(request);
    answer.bytes.assign(buffer.begin(), buffer.begin() + request.wLenDone);
    return answer;
}

inline UsbError setRequest(SimulatedCamera& camera, uint8_t unit, uint8_t selector, std::vector<uint8_t> bytes,
                           uint8_t interfaceNumber = 0, uint8_t bmRequestType = 0x21, uint8_t bRequest = 0x01)
{
    UsbDevRequest request;
    request.bmRequestType = bmRequestType;
    request.bRequest = bRequest;
    request.wValue = static_cast<uint16_t>(selector << 8);
    request.wIndex = static_cast<uint16_t>((unit << 8) | interfaceNumber);
    request.wLength = static_cast<uint16_t>(bytes.size());
    request.pData = bytes.data();
    return camera.handleRequest(request);
}

using Bytes = std::vector<uint8_t>;

// UVC request codes used by the tests.
namespace req {
constexpr uint8_t setCur = 0x01;
constexpr uint8_t getCur = 0x81;
constexpr uint8_t getMin = 0x82;
constexpr uint8_t getMax = 0x83;
constexpr uint8_t getRes = 0x84;
constexpr uint8_t getLen = 0x85;
constexpr uint8_t getInfo = 0x86;
constexpr uint8_t getDef = 0x87;
} // namespace req

constexpr const char* kHdModel = "hd-pro-1080p.json";
constexpr const char* kBasicModel = "basic-webcam.json";
constexpr const char* kPtzModel = "ptz-conference.json";
