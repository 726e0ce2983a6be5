#pragma once

#include <QString>

class Workspace;

// The login launcher's whole behaviour: when launching has finished, start the application
// (with --background: a login is no reason to show a window) unless it is already running. The launcher's bundle lies in the application bundle's folder
// for login items (Corvane.app/Contents/Library/LoginItems/Helper.app), so the application
// bundle is the launcher bundle's path with its last four components removed.
class LauncherDelegate {
public:
    LauncherDelegate(Workspace& workspace, QString ownBundlePath, QString applicationBundleIdentifier);

    void applicationDidFinishLaunching();

    // `bundlePath` with its last `count` path components removed.
    static QString removingLastPathComponents(const QString& bundlePath, int count);

private:
    bool isApplicationRunning() const;

    Workspace& m_workspace;
    QString m_ownBundlePath;
    QString m_applicationBundleIdentifier;
};
