#include "platform/usb/ExtensionGuidText.h"

namespace {
// The textual GUID's first three fields are numbers of 4, 2 and 2 bytes that the descriptor
// stores little-endian; the last 8 bytes are stored in text order.
constexpr int kTextToDescriptor[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
} // namespace

namespace ExtensionGuidText {

std::optional<ExtensionGuid> parse(const QString& text)
{
    QString hex = text.trimmed();
    if (hex.startsWith(QLatin1Char('{')) && hex.endsWith(QLatin1Char('}')))
        hex = hex.mid(1, hex.size() - 2);
    // 8-4-4-4-12 hex digits.
    static const int dashes[] = {8, 13, 18, 23};
    if (hex.size() != 36)
        return std::nullopt;
    for (const int at : dashes) {
        if (hex[at] != QLatin1Char('-'))
            return std::nullopt;
    }
    hex.remove(QLatin1Char('-'));
    std::array<uint8_t, 16> inTextOrder{};
    for (int i = 0; i < 16; ++i) {
        bool ok = false;
        const uint value = hex.mid(2 * i, 2).toUInt(&ok, 16);
        if (!ok || !hex[2 * i].isLetterOrNumber() || !hex[2 * i + 1].isLetterOrNumber())
            return std::nullopt;
        inTextOrder[static_cast<std::size_t>(i)] = static_cast<uint8_t>(value);
    }
    ExtensionGuid guid{};
    for (int i = 0; i < 16; ++i)
        guid[static_cast<std::size_t>(kTextToDescriptor[i])] = inTextOrder[static_cast<std::size_t>(i)];
    return guid;
}

QString format(const ExtensionGuid& guid)
{
    QString text;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += QLatin1Char('-');
        text += QStringLiteral("%1").arg(guid[static_cast<std::size_t>(kTextToDescriptor[i])], 2, 16, QLatin1Char('0'));
    }
    return text;
}

} // namespace ExtensionGuidText
