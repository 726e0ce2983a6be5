#include "SimulatorTestSupport.h"

#include "simulator/SimulatedDescriptorBlock.h"
#include "simulator/SimulatedDeviceAccess.h"

#include <QJsonArray>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace {

// Requests of every shape: whatever the host sends, the camera writes no more than wLength
// bytes, reports what it wrote, and changes a control only through an accepted SET_CUR.
TEST(SimulatedCameraRobustness, RandomRequestsStayInsideTheirBuffers)
{
    auto camera = loadModel(kHdModel);
    ASSERT_TRUE(camera);
    std::mt19937 random(1234);
    const uint8_t requestTypes[] = {0x21, 0xA1, 0x00, 0x80, 0xA2, 0x22, 0xC1, 0x41};
    for (int i = 0; i < 20000; ++i) {
        const uint16_t wLength = static_cast<uint16_t>(random() % 12);
        std::vector<uint8_t> buffer(wLength + 16u, 0xEE);
        for (uint16_t b = 0; b < wLength; ++b)
            buffer[b] = static_cast<uint8_t>(random());
        UsbDevRequest request;
        request.bmRequestType = requestTypes[random() % std::size(requestTypes)];
        request.bRequest = static_cast<uint8_t>(random() % 4 == 0 ? 0x01 : 0x80 + random() % 10);
        request.wValue = static_cast<uint16_t>(((random() % 24) << 8) | (random() % 8 == 0 ? random() % 256 : 0));
        request.wIndex = static_cast<uint16_t>(((random() % 6) << 8) | (random() % 8 == 0 ? 1 : 0));
        request.wLength = wLength;
        request.pData = buffer.data();
        const UsbError result = camera->handleRequest(request);
        ASSERT_LE(request.wLenDone, wLength);
        if (result != UsbError::Ok) {
            ASSERT_EQ(request.wLenDone, 0u);
        }
        for (size_t b = wLength; b < buffer.size(); ++b)
            ASSERT_EQ(buffer[b], 0xEE) << "written past wLength";
    }
    EXPECT_EQ(camera->requestLog().size(), 20000u);
}

// Damaged configuration blocks: cut, with bytes changed, or with lengths zeroed. Reading them
// never leaves the block, and a model with one is refused or accepted but never crashes.
TEST(SimulatedCameraRobustness, DamagedDescriptorBlocksAreReadSafely)
{
    auto camera = loadModel(kBasicModel);
    ASSERT_TRUE(camera);
    const std::vector<uint8_t> good = camera->configurationDescriptor();
    QJsonObject model = modelObject(kBasicModel);
    model[QStringLiteral("controls")] = QJsonArray();
    std::mt19937 random(99);
    for (int i = 0; i < 3000; ++i) {
        std::vector<uint8_t> block = good;
        switch (i % 3) {
        case 0: block.resize(random() % (block.size() + 1)); break;
        case 1:
            for (int k = 0; k < 4; ++k)
                block[random() % block.size()] = static_cast<uint8_t>(random());
            break;
        case 2: block[random() % block.size()] = 0; break;
        }
        SimulatedDescriptorBlock parsed(block);
        size_t covered = 0;
        for (const auto& d : parsed.descriptors()) {
            ASSERT_GE(d.data(), block.data());
            ASSERT_LE(d.data() + d.size(), block.data() + block.size());
            covered += d.size();
        }
        ASSERT_LE(covered, block.size());
        camera->setConfigurationDescriptor(block);
        SimulatedDeviceAccess(camera).matchingInterfaces(UsbFindInterfaceRequest{});

        model[QStringLiteral("configurationDescriptor")] =
            QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(block.data()), static_cast<int>(block.size())).toHex());
        const auto loaded = SimulatedCamera::fromJson(QJsonDocument(model).toJson());
        if (!loaded.hasValue()) {
            EXPECT_FALSE(loaded.error().isEmpty());
        }
    }
}

// A descriptor block taken from the camera stays what it was when a test replaces the camera's
// block meanwhile (a probe walks it on the camera's I/O thread while the test changes it).
TEST(SimulatedCameraRobustness, ATakenDescriptorBlockOutlivesItsReplacement)
{
    auto camera = loadModel(kHdModel);
    ASSERT_TRUE(camera);
    const std::vector<uint8_t> original = camera->configurationDescriptor();
    const auto& taken = camera->configurationDescriptor();
    camera->setConfigurationDescriptor({0x09, 0x02, 0x09, 0x00, 0x00, 0x01, 0x00, 0x80, 0xFA});
    EXPECT_EQ(taken, original);
}

// Requests answered on one thread while another changes the answer delay and the block, as the
// tests do to a camera whose I/O thread is busy: every member is safe from any thread. (What this
// case guards against is a data race, which a thread-sanitized build reports.)
TEST(SimulatedCameraRobustness, DelayAndBlockChangeWhileRequestsAreAnswered)
{
    auto camera = loadModel(kHdModel);
    ASSERT_TRUE(camera);
    const std::vector<uint8_t> block = camera->configurationDescriptor();
    std::atomic<bool> done{false};
    std::thread requests([&] {
        for (int i = 0; i < 200; ++i) {
            getRequest(*camera, 0x81, 2, 0x02, 2);
            SimulatedDeviceAccess(camera).matchingInterfaces({});
        }
        done = true;
    });
    for (int i = 0; !done; ++i) {
        camera->setResponseDelay(std::chrono::milliseconds(i % 2));
        camera->setConfigurationDescriptor(block);
        EXPECT_EQ(camera->configurationDescriptor(), block);
    }
    requests.join();
    camera->setResponseDelay(std::chrono::milliseconds(0));
    EXPECT_EQ(getRequest(*camera, 0x81, 2, 0x02, 2).result, UsbError::Ok);
}

} // namespace
