// corvanectl as shipped, plus one option for the whole-program tests: --request-log=FILE writes,
// once the command has run, every control request each simulated camera received, so a test can
// tell exactly what was sent (and that bad input sent nothing). Lives beside the tests, so the
// program users run has no such option.

#include "cli/CorvaneCtl.h"
#include "model/CaptureDevice.h"
#include "simulator/SimulatedCamera.h"
#include "simulator/SimulatedDeviceHandle.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// {"<unique id>": [{"request": n, "unit": n, "selector": n, "data": "hex", "accepted": bool}, ...]}
void writeRequestLog(const QString& file, const QList<std::shared_ptr<CaptureDevice>>& devices)
{
    QJsonObject cameras;
    for (const auto& device : devices) {
        const auto* handle = device->avDevice
            ? dynamic_cast<const SimulatedDeviceHandle*>(device->avDevice->handle.get())
            : nullptr;
        const auto camera = handle ? handle->camera() : nullptr;
        if (!camera)
            continue;
        QJsonArray requests;
        for (const SimulatedRequestRecord& record : camera->requestLog()) {
            requests.append(QJsonObject{
                {QStringLiteral("request"), record.bRequest},
                {QStringLiteral("unit"), record.unit()},
                {QStringLiteral("selector"), record.selector()},
                {QStringLiteral("data"), QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(record.data.data()),
                                                                        static_cast<qsizetype>(record.data.size()))
                                                                 .toHex())},
                {QStringLiteral("accepted"), record.result == UsbError::Ok},
            });
        }
        cameras[device->avDevice->uniqueID] = requests;
    }
    QFile out(file);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(QJsonDocument(cameras).toJson(QJsonDocument::Compact));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Corvane"));
    QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));

    QStringList arguments;
    QString logFile;
    for (const QString& argument : QCoreApplication::arguments()) {
        if (argument.startsWith(QLatin1String("--request-log=")))
            logFile = argument.mid(14);
        else
            arguments << argument;
    }
    QTextStream out(stdout);
    QTextStream err(stderr);
    CorvaneCtl ctl(out, err, [&logFile](const QList<std::shared_ptr<CaptureDevice>>& devices) {
        if (!logFile.isEmpty())
            writeRequestLog(logFile, devices);
    });
    return ctl.run(arguments);
}
