#include "settings/CameraProfileChoice.h"

namespace {

const QString kCameraDefault = QStringLiteral("default");
const QString kProfilePrefix = QStringLiteral("profile:");

} // namespace

std::optional<QString> CameraProfileChoice::toStored() const
{
    switch (kind) {
    case Kind::none:
        return std::nullopt;
    case Kind::cameraDefault:
        return kCameraDefault;
    case Kind::profile:
        return kProfilePrefix + profileName;
    }
    return std::nullopt;
}

CameraProfileChoice CameraProfileChoice::fromStored(const std::optional<QString>& text)
{
    if (!text)
        return none();
    if (*text == kCameraDefault)
        return cameraDefault();
    if (text->startsWith(kProfilePrefix))
        return profile(text->mid(kProfilePrefix.size()));
    return none();
}
