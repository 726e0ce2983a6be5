#include "SimulatorTestSupport.h"

#include "simulator/SimulatedDescriptorBlock.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

#include <functional>

namespace {

struct ShippedModel {
    const char* file;
    uint8_t cameraTerminal;
    uint8_t processingUnit;
    int controlCount;
};

class ShippedModelTest : public ::testing::TestWithParam<ShippedModel> {};

// Every shipped model loads, and its descriptor is a complete block whose video-control
// interface holds the terminal and unit IDs the model's controls are addressed to.
TEST_P(ShippedModelTest, LoadsWithConsistentDescriptor)
{
    const auto& p = GetParam();
    auto camera = loadModel(p.file);
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->cameraTerminalID(), p.cameraTerminal);
    EXPECT_EQ(camera->processingUnitID(), p.processingUnit);
    EXPECT_EQ(camera->videoControlInterface(), 0);

    const auto& block = camera->configurationDescriptor();
    ASSERT_GE(block.size(), 9u);
    EXPECT_EQ(block[2] | (block[3] << 8), static_cast<int>(block.size()));
    SimulatedDescriptorBlock parsed(block);
    EXPECT_TRUE(parsed.error().isEmpty()) << parsed.error().toStdString();
    EXPECT_EQ(parsed.descriptors()[1][1], 0x0B) << "an interface association comes first";
    bool hasStreaming = false;
    for (const auto& i : parsed.interfaces())
        hasStreaming = hasStreaming || (i.interfaceClass == 0x0E && i.interfaceSubClass == 0x02);
    EXPECT_TRUE(hasStreaming);

    EXPECT_EQ(modelObject(p.file).value(QStringLiteral("controls")).toArray().size(), p.controlCount);
    EXPECT_EQ(camera->modelID(), QStringLiteral("UVC Camera VendorID_%1 ProductID_%2").arg(camera->vendorId()).arg(camera->productId()));
}

INSTANTIATE_TEST_SUITE_P(Models, ShippedModelTest,
                         ::testing::Values(ShippedModel{kHdModel, 1, 2, 23}, ShippedModel{kBasicModel, 1, 3, 14},
                                           ShippedModel{kPtzModel, 1, 3, 15}),
                         [](const auto& info) { return QFileInfo(QString::fromLatin1(info.param.file)).baseName().remove('-').toStdString(); });

TEST(SimulatedCameraModel, DefaultModelFilesAreTheShippedOnes)
{
    QStringList names;
    for (const QString& path : SimulatedCamera::defaultModelFiles()) {
        EXPECT_TRUE(SimulatedCamera::fromModelFile(path).hasValue()) << path.toStdString();
        names << QFileInfo(path).fileName();
    }
    EXPECT_TRUE(names.contains(QLatin1String(kHdModel)));
    EXPECT_TRUE(names.contains(QLatin1String(kBasicModel)));
    EXPECT_TRUE(names.contains(QLatin1String(kPtzModel)));
}

// The basic model's extension unit and output terminal come before its input terminal, as in
// the real Sonix block it is built from.
TEST(SimulatedCameraModel, BasicModelKeepsTheSonixOrder)
{
    auto camera = loadModel(kBasicModel);
    ASSERT_TRUE(camera);
    uint8_t vc = 0xFF;
    std::vector<SimulatedDescriptorBlock::Entity> entities;
    QString problem;
    ASSERT_TRUE(SimulatedDescriptorBlock(camera->configurationDescriptor()).videoControl(vc, entities, problem));
    ASSERT_EQ(entities.size(), 4u);
    EXPECT_EQ(entities[0].subtype, 0x03);
    EXPECT_EQ(entities[1].subtype, 0x06);
    EXPECT_EQ(entities[2].subtype, 0x02);
    EXPECT_EQ(entities[3].subtype, 0x05);
}

struct MalformedCase {
    const char* description;
    std::function<void(QJsonObject&)> mutate;
    const char* expectedError; // a part of the message
};

void replaceControl(QJsonObject& root, const char* name, const std::function<void(QJsonObject&)>& edit)
{
    QJsonArray controls = root.value(QStringLiteral("controls")).toArray();
    for (int i = 0; i < controls.size(); ++i) {
        QJsonObject c = controls[i].toObject();
        if (c.value(QStringLiteral("name")).toString() == QLatin1String(name)) {
            edit(c);
            controls[i] = c;
        }
    }
    root[QStringLiteral("controls")] = controls;
}

class MalformedModelTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedModelTest, IsRejectedWithAReason)
{
    QJsonObject root = modelObject(kHdModel);
    GetParam().mutate(root);
    const auto result = SimulatedCamera::fromJson(QJsonDocument(root).toJson());
    ASSERT_FALSE(result.hasValue());
    EXPECT_TRUE(result.error().contains(QLatin1String(GetParam().expectedError), Qt::CaseInsensitive))
        << result.error().toStdString();
    EXPECT_FALSE(result.error().contains(QLatin1Char('\n'))) << "one line: " << result.error().toStdString();
}

void setDescriptor(QJsonObject& root, const QByteArray& hex) { root[QStringLiteral("configurationDescriptor")] = QString::fromLatin1(hex); }

QByteArray hdDescriptorWith(const std::function<void(QByteArray&)>& edit)
{
    QByteArray bytes = QByteArray::fromHex(modelObject(kHdModel).value(QStringLiteral("configurationDescriptor")).toString().toLatin1());
    edit(bytes);
    return bytes.toHex();
}

// A white-balance component of two 2-byte fields, edited before it is added.
void addComponent(QJsonObject& root, const std::function<void(QJsonObject&)>& edit)
{
    QJsonObject c{{QStringLiteral("type"), QStringLiteral("fields")},
                  {QStringLiteral("unit"), 2},
                  {QStringLiteral("selector"), 12},
                  {QStringLiteral("length"), 4},
                  {QStringLiteral("fields"), QJsonArray{QStringLiteral("u16"), QStringLiteral("u16")}},
                  {QStringLiteral("minimum"), QJsonArray{0, 0}},
                  {QStringLiteral("maximum"), QJsonArray{1023, 1023}},
                  {QStringLiteral("resolution"), QJsonArray{1, 1}},
                  {QStringLiteral("default"), QJsonArray{512, 512}},
                  {QStringLiteral("current"), QJsonArray{512, 512}}};
    edit(c);
    QJsonArray controls = root.value(QStringLiteral("controls")).toArray();
    controls.append(c);
    root[QStringLiteral("controls")] = controls;
}

