#pragma once

#include <QString>
#include <QVariantMap>

// The error of a failed camera lookup. Callers only look at its existence; the domain names the
// step that failed ("usbDevice()", "getInterface(uuid:)", the model-identifier parser).
struct UVCError {
    QString domain;
    int code = 0;
    QVariantMap userInfo;
};
