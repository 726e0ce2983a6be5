#include "UVC/FakeUsbInterface.h"
#include "UVC/UVCDevice.h"
#include "controls/StandardControlCatalog.h"
#include "simulator/SimulatedCamera.h"
#include "support/TestCameras.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>

// How a standard control is asked about before it is offered (GET_INFO first, the range and
// default where the camera gives them), and the further set a camera ends with.

namespace {

using StandardControlCatalog::Row;
using StandardControlCatalog::Source;
using B = std::vector<uint8_t>;

constexpr uint8_t kUnit = 2;

const Row& row(const char* name)
{
    const Row* found = StandardControlCatalog::find(QString::fromLatin1(name));
    if (!found)
        throw std::logic_error(name);
    return *found;
}

struct ProbeCase {
    const char* what;
    const char* control;
    // The camera's answers (GET_INFO, MIN, MAX, RES, DEF, CUR); absent ones stall.
    std::optional<B> info, minimum, maximum, resolution, defaultValue, current;
    bool offered;
    uint32_t flags = 0;
    int64_t wantMinimum = 0, wantMaximum = 0, wantStep = 1;
    std::optional<int64_t> wantDefault; // nullopt: hasDefault false
    std::optional<int64_t> wantValue;   // nullopt: no value known
};

const ProbeCase kProbes[] = {
    {"a control the camera does not answer is absent", "gamma", {}, {}, {}, {}, {}, {}, false},
    {"a value control without GET stays hidden", "gamma", B{0x02}, B{0, 0}, B{0xFF, 0}, B{1, 0}, B{1, 0}, B{1, 0},
     false},
    {"a value control with neither GET nor SET is absent", "privacy", B{0x00}, {}, {}, {}, B{0}, B{0}, false},
    {"range, step, default and value are the camera's, signed where the value is", "hue", B{0x03}, B{0x4C, 0xFF},
     B{0xB4, 0x00}, B{0x0A, 0x00}, B{0xF6, 0xFF}, B{0x14, 0x00}, true, 0, -180, 180, 10, -10, 20},
    {"a refused GET_DEF leaves the default unknown, the range taken", "digitalMultiplier", B{0x03}, B{100, 0},
     B{0x90, 0x01}, B{10, 0}, {}, B{200, 0}, true, 0, 100, 400, 10, std::nullopt, 200},
    {"a field takes its own bits of the range", "whiteBalanceRed", B{0x03}, B{0, 0, 0x10, 0}, B{0xFF, 0x03, 0x00, 0x08},
     B{1, 0, 2, 0}, B{0, 2, 0, 4}, B{0x11, 0x22, 0x33, 0x04}, true, 0, 16, 0x800, 2, 0x400, 0x433},
    {"a relative move needs only SET: offered write-only, the speeds its range", "panRelative", B{0x02},
     B{0, 2, 0, 1}, B{0, 20, 0, 9}, B{0, 2, 0, 1}, {}, {}, true, writeOnly, 2, 20, 2, std::nullopt, std::nullopt},
    {"a relative move without SET is absent", "zoomRelative", B{0x01}, B{0, 0, 1}, B{0, 0, 7}, B{0, 0, 1}, {}, {},
     false},
    {"a relative move without a speed keeps its one speed", "irisRelative", B{0x03}, {}, {}, {}, {}, {}, true, 0, 1,
     1, 1, std::nullopt, std::nullopt},
    {"a lock status stays read-only (and re-read) whatever GET_INFO says", "analogLockStatus", B{0x03}, {}, {}, {},
     B{0}, B{1}, true, readOnly | volatileValue, 0, 1, 1, 0, 1},
    {"disabled by its automatic mode and updated by the camera", "whiteBalanceBlue", B{0x0F}, B{0, 0, 0, 0},
     B{0xFF, 0x03, 0xFF, 0x03}, B{1, 0, 1, 0}, B{0, 2, 0, 2}, B{0x20, 0x01, 0, 0}, true, inactive | volatileValue, 0,
     1023, 1, 512, 288},
};

TEST(StandardControlProbe, AsksGetInfoFirstAndTakesWhatTheCameraGives)
{
    for (const ProbeCase& c : kProbes) {
        SCOPED_TRACE(c.what);
        const Row& r = row(c.control);
        auto fake = std::make_shared<FakeUsbInterface>();
        const std::pair<UVCRequestCodes, const std::optional<B>*> answers[] = {
            {UVCRequestCodes::getInfo, &c.info},          {UVCRequestCodes::getMinimum, &c.minimum},
            {UVCRequestCodes::getMaximum, &c.maximum},    {UVCRequestCodes::getRessolution, &c.resolution},
            {UVCRequestCodes::getDefault, &c.defaultValue}, {UVCRequestCodes::getCurrent, &c.current},
        };
        for (const auto& [code, bytes] : answers) {
            if (bytes->has_value())
                fake->answer(code, r.selector, **bytes);
        }
        auto control = UvcRequestControl::probe(StandardControlCatalog::info(r), fake, kUnit, r.selector, 0, r.layout,
                                                false);
        ASSERT_FALSE(fake->log.empty());
        EXPECT_EQ(fake->log.front().bRequest, rawValue(UVCRequestCodes::getInfo));
        for (const auto& record : fake->log)
            EXPECT_NE(record.bRequest, rawValue(UVCRequestCodes::setCurrent)) << "a probe never writes";
        if (!c.offered) {
            EXPECT_FALSE(control);
            EXPECT_EQ(fake->log.size(), 1u) << "nothing more is asked of an absent control";
            continue;
        }
        ASSERT_TRUE(control);
        const ControlInfo& info = control->info();
        EXPECT_EQ(info.flags, c.flags);
        EXPECT_EQ(info.minimum, c.wantMinimum);
        EXPECT_EQ(info.maximum, c.wantMaximum);
        EXPECT_EQ(info.step, c.wantStep);
        EXPECT_EQ(info.hasDefault, c.wantDefault.has_value());
        if (c.wantDefault)
            EXPECT_EQ(info.defaultValue, *c.wantDefault);
        EXPECT_EQ(control->hasKnownValue.load(), c.wantValue.has_value());
        if (c.wantValue)
            EXPECT_EQ(control->value.load(), *c.wantValue);
    }
}

// The further set a simulated camera with every standard control ends with, reached as the
// application reaches a camera.
class EveryStandardControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto loaded = SimulatedCamera::fromModelFile(
            QStringLiteral(CORVANE_SIMULATOR_MODELS_DIR "/every-control/every-standard-control.json"));
        ASSERT_TRUE(loaded.hasValue()) << loaded.error().toStdString();
        camera = loaded.value();
        auto created = UVCDevice::create(camera->platformDevice());
        ASSERT_TRUE(created.hasValue());
        device = std::move(created).value();
        camera->clearLog();
        device->probeMoreControls();
    }

    std::shared_ptr<CameraControl> control(const char* name) const
    {
        auto found = device->moreControls->find(QString::fromLatin1(name));
        if (!found)
            ADD_FAILURE() << name << " is not offered";
        return found;
    }

    std::shared_ptr<SimulatedCamera> camera;
    std::unique_ptr<UVCDevice> device;
};

