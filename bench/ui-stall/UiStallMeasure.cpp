// Measures how long the window's thread stalls while a slow camera is used: a simulated camera
// answers every request after 50 ms and lets one control time out; the program chooses it, drags
// the brightness slider for 3 s and lets the read and push ticks run every 0.5 s. A 5 ms timer on
// the main thread records the largest gap between its ticks in each phase; the drag's SET_CUR
// requests to brightness are counted from the camera's log.
//
//   corvane_ui_stall [--tick-seconds=N] [--model=FILE]
//
// Prints one line per phase: "<phase> longest-stall-ms <n>" (the first, "idle", is the reference:
// the same timer with nothing to do) and "drag set-cur <n> bound <n>". Each phase line also
// gives how many gaps passed 16 ms, and the longest single event the window's thread handled
// (its receiver and type), the time spent in events and the thread's CPU time: a gap much
// longer than any event, in a phase whose events took little time in all, is the thread waiting
// for a CPU (other programs on a loaded machine), not work of ours. "window-idle" is the window with the
// camera chosen and no ticks, watched as long as the ticks: the reference for them.

#include "model/DevicesManager.h"
#include "platform/desktop/DefaultsStore.h"
#include "platform/desktop/LoginItemService.h"
#include "settings/UserSettings.h"
#include "simulator/SimulatedCamera.h"
#include "simulator/SimulatedCameraDiscovery.h"
#include "views/SettingsView.h"
#include "views/ValueSlider.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMetaEnum>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>

namespace {

constexpr int kAnswerMs = 50;
constexpr int kTimeoutMs = 5000; // the kernel driver's own limit for one control request
constexpr int kDragMs = 3000;

class NoLoginItems : public LoginItemService {
public:
    bool setEnabled(const QString&, bool) override { return true; }
};

// Times every event the window's thread handles (outermost delivery only: an event handled
// inside another's handler is part of that one's time), keeping the longest since the last reset.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (m_depth > 0)
            return QApplication::notify(receiver, event);
        ++m_depth;
        QElapsedTimer clock;
        clock.start();
        const QEvent::Type type = event->type(); // the event may be gone once delivered
        const bool handled = QApplication::notify(receiver, event);
        const qint64 ns = clock.nsecsElapsed();
        --m_depth;
        m_busyNs += ns;
        if (ns > m_longestNs) {
            m_longestNs = ns;
            const char* name = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
            m_longestWhat = QStringLiteral("%1/%2").arg(QString::fromLatin1(receiver->metaObject()->className()),
                                                        name ? QString::fromLatin1(name) : QString::number(type));
        }
        return handled;
    }

    void resetEvents()
    {
        m_longestNs = 0;
        m_busyNs = 0;
        m_longestWhat.clear();
        m_cpuAtReset = threadCpuNs();
    }
    // The longest event, then the time spent in events altogether and the thread's CPU time
    // since the reset: the work of the phase, however it was split into events.
    QString longestEvent() const
    {
        return QStringLiteral("%1 ms (%2) events-ms %3 thread-cpu-ms %4")
            .arg(double(m_longestNs) / 1e6, 0, 'f', 1)
            .arg(m_longestWhat)
            .arg(m_busyNs / 1000000)
            .arg((threadCpuNs() - m_cpuAtReset) / 1000000);
    }

private:
    static qint64 threadCpuNs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }

    int m_depth = 0;
    qint64 m_busyNs = 0;
    qint64 m_cpuAtReset = 0;
    qint64 m_longestNs = 0;
    QString m_longestWhat;
};

// The largest gap between ticks of a 5 ms timer, since the last reset, and how many gaps were
// longer than a frame (16 ms).
class StallMeter : public QObject {
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 gap = m_clock.restart();
            m_longest = std::max(m_longest, gap);
            m_overFrame += gap > 16 ? 1 : 0;
        });
        m_clock.start();
        m_timer.start(5);
    }
    void reset()
    {
        m_longest = 0;
        m_overFrame = 0;
        m_clock.restart();
        if (auto* app = dynamic_cast<TimedApplication*>(QCoreApplication::instance()))
            app->resetEvents();
    }
    qint64 longest() const { return m_longest; }
    // The rest of a phase's line: the gaps over a frame and the longest event.
    QByteArray details() const
    {
        const auto* app = dynamic_cast<TimedApplication*>(QCoreApplication::instance());
        return QStringLiteral(" gaps-over-16ms %1 longest-event %2")
            .arg(m_overFrame)
            .arg(app ? app->longestEvent() : QStringLiteral("-"))
            .toUtf8();
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
    int m_overFrame = 0;
};

// Runs the event loop until done() or the deadline. The loop sleeps between events as the
// application's does; a loop spinning on processEvents() would itself compete for the CPU and
// make the gaps it measures.
bool runUntil(const std::function<bool()>& done, int deadlineMs)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() >= deadlineMs)
            loop.quit();
    });
    check.start(5);
    if (!done())
        loop.exec();
    return done();
}

void runFor(int ms)
{
    runUntil([] { return false; }, ms);
}

QJsonObject troublesomeModel(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonObject model = QJsonDocument::fromJson(file.readAll()).object();
    // Every request slow; the gamma control never answers.
    QJsonArray controls = model.value(QStringLiteral("controls")).toArray();
    for (auto entry : controls) {
        QJsonObject c = entry.toObject();
        if (c.value(QStringLiteral("name")).toString() == QLatin1String("gamma"))
            c.insert(QStringLiteral("trouble"), QJsonObject{{QStringLiteral("timeoutMs"), kTimeoutMs}});
        entry = c;
    }
    model.insert(QStringLiteral("controls"), controls);
    model.insert(QStringLiteral("answerDelayMs"), kAnswerMs);
    return model;
}

