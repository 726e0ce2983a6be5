// libFuzzer target for one profile's settings object, the part of the stored profile list with
// the strictest rules (exact 64-bit integers, true/false only, all sixteen members). What
// fromJson accepts must come back identical through toJson, as JSON text too.
#include "settings/DeviceSettings.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const QJsonValue value = document.isObject() ? QJsonValue(document.object()) : QJsonValue();
    const auto settings = DeviceSettings::fromJson(value);
    if (!settings)
        return 0;
    const QJsonObject encoded = settings->toJson();
    const auto again = DeviceSettings::fromJson(encoded);
    if (!again)
        std::abort();
    const QByteArray text = QJsonDocument(encoded).toJson(QJsonDocument::Compact);
    if (QJsonDocument(again->toJson()).toJson(QJsonDocument::Compact) != text)
        std::abort();
    const auto fromText = DeviceSettings::fromJson(QJsonDocument::fromJson(text).object());
    if (!fromText || fromText->toJson() != encoded)
        std::abort();
    return 0;
}
