#include "UVC/FakeUsbInterface.h"
#include "UVC/UVCDeviceProperties.h"
#include "controls/StandardControlCatalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

// The catalogue's facts against the wire: every row's bytes as UVC 1.5 lays them out, written
// out here on their own (not read from the catalogue) and sent and read through a request
// control, so a wrong offset, width, length or sign shows as wrong bytes.

namespace {

using StandardControlCatalog::Row;
using StandardControlCatalog::Source;
using StandardControlCatalog::Unit;

constexpr uint8_t kCameraTerminal = 1;
constexpr uint8_t kProcessingUnit = 2;
constexpr uint8_t kInterface = 0;

constexpr uint8_t ct(UVCCameraTerminal selector) { return static_cast<uint8_t>(rawValue(selector)); }
constexpr uint8_t pu(UVCProcessingUnit selector) { return static_cast<uint8_t>(rawValue(selector)); }

struct LayoutCase {
    const char* name;
    Unit unit;
    uint8_t selector;
    int size;
    int bitOffset;
    int bitWidth;
    bool isSigned;
    int speedBitOffset; // -1: none
    int64_t value;      // written (a relative control: the signed speed) and, read back, decoded
    std::vector<uint8_t> held; // what the camera holds before a write of a narrower field
    std::vector<uint8_t> wire; // the bytes of that value (with the held bytes around it)
};

const auto C = Unit::cameraTerminal;
const auto P = Unit::processingUnit;
using B = std::vector<uint8_t>;

// One row per control of the catalogue. Values reach each field's sign bit or top byte where it
// has one, so an unsigned field read as signed (or the other way round) shows.
const LayoutCase kLayouts[] = {
    {"scanningMode", C, ct(UVCCameraTerminal::scanningMode), 1, 0, 8, false, -1, 1, {}, B{0x01}},
    {"exposureMode", C, ct(UVCCameraTerminal::aeMode), 1, 0, 8, false, -1, 8, {}, B{0x08}},
    {"exposurePriority", C, ct(UVCCameraTerminal::aePriority), 1, 0, 8, false, -1, 1, {}, B{0x01}},
    {"exposureTime", C, ct(UVCCameraTerminal::exposureTimeAbsolute), 4, 0, 32, false, -1, 0xF0000000, {},
     B{0x00, 0x00, 0x00, 0xF0}},
    {"exposureTimeRelative", C, ct(UVCCameraTerminal::exposureTimeRelative), 1, 0, 8, true, -1, -3, {}, B{0xFF}},
    {"focusAbsolute", C, ct(UVCCameraTerminal::focusAbsolute), 2, 0, 16, false, -1, 0xFFFE, {}, B{0xFE, 0xFF}},
    {"focusRelative", C, ct(UVCCameraTerminal::focusRelative), 2, 0, 8, true, 8, -3, {}, B{0xFF, 0x03}},
    {"focusAuto", C, ct(UVCCameraTerminal::focusAuto), 1, 0, 8, false, -1, 1, {}, B{0x01}},
    {"irisAbsolute", C, ct(UVCCameraTerminal::irisAbsolute), 2, 0, 16, false, -1, 0xFFFE, {}, B{0xFE, 0xFF}},
    {"irisRelative", C, ct(UVCCameraTerminal::irisRelative), 1, 0, 8, true, -1, 2, {}, B{0x01}},
    {"zoomAbsolute", C, ct(UVCCameraTerminal::zoomAbsolute), 2, 0, 16, false, -1, 500, {}, B{0xF4, 0x01}},
    {"zoomRelative", C, ct(UVCCameraTerminal::zoomRelative), 3, 0, 8, true, 16, 4, {}, B{0x01, 0x00, 0x04}},
    {"panAbsolute", C, ct(UVCCameraTerminal::pantiltAbsolute), 8, 0, 32, true, -1, -36000,
     B{1, 2, 3, 4, 5, 6, 7, 8}, B{0x60, 0x73, 0xFF, 0xFF, 5, 6, 7, 8}},
    {"tiltAbsolute", C, ct(UVCCameraTerminal::pantiltAbsolute), 8, 32, 32, true, -1, 7200,
     B{1, 2, 3, 4, 5, 6, 7, 8}, B{1, 2, 3, 4, 0x20, 0x1C, 0x00, 0x00}},
    {"panRelative", C, ct(UVCCameraTerminal::pantiltRelative), 4, 0, 8, true, 8, -5, {}, B{0xFF, 0x05, 0x00, 0x00}},
    {"tiltRelative", C, ct(UVCCameraTerminal::pantiltRelative), 4, 16, 8, true, 24, 6, {}, B{0x00, 0x00, 0x01, 0x06}},
    {"rollAbsolute", C, ct(UVCCameraTerminal::rollAbsolute), 2, 0, 16, true, -1, -90, {}, B{0xA6, 0xFF}},
    {"rollRelative", C, ct(UVCCameraTerminal::rollRelative), 2, 0, 8, true, 8, -2, {}, B{0xFF, 0x02}},
    {"privacy", C, ct(UVCCameraTerminal::privacy), 1, 0, 8, false, -1, 1, {}, B{0x01}},
    {"focusSimpleRange", C, ct(UVCCameraTerminal::focusSimple), 1, 0, 8, false, -1, 3, {}, B{0x03}},

    {"backlightCompensation", P, pu(UVCProcessingUnit::backlightCompensation), 2, 0, 16, false, -1, 2, {}, B{0x02, 0x00}},
    {"brightness", P, pu(UVCProcessingUnit::brightness), 2, 0, 16, true, -1, -64, {}, B{0xC0, 0xFF}},
    {"contrast", P, pu(UVCProcessingUnit::contrast), 2, 0, 16, false, -1, 0x8001, {}, B{0x01, 0x80}},
    {"gain", P, pu(UVCProcessingUnit::gain), 2, 0, 16, false, -1, 255, {}, B{0xFF, 0x00}},
    {"powerLineFrequency", P, pu(UVCProcessingUnit::powerLineFrequency), 1, 0, 8, false, -1, 2, {}, B{0x02}},
    {"hue", P, pu(UVCProcessingUnit::hue), 2, 0, 16, true, -1, -1800, {}, B{0xF8, 0xF8}},
    {"saturation", P, pu(UVCProcessingUnit::saturation), 2, 0, 16, false, -1, 128, {}, B{0x80, 0x00}},
    {"sharpness", P, pu(UVCProcessingUnit::sharpness), 2, 0, 16, false, -1, 7, {}, B{0x07, 0x00}},
    {"gamma", P, pu(UVCProcessingUnit::gamma), 2, 0, 16, false, -1, 500, {}, B{0xF4, 0x01}},
    {"whiteBalance", P, pu(UVCProcessingUnit::whiteBalanceTemperature), 2, 0, 16, false, -1, 6500, {}, B{0x64, 0x19}},
    {"whiteBalanceAuto", P, pu(UVCProcessingUnit::whiteBalanceTemperatureAuto), 1, 0, 8, false, -1, 1, {}, B{0x01}},
    {"whiteBalanceBlue", P, pu(UVCProcessingUnit::whiteBalanceComponent), 4, 0, 16, false, -1, 0xFFF0,
     B{0x11, 0x22, 0x33, 0x44}, B{0xF0, 0xFF, 0x33, 0x44}},
    {"whiteBalanceRed", P, pu(UVCProcessingUnit::whiteBalanceComponent), 4, 16, 16, false, -1, 700,
     B{0x11, 0x22, 0x33, 0x44}, B{0x11, 0x22, 0xBC, 0x02}},
    {"whiteBalanceComponentAuto", P, pu(UVCProcessingUnit::whiteBalanceComponentAuto), 1, 0, 8, false, -1, 1, {},
     B{0x01}},
    {"digitalMultiplier", P, pu(UVCProcessingUnit::digitalMultiplier), 2, 0, 16, false, -1, 40000, {}, B{0x40, 0x9C}},
    {"digitalMultiplierLimit", P, pu(UVCProcessingUnit::digitalMultiplierLimit), 2, 0, 16, false, -1, 300, {},
     B{0x2C, 0x01}},
    {"hueAuto", P, pu(UVCProcessingUnit::hueAuto), 1, 0, 8, false, -1, 1, {}, B{0x01}},
    {"analogVideoStandard", P, pu(UVCProcessingUnit::analogVideoStandard), 1, 0, 8, false, -1, 5, {}, B{0x05}},
    {"analogLockStatus", P, pu(UVCProcessingUnit::analogLockStatus), 1, 0, 8, false, -1, 1, {}, B{0x01}},
    {"contrastAuto", P, pu(UVCProcessingUnit::contrastAuto), 1, 0, 8, false, -1, 1, {}, B{0x01}},
};

uint8_t unitID(Unit unit)
{
    return unit == Unit::cameraTerminal ? kCameraTerminal : kProcessingUnit;
}

std::shared_ptr<UvcRequestControl> controlFor(const Row& row, const std::shared_ptr<FakeUsbInterface>& fake)
{
    return std::make_shared<UvcRequestControl>(StandardControlCatalog::info(row), fake, unitID(row.unit), row.selector,
                                               kInterface, row.layout);
}

TEST(StandardControlCatalog, EveryRowHasItsWireLayout)
{
    std::set<std::string> covered;
    for (const auto& c : kLayouts)
        covered.insert(c.name);
    std::set<std::string> rows;
    for (const Row& row : StandardControlCatalog::rows())
        rows.insert(row.name);
    EXPECT_EQ(covered, rows) << "one layout case per catalogue row";

    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        const Row* row = StandardControlCatalog::find(QString::fromLatin1(c.name));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->unit, c.unit);
        EXPECT_EQ(row->selector, c.selector);
        EXPECT_EQ(row->layout.size, c.size);
        EXPECT_EQ(row->layout.bitOffset, c.bitOffset);
        EXPECT_EQ(row->layout.bitWidth, c.bitWidth);
        EXPECT_EQ(row->layout.isSigned, c.isSigned);
        EXPECT_EQ(row->layout.speedBitOffset, c.speedBitOffset);
        EXPECT_EQ(row->layout.speedBitWidth, c.speedBitOffset < 0 ? 0 : 8);
        EXPECT_TRUE(row->layout.isValid());
        EXPECT_EQ(row->type == ControlType::relative, QString::fromLatin1(c.name).endsWith(QLatin1String("Relative")));
    }
}

