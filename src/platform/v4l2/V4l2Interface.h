#pragma once

#include "platform/usb/UsbInterface.h"
#include "platform/v4l2/V4l2ControlMapping.h"
#include "platform/v4l2/V4l2Ioctl.h"
#include "platform/v4l2/VideoControlEntities.h"

#include <cstdint>
#include <memory>

// The video-control interface of a camera that the kernel's UVC driver holds, reached through
// the camera's capture node. Each UVC class request is carried out as the matching V4L2 control
// ioctls and answered with the bytes the camera itself would send: little-endian at the
// control's wire length, the auto-exposure menu as the UVC mode bitmap, pan and tilt as one
// 8-byte payload. What the driver does not offer stalls, as the camera would for a control it
// does not have. A request to an extension unit goes to the camera as it is, through the driver's
// raw extension-unit query.
class V4l2Interface : public UsbInterface {
public:
    V4l2Interface(std::shared_ptr<V4l2Ioctl> ioctl, VideoControlEntities entities, uint8_t interfaceNumber);

    // The driver holds the interface for as long as the node exists; there is nothing to claim.
    UsbError open() override { return UsbError::Ok; }
    UsbError close() override { return UsbError::Ok; }
    UsbError controlRequest(UsbDevRequest& request) override;
    // Every control the driver lists beyond the fifteen settings (V4l2ControlEnumerator), on this
    // interface's node, each with its value read where the driver gives one.
    std::vector<std::shared_ptr<CameraControl>> driverControls() override;
    // The driver's control events, on the same opened node as the requests.
    std::shared_ptr<ControlChangeEvents> changeEvents() override;

    // The transport's reading of an errno from the V4L2 layer.
    static UsbError errorFromErrno(int error);

private:
    UsbError extensionUnitRequest(uint8_t unit, UsbDevRequest& request);
    UsbError get(const V4l2ControlMapping& mapping, uint8_t bRequest, uint8_t* data, std::size_t length,
                 uint32_t& done);
    UsbError set(const V4l2ControlMapping& mapping, const uint8_t* data, std::size_t length);
    UsbError query(const V4l2ControlMapping& mapping, v4l2_query_ext_ctrl& first, v4l2_query_ext_ctrl& second);
    uint8_t offeredExposureModes(const v4l2_query_ext_ctrl& query);

    std::shared_ptr<V4l2Ioctl> m_ioctl;
    VideoControlEntities m_entities;
    uint8_t m_interfaceNumber;
};
