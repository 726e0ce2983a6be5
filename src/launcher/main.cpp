#include "launcher/LauncherDelegate.h"
#include "platform/desktop/SessionBusWorkspace.h"

#include <QCoreApplication>
#include <QTimer>

// The login launcher: starts the application unless it already runs, then stays idle (it has
// no window and no menu) until the session ends it.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Helper"));
    QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));

    SessionBusWorkspace workspace;
    // The executable sits directly in its bundle folder, Helper.app.
    LauncherDelegate delegate(workspace, QCoreApplication::applicationDirPath(), QStringLiteral(CORVANE_BUNDLE_ID));
    QTimer::singleShot(0, &app, [&delegate] { delegate.applicationDidFinishLaunching(); });
    return app.exec();
}
