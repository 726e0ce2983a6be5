#include "app/ApplicationMain.h"
#include "model/CameraProfileApplier.h"
#include "model/StreamStartRestorer.h"
#include "model/DevicesManager.h"
#include "platform/desktop/ApplicationInstance.h"
#include "platform/desktop/DefaultsStore.h"
#include "platform/desktop/DefaultsStoreWatcher.h"
#include "platform/desktop/SystemSleepWatcher.h"
#include "settings/CameraProfileAssignments.h"
#include "settings/ProfileManager.h"
#include "platform/capture/CompositeCameraDiscovery.h"
#include "platform/capture/MultimediaCameraDiscovery.h"
#include "simulator/SimulatedCamera.h"
#include "simulator/SimulatedCameraDiscovery.h"
#include "settings/UserSettings.h"
#include "views/AppDelegate.h"
#include "views/StatusTrayIcon.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QTextStream>
#include <QTimer>

#include <memory>

namespace {

// "--simulate" alone adds the model files that ship with the application; "--simulate=FILE"
// (repeatable) adds one camera per file. Qt's parser has no option with an optional value, so
// the bare form is rewritten as an empty value first.
QStringList normalisedArguments(const QStringList& arguments)
{
    QStringList normalised;
    for (const QString& argument : arguments)
        normalised << (argument == QLatin1String("--simulate") ? QStringLiteral("--simulate=") : argument);
    return normalised;
}

std::unique_ptr<CameraDiscovery> simulatedCameras(const QStringList& requested)
{
    QStringList problems;
    auto discovery = SimulatedCameraDiscovery::fromRequests(requested, problems);
    // One bad file costs its camera only; the rest of the application starts.
    QTextStream err(stderr);
    for (const QString& problem : problems)
        err << QCoreApplication::translate("main", "Corvane: %1").arg(problem) << '\n';
    err.flush();
    return discovery;
}

} // namespace

int runApplication(int argc, char** argv, const std::function<void(AppDelegate&)>& afterLaunch)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setOrganizationName(QStringLiteral("Corvane"));
    QApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral(CORVANE_BUNDLE_ID));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/corvane.png")));

    // The window speaks the desktop's language where a translation ships (LANG, LC_MESSAGES,
    // LANGUAGE); Qt's own texts (message box buttons) follow where the system has them.
    QTranslator translator;
    if (translator.load(QLocale(), QStringLiteral("corvane"), QStringLiteral("_"), QStringLiteral(":/i18n")))
        QCoreApplication::installTranslator(&translator);
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTranslator);

    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate(
        "main", "Adjusts the picture controls of USB Video Class webcams and shows their live picture."));
    // Qt's own help option would print its help and end the program inside process().
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QCoreApplication::translate("main", "Displays help on commandline options."));
    parser.addOption(help);
    parser.addVersionOption();
    const QCommandLineOption simulate(
        QStringLiteral("simulate"),
        QCoreApplication::translate("main", "Add simulated cameras to the camera list: --simulate adds the models that "
                                            "ship with Corvane, --simulate=FILE adds the camera described by a model file "
                                            "(may be given more than once)."),
        QStringLiteral("FILE"));
    parser.addOption(simulate);
    const QCommandLineOption background(
        QStringLiteral("background"),
        QCoreApplication::translate("main", "Start without a window when \"Keep running in the background\" is on (the "
                                            "login launcher passes this); otherwise the window opens as usual."));
    parser.addOption(background);
    parser.process(normalisedArguments(QCoreApplication::arguments()));
    if (parser.isSet(help)) {
        // Qt's parser shows "--simulate <FILE>", a value that must be given; the option is used
        // with or without one.
        QTextStream(stdout) << parser.helpText().replace(QStringLiteral("--simulate <FILE>"),
                                                         QStringLiteral("--simulate[=FILE]"));
        return 0;
    }
    const bool backgroundRequested = parser.isSet(background);

    // The login launcher sees the application running by this name on the session bus. A
    // second start hands over to the running instance, which brings its window forward; a
    // second start in the background has nothing to ask of it and just ends.
    ApplicationInstance instance(QStringLiteral(CORVANE_BUNDLE_ID));
    if (backgroundRequested && instance.nameHeldByAnother())
        return 0;
    if (!instance.ownsName() && instance.activateRunningInstance())
        return 0;

    // The real cameras first, then any simulated ones, in the picker's order.
    auto discovery = std::make_unique<CompositeCameraDiscovery>();
    discovery->addBackend(std::make_unique<MultimediaCameraDiscovery>());
    if (parser.isSet(simulate))
        discovery->addBackend(simulatedCameras(parser.values(simulate)));
    DevicesManager::setSharedDiscovery(std::move(discovery));

    // corvanectl writes the same store while the application runs: take in its profiles and
    // cameras' own profiles as soon as it has written them.
    DefaultsStoreWatcher storeWatcher(DefaultsStore::standard());
    QObject::connect(&storeWatcher, &DefaultsStoreWatcher::changed, &ProfileManager::shared(), &ProfileManager::reload);
    QObject::connect(&storeWatcher, &DefaultsStoreWatcher::changed, &CameraProfileAssignments::shared(),
                     &CameraProfileAssignments::reload);

    // Each camera's own profile, when it appears (also the cameras present now, as at login) and
    // when the system wakes from sleep.
    SystemSleepWatcher sleepWatcher;
    std::unique_ptr<CameraProfileApplier> applier;
    // And again when another program starts streaming from a camera, which may reset it.
    std::unique_ptr<StreamStartRestorer> restorer;

    AppDelegate delegate;
    delegate.setLaunchInBackground(backgroundRequested);
    QObject::connect(&instance, &ApplicationInstance::activationRequested, &delegate, &AppDelegate::bringWindowToFront);
    // Up while "Keep running in the background" is on: the way back to a hidden window.
    std::unique_ptr<StatusTrayIcon> tray;
    QTimer::singleShot(0, &delegate, [&delegate, &afterLaunch, &applier, &restorer, &sleepWatcher, &tray] {
        delegate.applicationDidFinishLaunching();
        applier = std::make_unique<CameraProfileApplier>(DevicesManager::shared(), ProfileManager::shared(),
                                                         CameraProfileAssignments::shared());
        QObject::connect(&sleepWatcher, &SystemSleepWatcher::resumed, applier.get(), &CameraProfileApplier::applyToAll);
        restorer = std::make_unique<StreamStartRestorer>(DevicesManager::shared(), ProfileManager::shared(),
                                                         CameraProfileAssignments::shared());
        tray = std::make_unique<StatusTrayIcon>(delegate, UserSettings::shared(), DevicesManager::shared(),
                                                ProfileManager::shared(), *applier);
        if (afterLaunch)
            afterLaunch(delegate);
    });
    return app.exec();
}