TEST_F(EveryStandardControl, OffersEveryStandardControlButTheSettingsInCatalogueOrder)
{
    std::vector<std::string> expected;
    for (const Row& r : StandardControlCatalog::rows()) {
        if (r.source != Source::setting)
            expected.push_back(r.name);
    }
    std::vector<std::string> offered;
    for (const auto& c : device->moreControls->controls())
        offered.push_back(c->name().toStdString());
    EXPECT_EQ(offered, expected);
    EXPECT_EQ(device->moreControls->groups(), (QStringList{QStringLiteral("camera"), QStringLiteral("image")}));
}

TEST_F(EveryStandardControl, TheFixedSetsControlsCostNoFurtherTransfer)
{
    std::set<std::pair<uint8_t, uint8_t>> asked;
    for (const auto& record : camera->requestLog())
        asked.insert({record.unit(), record.selector()});
    for (const Row& r : StandardControlCatalog::rows()) {
        const uint8_t unit = r.unit == StandardControlCatalog::Unit::cameraTerminal ? camera->cameraTerminalID()
                                                                                     : camera->processingUnitID();
        const bool wasAsked = asked.count({unit, r.selector}) > 0;
        EXPECT_EQ(wasAsked, r.source == Source::probed) << r.name;
    }
    // The wrapped ones hold what the fixed set read.
    EXPECT_EQ(control("hue")->value.load(), device->properties.hue->current());
    EXPECT_TRUE(control("hue")->hasKnownValue);
    EXPECT_EQ(control("hue")->info().minimum, device->properties.hue->minimum);
    EXPECT_EQ(control("gamma")->info().maximum, device->properties.gamma->maximum);
}

