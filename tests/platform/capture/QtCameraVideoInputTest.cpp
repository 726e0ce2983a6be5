#include "platform/capture/CaptureSession.h"
#include "platform/capture/QtCameraVideoInput.h"

#include <gtest/gtest.h>

#include <QCameraDevice>
#include <QMediaDevices>
#include <QVideoSink>

#include <memory>

namespace {

// This machine has no camera: a device Qt does not list must be refused, never replaced by
// Qt's default camera or its test pattern.
TEST(QtCameraVideoInputTest, CameraThatIsNotListedIsRefused)
{
    if (!QMediaDevices::videoInputs().isEmpty())
        GTEST_SKIP() << "a camera is attached; this covers the case of none";
    auto input = std::make_shared<QtCameraVideoInput>(QCameraDevice());
    CaptureSession session;

    EXPECT_FALSE(input->isAvailable());
    EXPECT_FALSE(session.canAddInput(input));
    EXPECT_FALSE(input->start(session.videoSink()));
    EXPECT_FALSE(input->isActive());
    input->stop(); // harmless when never started
}

} // namespace
