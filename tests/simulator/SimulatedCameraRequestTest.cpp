#include "SimulatorTestSupport.h"

#include "simulator/SimulatedControl.h"

#include <chrono>

namespace {

// Every standard control, several-field ones included.
constexpr const char* kEveryModel = "every-control/every-standard-control.json";

// ---------------------------------------------------------------------------------------------
// Exact wire answers of every GET kind, at each width and sign.

struct GetCase {
    const char* description;
    const char* model;
    uint8_t bRequest;
    uint8_t unit;
    uint8_t selector;
    uint16_t wLength;
    UsbError result;
    Bytes bytes;
};

class GetAnswerTest : public ::testing::TestWithParam<GetCase> {};

TEST_P(GetAnswerTest, AnswersExactBytes)
{
    const auto& c = GetParam();
    auto camera = loadModel(c.model);
    ASSERT_TRUE(camera);
    const auto answer = getRequest(*camera, c.bRequest, c.unit, c.selector, c.wLength);
    EXPECT_EQ(answer.result, c.result);
    EXPECT_EQ(answer.bytes, c.bytes);
}

const GetCase kGetCases[] = {
    // 2-byte unsigned range of the full-featured camera's brightness (processing unit 2).
    {"brightness cur", kHdModel, req::getCur, 2, 0x02, 2, UsbError::Ok, {0x80, 0x00}},
    {"brightness min", kHdModel, req::getMin, 2, 0x02, 2, UsbError::Ok, {0x00, 0x00}},
    {"brightness max", kHdModel, req::getMax, 2, 0x02, 2, UsbError::Ok, {0xFF, 0x00}},
    {"brightness res", kHdModel, req::getRes, 2, 0x02, 2, UsbError::Ok, {0x01, 0x00}},
    {"brightness def", kHdModel, req::getDef, 2, 0x02, 2, UsbError::Ok, {0x80, 0x00}},
    {"brightness info", kHdModel, req::getInfo, 2, 0x02, 1, UsbError::Ok, {0x03}},
    {"brightness len", kHdModel, req::getLen, 2, 0x02, 2, UsbError::Ok, {0x02, 0x00}},
    // Signed 2-byte values: two's complement, little-endian.
    {"basic brightness min -64", kBasicModel, req::getMin, 3, 0x02, 2, UsbError::Ok, {0xC0, 0xFF}},
    {"basic brightness max 64", kBasicModel, req::getMax, 3, 0x02, 2, UsbError::Ok, {0x40, 0x00}},
    {"hue min -18000", kHdModel, req::getMin, 2, 0x06, 2, UsbError::Ok, {0xB0, 0xB9}},
    {"roll min -180", kHdModel, req::getMin, 1, 0x0F, 2, UsbError::Ok, {0x4C, 0xFF}},
    // 4-byte and 1-byte controls.
    {"exposure time max", kHdModel, req::getMax, 1, 0x04, 4, UsbError::Ok, {0xFF, 0x07, 0x00, 0x00}},
    {"exposure time len", kHdModel, req::getLen, 1, 0x04, 2, UsbError::Ok, {0x04, 0x00}},
    {"power line max", kHdModel, req::getMax, 2, 0x05, 1, UsbError::Ok, {0x02}},
    // Pan/tilt: pan in bytes 0-3, tilt in bytes 4-7, each signed 32-bit arc seconds.
    {"ptz pan/tilt min", kPtzModel, req::getMin, 1, 0x0D, 8, UsbError::Ok, {0x60, 0xA9, 0xF6, 0xFF, 0x20, 0x5A, 0xFE, 0xFF}},
    {"ptz pan/tilt res", kPtzModel, req::getRes, 1, 0x0D, 8, UsbError::Ok, {0x10, 0x0E, 0x00, 0x00, 0x10, 0x0E, 0x00, 0x00}},
    {"ptz pan/tilt len", kPtzModel, req::getLen, 1, 0x0D, 2, UsbError::Ok, {0x08, 0x00}},
    // The auto-exposure mode: GET_RES is the bitmap of supported modes; it has no range.
    {"ae mode res", kHdModel, req::getRes, 1, 0x02, 1, UsbError::Ok, {0x0F}},
    {"basic ae mode res", kBasicModel, req::getRes, 1, 0x02, 1, UsbError::Ok, {0x09}},
    {"ae mode def", kHdModel, req::getDef, 1, 0x02, 1, UsbError::Ok, {0x08}},
    {"ae mode min stalls", kHdModel, req::getMin, 1, 0x02, 1, UsbError::Stall, {}},
    // Booleans answer current and default only.
    {"focus auto cur", kHdModel, req::getCur, 1, 0x08, 1, UsbError::Ok, {0x01}},
    {"focus auto max stalls", kHdModel, req::getMax, 1, 0x08, 1, UsbError::Stall, {}},
    // Exposure time under aperture priority: disabled by its automatic mode (D2) besides
    // GET, SET and autoupdate.
    {"exposure info while auto", kHdModel, req::getInfo, 1, 0x04, 1, UsbError::Ok, {0x0F}},
    // wLength: shorter than the control stalls, longer gets the control's bytes.
    {"short wLength stalls", kHdModel, req::getCur, 2, 0x02, 1, UsbError::Stall, {}},
    {"long wLength short answer", kHdModel, req::getCur, 2, 0x02, 4, UsbError::Ok, {0x80, 0x00}},
    {"info with wLength 0 stalls", kHdModel, req::getInfo, 2, 0x02, 0, UsbError::Stall, {}},
    // Addressing the camera has no answer for.
    {"unknown selector", kHdModel, req::getCur, 2, 0x0E, 2, UsbError::Stall, {}},
    {"unknown unit", kHdModel, req::getCur, 9, 0x02, 2, UsbError::Stall, {}},
    {"extension unit without controls", kHdModel, req::getInfo, 3, 0x01, 1, UsbError::Stall, {}},
    {"basic camera has no zoom", kBasicModel, req::getInfo, 1, 0x0B, 1, UsbError::Stall, {}},
    {"unsupported request code 0x88", kHdModel, 0x88, 2, 0x02, 2, UsbError::Stall, {}},
    {"GET_CUR_ALL style code 0x91", kHdModel, 0x91, 2, 0x02, 2, UsbError::Stall, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, GetAnswerTest, ::testing::ValuesIn(kGetCases), [](const auto& info) {
    std::string name;
    for (char c : std::string(info.param.description))
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    return name;
});

// ---------------------------------------------------------------------------------------------
// Transport-level refusals: direction, request type, interface number, wValue low byte.

TEST(SimulatedCameraRequests, WronglyAddressedRequestsStall)
{
    auto camera = loadModel(kHdModel);
    ASSERT_TRUE(camera);
    // GET sent as host-to-device, SET sent as device-to-host, a vendor request, an endpoint
    // recipient, another interface number.
    EXPECT_EQ(getRequest(*camera, req::getCur, 2, 0x02, 2, 0, 0x21).result, UsbError::Stall);
    EXPECT_EQ(setRequest(*camera, 2, 0x02, {0x10, 0x00}, 0, 0xA1), UsbError::Stall);
    EXPECT_EQ(getRequest(*camera, req::getCur, 2, 0x02, 2, 0, 0xC1).result, UsbError::Stall);
    EXPECT_EQ(getRequest(*camera, req::getCur, 2, 0x02, 2, 0, 0xA2).result, UsbError::Stall);
    EXPECT_EQ(getRequest(*camera, req::getCur, 2, 0x02, 2, 1).result, UsbError::Stall);
    // SET_MIN and the other writing codes are not supported by UVC controls.
    EXPECT_EQ(setRequest(*camera, 2, 0x02, {0x10, 0x00}, 0, 0x21, 0x02), UsbError::Stall);

    UsbDevRequest lowByte{0xA1, req::getCur, 0x0201, 0x0200, 2, nullptr, 0};
    uint8_t buffer[2] = {};
    lowByte.pData = buffer;
    EXPECT_EQ(camera->handleRequest(lowByte), UsbError::Stall);

    EXPECT_EQ(camera->currentValue(2, 0x02), 128) << "nothing refused may change the camera";
}

TEST(SimulatedCameraRequests, NullBufferIsAnInvalidParameter)
{
    auto camera = loadModel(kHdModel);
    ASSERT_TRUE(camera);
    UsbDevRequest request{0xA1, req::getCur, 0x0200, 0x0200, 2, nullptr, 0};
    EXPECT_EQ(camera->handleRequest(request), UsbError::InvalidParam);
}

// ---------------------------------------------------------------------------------------------
// SET_CUR: stored as signed at the control's width, range checked, exact length.

struct SetCase {
    const char* description;
    const char* model;
    uint8_t unit;
    uint8_t selector;
    Bytes sent;
    UsbError result;
    int64_t currentAfter; // as currentValue() gives it
};

class SetCurTest : public ::testing::TestWithParam<SetCase> {};

TEST_P(SetCurTest, StoresOrStalls)
{
    const auto& c = GetParam();
    auto camera = loadModel(c.model);
    ASSERT_TRUE(camera);
    EXPECT_EQ(setRequest(*camera, c.unit, c.selector, c.sent), c.result);
    EXPECT_EQ(camera->currentValue(c.unit, c.selector), c.currentAfter);
    if (c.result == UsbError::Ok) {
        // What was stored is what GET_CUR sends back, byte for byte.
        const auto answer = getRequest(*camera, req::getCur, c.unit, c.selector, static_cast<uint16_t>(c.sent.size()));
        EXPECT_EQ(answer.bytes, c.sent);
    }
}

const SetCase kSetCases[] = {
    {"signed -5", kBasicModel, 3, 0x02, {0xFB, 0xFF}, UsbError::Ok, -5},
    {"signed lower bound -64", kBasicModel, 3, 0x02, {0xC0, 0xFF}, UsbError::Ok, -64},
    {"signed below range -65", kBasicModel, 3, 0x02, {0xBF, 0xFF}, UsbError::Stall, 0},
    {"signed above range 65", kBasicModel, 3, 0x02, {0x41, 0x00}, UsbError::Stall, 0},
    {"unsigned upper bound 255", kHdModel, 2, 0x02, {0xFF, 0x00}, UsbError::Ok, 255},
    {"unsigned above range 256", kHdModel, 2, 0x02, {0x00, 0x01}, UsbError::Stall, 128},
    {"too short for the control", kHdModel, 2, 0x02, {0x10}, UsbError::Stall, 128},
    {"too long for the control", kHdModel, 2, 0x02, {0x10, 0x00, 0x00}, UsbError::Stall, 128},
    {"one byte", kHdModel, 2, 0x05, {0x01}, UsbError::Ok, 1},
    {"one byte out of range", kHdModel, 2, 0x05, {0x03}, UsbError::Stall, 2},
    {"hue negative", kHdModel, 2, 0x06, {0xB0, 0xB9}, UsbError::Ok, -18000},
    {"boolean off", kHdModel, 2, 0x0B, {0x00}, UsbError::Ok, 0},
    {"boolean 2 refused", kHdModel, 2, 0x0B, {0x02}, UsbError::Stall, 1},
    {"ae mode manual", kHdModel, 1, 0x02, {0x01}, UsbError::Ok, 1},
    {"ae mode two bits", kHdModel, 1, 0x02, {0x03}, UsbError::Stall, 8},
    {"ae mode unknown bit", kHdModel, 1, 0x02, {0x10}, UsbError::Stall, 8},
    {"ae mode not offered", kBasicModel, 1, 0x02, {0x04}, UsbError::Stall, 8},
    {"ae mode zero", kBasicModel, 1, 0x02, {0x00}, UsbError::Stall, 8},
    {"pan 20 tilt -10 degrees", kPtzModel, 1, 0x0D, {0x40, 0x19, 0x01, 0x00, 0x60, 0x73, 0xFF, 0xFF}, UsbError::Ok,
     SimulatedControl::panTiltPayload(72000, -36000)},
    {"negative pan keeps tilt", kPtzModel, 1, 0x0D, {0x60, 0x73, 0xFF, 0xFF, 0x50, 0x46, 0x00, 0x00}, UsbError::Ok,
     SimulatedControl::panTiltPayload(-36000, 18000)},
    // Controls of several fields, each checked on its own: the white-balance component (blue,
    // red; 0..1023 each) and relative moves (direction, then speed where it moves).
    {"component fields in range", kEveryModel, 2, 0x0C, {0x00, 0x01, 0xFF, 0x03}, UsbError::Ok, 0x03FF0100},
    {"component red beyond its range", kEveryModel, 2, 0x0C, {0x00, 0x00, 0x00, 0x04}, UsbError::Stall, (600 << 16) | 400},
    {"component blue beyond, the whole number in range", kEveryModel, 2, 0x0C, {0x00, 0x04, 0x00, 0x00},
     UsbError::Stall, (600 << 16) | 400},
    {"zoom move wide with digital zoom", kEveryModel, 1, 0x0C, {0xFF, 0x01, 0x05}, UsbError::Ok, 0x0501FF},
    {"zoom stop without a speed", kEveryModel, 1, 0x0C, {0x00, 0x00, 0x00}, UsbError::Ok, 0},
    {"zoom speed beyond the fastest", kEveryModel, 1, 0x0C, {0x01, 0x00, 0x06}, UsbError::Stall, 0},
    {"zoom direction 2", kEveryModel, 1, 0x0C, {0x02, 0x00, 0x01}, UsbError::Stall, 0},
    {"digital zoom flag 2", kEveryModel, 1, 0x0C, {0x01, 0x02, 0x01}, UsbError::Stall, 0},
    {"pan moves while tilt stops", kEveryModel, 1, 0x0E, {0x01, 0x0F, 0x00, 0x00}, UsbError::Ok, 0x0F01},
    {"tilt speed beyond while pan stops", kEveryModel, 1, 0x0E, {0x00, 0x00, 0xFF, 0x0B}, UsbError::Stall, 0},
    {"pan beyond range", kHdModel, 1, 0x0D, {0x40, 0x19, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}, UsbError::Stall, 0},
    {"tilt beyond range", kPtzModel, 1, 0x0D, {0x00, 0x00, 0x00, 0x00, 0x80, 0xCD, 0xFD, 0xFF}, UsbError::Stall, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, SetCurTest, ::testing::ValuesIn(kSetCases), [](const auto& info) {
    std::string name;
    for (char c : std::string(info.param.description))
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    return name;
});

// ---------------------------------------------------------------------------------------------
// A manual value while its automatic mode is on.

struct AutoLockCase {
    const char* description;
    const char* model;
    uint8_t unit;
    uint8_t selector;
    Bytes manualValue;
    uint8_t modeSelector;
    Bytes lockingMode;
    Bytes freeMode;
};

class AutoLockTest : public ::testing::TestWithParam<AutoLockCase> {};

TEST_P(AutoLockTest, ManualValueIsRefusedWhileTheModeIsOn)
{
    const auto& c = GetParam();
    auto camera = loadModel(c.model);
    ASSERT_TRUE(camera);
    const auto before = camera->currentValue(c.unit, c.selector);

    ASSERT_EQ(setRequest(*camera, c.unit, c.modeSelector, c.lockingMode), UsbError::Ok);
    EXPECT_EQ(setRequest(*camera, c.unit, c.selector, c.manualValue), UsbError::Stall);
    EXPECT_EQ(camera->currentValue(c.unit, c.selector), before);
    EXPECT_TRUE(getRequest(*camera, req::getInfo, c.unit, c.selector, 1).bytes.at(0) & 0x04);
    // Reading stays possible while the camera governs the value.
    EXPECT_EQ(getRequest(*camera, req::getCur, c.unit, c.selector, static_cast<uint16_t>(c.manualValue.size())).result,
              UsbError::Ok);

    ASSERT_EQ(setRequest(*camera, c.unit, c.modeSelector, c.freeMode), UsbError::Ok);
    EXPECT_FALSE(getRequest(*camera, req::getInfo, c.unit, c.selector, 1).bytes.at(0) & 0x04);
    EXPECT_EQ(setRequest(*camera, c.unit, c.selector, c.manualValue), UsbError::Ok);
    EXPECT_EQ(getRequest(*camera, req::getCur, c.unit, c.selector, static_cast<uint16_t>(c.manualValue.size())).bytes,
              c.manualValue);
}

const AutoLockCase kAutoLockCases[] = {
    {"exposure under auto", kHdModel, 1, 0x04, {0x64, 0, 0, 0}, 0x02, {0x02}, {0x01}},
    {"exposure under aperture priority", kHdModel, 1, 0x04, {0x64, 0, 0, 0}, 0x02, {0x08}, {0x04}},
    {"basic exposure under aperture priority", kBasicModel, 1, 0x04, {0x64, 0, 0, 0}, 0x02, {0x08}, {0x01}},
    {"iris under shutter priority", kHdModel, 1, 0x09, {0xF4, 0x01}, 0x02, {0x04}, {0x08}},
    {"focus under autofocus", kHdModel, 1, 0x06, {0x32, 0x00}, 0x08, {0x01}, {0x00}},
    {"ptz focus under autofocus", kPtzModel, 1, 0x06, {0x00, 0x01}, 0x08, {0x01}, {0x00}},
    {"white balance under auto", kHdModel, 2, 0x0A, {0x88, 0x13}, 0x0B, {0x01}, {0x00}},
    {"basic white balance under auto", kBasicModel, 3, 0x0A, {0x88, 0x13}, 0x0B, {0x01}, {0x00}},
    {"hue under auto", kHdModel, 2, 0x06, {0x64, 0x00}, 0x10, {0x01}, {0x00}},
    {"contrast under auto", kHdModel, 2, 0x03, {0x40, 0x00}, 0x13, {0x01}, {0x00}},
};

INSTANTIATE_TEST_SUITE_P(Cases, AutoLockTest, ::testing::ValuesIn(kAutoLockCases), [](const auto& info) {
    std::string name;
    for (char c : std::string(info.param.description))
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    return name;
});

// Gain is no exposure-mode control in UVC: it stays settable under automatic exposure.
TEST(SimulatedCameraRequests, GainIsSettableUnderAutoExposure)
{
    auto camera = loadModel(kHdModel);
    ASSERT_TRUE(camera);
    ASSERT_EQ(setRequest(*camera, 1, 0x02, {0x02}), UsbError::Ok);
    EXPECT_EQ(setRequest(*camera, 2, 0x04, {0x20, 0x00}), UsbError::Ok);
}

// ---------------------------------------------------------------------------------------------
// Injected faults.

TEST(SimulatedCameraFaults, StallRuleCountsDownAndStaysWhenNegative)
{
    auto camera = loadModel(kHdModel);
    ASSERT_TRUE(camera);
    camera->stallRequest(req::getCur, 2, 0x02, 2);
    camera->stallRequest(req::getMax, 2, 0x03);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(getRequest(*camera, req::getCur, 2, 0x02, 2).result, UsbError::Stall);
    EXPECT_EQ(getRequest(*camera, req::getCur, 2, 0x02, 2).result, UsbError::Ok);
    // Another request of the same control and the same request of another control are not hit.
    EXPECT_EQ(getRequest(*camera, req::getMax, 2, 0x02, 2).result, UsbError::Ok);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(getRequest(*camera, req::getMax, 2, 0x03, 2).result, UsbError::Stall);
}

TEST(SimulatedCameraFaults, StallRuleAppliesToSetCur)
{
    auto camera = loadModel(kHdModel);
    ASSERT_TRUE(camera);
    camera->stallRequest(req::setCur, 2, 0x02, 1);
    EXPECT_EQ(setRequest(*camera, 2, 0x02, {0x10, 0x00}), UsbError::Stall);
    EXPECT_EQ(camera->currentValue(2, 0x02), 128);
    EXPECT_EQ(setRequest(*camera, 2, 0x02, {0x10, 0x00}), UsbError::Ok);
    EXPECT_EQ(camera->currentValue(2, 0x02), 16);
}

TEST(SimulatedCameraFaults, UnpluggedCameraStallsEverythingUntilPluggedBack)
{
    auto camera = loadModel(kHdModel);
    ASSERT_TRUE(camera);
    camera->stallAllRequests(true);
    EXPECT_EQ(getRequest(*camera, req::getInfo, 2, 0x02, 1).result, UsbError::Stall);
    EXPECT_EQ(setRequest(*camera, 2, 0x02, {0x10, 0x00}), UsbError::Stall);
    EXPECT_EQ(camera->currentValue(2, 0x02), 128);
    camera->stallAllRequests(false);
    EXPECT_EQ(getRequest(*camera, req::getInfo, 2, 0x02, 1).result, UsbError::Ok);
}

TEST(SimulatedCameraFaults, OpenAroundRequestIsEnforcedAndCounted)
{
    auto camera = loadModel(kHdModel);
    ASSERT_TRUE(camera);
    camera->setRequiresOpenAroundRequest(true);
    auto interface = camera->createInterface(0);
    EXPECT_TRUE(interface->requiresOpenAroundRequest());

    uint8_t buffer[2] = {};
    UsbDevRequest request{0xA1, req::getCur, 0x0200, 0x0200, 2, buffer, 0};
    EXPECT_EQ(interface->controlRequest(request), UsbError::NotOpen);

    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(interface->open(), UsbError::Ok);
        EXPECT_EQ(interface->controlRequest(request), UsbError::Ok);
        EXPECT_EQ(request.wLenDone, 2u);
        ASSERT_EQ(interface->close(), UsbError::Ok);
    }
    EXPECT_EQ(camera->openCount(), 3);
    EXPECT_EQ(camera->closeCount(), 3);

    // Opening twice is a claim already held; closing what is not open is refused.
    ASSERT_EQ(interface->open(), UsbError::Ok);
    EXPECT_EQ(interface->open(), UsbError::Busy);
    auto second = camera->createInterface(0);
    EXPECT_EQ(second->open(), UsbError::Busy);
    EXPECT_EQ(interface->close(), UsbError::Ok);
    EXPECT_EQ(interface->close(), UsbError::NotOpen);
    EXPECT_EQ(camera->openCount(), 4);
    EXPECT_EQ(camera->closeCount(), 4);

    camera->setRequiresOpenAroundRequest(false);
    EXPECT_FALSE(interface->requiresOpenAroundRequest());
    EXPECT_EQ(interface->controlRequest(request), UsbError::Ok);
}

TEST(SimulatedCameraFaults, ReleasingAnInterfaceIsCountedAndFreesItsClaim)
{
    auto camera = loadModel(kHdModel);
    ASSERT_TRUE(camera);
    auto first = camera->createInterface(0);
    ASSERT_EQ(first->open(), UsbError::Ok);
    first.reset();
    EXPECT_EQ(camera->interfacesReleased(), 1);
    auto second = camera->createInterface(0);
    EXPECT_EQ(second->open(), UsbError::Ok) << "a released interface holds no claim";
    second.reset();
    EXPECT_EQ(camera->interfacesReleased(), 2);
}

TEST(SimulatedCameraFaults, InterfaceOutlivingItsCameraAnswersNoDevice)
{
    auto camera = loadModel(kHdModel);
    ASSERT_TRUE(camera);
    auto interface = camera->createInterface(0);
    camera.reset();
    uint8_t buffer[2] = {};
    UsbDevRequest request{0xA1, req::getCur, 0x0200, 0x0200, 2, buffer, 0};
    EXPECT_EQ(interface->controlRequest(request), UsbError::NoDevice);
    EXPECT_EQ(interface->open(), UsbError::NoDevice);
    EXPECT_EQ(interface->close(), UsbError::NoDevice);
    EXPECT_FALSE(interface->requiresOpenAroundRequest());
    interface.reset(); // must not touch the destroyed camera
}

TEST(SimulatedCameraFaults, ResponseDelayHoldsTheAnswerBack)
{
    auto camera = loadModel(kHdModel);
    ASSERT_TRUE(camera);
    camera->setResponseDelay(std::chrono::milliseconds(20));
    const auto start = std::chrono::steady_clock::now();
    const auto answer = getRequest(*camera, req::getCur, 2, 0x02, 2);
    // A lower bound only: the answer may come late, never early.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    EXPECT_EQ(answer.bytes, (Bytes{0x80, 0x00}));
}

// ---------------------------------------------------------------------------------------------
// The request log and changes behind the application's back.

TEST(SimulatedCameraLog, RecordsSetupBytesAndResult)
{
    auto camera = loadModel(kBasicModel);
    ASSERT_TRUE(camera);
    ASSERT_EQ(setRequest(*camera, 3, 0x02, {0xFB, 0xFF}), UsbError::Ok);
    getRequest(*camera, req::getCur, 3, 0x02, 2);
    getRequest(*camera, req::getCur, 1, 0x0B, 2);

    const auto& log = camera->requestLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].bmRequestType, 0x21);
    EXPECT_EQ(log[0].bRequest, 0x01);
    EXPECT_EQ(log[0].wValue, 0x0200);
    EXPECT_EQ(log[0].wIndex, 0x0300);
    EXPECT_EQ(log[0].wLength, 2);
    EXPECT_EQ(log[0].data, (Bytes{0xFB, 0xFF}));
    EXPECT_EQ(log[0].result, UsbError::Ok);
    EXPECT_EQ(log[0].unit(), 3);
    EXPECT_EQ(log[0].selector(), 2);
    EXPECT_EQ(log[0].interfaceNumber(), 0);

