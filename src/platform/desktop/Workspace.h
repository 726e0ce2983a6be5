#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The user's running applications and the launching of an application bundle.
class Workspace {
public:
    virtual ~Workspace() = default;

    // One entry per running application, with its bundle identifier where it has one.
    virtual QList<std::optional<QString>> runningApplications() const = 0;

    // Starts the application bundle at this path with these arguments; false when it could not
    // be started.
    virtual bool launchApplication(const QString& bundlePath, const QStringList& arguments) = 0;

    // The program inside a bundle: the executable that bears the bundle's name
    // (".../Corvane.app" -> ".../Corvane.app/Corvane").
    static QString bundleExecutable(const QString& bundlePath);
};
