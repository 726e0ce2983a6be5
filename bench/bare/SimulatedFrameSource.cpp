// The simulated camera's own part of the preview measurement (tools/measure-preview-cpu.sh): it
// renders and encodes a model's frames at the preview's rate, exactly as the simulated camera
// does for the preview, and drops them. A real camera's frames cost the computer nothing to
// make, so the measurement takes this away from Corvane's figure, as it takes the test source's
// cost away from the bare pipeline's. Runs until it is ended.
//   simulated_frame_source MODEL_FILE
#include "simulator/SimulatedCamera.h"
#include "simulator/SimulatedVideoInput.h"

#include <QGuiApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s MODEL_FILE\n", argv[0]);
        return 2;
    }
    auto loaded = SimulatedCamera::fromModelFile(QString::fromLocal8Bit(argv[1]));
    if (!loaded) {
        std::fprintf(stderr, "%s\n", qPrintable(loaded.error()));
        return 1;
    }
    const std::shared_ptr<SimulatedCamera> camera = loaded.value();
    QTimer timer;
    timer.setInterval(SimulatedVideoInput::kFrameIntervalMs);
    timer.setTimerType(Qt::PreciseTimer);
    int64_t frameNumber = 0;
    qint64 bytes = 0;
    QObject::connect(&timer, &QTimer::timeout, &app, [&] {
        const QImage image = camera->renderFrame(camera->streamSize(), frameNumber++);
        bytes += SimulatedVideoInput::encode(image, camera->streamFormat()).size();
    });
    timer.start();
    const int result = app.exec();
    std::printf("%lld frames, %lld bytes\n", static_cast<long long>(frameNumber), static_cast<long long>(bytes));
    return result;
}
