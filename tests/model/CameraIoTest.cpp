#include "ModelTestSupport.h"
#include "support/CameraIoSettle.h"
#include "support/TestCameras.h"
#include "model/CaptureDevice.h"

#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

using TestCameras::CT;
using TestCameras::PU;
using Fault = SimulatedCamera::Fault;
using std::chrono::milliseconds;

namespace {

constexpr uint8_t kSetCur = 0x01;
constexpr uint8_t kGetCur = 0x81;

using modeltest::opened;
using modeltest::requestsTo;
using UnreadCase = modeltest::ControlCase;

// Blocks until the camera is answering a request (the next request is slowed by the test).
bool requestInFlight(const SimulatedCamera& camera)
{
    return QTest::qWaitFor([&] { return camera.requestsInFlight() > 0; }, 20000);
}

TEST(CameraIoTest, TheProbeRunsOffTheCallersThreadAndTheControllerArrivesAfterIt)
{
    auto camera = TestCameras::make(TestCameras::fullModel());
    ASSERT_TRUE(camera);
    camera->setResponseDelay(milliseconds(1));
    auto device = CaptureDevice::create(camera->platformDevice());

    // Back from creating it at once: still probing, nothing to show yet.
    EXPECT_TRUE(device->isProbing());
    EXPECT_FALSE(device->controller);
    ASSERT_TRUE(settleCameraIo());
    EXPECT_FALSE(device->isProbing());
    ASSERT_TRUE(device->controller);
    EXPECT_EQ(device->controller->brightness.get()->value(), 100.0f);
}

// A drag on a slow camera: while one value is on the wire, newer ones replace each other; the
// camera receives the one in flight and then the last.
TEST(CameraIoTest, WhileOneValueIsOnTheWireOnlyTheLatestWaits)
{
    auto camera = TestCameras::make(TestCameras::fullModel());
    ASSERT_TRUE(camera);
    auto device = opened(camera);
    ASSERT_TRUE(device->controller);
    auto& controller = *device->controller;
    auto brightness = controller.brightness.get();
    camera->injectFault(Fault::Delay, kSetCur, PU, 0x02, milliseconds(300), 1);

    static const char kind = 0;
    const auto drag = [&](float v) {
        controller.request([brightness, v] { brightness->setValue(v); }, {}, {&controller.brightness, &kind});
    };
    drag(101);
    ASSERT_TRUE(requestInFlight(*camera));
    for (int v = 102; v <= 140; ++v)
        drag(static_cast<float>(v));

    const auto sent = TestCameras::setRequests(*camera);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].data, TestCameras::le(101, 2));
    EXPECT_EQ(sent[1].data, TestCameras::le(140, 2));
    EXPECT_EQ(camera->currentValue(PU, 0x02), 140);
    EXPECT_EQ(brightness->value(), 140.0f);
}

TEST(CameraIoTest, ATickThatFindsThePreviousStillRunningIsSkipped)
{
    auto camera = TestCameras::make(TestCameras::fullModel());
    ASSERT_TRUE(camera);
    auto device = opened(camera);
    ASSERT_TRUE(device->controller);

    for (int tick = 0; tick < 3; ++tick) {
        device->writeValues();
        device->readValues();
    }
    ASSERT_TRUE(settleCameraIo());
    const auto log = camera->requestLog();
    const auto count = [&](uint8_t request, uint8_t unit, uint8_t selector) {
        return std::count_if(log.begin(), log.end(), [&](const auto& r) {
            return r.bRequest == request && r.unit() == unit && r.selector() == selector;
        });
    };
    EXPECT_EQ(count(kSetCur, CT, 0x02), 1) << "one push of the exposure mode";
    EXPECT_EQ(count(kGetCur, PU, 0x0A), 1) << "one re-read of the white balance";

    // Once done, the next tick runs.
    device->writeValues();
    ASSERT_TRUE(settleCameraIo());
    EXPECT_EQ(TestCameras::setAddresses(*camera).size(), 2u * 16u);
}