const MalformedCase kMalformedCases[] = {
    {"fields longer than the control",
     [](QJsonObject& r) {
         addComponent(r, [](QJsonObject& c) { c[QStringLiteral("length")] = 3; });
     },
     "take 4 byte(s), not the control's 3"},
    {"unknown field kind",
     [](QJsonObject& r) {
         addComponent(r, [](QJsonObject& c) { c[QStringLiteral("fields")] = QJsonArray{QStringLiteral("u16"), QStringLiteral("x")}; });
     },
     "\"fields\" must be"},
    {"fields value of the wrong count",
     [](QJsonObject& r) { addComponent(r, [](QJsonObject& c) { c[QStringLiteral("default")] = QJsonArray{1}; }); },
     "array of 2 integers"},
    {"field value wider than its field",
     [](QJsonObject& r) { addComponent(r, [](QJsonObject& c) { c[QStringLiteral("maximum")] = QJsonArray{70000, 1}; }); },
     "array of 2 integers"},
    {"field minimum above its maximum",
     [](QJsonObject& r) { addComponent(r, [](QJsonObject& c) { c[QStringLiteral("minimum")] = QJsonArray{1024, 0}; }); },
     "above maximum in a field"},

    {"missing name", [](QJsonObject& r) { r.remove(QStringLiteral("name")); }, "name"},
    {"vendor id too large", [](QJsonObject& r) { r[QStringLiteral("vendorId")] = 70000; }, "vendorId"},
    {"product id a string", [](QJsonObject& r) { r[QStringLiteral("productId")] = QStringLiteral("0x1"); }, "productId"},
    {"descriptor not hex", [](QJsonObject& r) { setDescriptor(r, "09020z"); }, "hex"},
    {"descriptor odd digits", [](QJsonObject& r) { setDescriptor(r, "090"); }, "hex"},
    {"descriptor empty", [](QJsonObject& r) { setDescriptor(r, ""); }, "hex"},
    {"descriptor white space only", [](QJsonObject& r) { setDescriptor(r, " \n\t "); }, "hex"},
    // Only ASCII white space separates digits; a no-break space is a wrong character.
    {"descriptor with a no-break space",
     [](QJsonObject& r) { r[QStringLiteral("configurationDescriptor")] = QStringLiteral("09\u00A002"); }, "hex"},
    {"descriptor truncated",
     [](QJsonObject& r) { setDescriptor(r, hdDescriptorWith([](QByteArray& b) { b.chop(5); })); }, "wTotalLength"},
    {"descriptor with a zero length",
     [](QJsonObject& r) { setDescriptor(r, hdDescriptorWith([](QByteArray& b) { b[9] = 0; })); }, "length 0"},
    {"header total wrong",
     [](QJsonObject& r) {
         setDescriptor(r, hdDescriptorWith([](QByteArray& b) {
             const int header = b.indexOf(QByteArray::fromHex("0d240150"));
             b[header + 5] = static_cast<char>(b[header + 5] + 1);
         }));
     },
     "header"},
    {"no video-control interface",
     [](QJsonObject& r) { setDescriptor(r, hdDescriptorWith([](QByteArray& b) { b[17 + 6] = 0x7F; })); }, "video-control"},
    {"controls not an array", [](QJsonObject& r) { r[QStringLiteral("controls")] = 3; }, "controls"},
    {"unit not in descriptor",
     [](QJsonObject& r) { replaceControl(r, "brightness", [](QJsonObject& c) { c[QStringLiteral("unit")] = 9; }); }, "unit 9"},
    {"value wider than the control",
     [](QJsonObject& r) { replaceControl(r, "powerLineFrequency", [](QJsonObject& c) { c[QStringLiteral("maximum")] = 300; }); },
     "does not fit"},
    {"fractional value",
     [](QJsonObject& r) { replaceControl(r, "brightness", [](QJsonObject& c) { c[QStringLiteral("default")] = 1.5; }); },
     "integer"},
    {"unsigned range that is negative at its width",
     [](QJsonObject& r) {
         replaceControl(r, "brightness", [](QJsonObject& c) { c[QStringLiteral("maximum")] = 65535; });
     },
     "minimum is above maximum"},
    {"current outside range",
     [](QJsonObject& r) { replaceControl(r, "brightness", [](QJsonObject& c) { c[QStringLiteral("current")] = 300; }); },
     "valid values"},
    {"missing maximum",
     [](QJsonObject& r) { replaceControl(r, "contrast", [](QJsonObject& c) { c.remove(QStringLiteral("maximum")); }); },
     "maximum"},
    {"pan/tilt not a pair",
     [](QJsonObject& r) { replaceControl(r, "panTiltAbsolute", [](QJsonObject& c) { c[QStringLiteral("default")] = 0; }); },
     "[pan, tilt]"},
    {"pan/tilt of four bytes",
     [](QJsonObject& r) { replaceControl(r, "panTiltAbsolute", [](QJsonObject& c) { c[QStringLiteral("length")] = 4; }); },
     "8 bytes"},
    {"bitmap default of two modes",
     [](QJsonObject& r) { replaceControl(r, "aeMode", [](QJsonObject& c) { c[QStringLiteral("default")] = 3; }); },
     "valid values"},
    {"unknown type",
     [](QJsonObject& r) { replaceControl(r, "gain", [](QJsonObject& c) { c[QStringLiteral("type")] = QStringLiteral("float"); }); },
     "type"},
    {"control name with a line break",
     [](QJsonObject& r) {
         replaceControl(r, "contrast", [](QJsonObject& c) {
             c[QStringLiteral("name")] = QStringLiteral("con\ntrast\r");
             c.remove(QStringLiteral("maximum"));
         });
     },
     "maximum"},
    {"same control twice",
     [](QJsonObject& r) {
         QJsonArray controls = r.value(QStringLiteral("controls")).toArray();
         controls.append(controls[0]);
         r[QStringLiteral("controls")] = controls;
     },
     "twice"},
};

INSTANTIATE_TEST_SUITE_P(Cases, MalformedModelTest, ::testing::ValuesIn(kMalformedCases),
                         [](const auto& info) {
                             std::string name;
                             for (char c : std::string(info.param.description))
                                 if (std::isalnum(static_cast<unsigned char>(c)))
                                     name += c;
                             return name;
                         });

TEST(SimulatedCameraModel, NotJsonOrNotAnObjectIsRejected)
{
    for (const char* text : {"", "{", "[1,2]", "null", "\xff\xfe"}) {
        const auto result = SimulatedCamera::fromJson(QByteArray(text));
        EXPECT_FALSE(result.hasValue()) << text;
        if (!result.hasValue()) {
            EXPECT_FALSE(result.error().isEmpty());
        }
    }
}

TEST(SimulatedCameraModel, MissingFileNamesThePath)
{
    const auto result = SimulatedCamera::fromModelFile(QStringLiteral("/nonexistent/camera.json"));
    ASSERT_FALSE(result.hasValue());
    EXPECT_TRUE(result.error().contains(QLatin1String("/nonexistent/camera.json")));
}