ValueSlider* brightnessSlider(QWidget& root)
{
    for (QLabel* label : root.findChildren<QLabel*>()) {
        // The label carries its keyboard mnemonic ("&Brightness:").
        if (QString(label->text()).remove(u'&') != QLatin1String("Brightness:"))
            continue;
        for (QWidget* row = label->parentWidget(); row; row = row->parentWidget()) {
            const auto sliders = row->findChildren<ValueSlider*>();
            if (sliders.size() == 1)
                return sliders.first();
        }
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);

    int tickSeconds = 30;
    QString modelPath = QStringLiteral(CORVANE_SIMULATOR_MODELS_DIR "/hd-pro-1080p.json");
    for (const QString& arg : app.arguments().mid(1)) {
        if (arg.startsWith(QLatin1String("--tick-seconds=")))
            tickSeconds = arg.section(u'=', 1).toInt();
        else if (arg.startsWith(QLatin1String("--model=")))
            modelPath = arg.section(u'=', 1);
    }

    auto created = SimulatedCamera::fromJson(QJsonDocument(troublesomeModel(modelPath)).toJson());
    if (!created) {
        std::fprintf(stderr, "cannot build the camera: %s\n", qUtf8Printable(created.error()));
        return 1;
    }
    std::shared_ptr<SimulatedCamera> camera = std::move(created).value();

    QTemporaryDir dir;
    DefaultsStore store(dir.filePath(QStringLiteral("defaults.db")));
    NoLoginItems loginItems;
    UserSettings settings(store, loginItems);
    SimulatedCameraDiscovery discovery;
    discovery.plug(camera);

    StallMeter meter;
    runFor(100);
    // The reference: the same timer with nothing to do, on this machine now, for as long as the
    // longest phase (on a shared machine the longest gap grows with the time watched).
    meter.reset();
    runFor(tickSeconds * 1000);
    std::printf("idle longest-stall-ms %lld%s\n", static_cast<long long>(meter.longest()), meter.details().constData());

    // The window is open first, no camera chosen yet: building and showing widgets for the first
    // time (styles, fonts) is the application starting, not the camera being chosen.
    auto manager = std::make_unique<DevicesManager>(discovery, settings);
    manager->setSelectedDevice(nullptr);
    auto view = std::make_unique<SettingsView>(*manager, settings);
    view->resize(480, 400);
    view->show();
    runFor(1000);

    // Choosing the camera: the user picks it from the list; done when its controls show.
    meter.reset();
    QTimer::singleShot(0, &app, [&] { manager->setSelectedDevice(manager->devices.get().value(0)); });
    const bool chosen = runUntil(
        [&] {
            auto* slider = view ? brightnessSlider(*view) : nullptr;
            return slider && slider->isEnabled();
        },
        60000);
    std::printf("choose longest-stall-ms %lld%s%s\n", static_cast<long long>(meter.longest()), meter.details().constData(),
                chosen ? "" : " (controls never appeared)");
    if (!chosen)
        return 1;

    // A 3 s drag across the slider, one step every 16 ms as a mouse drag delivers them.
    ValueSlider* slider = brightnessSlider(*view);
    camera->clearLog();
    meter.reset();
    QElapsedTimer drag;
    drag.start();
    slider->setSliderDown(true);
    int position = slider->minimum();
    while (drag.elapsed() < kDragMs) {
        position = position >= slider->maximum() ? slider->minimum() : position + 1;
        slider->setValue(position);
        runFor(16);
    }
    slider->setSliderDown(false);
    const qint64 dragStall = meter.longest();
    const QByteArray dragDetails = meter.details();
    const int leftAt = slider->value();
    // Let the last value reach the camera.
    runFor(2000);
    int setCur = 0;
    for (const auto& r : camera->requestLog())
        setCur += r.bRequest == 0x01 && r.selector() == 0x02 ? 1 : 0;
    const auto held = camera->currentValue(static_cast<uint8_t>(camera->processingUnitID()), 0x02);
    std::printf("drag longest-stall-ms %lld%s\n", static_cast<long long>(dragStall), dragDetails.constData());
    std::printf("drag set-cur %d bound %d camera-ends-at-left-value %s\n", setCur, kDragMs / kAnswerMs + 2,
                held && *held == leftAt ? "yes" : "no");

    // The window as it stands, with its camera and no ticks, as long as the ticks: what the
    // ticks' figure is to be compared with, under the machine's load of this moment.
    meter.reset();
    runFor(tickSeconds * 1000);
    std::printf("window-idle longest-stall-ms %lld%s\n", static_cast<long long>(meter.longest()), meter.details().constData());

    // The read and push ticks every 0.5 s.
    settings.readRate.set(RefreshSettingsRate::halfSecond);
    settings.writeRate.set(RefreshSettingsRate::halfSecond);
    meter.reset();
    runFor(tickSeconds * 1000);
    std::printf("ticks %ds longest-stall-ms %lld%s\n", tickSeconds, static_cast<long long>(meter.longest()),
                meter.details().constData());
    settings.readRate.set(RefreshSettingsRate::disabled);
    settings.writeRate.set(RefreshSettingsRate::disabled);

    view.reset();
    manager.reset();
    return 0;
}
