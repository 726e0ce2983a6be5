/*
 * Tests how extension-unit description files are parsed, how the catalogue loads them from several
 * directories, and how controls are probed and written through a camera's extension unit. The JSON
 * from ledFile is the base for every case: each malformed-member case copies it, applies one edit,
 * and expects a single-line error that starts with the file name and the member. The catalogue
 * test loads the shipped directory alone, then together with a temporary user directory whose file
 * of the same base name takes the shipped one's place. FakeExtensionUnit answers the class
 * requests in memory and logs each one, so probing and read-modify-write writes can be checked
 * byte by byte.
 */
#include "controls/ExtensionUnitCatalogue.h"
#include "controls/ExtensionUnitFile.h"
#include "controls/UvcRequestControl.h"
#include "platform/usb/ExtensionGuidText.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <functional>
#include <map>

namespace {

// The formatted text the parsed guid must come back as; it is the same text as the "guid" member
// of ledFile.
const QString kLedGuid = QStringLiteral("63610682-5070-49ab-b8cc-b3855e8d221f");

// Four controls: two fields sharing selector 1's three bytes (bits 0..7 and 16..23), a signed
// 12-bit field starting at bit 4 of selector 2, and a one-byte boolean on selector 3. The first
// device entry gives only a vendor, so any product of that vendor matches; the second entry names
// both vendor and product.
QJsonObject ledFile()
{
    return QJsonDocument::fromJson(R"({
      "name": "Logitech",
      "guid": "63610682-5070-49ab-b8cc-b3855e8d221f",
      "devices": [{"vendorId": "046d"}, {"vendorId": "1234", "productId": "00ab"}],
      "controls": [
        {"name": "led-mode", "label": "LED mode", "selector": 1, "size": 3, "bitOffset": 0, "bitWidth": 8,
         "type": "menu", "menu": [{"value": 0, "name": "Off"}, {"value": 3, "name": "Auto"}], "default": 3},
        {"name": "led-frequency", "selector": 1, "size": 3, "bitOffset": 16, "bitWidth": 8,
         "minimum": 0, "maximum": 200, "step": 2},
        {"name": "tilt", "selector": 2, "size": 2, "bitOffset": 4, "bitWidth": 12, "signed": true},
        {"name": "on", "selector": 3, "size": 1, "type": "boolean", "default": 1}
      ]})")
        .object();
}

// Serialises the object back to JSON bytes so each case goes through the same text parser as a
// file read from disk; the name supplies the base name and the prefix of every error.
Expected<ExtensionUnitFile, QString> parse(const QJsonObject& object, const QString& name = QStringLiteral("logitech.json"))
{
    return ExtensionUnitFile::parse(QJsonDocument(object).toJson(), name);
}

// An object taken out of a QJsonArray is a copy, so the control is edited, written back into the
// array, and the array written back into root; without the two writes back, root would keep the
// unedited control.
void editControl(QJsonObject& root, int index, const std::function<void(QJsonObject&)>& edit)
{
    QJsonArray controls = root.value(QStringLiteral("controls")).toArray();
    QJsonObject control = controls[index].toObject();
    edit(control);
    controls[index] = control;
    root[QStringLiteral("controls")] = controls;
}

