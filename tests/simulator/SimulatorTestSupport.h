/*
 * Helpers that drive a SimulatedCamera with raw control requests, as a host would send them on the
 * wire. getRequest builds a read request, lets the camera fill a scratch buffer and returns the
 * result with only the bytes the camera reported writing. setRequest sends the given bytes as the
 * data stage. The req constants name the request codes.
 */
#pragma once

#include "support/TestCameras.h"

#include "simulator/SimulatedCamera.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <vector>

using TestCameras::kBasicModel;
using TestCameras::kHdModel;
using TestCameras::kPtzModel;
using TestCameras::loadModel;
using TestCameras::modelObject;
using TestCameras::modelPath;

// One request on the wire and what came back.
struct WireAnswer {
    UsbError result = UsbError::Ok;
    std::vector<uint8_t> bytes; // the data stage as the camera filled it (wLenDone bytes)
};

inline WireAnswer getRequest(SimulatedCamera& camera, uint8_t bRequest, uint8_t unit, uint8_t selector, uint16_t wLength,
                             uint8_t interfaceNumber = 0, uint8_t bmRequestType = 0xA1)
{
    // The buffer is wLength plus 8 spare bytes, all prefilled with 0xEE; only the first wLenDone
    // bytes are copied into the answer.
    std::vector<uint8_t> buffer(wLength + 8u, 0xEE);
    UsbDevRequest request;
    request.bmRequestType = bmRequestType;
    request.bRequest = bRequest;
    // The selector goes in wValue's high byte with a zero low byte, and wIndex carries the unit
    // high and the interface low. For example, unit 2 on interface 0 gives wIndex 0x0200.
    request.wValue = static_cast<uint16_t>(selector << 8);
    request.wIndex = static_cast<uint16_t>((unit << 8) | interfaceNumber);
    request.wLength = wLength;
    request.pData = buffer.data();
    WireAnswer answer;
    answer.result = camera.handleRequest(request);
    answer.bytes.assign(buffer.begin(), buffer.begin() + request.wLenDone);
    return answer;
}

// Takes bytes by value so pData can point at this call's own copy; wLength is that copy's size.
// The defaults make it a class set of the current value.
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
