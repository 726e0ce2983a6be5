#include "platform/usb/DescriptorReader.h"
#include "platform/usb/ExtensionGuidText.h"
#include "simulator/SimulatedCamera.h"
#include "simulator/SimulatedCameraModel.h"
#include "simulator/SimulatedDescriptorBlock.h"
#include "support/TestCameras.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

// A model names an extension unit by GUID; the descriptor block then holds that unit, so the
// application finds it by GUID as it would on a real camera.

namespace {

const QString kLed = QStringLiteral("63610682-5070-49ab-b8cc-b3855e8d221f");
const QString kFov = QStringLiteral("49e40215-f434-47fe-b158-0e885023e51b");

QJsonObject extensionControl(const QString& guid, int selector, int length)
{
    return QJsonObject{{QStringLiteral("extensionUnit"), guid}, {QStringLiteral("selector"), selector},
                       {QStringLiteral("length"), length},      {QStringLiteral("minimum"), 0},
                       {QStringLiteral("maximum"), 100},        {QStringLiteral("resolution"), 1},
                       {QStringLiteral("default"), 0},          {QStringLiteral("current"), 0}};
}

Expected<SimulatedCameraModel, QString> parseWith(const QString& modelFile, std::initializer_list<QJsonObject> extra)
{
    QJsonObject root = TestCameras::modelObject(modelFile);
    QJsonArray controls = root.value(QStringLiteral("controls")).toArray();
    for (const auto& control : extra)
        controls.append(control);
    root[QStringLiteral("controls")] = controls;
    return SimulatedCameraModel::parse(QJsonDocument(root).toJson());
}

TEST(SimulatedExtensionUnit, WritesTheUnitIntoTheBlockAndFindsItByGuid)
{
    for (const char* file : {TestCameras::kBasicModel, TestCameras::kHdModel, TestCameras::kPtzModel}) {
        SCOPED_TRACE(file);
        const auto original = SimulatedCameraModel::parse(QJsonDocument(TestCameras::modelObject(QString::fromLatin1(file))).toJson());
        ASSERT_TRUE(original);
        const auto model = parseWith(QString::fromLatin1(file), {extensionControl(kLed, 1, 3), extensionControl(kLed, 9, 1),
                                                                 extensionControl(kFov, 5, 1)});
        ASSERT_TRUE(model) << model.error().toStdString();
        const auto& m = model.value();

        // Both units written, each once, after every entity the block had; the block stays
        // consistent (both wTotalLength fields, the header's coverage).
        const SimulatedDescriptorBlock block(m.configurationDescriptor);
        EXPECT_TRUE(block.error().isEmpty()) << block.error().toStdString();
        uint8_t number = 0xFF;
        std::vector<SimulatedDescriptorBlock::Entity> entities, before;
        QString problem;
        ASSERT_TRUE(block.videoControl(number, entities, problem, m.videoControlInterface)) << problem.toStdString();
        ASSERT_TRUE(SimulatedDescriptorBlock(original.value().configurationDescriptor).videoControl(number, before, problem));
        ASSERT_EQ(entities.size(), before.size() + 2);
        // 24 bytes, one source, and bmControls: two bytes for selectors 1 and 9, one for selector 5.
        EXPECT_EQ(m.configurationDescriptor.size(), original.value().configurationDescriptor.size() + 27 + 26);

        const auto led = DescriptorReader::extensionUnitId(m.configurationDescriptor, *ExtensionGuidText::parse(kLed),
                                                           m.videoControlInterface);
        const auto fov = DescriptorReader::extensionUnitId(m.configurationDescriptor, *ExtensionGuidText::parse(kFov),
                                                           m.videoControlInterface);
        ASSERT_TRUE(led && fov);
        EXPECT_NE(*led, *fov);
        for (const auto& entity : before) {
            EXPECT_NE(entity.id, *led);
            EXPECT_NE(entity.id, *fov);
        }
        const auto& c = m.controls;
        ASSERT_GE(c.size(), 3u);
        EXPECT_EQ(c[c.size() - 3].unit, *led);
        EXPECT_EQ(c[c.size() - 2].unit, *led);
        EXPECT_EQ(c[c.size() - 1].unit, *fov);

        // bmControls declares the unit's selectors: 1 and 9 for the LED unit (two bytes).
        const auto& ledUnit = entities[entities.size() - 2];
        EXPECT_EQ(ledUnit.guid, ExtensionGuidText::parse(kLed));
        const auto span = std::find_if(block.descriptors().begin(), block.descriptors().end(), [&](const auto& d) {
            return d.size() > 4 && d[1] == 0x24 && d[2] == 0x06 && d[3] == *led;
        });
        ASSERT_NE(span, block.descriptors().end());
        const auto& d = *span;
        ASSERT_EQ(d.size(), 27u);
        EXPECT_EQ(d[20], 2);    // bNumControls
        EXPECT_EQ(d[21], 1);    // bNrInPins
        EXPECT_EQ(d[23], 2);    // bControlSize
        EXPECT_EQ(d[24], 0x01); // selector 1
        EXPECT_EQ(d[25], 0x01); // selector 9
    }
}

TEST(SimulatedExtensionUnit, AUnitAlreadyInTheBlockIsUsedAsItIs)
{
    const auto first = parseWith(QString::fromLatin1(TestCameras::kBasicModel), {extensionControl(kLed, 1, 3)});
    ASSERT_TRUE(first);
    QJsonObject root = TestCameras::modelObject(QString::fromLatin1(TestCameras::kBasicModel));
    const QByteArray grown(reinterpret_cast<const char*>(first.value().configurationDescriptor.data()),
                           qsizetype(first.value().configurationDescriptor.size()));
    root[QStringLiteral("configurationDescriptor")] = QString::fromLatin1(grown.toHex());
    QJsonArray controls = root.value(QStringLiteral("controls")).toArray();
    controls.append(extensionControl(kLed, 2, 1));
    root[QStringLiteral("controls")] = controls;
    const auto again = SimulatedCameraModel::parse(QJsonDocument(root).toJson());
    ASSERT_TRUE(again) << again.error().toStdString();
    EXPECT_EQ(again.value().configurationDescriptor, first.value().configurationDescriptor);
    EXPECT_EQ(again.value().controls.back().unit, first.value().controls.back().unit);
}

TEST(SimulatedExtensionUnit, RefusesABadGuidOrAUnitGivenTwice)
{
    QJsonObject badGuid = extensionControl(QStringLiteral("63610682-5070"), 1, 3);
    const auto bad = parseWith(QString::fromLatin1(TestCameras::kBasicModel), {badGuid});
    ASSERT_FALSE(bad);
    EXPECT_TRUE(bad.error().contains(QLatin1String("\"extensionUnit\" must be a GUID"))) << bad.error().toStdString();

    QJsonObject both = extensionControl(kLed, 1, 3);
    both[QStringLiteral("unit")] = 3;
    const auto twice = parseWith(QString::fromLatin1(TestCameras::kBasicModel), {both});
    ASSERT_FALSE(twice);
    EXPECT_TRUE(twice.error().contains(QLatin1String("give \"unit\" or \"extensionUnit\", not both"))) << twice.error().toStdString();
}

} // namespace
