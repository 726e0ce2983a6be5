#include "SimulatorTestSupport.h"

#include "platform/capture/VideoInput.h"
#include "simulator/SimulatedBus.h"
#include "simulator/SimulatedCameraDiscovery.h"
#include "simulator/SimulatedDeviceAccess.h"
#include "simulator/SimulatedDeviceHandle.h"
#include "UVC/UVCDevice.h"

#include <QJsonArray>
#include <QSignalSpy>

namespace {

constexpr UsbFindInterfaceRequest kVideoControl{0x0E, 0x01, UsbFindInterfaceRequest::kDontCare, UsbFindInterfaceRequest::kDontCare};
constexpr UsbFindInterfaceRequest kVideoStreaming{0x0E, 0x02, UsbFindInterfaceRequest::kDontCare, UsbFindInterfaceRequest::kDontCare};
constexpr UsbFindInterfaceRequest kAnything{};

std::unique_ptr<UsbDeviceAccess> openThroughHandle(SimulatedCamera& camera)
{
    const PlatformCaptureDevice device = camera.platformDevice();
    return device.handle->openUsbDevice(camera.vendorId(), camera.productId());
}

SimulatedCamera* cameraOf(const std::unique_ptr<UsbDeviceAccess>& access)
{
    auto* simulated = dynamic_cast<SimulatedDeviceAccess*>(access.get());
    return simulated ? simulated->camera().get() : nullptr;
}

TEST(SimulatedDeviceAccess, ListsInterfacesFromTheDescriptor)
{
    auto hd = loadModel(kHdModel);
    auto basic = loadModel(kBasicModel);
    ASSERT_TRUE(hd && basic);
    SimulatedDeviceAccess hdAccess(hd);
    EXPECT_EQ(hdAccess.matchingInterfaces(kVideoControl), (Bytes{0}));
    EXPECT_EQ(hdAccess.matchingInterfaces(kVideoStreaming), (Bytes{1})) << "one entry however many alternate settings";
    EXPECT_EQ(hdAccess.matchingInterfaces(kAnything), (Bytes{0, 1}));
    UsbFindInterfaceRequest alternateOne = kVideoStreaming;
    alternateOne.bAlternateSetting = 1;
    EXPECT_EQ(hdAccess.matchingInterfaces(alternateOne), (Bytes{1}));
    alternateOne.bAlternateSetting = 9;
    EXPECT_TRUE(hdAccess.matchingInterfaces(alternateOne).empty());

    // The Sonix-based block has an audio function after the video one.
    SimulatedDeviceAccess basicAccess(basic);
    EXPECT_EQ(basicAccess.matchingInterfaces(kAnything), (Bytes{0, 1, 2, 3}));
    EXPECT_EQ(basicAccess.matchingInterfaces(UsbFindInterfaceRequest{0x01, 0x01, UsbFindInterfaceRequest::kDontCare,
                                                                     UsbFindInterfaceRequest::kDontCare}),
              (Bytes{2}));
}

TEST(SimulatedDeviceAccess, GivesInterfacesAndTheWholeBlock)
{
    auto camera = loadModel(kPtzModel);
    ASSERT_TRUE(camera);
    SimulatedDeviceAccess access(camera);

    uint8_t count = 0;
    EXPECT_EQ(access.numberOfConfigurations(count), UsbError::Ok);
    EXPECT_EQ(count, 1);
    std::vector<uint8_t> block;
    EXPECT_EQ(access.configurationDescriptor(0, block), UsbError::Ok);
    EXPECT_EQ(block, camera->configurationDescriptor());
    EXPECT_NE(access.configurationDescriptor(1, block), UsbError::Ok);

    auto interface = access.interface(0);
    ASSERT_TRUE(interface.hasValue());
    uint8_t info = 0;
    UsbDevRequest request{0xA1, req::getInfo, 0x0B00, 0x0100, 1, &info, 0};
    EXPECT_EQ(interface.value()->controlRequest(request), UsbError::Ok);
    EXPECT_EQ(info, 0x03);
    EXPECT_FALSE(access.interface(7).hasValue());
}

// Whatever block a camera reports, reading it never leaves the block.
TEST(SimulatedDeviceAccess, MalformedBlocksAreReadSafely)
{
    auto camera = loadModel(kHdModel);
    ASSERT_TRUE(camera);
    const auto good = camera->configurationDescriptor();
    std::vector<std::vector<uint8_t>> blocks = {
        {},
        {0x09, 0x02},
        {0x09, 0x02, 0xFF, 0x00, 0x01, 0x01, 0x00, 0x80, 0xFA},           // total beyond the bytes
        {0x09, 0x02, 0x0C, 0x00, 0x01, 0x01, 0x00, 0x80, 0xFA, 0x00, 0x04, 0x00}, // zero length
        {0x09, 0x02, 0x0D, 0x00, 0x01, 0x01, 0x00, 0x80, 0xFA, 0x09, 0x04, 0x00, 0x00}, // runs past the end
    };
    auto truncated = good;
    truncated.resize(good.size() / 2);
    blocks.push_back(truncated);
    for (const auto& block : blocks) {
        camera->setConfigurationDescriptor(block);
        SimulatedDeviceAccess access(camera);
        EXPECT_TRUE(access.matchingInterfaces(kVideoStreaming).empty());
        std::vector<uint8_t> read;
        EXPECT_EQ(access.configurationDescriptor(0, read), UsbError::Ok);
        EXPECT_EQ(read, block);
    }
    camera->setConfigurationDescriptor(truncated);
    EXPECT_EQ(SimulatedDeviceAccess(camera).matchingInterfaces(kVideoControl), (Bytes{}))
        << "wTotalLength says more than there is: nothing is trusted";
}

TEST(SimulatedDeviceAccess, UnpluggedCameraIsNoDevice)
{
    auto camera = loadModel(kHdModel);
    ASSERT_TRUE(camera);
    SimulatedDeviceAccess access(camera);
    camera->stallAllRequests(true);
    EXPECT_TRUE(access.matchingInterfaces(kVideoControl).empty());
    EXPECT_FALSE(access.interface(0).hasValue());
    std::vector<uint8_t> block;
    EXPECT_EQ(access.configurationDescriptor(0, block), UsbError::NoDevice);
}

// A camera with two video functions (the TinyUSB block: video-control interfaces 0 and 2, each
// with a camera terminal 1) answers on the function its model names, the first by default. Like a
// V4L2 node, the capture device reaches that function only, so its controls are found whether or
// not the model names the interface.
struct FunctionCase {
    const char* name;
    std::optional<uint8_t> named; // the model's "videoControlInterface"; none: left to the default
    uint8_t answersOn;
};

void PrintTo(const FunctionCase& c, std::ostream* os)
{
    *os << c.name;
}

class TwoVideoFunctions : public ::testing::TestWithParam<FunctionCase> {};

TEST_P(TwoVideoFunctions, TheCaptureDeviceGetsTheControlsOfItsOwnFunction)
{
    const FunctionCase c = GetParam();
    QFile fixture(QStringLiteral(CORVANE_REALCAMS_DIR "/espressif_tinyusb_dual_303a_8000.json"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QJsonObject real = QJsonDocument::fromJson(fixture.readAll()).object();
    QJsonObject model{{"name", "Dual"}, {"uniqueID", QStringLiteral("dual-%1").arg(c.name)},
                      {"vendorId", real.value("idVendor")}, {"productId", real.value("idProduct")},
                      {"configurationDescriptor", real.value("config_descriptor_hex")}};
    if (c.named)
        model.insert("videoControlInterface", *c.named);
    model.insert("controls", QJsonArray{QJsonObject{{"name", "zoomAbsolute"}, {"type", "integer"}, {"unit", 1},
                                                    {"selector", 0x0B}, {"length", 2}, {"info", 3},
                                                    {"minimum", 100}, {"maximum", 500}, {"resolution", 1},
                                                    {"default", 100}, {"current", 150}}});
    auto made = SimulatedCamera::fromJson(QJsonDocument(model).toJson());
    ASSERT_TRUE(made.hasValue()) << made.error().toStdString();
    const auto camera = made.value();
    ASSERT_EQ(camera->videoControlInterface(), c.answersOn);

    EXPECT_EQ(SimulatedDeviceAccess(camera).matchingInterfaces(kVideoControl), (Bytes{c.answersOn}));
    const uint8_t other = c.answersOn == 0 ? 2 : 0;
    EXPECT_FALSE(SimulatedDeviceAccess(camera).interface(other).hasValue()) << "the other function is not reached";

    auto device = UVCDevice::create(camera->platformDevice());
    ASSERT_TRUE(device.hasValue());
    const auto& zoom = *device.value()->properties.zoomAbsolute;
    EXPECT_TRUE(zoom.isCapable);
    EXPECT_EQ(zoom.uvcInterface, c.answersOn);
    EXPECT_EQ(zoom.current(), 150);
}

INSTANTIATE_TEST_SUITE_P(Cases, TwoVideoFunctions,
                         ::testing::Values(FunctionCase{"unnamed", std::nullopt, 0}, FunctionCase{"first", 0, 0},
                                           FunctionCase{"second", 2, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SimulatedDeviceHandle, DescribesTheCamera)
{
    auto camera = loadModel(kHdModel);
    ASSERT_TRUE(camera);
    const PlatformCaptureDevice device = camera->platformDevice();
    EXPECT_EQ(device.localizedName, QStringLiteral("Simulated HD Pro Webcam 1080p"));
    EXPECT_EQ(device.uniqueID, camera->uniqueID());
    EXPECT_EQ(device.modelID, QStringLiteral("UVC Camera VendorID_4617 ProductID_1"));
    EXPECT_EQ(device.backend(), QStringLiteral("simulated"));
    EXPECT_TRUE(device == camera->platformDevice());

    camera->setUniqueID(QStringLiteral("second"));
    EXPECT_EQ(camera->platformDevice().uniqueID, QStringLiteral("second"));
    EXPECT_FALSE(device == camera->platformDevice());
}

// Two cameras of one model: each handle reaches its own camera while it is plugged in; a
// handle whose camera is gone or unplugged reaches the first one left with those IDs.
TEST(SimulatedDeviceHandle, EachOfTwoIdenticalCamerasReachesItsOwn)
{
    auto first = loadModel(kHdModel);
    auto second = loadModel(kHdModel);
    ASSERT_TRUE(first && second);
    second->setUniqueID(QStringLiteral("simulated-hd-pro-1080p-0002"));

    EXPECT_EQ(cameraOf(openThroughHandle(*first)), first.get());
    EXPECT_EQ(cameraOf(openThroughHandle(*second)), second.get());

    // The request really reaches the second camera's own state.
    auto access = openThroughHandle(*second);
    auto interface = access->interface(0).value();
    uint8_t value[2] = {0x10, 0x00};
    UsbDevRequest set{0x21, req::setCur, 0x0200, 0x0200, 2, value, 0};
    ASSERT_EQ(interface->controlRequest(set), UsbError::Ok);
    EXPECT_EQ(second->currentValue(2, 2), 16);
    EXPECT_EQ(first->currentValue(2, 2), 128);
    access.reset(); // an opened device keeps its camera alive

    const PlatformCaptureDevice firstDevice = first->platformDevice();
    first->stallAllRequests(true);
    EXPECT_EQ(cameraOf(firstDevice.handle->openUsbDevice(first->vendorId(), first->productId())), second.get());
    first->stallAllRequests(false);
    first.reset();
    EXPECT_EQ(cameraOf(firstDevice.handle->openUsbDevice(0x1209, 0x0001)), second.get());
    second.reset();
    EXPECT_EQ(firstDevice.handle->openUsbDevice(0x1209, 0x0001), nullptr);
}

TEST(SimulatedDeviceHandle, OtherIdsReachTheMatchingCameraOrNone)
{
    auto hd = loadModel(kHdModel);
    auto ptz = loadModel(kPtzModel);
    ASSERT_TRUE(hd && ptz);
    const auto handle = hd->platformDevice().handle;
    EXPECT_EQ(cameraOf(handle->openUsbDevice(ptz->vendorId(), ptz->productId())), ptz.get());
    EXPECT_EQ(handle->openUsbDevice(0x1209, 0x7777), nullptr);
}

TEST(SimulatedBus, HoldsLiveCamerasOnly)
{
    const auto before = SimulatedBus::instance().cameras().size();
    auto camera = loadModel(kBasicModel);
    ASSERT_TRUE(camera);
    EXPECT_EQ(SimulatedBus::instance().cameras().size(), before + 1);
    EXPECT_EQ(SimulatedBus::instance().firstCamera(camera->vendorId(), camera->productId()), camera);
    camera.reset();
    EXPECT_EQ(SimulatedBus::instance().cameras().size(), before);
}

TEST(SimulatedCameraDiscovery, AnnouncesPlugAndUnplug)
{
    SimulatedCameraDiscovery discovery;
    QSignalSpy connected(&discovery, &CameraDiscovery::deviceConnected);
    QSignalSpy disconnected(&discovery, &CameraDiscovery::deviceDisconnected);
    auto hd = loadModel(kHdModel);
    auto ptz = loadModel(kPtzModel);
    ASSERT_TRUE(hd && ptz);

    discovery.plug(ptz);
    discovery.add(hd);
    discovery.plug(hd); // already plugged in: no second announcement
    ASSERT_EQ(connected.count(), 2);
    EXPECT_EQ(connected[0][0].value<PlatformCaptureDevice>().uniqueID, ptz->uniqueID());
    const auto devices = discovery.devices();
    ASSERT_EQ(devices.size(), 2);
    EXPECT_EQ(devices[0].uniqueID, ptz->uniqueID());
    EXPECT_EQ(devices[1].uniqueID, hd->uniqueID());

    discovery.unplug(ptz);
    ASSERT_EQ(disconnected.count(), 1);
    EXPECT_EQ(disconnected[0][0].value<PlatformCaptureDevice>().uniqueID, ptz->uniqueID());
    EXPECT_EQ(discovery.devices().size(), 1);
    EXPECT_TRUE(ptz->stallsAllRequests());
    EXPECT_EQ(getRequest(*ptz, req::getInfo, 3, 0x02, 1).result, UsbError::Stall);
    EXPECT_EQ(ptz->platformDevice().handle->openUsbDevice(ptz->vendorId(), ptz->productId()), nullptr);
    discovery.unplug(ptz); // not plugged in: nothing announced
    EXPECT_EQ(disconnected.count(), 1);

    discovery.plug(ptz);
    EXPECT_EQ(connected.count(), 3);
    EXPECT_EQ(getRequest(*ptz, req::getInfo, 3, 0x02, 1).result, UsbError::Ok);
    EXPECT_EQ(discovery.devices().last().uniqueID, ptz->uniqueID());
}

} // namespace