    EXPECT_EQ(log[1].bmRequestType, 0xA1);
    EXPECT_EQ(log[1].data, (Bytes{0xFB, 0xFF})) << "a GET logs the bytes the camera answered";
    EXPECT_EQ(log[2].result, UsbError::Stall);
    EXPECT_TRUE(log[2].data.empty());

    camera->clearLog();
    EXPECT_TRUE(camera->requestLog().empty());
}

TEST(SimulatedCameraLog, RefusedSetIsLoggedWithTheBytesSent)
{
    auto camera = loadModel(kHdModel);
    ASSERT_TRUE(camera);
    camera->stallAllRequests(true);
    setRequest(*camera, 2, 0x02, {0x10, 0x00});
    ASSERT_EQ(camera->requestLog().size(), 1u);
    EXPECT_EQ(camera->requestLog()[0].data, (Bytes{0x10, 0x00}));
    EXPECT_EQ(camera->requestLog()[0].result, UsbError::Stall);
}

TEST(SimulatedCameraValues, SetCurrentValueTakesSignedOrUnsignedFormAndBypassesRules)
{
    auto camera = loadModel(kBasicModel);
    ASSERT_TRUE(camera);
    EXPECT_TRUE(camera->setCurrentValue(3, 0x02, 65472));
    EXPECT_EQ(camera->currentValue(3, 0x02), -64);
    EXPECT_EQ(getRequest(*camera, req::getCur, 3, 0x02, 2).bytes, (Bytes{0xC0, 0xFF}));
    // White balance under automatic white balance: the camera itself moves the value.
    EXPECT_TRUE(camera->setCurrentValue(3, 0x0A, 5000));
    EXPECT_EQ(getRequest(*camera, req::getCur, 3, 0x0A, 2).bytes, (Bytes{0x88, 0x13}));
    EXPECT_FALSE(camera->setCurrentValue(1, 0x0B, 1)) << "no zoom on this camera";
    EXPECT_FALSE(camera->currentValue(1, 0x0B).has_value());
}

} // namespace
