#include "UVC/UVCDevice.h"
#include "simulator/SimulatedCamera.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

constexpr uint8_t kGetCur = 0x81;

// The shipped basic webcam (processing unit 3, brightness -64..64 in two bytes), with the
// brightness, hue and gain controls' current values as given.
std::shared_ptr<SimulatedCamera> basicWebcam(int64_t brightness)
{
    QString path;
    for (const QString& file : SimulatedCamera::defaultModelFiles())
        if (file.endsWith(QLatin1String("basic-webcam.json")))
            path = file;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    QJsonObject model = QJsonDocument::fromJson(file.readAll()).object();
    QJsonArray controls = model.value(QStringLiteral("controls")).toArray();
    for (auto entry : controls) {
        QJsonObject c = entry.toObject();
        if (c.value(QStringLiteral("name")).toString() == QLatin1String("brightness"))
            c.insert(QStringLiteral("current"), static_cast<qint64>(brightness));
        entry = c;
    }
    model.insert(QStringLiteral("controls"), controls);
    auto camera = SimulatedCamera::fromJson(QJsonDocument(model).toJson());
    return camera ? camera.value() : nullptr;
}

std::unique_ptr<UVCDevice> open(SimulatedCamera& camera)
{
    auto created = UVCDevice::create(camera.platformDevice());
    return created ? std::move(created).value() : nullptr;
}

struct SignedCase {
    int64_t current;
    int64_t stored;        // a value as a profile may hold it
    int64_t cachedAfter;   // what the control then holds
    uint8_t wireLow, wireHigh;
};

class SignedBrightness : public ::testing::TestWithParam<SignedCase> {};

// Brightness is signed in UVC 1.5: its range, default and current value read sign-extended, and a
// value stored in its unsigned form puts the same two bytes on the wire.
TEST_P(SignedBrightness, ReadsSignedAndSendsTheSameBytesForEitherForm)
{
    const SignedCase c = GetParam();
    auto camera = basicWebcam(c.current);
    ASSERT_TRUE(camera);
    auto device = open(*camera);
    ASSERT_TRUE(device);
    auto& brightness = *device->properties.brightness;
    EXPECT_TRUE(brightness.isCapable);
    EXPECT_EQ(brightness.minimum, -64);
    EXPECT_EQ(brightness.maximum, 64);
    EXPECT_EQ(brightness.defaultValue, 0);
    EXPECT_EQ(brightness.current(), c.current);

    camera->clearLog();
    brightness.setCurrent(c.stored);
    const auto log = camera->requestLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].data, (std::vector<uint8_t>{c.wireLow, c.wireHigh}));
    EXPECT_EQ(log[0].result, UsbError::Ok);
    EXPECT_EQ(brightness.current(), c.cachedAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, SignedBrightness,
                         ::testing::Values(SignedCase{-10, 65526, -10, 0xF6, 0xFF}, SignedCase{-10, -20, -20, 0xEC, 0xFF},
                                           SignedCase{30, 64, 64, 0x40, 0x00}, SignedCase{-64, 65472, -64, 0xC0, 0xFF}));

// A camera that answers GET_CUR with fewer bytes than asked has not given the value: the read
// fails on every control kind, the cache keeps what it had and the value is not known.
TEST(ShortTransfer, IsAFailedReadNotAZeroPaddedValue)
{
    auto camera = basicWebcam(-10);
    ASSERT_TRUE(camera);
    const uint8_t pu = static_cast<uint8_t>(camera->processingUnitID());
    camera->injectFault(SimulatedCamera::Fault::ShortAnswer, kGetCur, pu, 0x02);
    auto device = open(*camera);
    ASSERT_TRUE(device);
    auto& brightness = *device->properties.brightness;
    EXPECT_FALSE(brightness.hasKnownValue);
    EXPECT_EQ(brightness.current(), 0);

    camera->setCurrentValue(pu, 0x02, 5);
    brightness.readCurrent();
    EXPECT_FALSE(brightness.hasKnownValue);
    EXPECT_EQ(brightness.current(), 0) << "the one answered byte is not taken as the value";
    EXPECT_TRUE(device->properties.contrast->hasKnownValue) << "other controls read as usual";
}

} // namespace
