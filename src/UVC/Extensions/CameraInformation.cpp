#include "UVC/Extensions/CameraInformation.h"

#include <QRegularExpression>

namespace {

// What the camera listing reports for a camera driven as a UVC device; the IDs are decimal.
const QRegularExpression& modelPattern()
{
    // \s is meant as any white space, Unicode spaces included; without Unicode properties the
    // engine would know only the ASCII ones.
    static const QRegularExpression pattern(QStringLiteral("^UVC\\s+Camera\\s+VendorID_([0-9]+)\\s+ProductID_([0-9]+)$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

UVCError queryError(const QString& modelID)
{
    return UVCError{QStringLiteral("cameraInformation()"), 0, QVariantMap{{QStringLiteral("query"), modelID}}};
}

} // namespace

Expected<CameraInformation, UVCError> cameraInformation(const QString& modelID)
{
    const QRegularExpressionMatch match = modelPattern().match(modelID);
    if (!match.hasMatch() || match.lastCapturedIndex() != 2)
        return Expected<CameraInformation, UVCError>::failure(queryError(modelID));

    // The digits must give an exact 64-bit number: a longer run fails rather than wrapping.
    bool vendorOk = false;
    bool productOk = false;
    const qlonglong vendorId = match.capturedView(1).toLongLong(&vendorOk, 10);
    const qlonglong productId = match.capturedView(2).toLongLong(&productOk, 10);
    if (!vendorOk || !productOk)
        return Expected<CameraInformation, UVCError>::failure(queryError(modelID));

    return CameraInformation{productId, vendorId};
}
