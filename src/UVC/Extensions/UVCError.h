#pragma once

#include <QString>
#include <QVariantMap>

// The error of a failed camera lookup. The domain names the step that failed ("usbDevice()",
// "getInterface(uuid:)", the model-identifier parser); the reason is what the window tells the
// user about a camera listed without UVC controls.
struct UVCError {
    enum class Reason {
        notUVC,              // no USB identity, or no video-control interface
        noAccess,            // the device or its interface cannot be opened (permissions)
        controlsUnreachable, // found, but its interface or descriptors could not be read
    };

    QString domain;
    int code = 0;
    QVariantMap userInfo;
    Reason reason = Reason::notUVC;
};
