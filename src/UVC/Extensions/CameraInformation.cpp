#include "UVC/Extensions/CameraInformation.h"

namespace {

// White space as the model identifier may carry it: any Unicode space or line break, the
// Mongolian vowel separator (once a space) included.
bool isWhiteSpace(QChar c)
{
    return c.isSpace() || c.unicode() == 0x180E;
}

// Reads `word` at `at`, then one or more white-space characters; false when they are not there.
bool readWordAndSpace(QStringView text, qsizetype& at, QLatin1String word)
{
    if (!text.mid(at).startsWith(word))
        return false;
    at += word.size();
    const qsizetype start = at;
    while (at < text.size() && isWhiteSpace(text[at]))
        ++at;
    return at > start;
}

// Reads `word` at `at` followed by one or more ASCII digits; the digits, or none.
QStringView readNumberAfter(QStringView text, qsizetype& at, QLatin1String word)
{
    if (!text.mid(at).startsWith(word))
        return {};
    at += word.size();
    const qsizetype start = at;
    while (at < text.size() && text[at] >= u'0' && text[at] <= u'9')
        ++at;
    return text.mid(start, at - start);
}

UVCError queryError(const QString& modelID)
{
    return UVCError{QStringLiteral("cameraInformation()"), 0, QVariantMap{{QStringLiteral("query"), modelID}}};
}

} // namespace

// What the camera listing reports for a camera driven as a UVC device, "UVC Camera VendorID_<n>
// ProductID_<n>" with white space between the words; the IDs are decimal. Read by hand rather
// than by a regular expression: every camera is looked up this way when a command starts.
Expected<CameraInformation, UVCError> cameraInformation(const QString& modelID)
{
    const QStringView text(modelID);
    qsizetype at = 0;
    QStringView vendor;
    QStringView product;
    const bool matches = readWordAndSpace(text, at, QLatin1String("UVC"))
        && readWordAndSpace(text, at, QLatin1String("Camera"))
        && !(vendor = readNumberAfter(text, at, QLatin1String("VendorID_"))).isEmpty()
        && readWordAndSpace(text, at, QLatin1String(""))
        && !(product = readNumberAfter(text, at, QLatin1String("ProductID_"))).isEmpty() && at == text.size();
    if (!matches)
        return Expected<CameraInformation, UVCError>::failure(queryError(modelID));

    // The digits must give an exact 64-bit number: a longer run fails rather than wrapping.
    bool vendorOk = false;
    bool productOk = false;
    const qlonglong vendorId = vendor.toLongLong(&vendorOk, 10);
    const qlonglong productId = product.toLongLong(&productOk, 10);
    if (!vendorOk || !productOk)
        return Expected<CameraInformation, UVCError>::failure(queryError(modelID));

    return CameraInformation{productId, vendorId};
}