TEST(StandardControlCatalog, EachValueEncodesAndDecodesAtItsLengthAndSign)
{
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        const Row* row = StandardControlCatalog::find(QString::fromLatin1(c.name));
        ASSERT_TRUE(row);
        auto fake = std::make_shared<FakeUsbInterface>();
        auto control = controlFor(*row, fake);
        const uint8_t unit = unitID(row->unit);

        if (!control->info().has(readOnly)) {
            if (!c.held.empty())
                fake->answer(UVCRequestCodes::getCurrent, row->selector, c.held, unit);
            ASSERT_EQ(control->write(c.value), UsbError::Ok);
            const auto set = std::find_if(fake->log.begin(), fake->log.end(), [](const auto& r) { return r.bRequest == 0x01; });
            ASSERT_NE(set, fake->log.end());
            EXPECT_EQ(set->data, c.wire);
            EXPECT_EQ(set->wLength, c.size);
            EXPECT_EQ(set->wValue, row->selector << 8);
            EXPECT_EQ(set->wIndex, (unit << 8) | kInterface);
            // A control that is one value is sent as it is; a field is read around first, and
            // a relative move never is (it has no state to keep).
            const bool readFirst = !c.held.empty();
            EXPECT_EQ(set - fake->log.begin(), readFirst ? 1 : 0);
        }
        if (row->type == ControlType::relative)
            continue;
        fake->clearScript();
        fake->answer(UVCRequestCodes::getCurrent, row->selector, c.wire, unit);
        ASSERT_EQ(control->read(), UsbError::Ok);
        EXPECT_EQ(control->value.load(), c.value);
    }
}

