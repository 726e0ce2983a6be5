#include "app/ApplicationMain.h"
#include "model/DevicesManager.h"
#include "platform/desktop/ApplicationInstance.h"
#include "platform/capture/CompositeCameraDiscovery.h"
#include "platform/capture/MultimediaCameraDiscovery.h"
#include "simulator/SimulatedCamera.h"
#include "simulator/SimulatedCameraDiscovery.h"
#include "views/AppDelegate.h"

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
    QStringList files;
    for (const QString& value : requested) {
        if (value.isEmpty())
            files << SimulatedCamera::defaultModelFiles();
        else
            files << value;
    }
    auto discovery = std::make_unique<SimulatedCameraDiscovery>();
    QTextStream err(stderr);
    for (const QString& file : files) {
        auto camera = SimulatedCamera::fromModelFile(file);
        if (!camera) {
            // One bad file costs its camera only; the rest of the application starts.
            err << QCoreApplication::translate("main", "Corvane: cannot simulate a camera from %1: %2").arg(file, camera.error()) << '\n';
            continue;
        }
        discovery->plug(camera.value());
    }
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
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption simulate(
        QStringLiteral("simulate"),
        QCoreApplication::translate("main", "Add simulated cameras to the camera list: --simulate adds the models that "
                                            "ship with Corvane, --simulate=FILE adds the camera described by a model file "
                                            "(may be given more than once)."),
        QStringLiteral("FILE"));
    parser.addOption(simulate);
    parser.process(normalisedArguments(QCoreApplication::arguments()));

    // The login launcher sees the application running by this name on the session bus.
    const ApplicationInstance instance(QStringLiteral(CORVANE_BUNDLE_ID));

    // The real cameras first, then any simulated ones, in the picker's order.
    auto discovery = std::make_unique<CompositeCameraDiscovery>();
    discovery->addBackend(std::make_unique<MultimediaCameraDiscovery>());
    if (parser.isSet(simulate))
        discovery->addBackend(simulatedCameras(parser.values(simulate)));
    DevicesManager::setSharedDiscovery(std::move(discovery));

    AppDelegate delegate;
    QTimer::singleShot(0, &delegate, [&delegate, &afterLaunch] {
        delegate.applicationDidFinishLaunching();
        if (afterLaunch)
            afterLaunch(delegate);
    });
    return app.exec();
}