TEST(ExtensionUnitFile, ReadsUnitDevicesAndEachFieldLayout)
{
    const auto file = parse(ledFile());
    ASSERT_TRUE(file) << file.error().toStdString();
    const auto& f = file.value();
    // The base name is the file name passed to parse without its extension; the display name is
    // the file's "name" member.
    EXPECT_EQ(f.baseName, QStringLiteral("logitech"));
    EXPECT_EQ(f.displayName, QStringLiteral("Logitech"));
    EXPECT_EQ(ExtensionGuidText::format(f.guid), kLedGuid);
    // Vendor 0x046d matches through the vendor-only entry whatever the product; vendor 0x1234
    // matches only with product 0x00ab; a vendor named in no entry matches nothing.
    EXPECT_TRUE(f.appliesTo(0x046d, 0x085e));
    EXPECT_TRUE(f.appliesTo(0x1234, 0x00ab));
    EXPECT_FALSE(f.appliesTo(0x1234, 0x00ac));
    EXPECT_FALSE(f.appliesTo(0x046e, 0x085e));
    ASSERT_EQ(f.controls.size(), 4u);

    // One row per control in file order: the layout the file describes, then what info() reports
    // for it.
    const struct {
        int size, offset, width;
        bool isSigned;
        ControlType type;
        int64_t minimum, maximum, step;
        bool hasDefault;
        int64_t defaultValue;
    } expected[] = {
        {3, 0, 8, false, ControlType::menu, 0, 3, 1, true, 3},
        {3, 16, 8, false, ControlType::integer, 0, 200, 2, false, 0},
        // Without a range from the file, the field's own: a signed 12-bit field holds -2048..2047.
        {2, 4, 12, true, ControlType::integer, -2048, 2047, 1, false, 0},
        // A whole-control field by default: size 1 -> bits 0..7.
        {1, 0, 8, false, ControlType::boolean, 0, 1, 1, true, 1},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto& c = f.controls[i];
        const auto& e = expected[i];
        EXPECT_EQ(c.layout.size, e.size);
        EXPECT_EQ(c.layout.bitOffset, e.offset);
        EXPECT_EQ(c.layout.bitWidth, e.width);
        EXPECT_EQ(c.layout.isSigned, e.isSigned);
        EXPECT_TRUE(c.layout.isValid());
        // info() puts the base name and a slash before the control's name and uses the display
        // name as its group.
        const ControlInfo info = c.info(f.baseName, f.displayName);
        EXPECT_EQ(info.name, QStringLiteral("logitech/") + c.name);
        EXPECT_EQ(info.group, QStringLiteral("Logitech"));
        EXPECT_EQ(info.type, e.type);
        EXPECT_EQ(info.minimum, e.minimum);
        EXPECT_EQ(info.maximum, e.maximum);
        EXPECT_EQ(info.step, e.step);
        EXPECT_EQ(info.hasDefault, e.hasDefault);
        // A control without a default has no defaultValue worth comparing.
        if (e.hasDefault) {
            EXPECT_EQ(info.defaultValue, e.defaultValue);
        }
    }
    EXPECT_EQ(f.controls[0].label, QStringLiteral("LED mode"));
    EXPECT_EQ(f.controls[1].label, QStringLiteral("led-frequency")); // no label: the name
    // Menu entries keep the file's order: entry 1 is the one with value 3.
    ASSERT_EQ(f.controls[0].menu.size(), 2u);
    EXPECT_EQ(f.controls[0].menu[1].name, QStringLiteral("Auto"));

    // Without "devices" the file applies to any camera that has the unit.
    QJsonObject anyCamera = ledFile();
    anyCamera.remove(QStringLiteral("devices"));
    // Vendor 0xFFFF with product 0 is in no entry, yet passes once the "devices" member is gone.
    EXPECT_TRUE(parse(anyCamera).value().appliesTo(0xFFFF, 0));
}

