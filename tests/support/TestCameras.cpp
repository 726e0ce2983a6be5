#include "TestCameras.h"

#ifdef CORVANE_TEST_CAMERA_IO
#include "support/CameraIoSettle.h"
#endif

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>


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

// The model's control at this address, by unit and selector: the shipped models name their
// controls after the UVC controls ("whiteBalanceTemperature"), not after the settings.
qsizetype indexOf(const QJsonArray& controls, Address a)
{
    for (qsizetype i = 0; i < controls.size(); ++i) {
        const auto c = controls[i].toObject();
        if (c.value("unit").toInt() == a.unit && c.value("selector").toInt() == a.selector)
            return i;
    }
    return -1;
}

} // namespace

Address address(const QString& property)
{
    const auto& r = row(property);
    return {r.unit, r.selector};
}

QString modelPath(const QString& file)
{
    return QStringLiteral(CORVANE_SIMULATOR_MODELS_DIR "/") + file;
}

QJsonObject modelObject(const QString& file)
{
    QFile f(modelPath(file));
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read the model " << file.toStdString();
        return {};
    }
    return QJsonDocument::fromJson(f.readAll()).object();
}

std::shared_ptr<SimulatedCamera> loadModel(const QString& file)
{
    auto camera = SimulatedCamera::fromModelFile(modelPath(file));
    if (!camera) {
        ADD_FAILURE() << file.toStdString() << ": " << camera.error().toStdString();
        return nullptr;
    }
    return camera.value();
}

QJsonObject fullModel(const QString& uniqueID)
{
    const QJsonValue none;
    QJsonArray controls{
        control(row("exposureMode"), none, none, 0x0F, 1, 4),
        control(row("exposureTime"), 1, 10000, 1, 166, 300),
        control(row("gain"), 0, 255, 1, 64, 192),
        control(row("brightness"), 0, 255, 1, 128, 100),
        control(row("contrast"), 0, 255, 1, 32, 45),
        control(row("saturation"), 0, 255, 1, 48, 50),
        control(row("sharpness"), 0, 255, 1, 24, 30),
        control(row("whiteBalanceAuto"), none, none, none, 0, 0),
        control(row("whiteBalance"), 2800, 6500, 10, 4000, 4600),
        control(row("powerLineFrequency"), 0, 3, 1, 3, 2),
        control(row("backlightCompensation"), 0, 4, 1, 2, 3),
        control(row("zoomAbsolute"), 100, 500, 1, 100, 150),
        control(row("panTiltAbsolute"), pair(-648000, -324000), pair(648000, 324000), pair(3600, 3600),
                pair(18000, -7200), pair(72000, -36000)),
        control(row("focusAuto"), none, none, none, 1, 1),
        control(row("focusAbsolute"), 0, 255, 5, 10, 55),
    };
    return QJsonObject{{"name", QStringLiteral("Test Camera %1").arg(uniqueID)},
                       {"uniqueID", uniqueID},
                       {"vendorId", 0x046d},
                       {"productId", 0x0825},
                       {"configurationDescriptor", c270Descriptor()},
                       {"controls", controls}};
}

QJsonObject hdModel(const QString& uniqueID)
{
    QJsonObject model = modelObject(QLatin1String(kHdModel));
    model.insert("uniqueID", uniqueID);
    return model;
}

void setMember(QJsonObject& model, const QString& property, const QString& member, const QJsonValue& value)
{
    QJsonArray controls = model.value("controls").toArray();
    const qsizetype i = indexOf(controls, address(property));
    ASSERT_GE(i, 0) << "model has no control for " << property.toStdString();
    QJsonObject c = controls[i].toObject();
    c.insert(member, value);
    controls[i] = c;
    model.insert("controls", controls);
}

void removeControl(QJsonObject& model, const QString& property)
{
    QJsonArray controls = model.value("controls").toArray();
    const qsizetype i = indexOf(controls, address(property));
    ASSERT_GE(i, 0) << "model has no control for " << property.toStdString();
    controls.removeAt(i);
    model.insert("controls", controls);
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
#ifdef CORVANE_TEST_CAMERA_IO
    // What the cameras' I/O threads were asked to send has reached the camera.
    EXPECT_TRUE(settleCameraIo());
#endif
    std::vector<Sent> result;
    for (const auto& r : camera.requestLog()) {
        if (r.bRequest == 0x01) // SET_CUR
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

std::vector<Set> sets(const SimulatedCamera& camera)
{
    std::vector<Set> result;
    for (const auto& s : setRequests(camera)) {
        uint64_t value = 0;
        for (size_t i = 0; i < s.data.size() && i < 8; ++i)
            value |= static_cast<uint64_t>(s.data[i]) << (8 * i);
        result.push_back({{s.unit, s.selector}, static_cast<int64_t>(value), s.accepted});
    }
    return result;
}

std::vector<Set> setsTo(const SimulatedCamera& camera, const QString& property)
{
    std::vector<Set> result;
    for (const auto& s : sets(camera)) {
        if (s.address == address(property))
            result.push_back(s);
    }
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
