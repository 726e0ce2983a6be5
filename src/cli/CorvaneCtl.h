#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>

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

    // Called once the command has run (whatever its outcome), with the cameras it saw: the test
    // build reads the simulated cameras' request logs here.
    using AfterCommand = std::function<void(const QList<std::shared_ptr<CaptureDevice>>&)>;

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

    // Called once, with every camera found, before a command picks one: the test build gives
    // simulated cameras further controls here.
    void setCamerasFound(AfterCommand camerasFound) { m_camerasFound = std::move(camerasFound); }

    // arguments[0] is the program's name.
    int run(const QStringList& arguments);

    // What the commands (src/cli/commands) answer through.
    QTextStream& out() { return m_out; }
    QTextStream& err() { return m_err; }
    const QList<std::shared_ptr<CaptureDevice>>& devices(const Invocation& invocation);
    // The camera -c names, with UVC controls when `needsControls`; null after reporting why.
    std::shared_ptr<CaptureDevice> camera(const Invocation& invocation, bool needsControls, int& exit);
    QJsonObject describe(const std::shared_ptr<CaptureDevice>& device) const;
    // One line "corvanectl: MESSAGE" on standard error; gives `exit` back.
    int fail(int exit, const QString& message);
    void printJson(const QJsonObject& object);
    void printJsonArray(const QJsonArray& array);

private:
    int parse(const QStringList& arguments, Invocation& invocation);
    int dispatch(const Invocation& invocation);
    int help(const QString& command);

    int indexOf(const std::shared_ptr<CaptureDevice>& device) const;
    QString transport(const CaptureDevice& device) const;

    QTextStream& m_out;
    QTextStream& m_err;
    AfterCommand m_afterCommand;
    AfterCommand m_camerasFound;
    std::unique_ptr<CameraDiscovery> m_discovery;
    QList<std::shared_ptr<CaptureDevice>> m_devices;
    bool m_devicesListed = false;
};
