#include "TestCameras.h"

#include "support/CameraIoSettle.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <map>

namespace TestCameras {

namespace {

struct ControlRow {
    const char* property;
    const char* type;
    uint8_t unit;
    uint8_t selector;
    int length;
};

// The controller's fifteen settings with their UVC addresses and lengths.
const ControlRow kRows[] = {
    {"exposureMode", "bitmap", CT, 0x02, 1},         {"exposureTime", "integer", CT, 0x04, 4},
    {"gain", "integer", PU, 0x04, 2},                {"brightness", "integer", PU, 0x02, 2},
    {"contrast", "integer", PU, 0x03, 2},            {"saturation", "integer", PU, 0x07, 2},
    {"sharpness", "integer", PU, 0x08, 2},           {"whiteBalanceAuto", "boolean", PU, 0x0B, 1},
    {"whiteBalance", "integer", PU, 0x0A, 2},        {"powerLineFrequency", "integer", PU, 0x05, 1},
    {"backlightCompensation", "integer", PU, 0x01, 2}, {"zoomAbsolute", "integer", CT, 0x0B, 2},
    {"panTiltAbsolute", "pantilt", CT, 0x0D, 8},     {"focusAuto", "boolean", CT, 0x08, 1},
    {"focusAbsolute", "integer", CT, 0x06, 2},
};

const ControlRow& row(const QString& property)
{
    for (const auto& r : kRows) {
        if (property == QLatin1String(r.property))
            return r;
    }
    ADD_FAILURE() << "no control " << property.toStdString();
    return kRows[0];
}

QString c270Descriptor()
{
    QFile file(QStringLiteral(CORVANE_REALCAMS_DIR "/logitech_c270.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read the C270 descriptor";
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("config_descriptor_hex")).toString();
}

QJsonArray pair(int pan, int tilt)
{
    return QJsonArray{pan, tilt};
}

QJsonObject control(const ControlRow& r, QJsonValue minimum, QJsonValue maximum, QJsonValue resolution,
                    QJsonValue defaultValue, QJsonValue current)
{
    QJsonObject o{{"name", QLatin1String(r.property)}, {"type", QLatin1String(r.type)}, {"unit", r.unit},
                  {"selector", r.selector},          {"length", r.length},              {"info", 3},
                  {"default", defaultValue},         {"current", current}};
    if (!minimum.isNull()) {
        o.insert("minimum", minimum);
        o.insert("maximum", maximum);
    }
    if (!resolution.isNull())
        o.insert("resolution", resolution);
    return o;
}

} // namespace

Address address(const QString& property)
{
    const auto& r = row(property);
    return {r.unit, r.selector};
}

QJsonObject fullModel(const QString& uniqueID)
{
    const QJsonValue none;
    QJsonArray controls{
        control(row("exposureMode"), none, none, 0x0F, 4, 1),
        control(row("exposureTime"), 1, 10000, 1, 166, 300),
        control(row("gain"), 0, 255, 1, 64, 192),
        control(row("brightness"), 0, 255, 1, 128, 100),
        control(row("contrast"), 0, 255, 1, 32, 40),
        control(row("saturation"), 0, 255, 1, 32, 50),
        control(row("sharpness"), 0, 255, 1, 24, 30),
        control(row("whiteBalanceAuto"), none, none, none, 0, 0),
        control(row("whiteBalance"), 2800, 6500, 10, 4000, 4600),
        control(row("powerLineFrequency"), 0, 2, 1, 2, 1),
        control(row("backlightCompensation"), 0, 1, 1, 0, 1),
        control(row("zoomAbsolute"), 100, 500, 1, 100, 150),
        control(row("panTiltAbsolute"), pair(-648000, -324000), pair(648000, 324000), pair(3600, 3600), pair(0, 0),
                pair(72000, -36000)),
        control(row("focusAuto"), none, none, none, 0, 0),
        control(row("focusAbsolute"), 0, 255, 5, 0, 40),
    };
    return QJsonObject{{"name", QStringLiteral("Test Camera %1").arg(uniqueID)},
                       {"uniqueID", uniqueID},
                       {"vendorId", 0x046d},
                       {"productId", 0x0825},
                       {"configurationDescriptor", c270Descriptor()},
                       {"controls", controls}};
}

void setMember(QJsonObject& model, const QString& property, const QString& member, const QJsonValue& value)
{
    QJsonArray controls = model.value("controls").toArray();
    for (qsizetype i = 0; i < controls.size(); ++i) {
        QJsonObject c = controls[i].toObject();
        if (c.value("name").toString() == property) {
            c.insert(member, value);
            controls[i] = c;
            model.insert("controls", controls);
            return;
        }
    }
    ADD_FAILURE() << "model has no control " << property.toStdString();
}

void removeControl(QJsonObject& model, const QString& property)
{
    QJsonArray controls = model.value("controls").toArray();
    for (qsizetype i = 0; i < controls.size(); ++i) {
        if (controls[i].toObject().value("name").toString() == property) {
            controls.removeAt(i);
            model.insert("controls", controls);
            return;
        }
    }
    ADD_FAILURE() << "model has no control " << property.toStdString();
}

std::shared_ptr<SimulatedCamera> make(const QJsonObject& model)
{
    auto camera = SimulatedCamera::fromJson(QJsonDocument(model).toJson());
    if (!camera) {
        ADD_FAILURE() << "model rejected: " << camera.error().toStdString();
        return nullptr;
    }
    return camera.value();
}

std::vector<Sent> setRequests(const SimulatedCamera& camera)
{
    // What the camera's I/O thread was asked to send has reached the camera.
    EXPECT_TRUE(settleCameraIo());
    std::vector<Sent> result;
    for (const auto& r : camera.requestLog()) {
        if (r.bRequest == 0x01)
            result.push_back({r.unit(), r.selector(), r.data, r.result == UsbError::Ok});
    }
    return result;
}

std::vector<std::pair<uint8_t, uint8_t>> setAddresses(const SimulatedCamera& camera)
{
    std::vector<std::pair<uint8_t, uint8_t>> result;
    for (const auto& s : setRequests(camera))
        result.emplace_back(s.unit, s.selector);
    return result;
}

std::vector<uint8_t> le(int64_t value, int length)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < length; ++i)
        bytes.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
    return bytes;
}

} // namespace TestCameras
