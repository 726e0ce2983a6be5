#pragma once

#include "platform/v4l2/V4l2DriverControl.h"
#include "platform/v4l2/V4l2Ioctl.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// Lists every control a V4L2 node's driver offers, as the further controls of the camera behind
// it: one walk with VIDIOC_QUERY_EXT_CTRL from the lowest id upward over the driver's whole list
// (compound controls included, as v4l2-ctl walks it), menus through VIDIOC_QUERYMENU.
//
// Left out: the controls the Basic and Advanced tabs already show (listed once, where they are
// today), controls the driver marks disabled, compound controls other than a single string
// (arrays and structures, which no widget or profile could hold), and control-class entries,
// whose names become the group names of the controls in that class.
class V4l2ControlEnumerator {
public:
    explicit V4l2ControlEnumerator(std::shared_ptr<V4l2Ioctl> ioctl);

    // The controls in id order. A driver error part-way (the device gone, a refused query) ends
    // the walk: what was read before it is kept, and stoppedBy() says the errno.
    std::vector<std::shared_ptr<V4l2DriverControl>> enumerate();
    int stoppedBy() const { return m_stoppedBy; }

    // The stable name of a driver control: the fixed name of the standard UVC control the
    // kernel's UVC driver maps to this id, else "v4l2/" and the driver's name in lowercase,
    // words joined by '-'.
    static QString stableName(uint32_t id, const QString& driverName);
    // Whether the id is one the fifteen settings of the Basic and Advanced tabs already carry.
    static bool isShownElsewhere(uint32_t id);

private:
    // The control's description from its query; false when it is not to be listed.
    bool describe(const v4l2_query_ext_ctrl& query, ControlInfo& info);
    // Reads a menu's entries, skipping indices the driver refuses; false on any other error
    // (kept in m_stoppedBy).
    bool readMenu(const v4l2_query_ext_ctrl& query, ControlInfo& info);

    std::shared_ptr<V4l2Ioctl> m_ioctl;
    int m_stoppedBy = 0;
};