// Each malformed member is refused with one line that names the file and the member.
TEST(ExtensionUnitFile, RefusesEachMalformedMemberWithItsName)
{
    using Edit = std::function<void(QJsonObject&)>;
    // Turns an edit of one control into an edit of the whole root, applied through editControl.
    const auto control = [](int index, Edit edit) { return Edit([=](QJsonObject& root) { editControl(root, index, edit); }); };
    // Key and value are captured by copy, so the returned Edit still works after this lambda has
    // returned.
    const auto set = [](const char* key, QJsonValue value) {
        return Edit([=](QJsonObject& o) { o[QLatin1String(key)] = value; });
    };
    const auto drop = [](const char* key) { return Edit([=](QJsonObject& o) { o.remove(QLatin1String(key)); }); };
    // Each reason is only a prefix of the error. Worked limits: size 3 gives 24 bits, so bitOffset
    // 24 is past bit 23; offset 16 with width 9 covers bits 16..24; an unsigned 8-bit field holds
    // 0..255, so 256 is refused; a signed 12-bit field holds -2048..2047, so -2049 is refused;
    // minimum 201 lies above the maximum of 200; "name twice" gives controls[1] the name
    // controls[0] already has.
    const struct {
        const char* what;
        Edit edit;
        const char* reason;
    } cases[] = {
        {"no name", drop("name"), "logitech.json: name: must be a non-empty string"},
        {"bad GUID", set("guid", QStringLiteral("63610682-5070-49ab-b8cc")), "logitech.json: guid: must be a GUID"},
        {"devices not an array", set("devices", QStringLiteral("any")), "logitech.json: devices: must be an array"},
        {"decimal vendor", set("devices", QJsonArray{QJsonObject{{QStringLiteral("vendorId"), 1133}}}),
         "logitech.json: devices[0].vendorId: must be four hex digits"},
        {"bad product", set("devices", QJsonArray{QJsonObject{{QStringLiteral("vendorId"), QStringLiteral("046d")},
                                                              {QStringLiteral("productId"), QStringLiteral("85e")}}}),
         "logitech.json: devices[0].productId: must be four hex digits"},
        {"no controls", set("controls", QJsonArray()), "logitech.json: controls: must be a non-empty array"},
        {"control not an object", set("controls", QJsonArray{1}), "logitech.json: controls[0]: must be an object"},
        {"vendor of five digits", set("devices", QJsonArray{QJsonObject{{QStringLiteral("vendorId"), QStringLiteral("046d0")}}}),
         "logitech.json: devices[0].vendorId: must be four hex digits"},
        {"vendor with a line break", set("devices", QJsonArray{QJsonObject{{QStringLiteral("vendorId"), QStringLiteral("046d\n")}}}),
         "logitech.json: devices[0].vendorId: must be four hex digits"},
        {"name with capitals", control(1, set("name", QStringLiteral("LED"))), "logitech.json: controls[1].name: must be 1..64"},
        {"name starting with '-'", control(1, set("name", QStringLiteral("-led"))), "logitech.json: controls[1].name: must be 1..64"},
        {"name of 65", control(1, set("name", QString(65, u'a'))), "logitech.json: controls[1].name: must be 1..64"},
        {"name with a line break", control(1, set("name", QStringLiteral("led\n"))), "logitech.json: controls[1].name: must be 1..64"},
        {"name twice", control(1, set("name", QStringLiteral("led-mode"))),
         "logitech.json: controls[1].name: \"led-mode\" is given twice"},
        {"empty label", control(0, set("label", QStringLiteral(" "))), "logitech.json: controls[0].label: must be a non-empty string"},
        {"unknown type", control(1, set("type", QStringLiteral("bitmask"))), "logitech.json: controls[1].type: must be"},
        {"no selector", control(1, drop("selector")), "logitech.json: controls[1].selector: missing"},
        {"selector 0", control(1, set("selector", 0)), "logitech.json: controls[1].selector: must be 1..255"},
        {"no size", control(1, drop("size")), "logitech.json: controls[1].size: missing"},
        {"size 0", control(1, set("size", 0)), "logitech.json: controls[1].size: must be 1..1024"},
        {"fractional size", control(1, set("size", 2.5)), "logitech.json: controls[1].size: must be 1..1024"},
        {"offset past the control", control(1, set("bitOffset", 24)),
         "logitech.json: controls[1].bitOffset: must be 0..23 (inside the control's 3 bytes)"},
        {"width 0", control(1, set("bitWidth", 0)), "logitech.json: controls[1].bitWidth: must be 1..64"},
        {"width 65", control(1, set("bitWidth", 65)), "logitech.json: controls[1].bitWidth: must be 1..64"},
        {"field past the end", control(1, set("bitWidth", 9)),
         "logitech.json: controls[1].bitWidth: the field (bits 16..24) runs past the control's 3 bytes"},
        {"signed not a boolean", control(2, set("signed", 1)), "logitech.json: controls[2].signed: must be true or false"},
        {"menu without entries", control(0, set("menu", QJsonArray())), "logitech.json: controls[0].menu: must be a non-empty array"},
        {"menu value too wide", control(0, set("menu", QJsonArray{QJsonObject{{QStringLiteral("value"), 256}, {QStringLiteral("name"), QStringLiteral("x")}}})),
         "logitech.json: controls[0].menu[0].value: must be 0..255 (what the 8-bit field holds)"},
        {"menu entry without name", control(0, set("menu", QJsonArray{QJsonObject{{QStringLiteral("value"), 1}}})),
         "logitech.json: controls[0].menu[0].name: must be a non-empty string"},
        {"menu value twice", control(0, set("menu", QJsonArray{QJsonObject{{QStringLiteral("value"), 1}, {QStringLiteral("name"), QStringLiteral("a")}},
                                                               QJsonObject{{QStringLiteral("value"), 1}, {QStringLiteral("name"), QStringLiteral("b")}}})),
         "logitech.json: controls[0].menu[1].value: 1 is given twice"},
        {"menu on an integer", control(1, set("menu", QJsonArray{})), "logitech.json: controls[1].menu: only a control of type \"menu\""},
        {"minimum alone", control(1, drop("maximum")), "logitech.json: controls[1].maximum: give both minimum and maximum"},
        {"range outside the field", control(1, set("maximum", 256)),
         "logitech.json: controls[1].maximum: must be 0..255 (what the 8-bit field holds)"},
        {"signed range", control(2, [](QJsonObject& o) { o[QStringLiteral("minimum")] = -2049; o[QStringLiteral("maximum")] = 0; }),
         "logitech.json: controls[2].minimum: must be -2048..2047"},
        {"range upside down", control(1, set("minimum", 201)), "logitech.json: controls[1].maximum: must not be below minimum"},
        {"step 0", control(1, set("step", 0)), "logitech.json: controls[1].step: must be 1..255"},
        {"range on a menu", control(0, set("minimum", 0)), "logitech.json: controls[0].minimum: only an integer control has a range"},
        {"default outside the range", control(1, set("default", 201)), "logitech.json: controls[1].default: must be within minimum..maximum"},
        {"default not on the menu", control(0, set("default", 2)), "logitech.json: controls[0].default: must be one of the menu's values"},
        {"boolean default 2", control(3, set("default", 2)), "logitech.json: controls[3].default: must be 0 or 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so no edit carries over into the next case.
        QJsonObject root = ledFile();
        c.edit(root);
        const auto result = parse(root);
        // ASSERT_FALSE returns from the whole test, so a case that parses leaves every case after
        // it unchecked.
        ASSERT_FALSE(result);
        EXPECT_TRUE(result.error().startsWith(QLatin1String(c.reason))) << result.error().toStdString();
        // An error is always a single line, even when the offending value itself holds a line
        // break.
        EXPECT_FALSE(result.error().contains(QLatin1Char('\n')));
    }

    // Truncated JSON fails before any member is checked, and the error still begins with the file
    // name.
    const auto broken = ExtensionUnitFile::parse("{\"name\": ", QStringLiteral("broken.json"));
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().startsWith(QLatin1String("broken.json: not valid JSON"))) << broken.error().toStdString();
    // The longest name there may be, and a '-' after the first character, are names.
    QJsonObject longest = ledFile();
    // "9-" plus 62 letters makes 64 characters, the top of 1..64; it starts with a digit and has
    // '-' as its second character.
    editControl(longest, 1, [](QJsonObject& o) { o[QStringLiteral("name")] = QStringLiteral("9-") + QString(62, u'z'); });
    EXPECT_TRUE(parse(longest)) << "a name of 64";
    // Valid contents are still refused when the file name itself breaks the naming rule, here with
    // a space and a capital.
    const auto badName = parse(ledFile(), QStringLiteral("My Camera.json"));
    ASSERT_FALSE(badName);
    EXPECT_TRUE(badName.error().startsWith(QLatin1String("My Camera.json: the file name must be"))) << badName.error().toStdString();
}