class NeverPushedUnread : public ::testing::TestWithParam<UnreadCase> {};

// GET_CUR failed in the probe while GET_INFO and the range answered: the push leaves the control
// alone (it would have sent 0: an automatic mode turned off twice a second), every other
// control is pushed, and once the user sets it, it is pushed like the others.
TEST_P(NeverPushedUnread, UntilTheUserSetsIt)
{
    const UnreadCase c = GetParam();
    auto camera = TestCameras::make(TestCameras::fullModel());
    ASSERT_TRUE(camera);
    camera->stallRequest(kGetCur, c.unit, c.selector, 1);
    auto device = opened(camera);
    ASSERT_TRUE(device->controller);

    device->writeValues();
    auto addresses = TestCameras::setAddresses(*camera);
    EXPECT_EQ(std::count(addresses.begin(), addresses.end(), std::pair{c.unit, c.selector}), 0);
    EXPECT_EQ(addresses.size(), 15u) << "the other controls are pushed (pan/tilt twice)";

    // Reading it successfully makes it known.
    device->controller->request([device] {
        device->uvcDevice->properties.forEachControl([](const auto&, const auto& control) {
            if (auto* i = dynamic_cast<UVCIntControl*>(control.get()))
                i->readCurrent();
            if (auto* b = dynamic_cast<UVCBoolControl*>(control.get()))
                b->readCurrent();
        });
    });
    camera->clearLog();
    device->writeValues();
    addresses = TestCameras::setAddresses(*camera);
    EXPECT_EQ(std::count(addresses.begin(), addresses.end(), std::pair{c.unit, c.selector}), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, NeverPushedUnread,
                         ::testing::Values(UnreadCase{"whiteBalanceAuto", PU, 0x0B}, UnreadCase{"focusAuto", CT, 0x08},
                                           UnreadCase{"brightness", PU, 0x02}, UnreadCase{"exposureTime", CT, 0x04}),
                         [](const auto& info) { return std::string(info.param.property); });

struct LearntCase {
    const char* property;
    uint8_t unit;
    uint8_t selector;
    int64_t held; // what the camera holds, not what an unread cache shows
    float (*shown)(const DeviceSettings&);
};

void PrintTo(const LearntCase& c, std::ostream* os)
{
    *os << c.property;
}

class ReadTickLearns : public ::testing::TestWithParam<LearntCase> {};

// GET_CUR failed in the probe: the panels would show a cache no read filled, for as long as the
// camera stays plugged in. The next read tick asks the camera again; once it has answered, the
// value is shown, no longer asked for, and pushed like the others.
TEST_P(ReadTickLearns, WhatTheProbeCouldNotRead)
{
    const LearntCase c = GetParam();
    auto camera = TestCameras::make(TestCameras::fullModel());
    ASSERT_TRUE(camera);
    ASSERT_TRUE(camera->setCurrentValue(c.unit, c.selector, c.held));
    camera->stallRequest(kGetCur, c.unit, c.selector, 1);
    auto device = opened(camera);
    ASSERT_TRUE(device->controller);
    // The record says so rather than give a value the camera did not give.
    ASSERT_EQ(device->controller->currentSettings().unknown.size(), 1) << "the probe could not read it";

    device->readValues();
    ASSERT_TRUE(settleCameraIo());
    EXPECT_EQ(requestsTo(*camera, kGetCur, c.unit, c.selector), 1);
    EXPECT_EQ(c.shown(device->controller->currentSettings()), float(c.held));
    EXPECT_TRUE(device->controller->currentSettings().unknown.isEmpty());

    camera->clearLog();
    device->readValues();
    ASSERT_TRUE(settleCameraIo());
    EXPECT_EQ(requestsTo(*camera, kGetCur, c.unit, c.selector), 0) << "known now: not asked again";

    device->writeValues();
    ASSERT_TRUE(settleCameraIo());
    EXPECT_EQ(requestsTo(*camera, kSetCur, c.unit, c.selector), 1) << "pushed like the others";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadTickLearns,
    ::testing::Values(LearntCase{"brightness", PU, 0x02, 200, [](const DeviceSettings& s) { return s.brightness; }},
                      LearntCase{"sharpness", PU, 0x08, 99, [](const DeviceSettings& s) { return s.sharpness; }},
                      LearntCase{"powerLineFrequency", PU, 0x05, 1, [](const DeviceSettings& s) { return s.powerline; }},
                      LearntCase{"whiteBalanceAuto", PU, 0x0B, 1,
                                 [](const DeviceSettings& s) { return s.whiteBalanceAuto ? 1.0f : 0.0f; }},
                      LearntCase{"focusAuto", CT, 0x08, 1, [](const DeviceSettings& s) { return s.focusAuto ? 1.0f : 0.0f; }}),
    [](const auto& info) { return std::string(info.param.property); });

// A value whose read timed out in the probe is not asked for on every tick: each attempt would
// hold the camera's requests, the user's too, for the driver's whole timeout. Set by the user, it
// is known and pushed like the others.
TEST(CameraIoTest, AReadThatTimedOutIsNotRepeatedByTheReadTick)
{
    auto camera = TestCameras::make(TestCameras::fullModel());
    ASSERT_TRUE(camera);
    camera->injectFault(Fault::Timeout, kGetCur, PU, 0x02, milliseconds(5), 1);
    auto device = opened(camera);
    ASSERT_TRUE(device->controller);
    ASSERT_TRUE(device->controller->brightness.get()->isCapable);

    device->readValues();
    device->writeValues();
    ASSERT_TRUE(settleCameraIo());
    EXPECT_EQ(requestsTo(*camera, kGetCur, PU, 0x02), 0);
    EXPECT_EQ(requestsTo(*camera, kSetCur, PU, 0x02), 0) << "never read, never set: not pushed";

    device->controller->brightness.get()->setValue(150.0f);
    ASSERT_TRUE(settleCameraIo());
    camera->clearLog();
    device->writeValues();
    ASSERT_TRUE(settleCameraIo());
    EXPECT_EQ(requestsTo(*camera, kSetCur, PU, 0x02), 1);
    EXPECT_EQ(camera->currentValue(PU, 0x02), 150);
}

// A control that times out names the camera as not responding; the next answered pass clears it.
TEST(CameraIoTest, TimeoutsMakeTheCameraNotRespondingUntilItAnswersAgain)
{
    auto camera = TestCameras::make(TestCameras::fullModel());
    ASSERT_TRUE(camera);
    auto device = opened(camera);
    ASSERT_TRUE(device->controller);
    EXPECT_FALSE(device->io->notResponding());

    camera->injectFault(Fault::Timeout, kGetCur, PU, 0x0A, milliseconds(5), 1);
    device->readValues();
    ASSERT_TRUE(settleCameraIo());
    EXPECT_TRUE(device->io->notResponding());

    device->readValues();
    ASSERT_TRUE(settleCameraIo());
    EXPECT_FALSE(device->io->notResponding());
}

// Letting a camera go while a request is on the wire: the call returns, waiting requests are
// never sent, and the request in flight finishes on its own.
TEST(CameraIoTest, DroppingTheCameraMidRequestSendsNothingMore)
{
    auto camera = TestCameras::make(TestCameras::fullModel());
    ASSERT_TRUE(camera);
    auto device = opened(camera);
    ASSERT_TRUE(device->controller);
    camera->injectFault(Fault::Delay, kSetCur, CT, 0x02, milliseconds(200), 1);

    device->writeValues();
    device->controller->resetToDefaults();
    ASSERT_TRUE(requestInFlight(*camera));
    device.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return camera->requestsInFlight() == 0; }, 20000));
    QTest::qWait(50);

    const auto log = camera->requestLog();
    ASSERT_EQ(log.size(), 1u) << "only the exposure mode's SET_CUR, which was on the wire";
    EXPECT_EQ(log[0].bRequest, kSetCur);
    EXPECT_EQ(CameraIoThread::outstandingEverywhere(), 0);
}

} // namespace
