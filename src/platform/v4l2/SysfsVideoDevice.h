#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// One video node as sysfs describes it, with the USB device behind it where there is one.
struct SysfsVideoDevice {
    QString nodeName;   // "video0"
    QString nodePath;   // the node to open, under the device root
    QString sysfsPath;  // the node's own sysfs folder (resolved)
    QString name;       // the node's name in sysfs: the driver's card name
    QString card;       // the card name VIDIOC_QUERYCAP reports (empty when the node cannot be opened);
                        // most drivers other than uvcvideo name the node differently
    int nodeIndex = 0;  // the node's index within its parent device (sysfs `index`)
    bool isCapture = false;

    bool isUsb = false;
    QString usbDevicePath;   // resolved sysfs folder of the USB device
    QString interfacePath;   // resolved sysfs folder of the USB interface the node hangs on
    QString portPath;        // the device's place on the bus, e.g. "1-1.2"
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    QString serial;
    int busNumber = 0;
    int deviceAddress = 0;
    uint8_t interfaceNumber = 0; // the video-control interface the driver holds
    int activeConfiguration = 0; // bConfigurationValue, 0 when unknown
    QString driver;              // the driver bound to that interface ("uvcvideo"), empty if none
    QString parentPath;          // resolved sysfs folder of the node's parent device (non-USB nodes)
    std::vector<uint8_t> descriptors; // the USB device's `descriptors` file, empty when unreadable

    static constexpr const char* kUvcDriver = "uvcvideo";

    bool isUvc() const { return isUsb && driver == QLatin1String(kUvcDriver); }

    // Stays the same for one camera across reconnects and launches, and differs between two
    // identical cameras: the USB port path names where the camera is plugged, the vendor and
    // product IDs and the serial number (where the camera has one) name the camera.
    QString uniqueID() const;

    // "UVC Camera VendorID_<dec> ProductID_<dec>" for a node of the UVC driver; another form
    // for any other node, which is listed without UVC controls.
    QString modelID() const;
};
