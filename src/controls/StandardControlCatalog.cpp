#include "controls/StandardControlCatalog.h"

#include <QCoreApplication>

#include <array>
#include <cstddef>
#include <functional>
#include <iterator>
#include <utility>

namespace StandardControlCatalog {
namespace {

// The whole control is one value: `size` little-endian bytes.
constexpr UvcWireLayout whole(int size, bool isSigned = false)
{
    return UvcWireLayout{size, 0, size * 8, isSigned, -1, 0};
}

// One value inside a wider control.
constexpr UvcWireLayout field(int size, int bitOffset, int bitWidth, bool isSigned = false)
{
    return UvcWireLayout{size, bitOffset, bitWidth, isSigned, -1, 0};
}

// A relative control's signed direction byte (1 one way, 0xFF the other, 0 stop) and, where the
// control has one, its speed byte.
constexpr UvcWireLayout steps(int size, int directionByte, int speedByte = -1)
{
    return UvcWireLayout{size, directionByte * 8, 8, true, speedByte < 0 ? -1 : speedByte * 8, speedByte < 0 ? 0 : 8};
}

constexpr auto ct = Unit::cameraTerminal;
constexpr auto pu = Unit::processingUnit;
using enum ControlType;
using enum Source;

// The exposure mode is a bitmap with exactly one bit set (UVC 1.5, 4.2.2.1.2).
constexpr MenuEntry kExposureModes[] = {
    {1, QT_TRANSLATE_NOOP("StandardControlCatalog", "Manual")},
    {2, QT_TRANSLATE_NOOP("StandardControlCatalog", "Automatic")},
    {4, QT_TRANSLATE_NOOP("StandardControlCatalog", "Shutter priority")},
    {8, QT_TRANSLATE_NOOP("StandardControlCatalog", "Aperture priority")},
};
constexpr MenuEntry kScanningModes[] = {
    {0, QT_TRANSLATE_NOOP("StandardControlCatalog", "Interlaced")},
    {1, QT_TRANSLATE_NOOP("StandardControlCatalog", "Progressive")},
};
constexpr MenuEntry kFocusRanges[] = {
    {0, QT_TRANSLATE_NOOP("StandardControlCatalog", "Full range")},
    {1, QT_TRANSLATE_NOOP("StandardControlCatalog", "Macro")},
    {2, QT_TRANSLATE_NOOP("StandardControlCatalog", "People")},
    {3, QT_TRANSLATE_NOOP("StandardControlCatalog", "Scene")},
};
constexpr MenuEntry kPowerLineFrequencies[] = {
    {0, QT_TRANSLATE_NOOP("StandardControlCatalog", "Disabled")},
    {1, QT_TRANSLATE_NOOP("StandardControlCatalog", "50 Hz")},
    {2, QT_TRANSLATE_NOOP("StandardControlCatalog", "60 Hz")},
    {3, QT_TRANSLATE_NOOP("StandardControlCatalog", "Automatic")},
};
constexpr MenuEntry kVideoStandards[] = {
    {0, QT_TRANSLATE_NOOP("StandardControlCatalog", "None")},
    {1, QT_TRANSLATE_NOOP("StandardControlCatalog", "NTSC 525/60")},
    {2, QT_TRANSLATE_NOOP("StandardControlCatalog", "PAL 625/50")},
    {3, QT_TRANSLATE_NOOP("StandardControlCatalog", "SECAM 625/50")},
    {4, QT_TRANSLATE_NOOP("StandardControlCatalog", "NTSC 625/50")},
    {5, QT_TRANSLATE_NOOP("StandardControlCatalog", "PAL 525/60")},
};
constexpr MenuEntry kLockStates[] = {
    {0, QT_TRANSLATE_NOOP("StandardControlCatalog", "Locked")},
    {1, QT_TRANSLATE_NOOP("StandardControlCatalog", "Not locked")},
};

#define LABEL(text) QT_TRANSLATE_NOOP("StandardControlCatalog", text)

// UVC 1.5, 4.2.2.1 (camera terminal) and 4.2.2.3 (processing unit). The names of the fifteen
// settings and of the fixed set's controls are those of the fixed set's table, so that a
// lockedBy names a control the window knows. A relative control's range is its speeds; without a
// speed byte it moves at the camera's one speed.
constexpr Row kRows[] = {
    {"scanningMode", LABEL("Scanning mode"), ct, 0x01, whole(1), menu, fixedSet, 0, 1, kScanningModes},
    {"exposureMode", LABEL("Exposure mode"), ct, 0x02, whole(1), menu, setting, 1, 8, kExposureModes},
    // Whether the camera may lower the frame rate to expose longer.
    {"exposurePriority", LABEL("Exposure priority"), ct, 0x03, whole(1), boolean, fixedSet, 0, 1},
    {"exposureTime", LABEL("Exposure time"), ct, 0x04, whole(4), integer, setting, 0, 0, {}, 0, "exposureMode"},
    {"exposureTimeRelative", LABEL("Exposure time, relative"), ct, 0x05, steps(1, 0), relative, probed, 1, 1,
     {}, 0, "exposureMode"},
    {"focusAbsolute", LABEL("Focus"), ct, 0x06, whole(2), integer, setting, 0, 0, {}, 0, "focusAuto"},
    {"focusRelative", LABEL("Focus, relative"), ct, 0x07, steps(2, 0, 1), relative, probed, 1, 1, {},
     0, "focusAuto"},
    {"focusAuto", LABEL("Focus, automatic"), ct, 0x08, whole(1), boolean, setting, 0, 1},
    {"irisAbsolute", LABEL("Iris"), ct, 0x09, whole(2), integer, fixedSet, 0, 0, {}, 0, "exposureMode"},
    {"irisRelative", LABEL("Iris, relative"), ct, 0x0A, steps(1, 0), relative, probed, 1, 1, {}, 0,
     "exposureMode"},
    {"zoomAbsolute", LABEL("Zoom"), ct, 0x0B, whole(2), integer, setting},
    // bZoom, bDigitalZoom, bSpeed: the move is optical (bDigitalZoom 0), as a zoom button is.
    {"zoomRelative", LABEL("Zoom, relative"), ct, 0x0C, steps(3, 0, 2), relative, probed, 1, 1},
    {"panAbsolute", LABEL("Pan"), ct, 0x0D, field(8, 0, 32, true), integer, setting},
    {"tiltAbsolute", LABEL("Tilt"), ct, 0x0D, field(8, 32, 32, true), integer, setting},
    // bPanRelative, bPanSpeed, bTiltRelative, bTiltSpeed: a move of one axis sends a stop for the
    // other, since a relative control has no state to read back and keep.
    {"panRelative", LABEL("Pan, relative"), ct, 0x0E, steps(4, 0, 1), relative, probed, 1, 1},
    {"tiltRelative", LABEL("Tilt, relative"), ct, 0x0E, steps(4, 2, 3), relative, probed, 1, 1},
    {"rollAbsolute", LABEL("Roll"), ct, 0x0F, whole(2, true), integer, fixedSet},
    {"rollRelative", LABEL("Roll, relative"), ct, 0x10, steps(2, 0, 1), relative, probed, 1, 1},
    {"privacy", LABEL("Privacy shutter"), ct, 0x11, whole(1), boolean, probed, 0, 1},
    {"focusSimpleRange", LABEL("Focus range"), ct, 0x12, whole(1), menu, probed, 0, 3, kFocusRanges, 0, "focusAuto"},

    {"backlightCompensation", LABEL("Backlight compensation"), pu, 0x01, whole(2), integer, setting},
    {"brightness", LABEL("Brightness"), pu, 0x02, whole(2, true), integer, setting},
    {"contrast", LABEL("Contrast"), pu, 0x03, whole(2), integer, setting, 0, 0, {}, 0, "contrastAuto"},
    {"gain", LABEL("Gain"), pu, 0x04, whole(2), integer, setting},
    {"powerLineFrequency", LABEL("Power line frequency"), pu, 0x05, whole(1), menu, setting, 0, 3,
     kPowerLineFrequencies},
    {"hue", LABEL("Hue"), pu, 0x06, whole(2, true), integer, fixedSet, 0, 0, {}, 0, "hueAuto"},
    {"saturation", LABEL("Saturation"), pu, 0x07, whole(2), integer, setting},
    {"sharpness", LABEL("Sharpness"), pu, 0x08, whole(2), integer, setting},
    {"gamma", LABEL("Gamma"), pu, 0x09, whole(2), integer, fixedSet},
    {"whiteBalance", LABEL("White balance temperature"), pu, 0x0A, whole(2), integer, setting, 0, 0, {}, 0,
     "whiteBalanceAuto"},
    {"whiteBalanceAuto", LABEL("White balance, automatic"), pu, 0x0B, whole(1), boolean, setting, 0, 1},
    // wWhiteBalanceBlue, wWhiteBalanceRed: each written read-modify-write, keeping the other.
    {"whiteBalanceBlue", LABEL("White balance, blue"), pu, 0x0C, field(4, 0, 16), integer, probed, 0, 0, {}, 0,
     "whiteBalanceComponentAuto"},
    {"whiteBalanceRed", LABEL("White balance, red"), pu, 0x0C, field(4, 16, 16), integer, probed, 0, 0, {}, 0,
     "whiteBalanceComponentAuto"},
    {"whiteBalanceComponentAuto", LABEL("White balance components, automatic"), pu, 0x0D, whole(1), boolean, probed,
     0, 1},
    {"digitalMultiplier", LABEL("Digital multiplier"), pu, 0x0E, whole(2), integer, probed},
    {"digitalMultiplierLimit", LABEL("Digital multiplier limit"), pu, 0x0F, whole(2), integer, probed},
    {"hueAuto", LABEL("Hue, automatic"), pu, 0x10, whole(1), boolean, fixedSet, 0, 1},
    // Set by the camera's analog video decoder, never by the host.
    {"analogVideoStandard", LABEL("Analog video standard"), pu, 0x11, whole(1), menu, probed, 0, 5, kVideoStandards,
     readOnly},
    {"analogLockStatus", LABEL("Analog video lock"), pu, 0x12, whole(1), menu, probed, 0, 1, kLockStates,
     readOnly | volatileValue},
    {"contrastAuto", LABEL("Contrast, automatic"), pu, 0x13, whole(1), boolean, fixedSet, 0, 1},
};

#undef LABEL

// The rows' texts once more in UTF-16, made by the compiler, so that a probe describes each control
// it keeps with strings that refer to them instead of converting and allocating three texts per
// control (the texts are ASCII). Menu entries, a few per menu, are still converted.
template <std::size_t N>
struct WideText {
    char16_t text[N + 1] = {};
};

constexpr std::size_t textLength(const char* text)
{
    std::size_t length = 0;
    while (text[length])
        ++length;
    return length;
}

template <std::size_t N>
constexpr WideText<N> widen(const char* text)
{
    WideText<N> wide;
    for (std::size_t i = 0; i < N; ++i)
        wide.text[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
    return wide;
}

template <std::size_t I>
inline constexpr auto kWideName = widen<textLength(kRows[I].name)>(kRows[I].name);
template <std::size_t I>
inline constexpr auto kWideLabel = widen<textLength(kRows[I].label)>(kRows[I].label);
template <std::size_t I>
inline constexpr auto kWideLockedBy = widen<textLength(kRows[I].lockedBy)>(kRows[I].lockedBy);

struct WideRow {
    QStringView name;
    QStringView label;
    QStringView lockedBy;
};

template <std::size_t... I>
constexpr std::array<WideRow, sizeof...(I)> wideRows(std::index_sequence<I...>)
{
    return {{WideRow{QStringView(kWideName<I>.text, qsizetype(textLength(kRows[I].name))),
                     QStringView(kWideLabel<I>.text, qsizetype(textLength(kRows[I].label))),
                     QStringView(kWideLockedBy<I>.text, qsizetype(textLength(kRows[I].lockedBy)))}...}};
}

constexpr auto kWideRows = wideRows(std::make_index_sequence<std::size(kRows)>{});

// A QString over text that lives as long as the program, without a copy.
QString staticText(QStringView text)
{
    return QString::fromRawData(text.data(), text.size());
}

} // namespace

std::span<const Row> rows()
{
    return kRows;
}

const Row* find(const QString& name)
{
    for (const Row& row : kRows) {
        if (name == QLatin1String(row.name))
            return &row;
    }
    return nullptr;
}

QString group(Unit unit)
{
    return unit == Unit::cameraTerminal ? QStringLiteral("camera") : QStringLiteral("image");
}

ControlInfo info(const Row& row)
{
    ControlInfo info;
    const bool inTable = std::less_equal<>()(std::begin(kRows), &row) && std::less<>()(&row, std::end(kRows));
    if (inTable) {
        const auto index = static_cast<std::size_t>(&row - std::begin(kRows));
        info.name = staticText(kWideRows[index].name);
        info.label = staticText(kWideRows[index].label);
        info.lockedBy = staticText(kWideRows[index].lockedBy);
    } else {
        // A row made elsewhere (not one of the table's).
        info.name = QString::fromLatin1(row.name);
        info.label = QString::fromLatin1(row.label);
        info.lockedBy = QString::fromLatin1(row.lockedBy);
    }
    info.group = group(row.unit);
    info.type = row.type;
    info.minimum = row.minimum;
    info.maximum = row.maximum;
    for (const MenuEntry& entry : row.menu)
        info.menu.push_back({entry.value, QString::fromLatin1(entry.name)});
    info.flags = row.flags;
    return info;
}

} // namespace StandardControlCatalog
