#pragma once

#include "simulator/SimulatedCamera.h"

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// Simulated cameras for every test folder above the simulator: the shipped models as they are,
// and a Logitech C270's real descriptor block (camera terminal 1, processing unit 2,
// video-control interface 0) with all fifteen controls the controller presents, at known values.
// Tests change a control or drop one before building the camera, then read what it was sent
// from its request log.
namespace TestCameras {

constexpr uint8_t CT = 1;
constexpr uint8_t PU = 2;

// Addresses of the controls, by the controller's property names ("brightness",
// "panTiltAbsolute"). Both the C270 model and the shipped models use these addresses.
struct Address {
    uint8_t unit;
    uint8_t selector;
    friend bool operator==(const Address&, const Address&) = default;
};
Address address(const QString& property);

// The shipped models, by file name.
constexpr const char* kHdModel = "hd-pro-1080p.json";
constexpr const char* kBasicModel = "basic-webcam.json";
constexpr const char* kPtzModel = "ptz-conference.json";
QString modelPath(const QString& file);
QJsonObject modelObject(const QString& file);
std::shared_ptr<SimulatedCamera> loadModel(const QString& file);

// The model of a camera that supports all fifteen settings. No two settings share a current
// value, nor two a default, so a value read into or written from the wrong setting shows;
// automatic white balance is off and autofocus on, so the two switches differ as well. Exposure
// stays in shutter priority, where the camera takes a manual exposure time and gain, also after
// a reset. As "current (default)":
// exposureMode shutter priority 4 (manual 1), exposureTime 300 (166), gain 192 (64), brightness
// 100 (128), contrast 45 (32), saturation 50 (48), sharpness 30 (24), whiteBalanceAuto off (off),
// whiteBalance 4600 (4000), powerLineFrequency 60 Hz 2 (Auto 3), backlightCompensation 3 (2) of
// 0..4, zoomAbsolute 150 (100), panTiltAbsolute pan 20 deg / tilt -10 deg (5 deg / -2 deg),
// focusAuto on (on), focusAbsolute 55 (10), which autofocus keeps the camera from taking.
// The defaults' manual exposure (1) and autofocus on are the one pair that coincide: a bitmap
// and a switch have no other values to give.
QJsonObject fullModel(const QString& uniqueID = QStringLiteral("sim-cam-1"));

// The shipped HD webcam model (every one of the fifteen settings present) under this unique ID.
QJsonObject hdModel(const QString& uniqueID = QStringLiteral("views-hd-1"));

// Sets one member ("current", "default", "minimum", ...) of the control behind a property.
void setMember(QJsonObject& model, const QString& property, const QString& member, const QJsonValue& value);
// Leaves the control out: the camera stalls every request to it, so it is not capable.
void removeControl(QJsonObject& model, const QString& property);

std::shared_ptr<SimulatedCamera> make(const QJsonObject& model);

// The SET_CUR requests of the log, in order, with their data bytes.
struct Sent {
    uint8_t unit;
    uint8_t selector;
    std::vector<uint8_t> data;
    bool accepted;
    friend bool operator==(const Sent&, const Sent&) = default;
};
std::vector<Sent> setRequests(const SimulatedCamera& camera);
// The (unit, selector) of every SET_CUR in the log, in order.
std::vector<std::pair<uint8_t, uint8_t>> setAddresses(const SimulatedCamera& camera);

// A SET_CUR as the camera received it, its payload read as a little-endian integer.
struct Set {
    Address address;
    int64_t value;
    bool accepted;
    friend bool operator==(const Set&, const Set&) = default;
};
std::vector<Set> sets(const SimulatedCamera& camera);
std::vector<Set> setsTo(const SimulatedCamera& camera, const QString& property);

// Little-endian bytes of value in length bytes.
std::vector<uint8_t> le(int64_t value, int length);

} // namespace TestCameras
