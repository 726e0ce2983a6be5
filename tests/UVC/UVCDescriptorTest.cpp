/*
 * Checks uvcDescriptor, which walks a raw USB configuration block and reports the processing unit,
 * camera terminal and video-control interface IDs it finds, with -1 for each it does not find.
 * Small builders return byte vectors that join concatenates, so each case reads as a list of
 * descriptors. configuration and header fill in their little-endian wTotalLength from the bytes
 * that follow unless a test passes its own. One parameterised test runs both the well-formed and
 * the malformed case lists. A last test feeds real cameras' blocks, read from JSON files, both
 * whole and cut short at every length.
 */
#include "UVC/Extensions/UVCDescriptor.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Concatenates the parts in order; an empty list gives an empty vector, which configuration({})
// and header({}) rely on.
Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A configuration block: the 9-byte configuration descriptor (wTotalLength covering everything
// unless told otherwise) and the descriptors after it.
Bytes configuration(std::initializer_list<Bytes> body, std::optional<uint16_t> totalLength = std::nullopt)
{
    Bytes rest = join(body);
    // The computed total counts the 9-byte configuration descriptor plus the body, so
    // configuration({}) claims 9. A given totalLength replaces it, which lets malformed cases lie:
    // 18, for example, covers only the configuration descriptor and one 9-byte interface
    // descriptor.
    const auto total = totalLength.value_or(static_cast<uint16_t>(rest.size() + 9));
    // wTotalLength goes low byte first at offsets 2 and 3, the same offsets the truncation loop in
    // the real-camera test rewrites.
    Bytes block{0x09, 0x02, static_cast<uint8_t>(total), static_cast<uint8_t>(total >> 8), 0x02, 0x01, 0x00, 0x80, 0xFA};
    block.insert(block.end(), rest.begin(), rest.end());
    return block;
}

// Offset 5 holds the interface class and offset 6 the subclass; the cases show that neither class
// 0x0E with subclass 0x02 nor class 0x01 is taken for video control.
Bytes interfaceDescriptor(uint8_t number, uint8_t interfaceClass, uint8_t subclass)
{
    return {0x09, 0x04, number, 0x00, 0x01, interfaceClass, subclass, 0x00, 0x00};
}

// The video-control header; its wTotalLength covers itself and the units unless told otherwise.
Bytes header(std::initializer_list<Bytes> units, std::optional<uint16_t> totalLength = std::nullopt)
{
    Bytes rest = join(units);
    // The total counts the 13-byte header plus its units: with an input terminal and a processing
    // unit it is 13 + 18 + 11 = 42. An override can make it run past the block (400) or fall below
    // the header's own size (5), and 13 + 18 + 4 = 35 covers the header, one terminal and a 4-byte
    // stub.
    const auto total = totalLength.value_or(static_cast<uint16_t>(rest.size() + 13));
    Bytes bytes{0x0D, 0x24, 0x01, 0x00, 0x01, static_cast<uint8_t>(total), static_cast<uint8_t>(total >> 8),
                0x00, 0x6C, 0xDC, 0x02, 0x01, 0x01};
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

// A video-control interface immediately followed by its header; cases that need something between
// the two build the pieces by hand.
Bytes videoControl(uint8_t number, std::initializer_list<Bytes> units)
{
    return join({interfaceDescriptor(number, 0x0E, 0x01), header(units)});
}

// The terminal ID sits at offset 3, so a 3-byte terminal descriptor is too short to yield one.
Bytes inputTerminal(uint8_t id) // a camera terminal (wTerminalType 0x0201)
{
    return {0x12, 0x24, 0x02, id, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x0E, 0x00, 0x00};
}
Bytes outputTerminal(uint8_t id)
{
    return {0x09, 0x24, 0x03, id, 0x01, 0x01, 0x00, 0x02, 0x00};
}
// The third byte is the subtype: processing units (0x05) and input terminals (0x02) are the kinds
// whose IDs are recorded, while output (0x03), selector (0x04) and extension (0x06) units are
// stepped over.
Bytes processingUnit(uint8_t id)
{
    return {0x0B, 0x24, 0x05, id, 0x01, 0x00, 0x00, 0x02, 0x7F, 0x15, 0x00};
}
Bytes selectorUnit(uint8_t id)
{
    return {0x08, 0x24, 0x04, id, 0x02, 0x01, 0x02, 0x00};
}
Bytes extensionUnit(uint8_t id)
{
    return {0x0D, 0x24, 0x06, id, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}
// Its type byte 0x05 is not 0x24, so inside a header's total it ends the units, and in place of a
// header it ends the walk with nothing found.
const Bytes kEndpoint{0x07, 0x05, 0x83, 0x03, 0x10, 0x00, 0x08};
// Placed between an interface and its header, it stops the walk; placed before an interface
// descriptor, it is stepped over.
const Bytes kInterfaceAssociation{0x08, 0x0B, 0x00, 0x02, 0x0E, 0x03, 0x00, 0x00};
const Bytes kAudioControl = interfaceDescriptor(2, 0x01, 0x01);
const Bytes kAudioHeader{0x09, 0x24, 0x01, 0x00, 0x01, 0x09, 0x00, 0x01, 0x03};
const Bytes kVideoStreaming = interfaceDescriptor(1, 0x0E, 0x02);

// One walk: a name for gtest, the block, and the three IDs expected, with -1 where none should be
// found.
struct WalkCase {
    const char* name;
    Bytes block;
    int64_t processingUnitID, cameraTerminalID, interfaceID;
};

// gtest prints a parameter through this overload, so a failure shows the case name instead of raw
// bytes.
void PrintTo(const WalkCase& c, std::ostream* os)
{
    *os << c.name;
}

class DescriptorWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(DescriptorWalk, FindsTheIdsOfTheFirstVideoControlInterface)
{
    const WalkCase& c = GetParam();
    const UVCDescriptor ids = uvcDescriptor(c.block);
    EXPECT_EQ(ids.processingUnitID, c.processingUnitID);
    EXPECT_EQ(ids.cameraTerminalID, c.cameraTerminalID);
    EXPECT_EQ(ids.interfaceID, c.interfaceID);
}

// Input terminals replace one another until the processing unit is also known: in
// LaterInputTerminalWins, 5 replaces 1 because the unit comes last, and ProcessingUnitFirst shows
// that the order of the two does not matter. The second video function never replaces 2, 1 and 0.
INSTANTIATE_TEST_SUITE_P(
    WellFormed, DescriptorWalk,
    ::testing::Values(
        WalkCase{"AudioInterfaceBeforeVideo",
                 configuration({kAudioControl, kAudioHeader, videoControl(3, {inputTerminal(1), processingUnit(2)})}),
                 2, 1, 3},
        WalkCase{"OutputTerminalPassedOver",
                 configuration({videoControl(0, {inputTerminal(1), outputTerminal(3), processingUnit(2)})}), 2, 1, 0},
        // Had the walk gone on after the processing unit, the second input terminal would win.
        WalkCase{"StopsOnceAllAreKnown",
                 configuration({videoControl(0, {inputTerminal(1), processingUnit(2), extensionUnit(4),
                                                 inputTerminal(9), outputTerminal(3)})}),
                 2, 1, 0},
        WalkCase{"NoProcessingUnit", configuration({videoControl(0, {inputTerminal(1), outputTerminal(3)}), kEndpoint}),
                 -1, 1, 0},
        // The endpoint inside the header's total is of another type: the walk ends there.
        WalkCase{"OtherTypeEndsTheUnits",
                 configuration({interfaceDescriptor(0, 0x0E, 0x01),
                                header({inputTerminal(1), kEndpoint, processingUnit(2)})}),
                 -1, 1, 0},
        WalkCase{"LaterInputTerminalWins",
                 configuration({videoControl(0, {inputTerminal(1), inputTerminal(5), processingUnit(2)})}), 2, 5, 0},
        WalkCase{"ProcessingUnitFirst",
                 configuration({videoControl(4, {processingUnit(3), selectorUnit(6), inputTerminal(7)})}), 3, 7, 4},
        WalkCase{"AnyUnitSetsTheInterface", configuration({videoControl(5, {outputTerminal(3)})}), -1, -1, 5},
        WalkCase{"HeaderFollowedByNothing", configuration({videoControl(0, {})}), -1, -1, -1},
        WalkCase{"AssociationInsteadOfHeader",
                 configuration({interfaceDescriptor(0, 0x0E, 0x01), kInterfaceAssociation,
                                header({inputTerminal(1), processingUnit(2)})}),
                 -1, -1, -1},
        WalkCase{"EndpointInsteadOfHeader",
                 configuration({interfaceDescriptor(0, 0x0E, 0x01), kEndpoint,
                                header({inputTerminal(1), processingUnit(2)})}),
                 -1, -1, -1},
        WalkCase{"IdsComeFromTheFirstOfTwoVideoFunctions",
                 configuration({kInterfaceAssociation, videoControl(0, {inputTerminal(1), processingUnit(2)}),
                                kVideoStreaming, kInterfaceAssociation,
                                videoControl(2, {inputTerminal(4), processingUnit(5)})}),
                 2, 1, 0},
        WalkCase{"StreamingInterfaceIsNotVideoControl",
                 configuration({kVideoStreaming, header({inputTerminal(1)}), videoControl(6, {inputTerminal(8)})}), -1,
                 8, 6},
        WalkCase{"NoVideoControlInterface", configuration({kAudioControl, kAudioHeader, kVideoStreaming}), -1, -1, -1},
        WalkCase{"OnlyTheConfigurationDescriptor", configuration({}), -1, -1, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// Blocks a device could send that break the rules. The walk must stop where they break without
// reading outside the block, keeping what it found before.
INSTANTIATE_TEST_SUITE_P(
    Malformed, DescriptorWalk,
    ::testing::Values(
        WalkCase{"EmptyBlock", {}, -1, -1, -1},
        WalkCase{"ShorterThanConfigurationDescriptor", {0x09, 0x02, 0x08, 0x00, 0x01, 0x01, 0x00, 0x80}, -1, -1, -1},
        WalkCase{"TotalLengthBeyondTheBlock",
                 configuration({videoControl(0, {inputTerminal(1), processingUnit(2)})}, 200), -1, -1, -1},
        // Bytes past wTotalLength are not part of the configuration.
        WalkCase{"TotalLengthEndsBeforeTheVideoControl",
                 configuration({kAudioControl, videoControl(0, {inputTerminal(1), processingUnit(2)})}, 18), -1, -1, -1},
        WalkCase{"ZeroConfigurationLength",
                 [] {
                     // Zeroing bLength of the configuration descriptor leaves an otherwise valid
                     // block, yet nothing may be reported, since stepping by a length of 0 would
                     // not advance.
                     Bytes b = configuration({videoControl(0, {inputTerminal(1), processingUnit(2)})});
                     b[0] = 0;
                     return b;
                 }(),
                 -1, -1, -1},
        WalkCase{"ZeroLengthBeforeTheInterface",
                 configuration({Bytes{0x00, 0x04, 0x00}, videoControl(0, {inputTerminal(1), processingUnit(2)})}), -1,
                 -1, -1},
        WalkCase{"LengthOneDescriptor", configuration({Bytes{0x01}}), -1, -1, -1},
        WalkCase{"ZeroLengthAmongUnitsKeepsWhatWasFound",
                 configuration({videoControl(0, {inputTerminal(1), Bytes{0x00, 0x24, 0x05, 0x02}, processingUnit(2)})}),
                 -1, 1, 0},
        WalkCase{"UnitRunningPastTheBlockKeepsWhatWasFound",
                 configuration({interfaceDescriptor(0, 0x0E, 0x01),
                                header({inputTerminal(1), Bytes{0x40, 0x24, 0x05, 0x02}}, 13 + 18 + 4)}),
                 -1, 1, 0},
        WalkCase{"HeaderTotalRunningPastTheBlock",
                 configuration({interfaceDescriptor(0, 0x0E, 0x01), header({inputTerminal(1), processingUnit(2)}, 400)}),
                 -1, -1, -1},
        WalkCase{"HeaderTotalSmallerThanTheHeader",
                 configuration({interfaceDescriptor(0, 0x0E, 0x01), header({inputTerminal(1), processingUnit(2)}, 5)}),
                 -1, -1, -1},
        WalkCase{"InterfaceDescriptorTooShortForItsClass",
                 configuration({Bytes{0x05, 0x04, 0x00, 0x00, 0x01}, videoControl(0, {inputTerminal(1)})}), -1, -1, -1},
        WalkCase{"HeaderTooShortForItsTotal",
                 configuration({interfaceDescriptor(0, 0x0E, 0x01), Bytes{0x06, 0x24, 0x01, 0x00, 0x01, 0x20},
                                inputTerminal(1)}),
                 -1, -1, -1},
        WalkCase{"TerminalTooShortForItsId",
                 configuration({videoControl(0, {processingUnit(2), Bytes{0x03, 0x24, 0x02}})}), 2, -1, 0},
        WalkCase{"InterfaceIsTheLastDescriptor", configuration({interfaceDescriptor(0, 0x0E, 0x01)}), -1, -1, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// Decodes the hex string the JSON files store blocks in; QByteArray::fromHex skips characters that
// are not hex digits.
Bytes fromHex(const QString& hex)
{
    const QByteArray raw = QByteArray::fromHex(hex.toLatin1());
    return Bytes(raw.begin(), raw.end());
}

// A JSON null in the expected object stands for no such ID and maps to the walk's -1.
int64_t idOrNone(const QJsonValue& value)
{
    return value.isNull() ? -1 : value.toInteger();
}

// Three real webcams' configuration blocks, byte for byte as the cameras sent them.
TEST(DescriptorWalkRealCameras, FindsTheIdsOfEachCamera)
{
    // The directory comes from the CORVANE_REALCAMS_DIR compile definition; the count check fails
    // if a file is missing or added, instead of passing over fewer.
    const QDir dir(QStringLiteral(CORVANE_REALCAMS_DIR));
    const QStringList files = dir.entryList({QStringLiteral("*.json")}, QDir::Files);
    ASSERT_EQ(files.size(), 3);
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QJsonObject camera = QJsonDocument::fromJson(file.readAll()).object();
        const Bytes block = fromHex(camera.value(QStringLiteral("config_descriptor_hex")).toString());
        // ASSERT ends the whole test, not just this file's iteration, when a block holds no more
        // than the 9-byte configuration descriptor.
        ASSERT_GT(block.size(), 9u) << name.toStdString();
        const QJsonObject expected = camera.value(QStringLiteral("expected")).toObject();

        const UVCDescriptor ids = uvcDescriptor(block);
        EXPECT_EQ(ids.interfaceID, idOrNone(expected.value(QStringLiteral("vc_interface")))) << name.toStdString();
        EXPECT_EQ(ids.cameraTerminalID, idOrNone(expected.value(QStringLiteral("camera_terminal_id"))))
            << name.toStdString();
        EXPECT_EQ(ids.processingUnitID, idOrNone(expected.value(QStringLiteral("processing_unit_id"))))
            << name.toStdString();

        // Every shortened copy of a real block, its wTotalLength cut to match, breaks off inside
        // some descriptor; none may be read past its end and none may invent an ID.
        for (size_t length = 0; length < block.size(); ++length) {
            // Every prefix, from empty to one byte short of the whole block.
            Bytes cut(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(length));
            // Only prefixes that contain both wTotalLength bytes get them rewritten, e.g. length
            // 300 stores 0x2C then 0x01; shorter prefixes are left as cut.
            if (cut.size() >= 4) {
                cut[2] = static_cast<uint8_t>(length);
                cut[3] = static_cast<uint8_t>(length >> 8);
            }
            const UVCDescriptor partial = uvcDescriptor(cut);
            // A prefix may lose IDs but must never report a different one; the interface ID is not
            // checked here.
            EXPECT_TRUE(partial.processingUnitID == -1 || partial.processingUnitID == ids.processingUnitID);
            EXPECT_TRUE(partial.cameraTerminalID == -1 || partial.cameraTerminalID == ids.cameraTerminalID);
        }
    }
}

} // namespace
