#pragma once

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
//   list | get [SETTING...] | set SETTING=VALUE... |
//   profile list | show NAME | save NAME | apply NAME | delete NAME | default [NAME|none]
//
// with -c CAMERA, --json and --simulate[=FILE] anywhere on the line. It works on the same
// defaults store as the application (profiles, each camera's own profile), through the store's
// update lock, so it is safe while the application runs.
//
// Every argument is checked before anything is sent to a camera or written to the store: bad
// input ends the run with one line on standard error and exit status 2 (usage) or 1 (the camera
// or the store failed, or something named is not there).
class CorvaneCtl {
public:
    enum Exit { success = 0, failure = 1, usage = 2 };

    // Called once the command has run (whatever its outcome), with the cameras it saw: the test
    // build reads the simulated cameras' request logs here.
    using AfterCommand = std::function<void(const QList<std::shared_ptr<CaptureDevice>>&)>;

    CorvaneCtl(QTextStream& out, QTextStream& err, AfterCommand afterCommand = {});
    ~CorvaneCtl();

    // arguments[0] is the program's name.
    int run(const QStringList& arguments);

private:
    struct Invocation;

    int parse(const QStringList& arguments, Invocation& invocation);
    int dispatch(const Invocation& invocation);
    int help(const QString& command);

    int list(const Invocation& invocation);
    int get(const Invocation& invocation);
    int set(const Invocation& invocation);
    int profileList(const Invocation& invocation);
    int profileShow(const Invocation& invocation);
    int profileSave(const Invocation& invocation);
    int profileApply(const Invocation& invocation);
    int profileDelete(const Invocation& invocation);
    int profileDefault(const Invocation& invocation);

    const QList<std::shared_ptr<CaptureDevice>>& devices(const Invocation& invocation);
    // The camera -c names, with UVC controls when `needsControls`; null after reporting why.
    std::shared_ptr<CaptureDevice> camera(const Invocation& invocation, bool needsControls, int& exit);
    QJsonObject describe(const std::shared_ptr<CaptureDevice>& device) const;
    int indexOf(const std::shared_ptr<CaptureDevice>& device) const;
    QString transport(const CaptureDevice& device) const;

    int fail(int exit, const QString& message);
    void printJson(const QJsonObject& object);

    QTextStream& m_out;
    QTextStream& m_err;
    AfterCommand m_afterCommand;
    std::unique_ptr<CameraDiscovery> m_discovery;
    QList<std::shared_ptr<CaptureDevice>> m_devices;
    bool m_devicesListed = false;
};
