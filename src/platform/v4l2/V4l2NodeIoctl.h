#pragma once

#include "foundation/UniqueFd.h"
#include "platform/v4l2/V4l2Ioctl.h"

#include <QString>

#include <memory>

// V4l2Ioctl on a real video node. The node is opened non-blocking: no call ever waits for a
// frame, and the control ioctls are bounded by the driver's own USB timeout.
class V4l2NodeIoctl : public V4l2Ioctl {
public:
    // Opens the node read-write; null with the errno in *error when it cannot be opened.
    static std::unique_ptr<V4l2NodeIoctl> open(const QString& nodePath, int* error = nullptr);
    // The opener of real nodes.
    static V4l2IoctlOpener opener();

    int queryCapabilities(v4l2_capability& caps) override;
    int queryControl(v4l2_query_ext_ctrl& query) override;
    int queryMenu(v4l2_querymenu& menu) override;
    int getControls(std::span<V4l2ControlValue> controls) override;
    int setControls(std::span<const V4l2ControlValue> controls) override;
    int getStringControl(uint32_t id, uint32_t size, std::string& text) override;
    int setStringControl(uint32_t id, const std::string& text) override;
    int requestBuffers(v4l2_requestbuffers& request) override;
    int extensionUnitQuery(uvc_xu_control_query& query) override;
    int subscribeEvent(const v4l2_event_subscription& subscription) override;
    int dequeueEvent(v4l2_event& event) override;
    int eventDescriptor() const override { return m_fd.get(); }

private:
    explicit V4l2NodeIoctl(UniqueFd fd) : m_fd(std::move(fd)) {}
    int call(unsigned long request, void* argument);

    UniqueFd m_fd;
};
