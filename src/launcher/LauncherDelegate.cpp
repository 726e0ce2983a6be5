#include "launcher/LauncherDelegate.h"

#include "platform/desktop/Workspace.h"

#include <QDir>
#include <QLoggingCategory>

#include <algorithm>

#include <utility>

Q_LOGGING_CATEGORY(lcLauncher, "corvane.launcher")

namespace {
// Helper.app -> LoginItems -> Library -> Contents -> Corvane.app
constexpr int kComponentsAboveApplicationBundle = 4;
} // namespace

LauncherDelegate::LauncherDelegate(Workspace& workspace, QString ownBundlePath, QString applicationBundleIdentifier)
    : m_workspace(workspace),
      m_ownBundlePath(std::move(ownBundlePath)),
      m_applicationBundleIdentifier(std::move(applicationBundleIdentifier))
{
}

void LauncherDelegate::applicationDidFinishLaunching()
{
    if (isApplicationRunning()) {
        qCDebug(lcLauncher) << m_applicationBundleIdentifier << "is running; nothing to launch";
        return;
    }
    const QString applicationPath = removingLastPathComponents(m_ownBundlePath, kComponentsAboveApplicationBundle);
    qCDebug(lcLauncher) << "launching" << applicationPath;
    // A launcher that was copied out of its bundle computes a path that names something else;
    // the launch then fails, and the launcher just stays idle. Started at login, the application
    // is asked to start in the background; whether it does is its own preference.
    if (!m_workspace.launchApplication(applicationPath, {QStringLiteral("--background")}))
        qCInfo(lcLauncher) << "could not launch" << applicationPath;
}

bool LauncherDelegate::isApplicationRunning() const
{
    const auto running = m_workspace.runningApplications();
    return std::any_of(running.begin(), running.end(), [this](const std::optional<QString>& identifier) {
        return identifier && *identifier == m_applicationBundleIdentifier;
    });
}

QString LauncherDelegate::removingLastPathComponents(const QString& bundlePath, int count)
{
    QString path = QDir::cleanPath(bundlePath);
    for (int i = 0; i < count; ++i) {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            path.clear();
        else
            path = slash == 0 ? QStringLiteral("/") : path.left(slash);
    }
    return path;
}
