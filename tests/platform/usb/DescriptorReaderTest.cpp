#include "platform/usb/DescriptorReader.h"
#include "platform/usb/ExtensionGuidText.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <vector>

namespace {

std::vector<uint8_t> bytes(const QByteArray& hex)
{
    const QByteArray raw = QByteArray::fromHex(hex);
    return std::vector<uint8_t>(raw.begin(), raw.end());
}

// A configuration descriptor, video-control interface 0 with its header, camera terminal 1,
// processing unit 2, the Logitech LED unit 3 (its GUID as the descriptor stores it), a streaming
// interface 1 with two alternate settings, and a second video function's control interface 2
// with an extension unit 3 of another GUID.
const QByteArray kConfiguration = "09024000030100800a";
const QByteArray kVideoControl0 = "090400000" "00e0100" "00";
const QByteArray kHeader = "0d2401000100000000000000" "01";
const QByteArray kCameraTerminal = "122402" "01" "0102000000000000000000000000";
const QByteArray kProcessingUnit = "0b2405" "02" "010000020000" "00";
const QByteArray kLedGuid = "82066163" "7050" "ab49" "b8ccb3855e8d221f";
const QByteArray kLedUnit = "1a2406" "03" + kLedGuid + "01" "01" "02" "01" "01" "00";
const QByteArray kStreamingAlt0 = "090401000" "00e0200" "00";
const QByteArray kStreamingAlt1 = "090401010" "10e0200" "00";
const QByteArray kVideoControl2 = "090402000" "00e0100" "00";
const QByteArray kOtherUnit = "1a2406" "03" "00112233445566778899aabbccddeeff" "01" "01" "02" "01" "01" "00";

const ExtensionGuid kLed = *ExtensionGuidText::parse(QStringLiteral("63610682-5070-49ab-b8cc-b3855e8d221f"));

QByteArray wholeBlock()
{
    return kConfiguration + kVideoControl0 + kHeader + kCameraTerminal + kProcessingUnit + kLedUnit + kStreamingAlt0
        + kStreamingAlt1 + kVideoControl2 + kHeader + kOtherUnit;
}

TEST(DescriptorReader, GuidTextIsStoredWithItsFirstThreeGroupsLittleEndian)
{
    ASSERT_EQ(QByteArray(reinterpret_cast<const char*>(kLed.data()), 16).toHex(), kLedGuid);
    EXPECT_EQ(ExtensionGuidText::format(kLed), QStringLiteral("63610682-5070-49ab-b8cc-b3855e8d221f"));
    EXPECT_EQ(ExtensionGuidText::parse(QStringLiteral("{63610682-5070-49AB-B8CC-B3855E8D221F}")), kLed);
    for (const char* bad : {"", "63610682-5070-49ab-b8cc-b3855e8d221", "63610682-5070-49ab-b8cc-b3855e8d221f0",
                            "6361068205070-49ab-b8cc-b3855e8d221f", "63610682-5070-49ab-b8cc-b3855e8d22xf",
                            "+3610682-5070-49ab-b8cc-b3855e8d221f"})
        EXPECT_FALSE(ExtensionGuidText::parse(QString::fromLatin1(bad))) << bad;
}

TEST(DescriptorReader, WalksInterfacesAlternateSettingsAndEntities)
{
    const auto block = bytes(wholeBlock());
    const auto interfaces = DescriptorReader::interfaces(block);
    ASSERT_EQ(interfaces.size(), 4u);
    EXPECT_TRUE(interfaces[0].isVideoControl());
    EXPECT_EQ(interfaces[2].number, 1);
    EXPECT_EQ(interfaces[2].alternateSetting, 1);
    EXPECT_EQ(interfaces[3].number, 2);

    uint8_t number = 0xFF;
    const auto entities = DescriptorReader::videoControlEntities(block, std::nullopt, &number);
    ASSERT_TRUE(entities);
    EXPECT_EQ(number, 0);
    ASSERT_EQ(entities->size(), 3u); // the header declares no entity; the streaming interface ends the list
    EXPECT_EQ((*entities)[0].subtype, DescriptorCode::kInputTerminal);
    EXPECT_EQ((*entities)[0].terminalType, 0x0201);
    EXPECT_EQ((*entities)[1].id, 2);
    EXPECT_EQ((*entities)[2].guid, kLed);

    // The unit is found by GUID within the interface asked for, never in another function's.
    EXPECT_EQ(DescriptorReader::extensionUnitId(block, kLed), std::optional<uint8_t>(3));
    EXPECT_EQ(DescriptorReader::extensionUnitId(block, kLed, 0), std::optional<uint8_t>(3));
    EXPECT_FALSE(DescriptorReader::extensionUnitId(block, kLed, 2));
    EXPECT_FALSE(DescriptorReader::extensionUnitId(block, kLed, 1)); // a streaming interface has no units
    const auto other = (*DescriptorReader::videoControlEntities(block, 2))[0].guid;
    ASSERT_TRUE(other);
    EXPECT_EQ(DescriptorReader::extensionUnitId(block, *other, 2), std::optional<uint8_t>(3));
    EXPECT_FALSE(DescriptorReader::extensionUnitId(block, *other, 0));
}

// The bytes come from the device: every way a length can lie stops the walk inside the block,
// with what came before the fault kept and nothing after it.
TEST(DescriptorReader, FaultyLengthsStopTheWalkInsideTheBlock)
{
    const QByteArray start = kConfiguration + kVideoControl0 + kHeader + kCameraTerminal;
    const struct {
        const char* what;
        QByteArray hex;
        DescriptorReader::Fault fault;
        std::size_t descriptors; // handed out before the walk stopped
        bool ledFound;
    } cases[] = {
        {"well formed", wholeBlock(), DescriptorReader::Fault::none, 11, true},
        {"empty", QByteArray(), DescriptorReader::Fault::none, 0, false},
        {"zero length", start + "00240602" + kLedUnit, DescriptorReader::Fault::tooShort, 4, false},
        {"one-byte length", start + "01" + kLedUnit, DescriptorReader::Fault::tooShort, 4, false},
        {"a single byte left", start + "1a", DescriptorReader::Fault::tooShort, 4, false},
        {"overlong", start + "ff2406" "03" + kLedGuid, DescriptorReader::Fault::pastEnd, 4, false},
        {"cut inside the GUID", start + kLedUnit.left(20), DescriptorReader::Fault::pastEnd, 4, false},
        {"unit before a fault", start + kLedUnit + "00", DescriptorReader::Fault::tooShort, 5, true},
        // A unit too short to hold its GUID is handed out but declares no extension unit.
        {"unit shorter than its GUID", start + "0b2406" "03" + kLedGuid.left(14), DescriptorReader::Fault::none, 5, false},
        {"nested: units after the next interface", kConfiguration + kVideoControl0 + kHeader + kStreamingAlt0 + kLedUnit,
         DescriptorReader::Fault::none, 5, false},
        {"nested: alternate setting of the same interface", kConfiguration + kVideoControl0 + kHeader
             + "090400010" "00e0100" "00" + kLedUnit,
         DescriptorReader::Fault::none, 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto block = bytes(c.hex);
        DescriptorReader reader(block);
        std::size_t count = 0;
        std::size_t covered = 0;
        while (const auto descriptor = reader.next()) {
            ASSERT_GE(descriptor->length(), 2u);
            ASSERT_LE(covered + descriptor->length(), block.size());
            EXPECT_EQ(descriptor->bytes().data(), block.data() + covered);
            EXPECT_FALSE(descriptor->byte(descriptor->length()));
            covered += descriptor->length();
            ++count;
        }
        EXPECT_EQ(reader.fault(), c.fault);
        EXPECT_EQ(count, c.descriptors);
        EXPECT_EQ(reader.offset(), covered);
        EXPECT_TRUE(reader.atEnd());
        EXPECT_FALSE(reader.next()); // stopped for good
        EXPECT_EQ(DescriptorReader::extensionUnitId(block, kLed).has_value(), c.ledFound);
    }
}

// Every prefix of a real block: each one is a block cut short, which the walk must take apart
// without reading a byte past its end (AddressSanitizer builds prove the "without").
TEST(DescriptorReader, EveryTruncationOfABlockIsWalkedSafely)
{
    const auto whole = bytes(wholeBlock());
    for (std::size_t size = 0; size <= whole.size(); ++size) {
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        const auto interfaces = DescriptorReader::interfaces(cut);
        EXPECT_LE(interfaces.size(), 4u);
        const auto id = DescriptorReader::extensionUnitId(cut, kLed);
        const std::size_t ledEnd = static_cast<std::size_t>((kConfiguration + kVideoControl0 + kHeader + kCameraTerminal
                                                             + kProcessingUnit + kLedUnit).size() / 2);
        EXPECT_EQ(id.has_value(), size >= ledEnd) << size;
    }
}

} // namespace