TEST(StandardControlCatalog, RelativeMovesSendDirectionAndSpeedAndStopAsZeros)
{
    const Row* row = StandardControlCatalog::find(QStringLiteral("tiltRelative"));
    ASSERT_TRUE(row);
    auto fake = std::make_shared<FakeUsbInterface>();
    auto control = controlFor(*row, fake);
    for (const int64_t speed : {3, -7, 0})
        ASSERT_EQ(control->write(speed), UsbError::Ok);
    ASSERT_EQ(fake->log.size(), 3u);
    EXPECT_EQ(fake->log[0].data, (B{0x00, 0x00, 0x01, 0x03}));
    EXPECT_EQ(fake->log[1].data, (B{0x00, 0x00, 0xFF, 0x07}));
    EXPECT_EQ(fake->log[2].data, (B{0x00, 0x00, 0x00, 0x00}));
    EXPECT_FALSE(control->hasKnownValue) << "a move is an action, not a value to show again";
}

// The fixed set's table and the catalogue describe the same controls: the eight the further set
// wraps carry the same address and length there, and the rest of that table are the settings.
TEST(StandardControlCatalog, AgreesWithTheFixedSet)
{
    std::set<std::string> wrapped;
    std::set<std::string> settings;
    for (const Row& row : StandardControlCatalog::rows()) {
        if (row.source == Source::fixedSet)
            wrapped.insert(row.name);
        if (row.source == Source::setting)
            settings.insert(row.name);
    }
    EXPECT_EQ(wrapped, (std::set<std::string>{"scanningMode", "exposurePriority", "irisAbsolute", "rollAbsolute",
                                              "contrastAuto", "hue", "hueAuto", "gamma"}));
    EXPECT_EQ(settings, (std::set<std::string>{"exposureMode", "exposureTime", "gain", "brightness", "contrast",
                                               "saturation", "sharpness", "whiteBalanceAuto", "whiteBalance",
                                               "powerLineFrequency", "backlightCompensation", "zoomAbsolute",
                                               "panAbsolute", "tiltAbsolute", "focusAuto", "focusAbsolute"}));

    for (const auto& fixed : uvcControlTable) {
        SCOPED_TRACE(fixed.name);
        const Row* row = StandardControlCatalog::find(QString::fromLatin1(fixed.name));
        if (std::strcmp(fixed.name, "panTiltAbsolute") == 0) {
            EXPECT_FALSE(row); // pan and tilt are two rows of its eight bytes
            continue;
        }
        ASSERT_TRUE(row);
        EXPECT_EQ(row->selector, fixed.selector.selectorValue());
        EXPECT_EQ(row->unit == Unit::cameraTerminal, fixed.unit == UVCDeviceProperties::Unit::cameraTerminal);
        EXPECT_EQ(row->layout.size, fixed.length);
        EXPECT_EQ(row->layout.isSigned, fixed.isSigned);
    }
}

