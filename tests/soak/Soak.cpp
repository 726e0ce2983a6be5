// Soak: the main window's content stays open over a simulated camera while the camera's
// settings are re-read and pushed 10,000 times and the camera is pulled out and plugged in
// 1,000 times. Resident memory and the number of live objects are taken after a warm-up and at
// the end; both must stay flat. Run by tools/soak.sh, which also runs it in the sanitizer build
// so LeakSanitizer reports any leak at exit.
//
//   corvane_soak [--ticks N] [--cycles N]
//
// Prints the figures and exits 1 when resident memory grew by more than 1 MiB after the warm-up
// or the number of live objects grew at all.
#include "model/CaptureDevice.h"
#include "model/DevicesManager.h"
#include "platform/desktop/DefaultsStore.h"
#include "platform/desktop/LoginItemService.h"
#include "settings/UserSettings.h"
#include "simulator/SimulatedCamera.h"
#include "simulator/SimulatedCameraDiscovery.h"
#include "support/CameraIoSettle.h"
#include "views/ContentView.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

class AcceptingLoginItems : public LoginItemService {
public:
    bool setEnabled(const QString&, bool) override { return true; }
};

long residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

// Every object in the trees the application builds: widgets (top-level and children), the
// application object's children and the model's.
int liveObjects(QObject& model)
{
    int count = 0;
    for (QWidget* widget : QApplication::allWidgets()) {
        (void)widget;
        ++count;
    }
    count += int(qApp->findChildren<QObject*>().size());
    count += int(model.findChildren<QObject*>().size()) + 1;
    return count;
}

// The camera's requests run on its I/O thread: each step waits until that thread is done and
// its completions are delivered, then lets the views redraw, as between two user actions. A
// camera whose work never ends is a failure of the run, not a figure.
int unsettledSteps = 0;

void settle()
{
    if (!settleCameraIo())
        ++unsettledSteps;
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    long ticks = 10000;
    long cycles = 1000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--ticks")
            ticks = std::atol(argv[i + 1]);
        else if (arg == "--cycles")
            cycles = std::atol(argv[i + 1]);
    }

    QTemporaryDir dir;
    DefaultsStore::useFile(dir.filePath(QStringLiteral("defaults.db")));
    AcceptingLoginItems loginItems;
    UserSettings settings(DefaultsStore::standard(), loginItems);
    SimulatedCameraDiscovery discovery;
    auto made = SimulatedCamera::fromModelFile(SimulatedCamera::defaultModelFiles().value(0));
    if (!made.hasValue()) {
        std::fprintf(stderr, "no camera model\n");
        return 1;
    }
    auto camera = made.value();
    discovery.plug(camera);
    DevicesManager manager(discovery, settings);
    auto view = std::make_unique<ContentView>(manager);
    view->show();
    settle();
    manager.setSelectedDevice(manager.devices.get().value(0));
    settle();

    auto tick = [&](long n) {
        const auto device = manager.selectedDevice();
        if (!device)
            return;
        if (n % 2)
            device->readValues();
        else
            device->writeValues();
        // The simulated camera logs every request for tests to read; that log is not the
        // application's memory.
        camera->clearLog();
        settle();
    };
    auto cycle = [&] {
        discovery.unplug(camera);
        settle();
        discovery.plug(camera);
        settle();
        manager.setSelectedDevice(manager.devices.get().value(0));
        camera->clearLog();
        settle();
    };

    // Warm-up: caches, fonts, the preview's first frames.
    const long warmTicks = ticks / 10;
    const long warmCycles = cycles / 10;
    for (long n = 0; n < warmTicks; ++n)
        tick(n);
    for (long n = 0; n < warmCycles; ++n)
        cycle();
    const long rssWarm = residentKiB();
    const int objectsWarm = liveObjects(manager);

    for (long n = warmTicks; n < ticks; ++n)
        tick(n);
    const long rssAfterTicks = residentKiB();
    for (long n = warmCycles; n < cycles; ++n)
        cycle();
    const long rssEnd = residentKiB();
    const int objectsEnd = liveObjects(manager);

    std::printf("ticks %ld, plug cycles %ld\n", ticks, cycles);
    std::printf("resident KiB: after warm-up %ld, after ticks %ld, at end %ld (growth %+ld KiB)\n", rssWarm,
                rssAfterTicks, rssEnd, rssEnd - rssWarm);
    std::printf("live objects: after warm-up %d, at end %d\n", objectsWarm, objectsEnd);
    std::printf("interfaces created %d, released %d\n", camera->interfacesCreated(), camera->interfacesReleased());

    view.reset();
    const bool flat = rssEnd - rssWarm <= 1024 && objectsEnd <= objectsWarm;
    std::printf("%s\n", flat ? "flat" : "GREW");
    if (unsettledSteps > 0)
        std::printf("%d steps whose camera work never ended\n", unsettledSteps);
    return flat && unsettledSteps == 0 ? 0 : 1;
}