void writeFile(const QString& path, const QByteArray& contents)
{
    // The file is closed and flushed when QFile goes out of scope, before the catalogue reads it.
    QFile file(path);
    // An ASSERT failure here returns only from this helper, not from the calling test.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

// The shipped files, the user's own replacing one of the same name, and a broken file left out
// while the others still load.
TEST(ExtensionUnitCatalogue, LoadsShippedAndUserFilesAndLeavesOutBrokenOnes)
{
    const auto shipped = ExtensionUnitCatalogue::load({QStringLiteral(CORVANE_SOURCE_DIR "/src/controls/extensions")});
    // The shipped files must all load without a single problem; on failure every problem is
    // printed, one per line.
    EXPECT_TRUE(shipped.problems().isEmpty()) << shipped.problems().join(QLatin1Char('\n')).toStdString();
    // Control names grouped by the base name of their file, so a control can be looked up per
    // file.
    std::map<QString, QStringList> names;
    for (const auto& file : shipped.files())
        for (const auto& control : file.controls)
            names[file.baseName] << control.name;
    EXPECT_TRUE(names[QStringLiteral("logitech")].contains(QStringLiteral("led-mode")));
    EXPECT_TRUE(names[QStringLiteral("logitech-brio")].contains(QStringLiteral("field-of-view")));

    QTemporaryDir user;
    ASSERT_TRUE(user.isValid());
    QJsonObject mine = ledFile();
    mine[QStringLiteral("name")] = QStringLiteral("My LED");
    writeFile(user.filePath(QStringLiteral("logitech.json")), QJsonDocument(mine).toJson());
    // This file has a name but nothing else; its first refusal is expected to be about guid.
    writeFile(user.filePath(QStringLiteral("broken.json")), "{\"name\": \"x\"}");
    // Not a JSON file: it must add no problem, as the count of one below requires.
    writeFile(user.filePath(QStringLiteral("notes.txt")), "not a data file");

    const auto both = ExtensionUnitCatalogue::load({QStringLiteral(CORVANE_SOURCE_DIR "/src/controls/extensions"), user.path()});
    // Exactly one problem, from broken.json; the unreadable file and the replacement add none.
    ASSERT_EQ(both.problems().size(), 1);
    EXPECT_TRUE(both.problems()[0].startsWith(QLatin1String("broken.json: guid:"))) << both.problems()[0].toStdString();
    // The replacement adds no file and the broken one is left out, so the count matches the
    // shipped catalogue's.
    EXPECT_EQ(both.files().size(), shipped.files().size());
    for (const auto& file : both.files()) {
        if (file.baseName == QLatin1String("logitech")) {
            // The user's file is the one kept for this base name.
            EXPECT_EQ(file.displayName, QStringLiteral("My LED"));
        }
    }
}

// A camera's extension unit in memory: answers the class requests of its controls by (selector,
// request code), and records every request.
class FakeExtensionUnit : public UsbInterface {
public:
    // Answers for one selector; an empty vector makes the matching GET request stall.
    struct Control {
        // The byte GET_INFO answers; in the probe test 0x01 yields a read-only control and 0x02
        // yields no control at all.
        uint8_t info = 0x03;
        std::vector<uint8_t> current, minimum, maximum, resolution, defaultValue;
        bool acceptsSet = true;
        // Simulates a camera that changes the value it is sent, so a test can check that the value
        // shown is the value read back.
        uint8_t forcedBits = 0; // bits of byte 0 the camera sets after every SET_CUR
    };
    // Keyed by selector; a selector absent from the map stalls every request.
    std::map<uint8_t, Control> controls;
    // The unit id that the high byte of wIndex must carry; a request to any other unit stalls.
    uint8_t unit = 3;
    struct Request {
        uint8_t bRequest;
        uint8_t selector;
        std::vector<uint8_t> data;
    };
    // Holds every request, refused ones included, with the buffer's bytes at the time of the call;
    // for SET_CUR these are the bytes sent.
    std::vector<Request> log;

    UsbError open() override { return UsbError::Ok; }
    UsbError close() override { return UsbError::Ok; }
    UsbError controlRequest(UsbDevRequest& request) override
    {
        // The selector travels in the high byte of wValue.
        const uint8_t selector = static_cast<uint8_t>(request.wValue >> 8);
        auto* data = static_cast<uint8_t*>(request.pData);
        // Logged before any check, so a stalled request still appears in the log.
        log.push_back({request.bRequest, selector, {data, data + request.wLength}});
        const auto it = controls.find(selector);
        if ((request.wIndex >> 8) != unit || it == controls.end())
            return UsbError::Stall;
        Control& c = it->second;
        // Stalls when there is nothing to answer or the caller's buffer is too small; a larger
        // buffer is accepted, with wLenDone telling how many bytes came.
        const auto answer = [&](const std::vector<uint8_t>& bytes) {
            if (bytes.empty() || request.wLength < bytes.size())
                return UsbError::Stall;
            std::copy(bytes.begin(), bytes.end(), data);
            request.wLenDone = static_cast<uint32_t>(bytes.size());
            return UsbError::Ok;
        };
        switch (request.bRequest) {
        // SET_CUR: stalls unless the control takes writes and the length equals the current
        // value's; forcedBits is then ORed into byte 0.
        case 0x01:
            if (!c.acceptsSet || request.wLength != c.current.size())
                return UsbError::Stall;
            c.current.assign(data, data + request.wLength);
            c.current[0] |= c.forcedBits;
            return UsbError::Ok;
        case 0x81: return answer(c.current);
        case 0x82: return answer(c.minimum);
        case 0x83: return answer(c.maximum);
        case 0x84: return answer(c.resolution);
        // GET_LEN: two bytes, the first the current value's length and the second 0.
        case 0x85: return answer({static_cast<uint8_t>(c.current.size()), 0});
        case 0x86: return answer({c.info});
        case 0x87: return answer(c.defaultValue);
        default: return UsbError::Stall;
        }
    }
};

// Two fields sharing one 3-byte control, as the LED's mode (byte 0) and frequency (byte 2): a
// write of one is read-modify-write, keeps every other bit, and reads back what the camera holds.
TEST(ExtensionUnitControl, WritesAFieldReadModifyWriteKeepingTheOtherBits)
{
    const auto file = parse(ledFile()).value();
    auto unit = std::make_shared<FakeExtensionUnit>();
    // Selector 1 holds 03 5A 14: mode 3 in byte 0 and frequency 0x14 in byte 2. Byte 2 of the
    // maximum, 0xC8, is 200; byte 2 of the default, 0x0A, is 10.
    unit->controls[1] = {0x03, {0x03, 0x5A, 0x14}, {0x00, 0x00, 0x00}, {0x03, 0xFF, 0xC8}, {0x01, 0x01, 0x01},
                         {0x03, 0x00, 0x0A}};
    // Selector 2 holds 3F A5, read as 0xA53F; its bits 4..15 are 0xA53, and sign-extended from 12
    // bits that is 2643 - 4096 = -1453.
    unit->controls[2] = {0x03, {0x3F, 0xA5}, {0x00, 0x80}, {0xF0, 0x7F}, {0x10, 0x00}, {0x00, 0x00}};

    const auto probe = [&](std::size_t index) {
        const auto& d = file.controls[index];
        // Receives the reason whenever probe returns no control.
        QString why;
        auto control = UvcRequestControl::probe(d.info(file.baseName, file.displayName), unit, unit->unit, d.selector, 0,
                                                d.layout, true, &why);
        EXPECT_TRUE(control) << why.toStdString();
        return control;
    };
    auto mode = probe(0);
    auto frequency = probe(1);
    auto tilt = probe(2);
    ASSERT_TRUE(mode && frequency && tilt);

    // Each field read out of the same bytes, ranges and default from the camera's answers.
    EXPECT_EQ(mode->value.load(), 3);
    EXPECT_EQ(frequency->value.load(), 0x14);
    EXPECT_EQ(frequency->info().maximum, 0xC8);
    EXPECT_EQ(frequency->info().defaultValue, 0x0A);
    // Bits 4..15 of A5 3F, signed: 0xA53 -> -1453; its range from bytes 00 80 / F0 7F.
    EXPECT_EQ(tilt->value.load(), -1453);
    // The minimum bytes 00 80 read as 0x8000, whose bits 4..15 give 0x800, that is -2048; the
    // maximum bytes F0 7F give 0x7FF, that is 2047.
    EXPECT_EQ(tilt->info().minimum, -2048);
    EXPECT_EQ(tilt->info().maximum, 2047);

    unit->log.clear();
    ASSERT_EQ(frequency->write(0x28), UsbError::Ok);
    // Read-modify-write: the current bytes are read first, the whole control is sent back with
    // only the field changed, then read again.
    ASSERT_EQ(unit->log.size(), 3u); // GET_CUR, SET_CUR, GET_CUR
    EXPECT_EQ(unit->log[0].bRequest, 0x81);
    EXPECT_EQ(unit->log[1].bRequest, 0x01);
    EXPECT_EQ(unit->log[1].data, (std::vector<uint8_t>{0x03, 0x5A, 0x28})); // mode and byte 1 kept
    EXPECT_EQ(unit->log[2].bRequest, 0x81);

    ASSERT_EQ(mode->write(0), UsbError::Ok);
    // Only byte 0 changes; byte 2 still holds 0x28 from the write before.
    EXPECT_EQ(unit->controls[1].current, (std::vector<uint8_t>{0x00, 0x5A, 0x28}));

    // A field that starts inside a byte: the neighbouring nibbles stay.
    ASSERT_EQ(tilt->write(-1), UsbError::Ok);
    // -1 sets all twelve bits 4..15; with the low nibble F kept, 0xA53F becomes 0xFFFF.
    EXPECT_EQ(unit->controls[2].current, (std::vector<uint8_t>{0xFF, 0xFF}));
    ASSERT_EQ(tilt->write(0x123), UsbError::Ok);
    // 0x123 shifted by four is 0x1230; with the kept low nibble F that gives 0x123F, sent as 3F
    // 12.
    EXPECT_EQ(unit->controls[2].current, (std::vector<uint8_t>{0x3F, 0x12}));

    // What the camera holds after the write is the value shown: it forces the mode's bit 0 on.
    unit->controls[1].forcedBits = 0x01;
    ASSERT_EQ(mode->write(2), UsbError::Ok);
    // 2 is sent, the camera ORs in bit 0 and holds 3, and the GET_CUR after the write makes 3 the
    // control's value.
    EXPECT_EQ(mode->value.load(), 3);
}

TEST(ExtensionUnitControl, ProbeLeavesOutControlsTheCameraDoesNotOfferAsDescribed)
{
    const auto file = parse(ledFile()).value();
    const auto& d = file.controls[1];
    const auto probe = [&](const std::shared_ptr<FakeExtensionUnit>& unit) {
        QString why;
        auto control = UvcRequestControl::probe(d.info(file.baseName, file.displayName), unit, unit->unit, d.selector,
                                                0, d.layout, true, &why);
        return std::make_pair(control, why);
    };
    // Only the current value is given, so the camera stalls MIN, MAX, RES and DEF.
    const FakeExtensionUnit::Control led{0x03, {0x03, 0x00, 0x14}, {}, {}, {}, {}};

    auto wrongLength = std::make_shared<FakeExtensionUnit>();
    wrongLength->controls[1] = led;
    // Four current bytes make GET_LEN report 4 against the file's size of 3.
    wrongLength->controls[1].current.push_back(0); // GET_LEN says 4
    const auto [none, lengthWhy] = probe(wrongLength);
    EXPECT_FALSE(none);
    EXPECT_EQ(lengthWhy, QStringLiteral("the camera's control has 4 bytes, not 3"));

    auto noGet = std::make_shared<FakeExtensionUnit>();
    noGet->controls[1] = led;
    noGet->controls[1].info = 0x02;
    // With GET_INFO answering 0x02, probe returns no control.
    EXPECT_FALSE(probe(noGet).first);

    auto absent = std::make_shared<FakeExtensionUnit>();
    // No control at selector 1, so every request stalls and probe returns nothing.
    EXPECT_FALSE(probe(absent).first);

    // No MIN/MAX answered: the file's range stays; read-only where the camera takes no SET.
    auto getOnly = std::make_shared<FakeExtensionUnit>();
    getOnly->controls[1] = led;
    // With GET_INFO answering 0x01 and no MIN or MAX, the control stays with the file's 0..200
    // range and is read-only.
    getOnly->controls[1].info = 0x01;
    const auto [control, why] = probe(getOnly);
    ASSERT_TRUE(control) << why.toStdString();
    EXPECT_EQ(control->info().minimum, 0);
    EXPECT_EQ(control->info().maximum, 200);
    EXPECT_TRUE(control->info().has(ControlFlag::readOnly));
}

} // namespace
