#pragma once

#include "model/CaptureDevice.h"
#include "simulator/SimulatedCamera.h"

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Simulated cameras for the widget tests, built from the shipped HD webcam model (every one of
// the fifteen settings present; camera terminal 1, processing unit 2), changed per test.
namespace ViewCameras {

constexpr uint8_t CT = 1;
constexpr uint8_t PU = 2;

struct Address {
    uint8_t unit;
    uint8_t selector;
    friend bool operator==(const Address&, const Address&) = default;
};

// UVC addresses of the controller's settings, by property name ("brightness", "panTiltAbsolute").
Address address(const char* property);

QJsonObject hdModel(const QString& uniqueID = QStringLiteral("views-hd-1"));

// Changes one member ("current", "minimum", ...) of the control behind a property.
void setMember(QJsonObject& model, const char* property, const char* member, const QJsonValue& value);
// Leaves the control out: the camera stalls every request to it, so it is not capable.
void removeControl(QJsonObject& model, const char* property);

std::shared_ptr<SimulatedCamera> make(const QJsonObject& model);

// A SET_CUR as the camera received it, its payload as a little-endian integer.
struct Set {
    Address address;
    int64_t value;
    bool accepted;
    friend bool operator==(const Set&, const Set&) = default;
};
std::vector<Set> sets(const SimulatedCamera& camera);
std::vector<Set> setsTo(const SimulatedCamera& camera, const char* property);

} // namespace ViewCameras

// A camera with its capture device and controller, the request log cleared after opening.
struct OpenedCamera {
    std::shared_ptr<SimulatedCamera> camera;
    std::shared_ptr<CaptureDevice> device;

    static OpenedCamera open(const QJsonObject& model);
    DeviceController& controller() const { return *device->controller; }
};
