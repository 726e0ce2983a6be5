#pragma once

#include <QList>
#include <QString>

#include <memory>

class CaptureDevice;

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
        std::shared_ptr<CaptureDevice> device;
        Problem problem = Problem::none;
        QString message; // one line for the user when there is a problem
    };

    static Result select(const QList<std::shared_ptr<CaptureDevice>>& devices, const QString& selector);
};
