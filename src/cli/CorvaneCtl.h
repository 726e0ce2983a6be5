#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include "platform/capture/PlatformCaptureDevice.h"

#include <functional>
#include <memory>

class CameraDiscovery;
class CaptureDevice;
class DefaultsStore;

// corvanectl: the cameras and profiles of Corvane from a shell. One run is one command:
//
//   list | controls | get [NAME...] | set NAME=VALUE... |
//   profile list | show NAME | save NAME | apply NAME | delete NAME | default [NAME|none]
//
// with -c CAMERA, --json and --simulate[=FILE] anywhere on the line. It works on the same
// defaults store as the application (profiles, each camera's own profile), through the store's
// update lock, so it is safe while the application runs.
//
// Every argument is checked before anything is sent to a camera or written to the store: bad
// input ends the run with one line on standard error and exit status 2 (usage) or 1 (the camera
// or the store failed, or something named is not there).
//
// This class reads the command line, finds the cameras and dispatches; each command is in
// src/cli/commands and answers through the public members below.
class CorvaneCtl {
public:
    enum Exit { success = 0, failure = 1, usage = 2 };

    // Called once the command has run (whatever its outcome), with every camera found, opened or
    // not: the test build reads the simulated cameras' request logs here.
    using AfterCommand = std::function<void(const QList<PlatformCaptureDevice>&)>;
    // Called with the camera a command opened, once its controls are probed (its further controls
    // too when the command needs them), before the command uses it.
    using CameraOpened = std::function<void(CaptureDevice&)>;

    // What a command needs of the camera it names: the camera only (its name and unique id), its
    // settings (a camera with UVC controls), or every control it has (the settings and the
    // further controls). Only what a command needs is asked of the camera: a further control
    // takes several requests, each a USB round trip on a real camera.
    enum class Needs { camera, settings, everyControl };

    // One command line as parsed: the command, its operands and the options.
    struct Invocation {
        QString command;
        QStringList arguments;
        QString camera;
        bool json = false;
        bool help = false;
        bool version = false;
        bool names = false; // controls --names
        QStringList simulate;
        bool simulated = false;
    };

    CorvaneCtl(QTextStream& out, QTextStream& err, AfterCommand afterCommand = {});
    ~CorvaneCtl();

    // The test build gives simulated cameras further controls here.
    void setCameraOpened(CameraOpened cameraOpened) { m_cameraOpened = std::move(cameraOpened); }

    // arguments[0] is the program's name.
    int run(const QStringList& arguments);

    // What the commands (src/cli/commands) answer through.
    QTextStream& out() { return m_out; }
    QTextStream& err() { return m_err; }
    // Every camera attached (and simulated), in listing order, as found: none is opened.
    const QList<PlatformCaptureDevice>& cameras(const Invocation& invocation);
    // Whether camera `index` of cameras() has UVC controls (its USB device and video-control
    // interface are reachable), found without asking the camera for any control.
    bool hasUvcControls(int index);
    // The camera -c names, opened with what `needs` says; null after reporting why.
    std::shared_ptr<CaptureDevice> camera(const Invocation& invocation, Needs needs, int& exit);
    QJsonObject describe(const std::shared_ptr<CaptureDevice>& device) const;
    QJsonObject describe(int index, bool uvcControls) const;
    // One line "corvanectl: MESSAGE" on standard error; gives `exit` back.
    int fail(int exit, const QString& message);
    void printJson(const QJsonObject& object);
    void printJsonArray(const QJsonArray& array);

private:
    int parse(const QStringList& arguments, Invocation& invocation);
    int dispatch(const Invocation& invocation);
    int help(const QString& command);

    int indexOf(const std::shared_ptr<CaptureDevice>& device) const;
    QString transport(const PlatformCaptureDevice& device) const;
    // Runs `work`, saying on standard error what it waits for should it take long.
    void announceIfSlow(const std::function<void()>& work);

    QTextStream& m_out;
    QTextStream& m_err;
    AfterCommand m_afterCommand;
    CameraOpened m_cameraOpened;
    std::unique_ptr<CameraDiscovery> m_discovery;
    QList<PlatformCaptureDevice> m_cameras;
    // The cameras a command opened, at their index in m_cameras (null where none was).
    QList<std::shared_ptr<CaptureDevice>> m_opened;
    // Whether each camera's controls can be reached, looked up once for all (see hasUvcControls).
    QList<bool> m_reachable;
    bool m_camerasListed = false;
};
