#include "ViewCameras.h"

#include "support/CameraIoSettle.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace ViewCameras {

namespace {

struct Row {
    const char* property;
    Address address;
};

const Row rows[] = {
    {"exposureMode", {CT, 0x02}},          {"exposureTime", {CT, 0x04}},    {"gain", {PU, 0x04}},
    {"brightness", {PU, 0x02}},            {"contrast", {PU, 0x03}},        {"saturation", {PU, 0x07}},
    {"sharpness", {PU, 0x08}},             {"whiteBalanceAuto", {PU, 0x0B}}, {"whiteBalance", {PU, 0x0A}},
    {"powerLineFrequency", {PU, 0x05}},    {"backlightCompensation", {PU, 0x01}},
    {"zoomAbsolute", {CT, 0x0B}},          {"panTiltAbsolute", {CT, 0x0D}}, {"focusAuto", {CT, 0x08}},
    {"focusAbsolute", {CT, 0x06}},
};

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

Address address(const char* property)
{
    for (const auto& r : rows) {
        if (QLatin1String(r.property) == QLatin1String(property))
            return r.address;
    }
    ADD_FAILURE() << "no setting " << property;
    return {};
}

QJsonObject hdModel(const QString& uniqueID)
{
    QFile file(QStringLiteral(CORVANE_SIMULATOR_MODELS_DIR "/hd-pro-1080p.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read the HD webcam model";
        return {};
    }
    QJsonObject model = QJsonDocument::fromJson(file.readAll()).object();
    model.insert("uniqueID", uniqueID);
    return model;
}

void setMember(QJsonObject& model, const char* property, const char* member, const QJsonValue& value)
{
    QJsonArray controls = model.value("controls").toArray();
    const qsizetype i = indexOf(controls, address(property));
    ASSERT_GE(i, 0) << "model has no control for " << property;
    QJsonObject c = controls[i].toObject();
    c.insert(QLatin1String(member), value);
    controls[i] = c;
    model.insert("controls", controls);
}

void removeControl(QJsonObject& model, const char* property)
{
    QJsonArray controls = model.value("controls").toArray();
    const qsizetype i = indexOf(controls, address(property));
    ASSERT_GE(i, 0) << "model has no control for " << property;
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

std::vector<Set> sets(const SimulatedCamera& camera)
{
    std::vector<Set> result;
    EXPECT_TRUE(settleCameraIo());
    for (const auto& r : camera.requestLog()) {
        if (r.bRequest != 0x01) // SET_CUR
            continue;
        uint64_t value = 0;
        for (size_t i = 0; i < r.data.size() && i < 8; ++i)
            value |= static_cast<uint64_t>(r.data[i]) << (8 * i);
        result.push_back({{r.unit(), r.selector()}, static_cast<int64_t>(value), r.result == UsbError::Ok});
    }
    return result;
}

std::vector<Set> setsTo(const SimulatedCamera& camera, const char* property)
{
    std::vector<Set> result;
    for (const auto& s : sets(camera)) {
        if (s.address == address(property))
            result.push_back(s);
    }
    return result;
}

} // namespace ViewCameras

OpenedCamera OpenedCamera::open(const QJsonObject& model)
{
    OpenedCamera opened;
    opened.camera = ViewCameras::make(model);
    if (!opened.camera)
        return opened;
    opened.device = CaptureDevice::create(opened.camera->platformDevice());
    EXPECT_TRUE(settleCameraIo()) << "the probe did not end";
    EXPECT_TRUE(opened.device->controller) << "the simulated camera was not opened as a UVC device";
    opened.camera->clearLog();
    return opened;
}
