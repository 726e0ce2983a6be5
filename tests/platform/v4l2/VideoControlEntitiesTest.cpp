#include "support/FakeSysfsTree.h"

#include "platform/v4l2/VideoControlEntities.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace {

using Kind = VideoControlEntities::Kind;

std::vector<uint8_t> bytes(const QByteArray& hex)
{
    const QByteArray raw = QByteArray::fromHex(hex);
    return std::vector<uint8_t>(raw.begin(), raw.end());
}

// A configuration descriptor, then the video-control interface 0 with a header, and the rest.
const QByteArray kConfiguration = "09022000010100800a";
const QByteArray kVideoControl = "090400000" "00e0100" "00";
const QByteArray kHeader = "0d2401000100000000000000" "01";
const QByteArray kCameraTerminal = "122402" "01" "0102000000000000000000000000";
const QByteArray kProcessingUnit = "0b2405" "02" "010000020000" "00";
const QByteArray kOutputTerminal = "092403" "03" "0101000200";
const QByteArray kExtensionUnit = "1c2406" "04" "000000000000000000000000000000000301020102000000";
const QByteArray kStreaming = "090401000" "00e0200" "00";

TEST(VideoControlEntities, NamesEachEntityOfTheInterfaceByItsKind)
{
    const auto block = bytes(kConfiguration + kVideoControl + kHeader + kCameraTerminal + kOutputTerminal
                             + kProcessingUnit + kExtensionUnit + kStreaming);
    const auto entities = VideoControlEntities::fromConfiguration(block);
    EXPECT_EQ(entities.interfaceNumber(), std::optional<uint8_t>(0));
    EXPECT_EQ(entities.kindOf(1), Kind::inputTerminal);
    EXPECT_EQ(entities.kindOf(2), Kind::processingUnit);
    EXPECT_EQ(entities.kindOf(3), Kind::other);
    EXPECT_EQ(entities.kindOf(4), Kind::extensionUnit);
    EXPECT_FALSE(entities.kindOf(5));
}

TEST(VideoControlEntities, RealCamerasTerminalAndUnitIDs)
{
    for (const char* file : {"logitech_c270.json", "sonix_canyon_cne_cwc2.json", "espressif_tinyusb_dual_303a_8000.json"}) {
        const QByteArray raw = realConfiguration(QString::fromLatin1(file));
        const auto entities = VideoControlEntities::fromConfiguration(std::vector<uint8_t>(raw.begin(), raw.end()));
        const auto expected = realCamera(QString::fromLatin1(file)).value(QStringLiteral("expected")).toObject();
        EXPECT_EQ(entities.kindOf(uint8_t(expected.value(QStringLiteral("camera_terminal_id")).toInt())), Kind::inputTerminal) << file;
        const QJsonValue unit = expected.value(QStringLiteral("processing_unit_id"));
        if (!unit.isNull()) {
            EXPECT_EQ(entities.kindOf(uint8_t(unit.toInt())), Kind::processingUnit) << file;
        }
    }
}

// Descriptors come from the device: whatever their lengths say, the walk stays in the block
// and keeps what it read before the fault.
TEST(VideoControlEntities, BrokenBlocksStopTheWalkInsideTheBlock)
{
    const struct {
        const char* what;
        QByteArray hex;
        bool terminalFound;
    } cases[] = {
        {"zero length", kConfiguration + kVideoControl + kHeader + kCameraTerminal + "0024050200", true},
        {"one-byte length", kConfiguration + kVideoControl + kHeader + "01", false},
        {"length past the end", kConfiguration + kVideoControl + kHeader + kCameraTerminal + "ff2405020100", true},
        {"cut inside a terminal", kConfiguration + kVideoControl + kHeader + kCameraTerminal.left(10), false},
        {"no video-control interface", kConfiguration + kStreaming, false},
        {"empty", QByteArray(), false},
    };
    for (const auto& c : cases) {
        const auto block = bytes(c.hex);
        const auto entities = VideoControlEntities::fromConfiguration(block);
        EXPECT_EQ(entities.kindOf(1).has_value(), c.terminalFound) << c.what;
        EXPECT_FALSE(entities.kindOf(2)) << c.what;
    }
}

TEST(VideoControlEntities, TakesTheEntitiesOfTheRequestedInterfaceOnly)
{
    QByteArray secondInterface = kVideoControl;
    secondInterface[5] = '2'; // bInterfaceNumber 2
    QByteArray otherTerminal = kCameraTerminal;
    otherTerminal[7] = '7'; // bTerminalID 7
    const auto block = bytes(kConfiguration + kVideoControl + kHeader + kCameraTerminal + secondInterface + kHeader
                             + otherTerminal);
    const auto first = VideoControlEntities::fromConfiguration(block, 0);
    EXPECT_TRUE(first.kindOf(1));
    EXPECT_FALSE(first.kindOf(7));
    const auto second = VideoControlEntities::fromConfiguration(block, 2);
    EXPECT_EQ(second.interfaceNumber(), std::optional<uint8_t>(2));
    EXPECT_FALSE(second.kindOf(1));
    EXPECT_EQ(second.kindOf(7), Kind::inputTerminal);
    EXPECT_FALSE(VideoControlEntities::fromConfiguration(block, 5).interfaceNumber());
}

} // namespace