TEST(StandardControlCatalog, RowsAreConsistent)
{
    std::set<std::string> names;
    for (const Row& row : StandardControlCatalog::rows()) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(names.insert(row.name).second) << "stable names are unique";
        const ControlInfo info = StandardControlCatalog::info(row);
        EXPECT_EQ(info.group, row.unit == Unit::cameraTerminal ? QStringLiteral("camera") : QStringLiteral("image"));
        EXPECT_FALSE(info.label.isEmpty());
        // The description's texts are the row's own.
        EXPECT_EQ(info.name, QLatin1String(row.name));
        EXPECT_EQ(info.label, QLatin1String(row.label));
        EXPECT_EQ(info.lockedBy, QLatin1String(row.lockedBy));
        if (!info.lockedBy.isEmpty())
            EXPECT_TRUE(StandardControlCatalog::find(info.lockedBy)) << "lockedBy names a catalogue control";
        if (info.type == ControlType::menu) {
            ASSERT_FALSE(info.menu.empty());
            for (const auto& entry : info.menu)
                EXPECT_TRUE(entry.value >= info.minimum && entry.value <= info.maximum) << entry.name.toStdString();
        }
        if (info.type == ControlType::boolean)
            EXPECT_TRUE(info.minimum == 0 && info.maximum == 1);
    }
    // Read-only by nature, whatever a camera's GET_INFO claims.
    for (const char* name : {"analogVideoStandard", "analogLockStatus"})
        EXPECT_TRUE(StandardControlCatalog::info(*StandardControlCatalog::find(QString::fromLatin1(name))).has(readOnly));
    // The rectangles are left out; every other selector of both units has its row.
    for (const auto& row : StandardControlCatalog::rows()) {
        EXPECT_FALSE(row.unit == Unit::cameraTerminal && row.selector >= ct(UVCCameraTerminal::digitalWindow))
            << row.name;
    }
    const auto rows = StandardControlCatalog::rows();
    for (const auto unit : {Unit::cameraTerminal, Unit::processingUnit}) {
        const int last = unit == Unit::cameraTerminal ? ct(UVCCameraTerminal::focusSimple)
                                                      : pu(UVCProcessingUnit::contrastAuto);
        for (int selector = 1; selector <= last; ++selector) {
            EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                                    [&](const Row& r) { return r.unit == unit && r.selector == selector; }))
                << "unit " << int(unit) << " selector " << selector;
        }
    }
}

} // namespace