TEST_F(EveryStandardControl, ValuesFlagsAndWritesReachTheCamera)
{
    const uint8_t pu = camera->processingUnitID();
    const uint8_t ct = camera->cameraTerminalID();
    EXPECT_EQ(control("whiteBalanceBlue")->value.load(), 400);
    EXPECT_EQ(control("whiteBalanceRed")->value.load(), 600);
    EXPECT_EQ(control("whiteBalanceRed")->info().maximum, 1023);
    EXPECT_TRUE(control("analogVideoStandard")->info().has(readOnly));
    EXPECT_EQ(control("analogVideoStandard")->value.load(), 2);
    EXPECT_TRUE(control("analogLockStatus")->info().has(volatileValue));
    EXPECT_TRUE(control("privacy")->info().has(volatileValue));
    // The model's exposure is in aperture priority, which holds the exposure time.
    EXPECT_TRUE(control("exposureTimeRelative")->info().has(inactive));
    EXPECT_EQ(control("panRelative")->info().maximum, 15);
    EXPECT_EQ(control("tiltRelative")->info().maximum, 10);

    // One field of the white-balance component: the other keeps the camera's value.
    ASSERT_EQ(control("whiteBalanceRed")->write(800), UsbError::Ok);
    EXPECT_EQ(camera->currentValue(pu, 0x0C), (800 << 16) | 400);
    EXPECT_EQ(control("whiteBalanceRed")->value.load(), 800);

    ASSERT_EQ(control("hue")->write(-20), UsbError::Ok);
    EXPECT_EQ(camera->currentValue(pu, 0x06), -20);

    camera->clearLog();
    ASSERT_EQ(control("zoomRelative")->write(-3), UsbError::Ok);
    ASSERT_EQ(control("zoomRelative")->write(0), UsbError::Ok);
    EXPECT_EQ(control("zoomRelative")->write(9), UsbError::Stall) << "beyond the camera's fastest";
    const auto sent = TestCameras::setRequests(*camera);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], (TestCameras::Sent{ct, 0x0C, B{0xFF, 0x00, 0x03}, true}));
    EXPECT_EQ(sent[1], (TestCameras::Sent{ct, 0x0C, B{0x00, 0x00, 0x00}, true}));
    EXPECT_FALSE(sent[2].accepted);
    EXPECT_EQ(control("analogVideoStandard")->write(1), UsbError::NotSupported);
}

TEST(StandardControlProbe, ShippedCameraOffersTheFixedSetsEightWithoutATransfer)
{
    auto camera = TestCameras::loadModel(TestCameras::kHdModel);
    ASSERT_TRUE(camera);
    auto created = UVCDevice::create(camera->platformDevice());
    ASSERT_TRUE(created.hasValue());
    auto device = std::move(created).value();
    camera->clearLog();
    device->probeMoreControls();
    QStringList names;
    for (const auto& c : device->moreControls->controls())
        names << c->name();
    EXPECT_EQ(names, (QStringList{"scanningMode", "exposurePriority", "irisAbsolute", "rollAbsolute", "hue", "gamma",
                                  "hueAuto", "contrastAuto"}));
    // Only the controls the camera lacks are asked about, each with one GET_INFO: a control of
    // two fields (pan and tilt, blue and red) once.
    std::vector<std::pair<uint8_t, uint8_t>> asked;
    for (const auto& record : camera->requestLog()) {
        EXPECT_EQ(record.bRequest, rawValue(UVCRequestCodes::getInfo));
        asked.emplace_back(record.unit(), record.selector());
    }
    EXPECT_EQ(asked, (std::vector<std::pair<uint8_t, uint8_t>>{{1, 0x05}, {1, 0x07}, {1, 0x0A}, {1, 0x0C}, {1, 0x0E},
                                                               {1, 0x10}, {1, 0x11}, {1, 0x12}, {2, 0x0C}, {2, 0x0D},
                                                               {2, 0x0E}, {2, 0x0F}, {2, 0x11}, {2, 0x12}}));
}

// A transport whose driver lists its own controls.
class DriverInterface : public FakeUsbInterface {
public:
    std::vector<std::shared_ptr<CameraControl>> list;
    std::vector<std::shared_ptr<CameraControl>> driverControls() override { return list; }
};

class DriverControl : public CameraControl {
public:
    using CameraControl::CameraControl;

protected:
    UsbError readValue(int64_t& value) override
    {
        value = 1;
        return UsbError::Ok;
    }
    UsbError writeValue(int64_t&) override { return UsbError::Ok; }
};

TEST(StandardControlProbe, ADriversListIsTakenAsItIsWithoutAClassRequest)
{
    auto transport = std::make_shared<DriverInterface>();
    ControlInfo info;
    info.name = QStringLiteral("hue");
    info.group = QStringLiteral("User Controls");
    transport->list.push_back(std::make_shared<DriverControl>(info));
    transport->integerControl(rawValue(UVCProcessingUnit::gamma), 2, 1, 300, 1, 100, 100);
    UVCDevice device(transport, 2, 1, 0);
    transport->log.clear();
    device.probeMoreControls();
    EXPECT_TRUE(transport->log.empty());
    ASSERT_EQ(device.moreControls->controls().size(), 1u);
    EXPECT_EQ(device.moreControls->controls().front()->info().group, QStringLiteral("User Controls"));
}

} // namespace