// A descriptor may be laid out for reading: ASCII white space anywhere, even inside a pair, and
// either letter case give the same bytes as the compact form.
TEST(SimulatedCameraModel, DescriptorWhiteSpaceAndLetterCaseAreIgnored)
{
    QJsonObject root = modelObject(kHdModel);
    const QString compact = root.value(QStringLiteral("configurationDescriptor")).toString().remove(QLatin1Char(' '));
    const auto reference = SimulatedCamera::fromJson(QJsonDocument(root).toJson());
    ASSERT_TRUE(reference.hasValue()) << reference.error().toStdString();

    QString spread;
    for (qsizetype i = 0; i < compact.size(); ++i) {
        spread += i % 2 ? compact.at(i).toUpper() : compact.at(i).toLower();
        spread += QLatin1String(i % 7 == 0 ? "\n\t" : i % 3 == 0 ? " " : i % 5 == 0 ? "\r\v\f" : "");
    }
    root[QStringLiteral("configurationDescriptor")] = QStringLiteral("  ") + spread + QStringLiteral("\n");
    const auto spreadOut = SimulatedCamera::fromJson(QJsonDocument(root).toJson());
    ASSERT_TRUE(spreadOut.hasValue()) << spreadOut.error().toStdString();
    EXPECT_EQ(spreadOut.value()->configurationDescriptor(), reference.value()->configurationDescriptor());
}

// Real cameras' descriptor blocks are accepted as they are, so a model can be made from a dump.
TEST(SimulatedCameraModel, RealDescriptorBlocksAreAccepted)
{
    for (const char* file : {"logitech_c270.json", "sonix_canyon_cne_cwc2.json"}) {
        QFile f(QStringLiteral(CORVANE_REALCAMS_DIR "/") + QLatin1String(file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QJsonObject real = QJsonDocument::fromJson(f.readAll()).object();
        QJsonObject model;
        model[QStringLiteral("name")] = real.value(QStringLiteral("name"));
        model[QStringLiteral("uniqueID")] = QStringLiteral("real");
        model[QStringLiteral("vendorId")] = real.value(QStringLiteral("idVendor"));
        model[QStringLiteral("productId")] = real.value(QStringLiteral("idProduct"));
        model[QStringLiteral("configurationDescriptor")] = real.value(QStringLiteral("config_descriptor_hex"));
        model[QStringLiteral("controls")] = QJsonArray();
        const auto camera = SimulatedCamera::fromJson(QJsonDocument(model).toJson());
        ASSERT_TRUE(camera.hasValue()) << file << ": " << camera.error().toStdString();
        const QJsonObject expected = real.value(QStringLiteral("expected")).toObject();
        EXPECT_EQ(camera.value()->cameraTerminalID(), expected.value(QStringLiteral("camera_terminal_id")).toInt());
        EXPECT_EQ(camera.value()->processingUnitID(), expected.value(QStringLiteral("processing_unit_id")).toInt());
    }
}

} // namespace

namespace {

// The troublesome model loads with --simulate=FILE and misbehaves as its file says: slow
// answers, a GET_CUR refused while GET_INFO answers, a short answer. (Its gamma, which times out
// after 5 s, is not asked here.)
TEST(SimulatedCameraModel, TroublesomeModelLoadsAndMisbehavesAsDescribed)
{
    auto loaded = SimulatedCamera::fromModelFile(
        QStringLiteral(CORVANE_SIMULATOR_MODELS_DIR "/troublesome/troublesome-webcam.json"));
    ASSERT_TRUE(loaded) << loaded.error().toStdString();
    auto camera = loaded.value();
    for (const QString& file : SimulatedCamera::defaultModelFiles())
        EXPECT_FALSE(file.endsWith(QLatin1String("troublesome-webcam.json"))) << "kept out of the default set";
    const uint8_t pu = static_cast<uint8_t>(camera->processingUnitID());
    auto interface = camera->createInterface(camera->videoControlInterface());
    const auto get = [&](uint8_t request, uint8_t selector, uint16_t length, uint32_t& done) {
        uint8_t data[8] = {};
        UsbDevRequest r;
        r.bmRequestType = 0xA1;
        r.bRequest = request;
        r.wValue = static_cast<uint16_t>(selector << 8);
        r.wIndex = static_cast<uint16_t>((pu << 8) | camera->videoControlInterface());
        r.wLength = length;
        r.pData = data;
        const UsbError result = interface->controlRequest(r);
        done = r.wLenDone;
        return result;
    };
    uint32_t done = 0;
    EXPECT_EQ(get(0x86, 0x0B, 1, done), UsbError::Ok) << "white-balance auto answers GET_INFO";
    EXPECT_EQ(get(0x81, 0x0B, 1, done), UsbError::Stall) << "but refuses GET_CUR";
    EXPECT_EQ(get(0x81, 0x08, 2, done), UsbError::Ok);
    EXPECT_EQ(done, 1u) << "sharpness answers one byte short";
}

} // namespace
