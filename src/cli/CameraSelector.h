#pragma once

#include "platform/capture/PlatformCaptureDevice.h"

#include <QList>
#include <QString>

// Picks one camera of a list by what the user typed after -c: its index in the list (as
// `corvanectl list` prints it), its unique id, or a part of its name that no other camera's name
// contains (letter case ignored). Without -c the only camera is taken.
class CameraSelector {
public:
    enum class Problem {
        none,
        ambiguous, // several cameras fit, or none was named while several are attached
        missing,   // no camera fits, or none is attached
    };

    struct Result {
        int index = -1; // in the list; -1 when there is a problem
        Problem problem = Problem::none;
        QString message; // one line for the user when there is a problem
    };

    static Result select(const QList<PlatformCaptureDevice>& devices, const QString& selector);
};
