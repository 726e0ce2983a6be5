#include "platform/v4l2/V4l2ControlEnumerator.h"

#include <QLoggingCategory>
#include <QSet>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

Q_LOGGING_CATEGORY(lcDriverControls, "corvane.v4l2.controls")

namespace {

// The ids the kernel's UVC driver (uvc_ctrl.c) maps from standard camera-terminal and
// processing-unit controls, by the fixed names the class-request catalogue gives the same
// controls: a profile keyed by them moves between a camera reached through libusb and one
// reached through the driver.
struct StandardName {
    uint32_t id;
    const char* name;
};
constexpr std::array kStandardNames{
    StandardName{V4L2_CID_HUE, "hue"},
    StandardName{V4L2_CID_HUE_AUTO, "hueAuto"},
    StandardName{V4L2_CID_GAMMA, "gamma"},
    StandardName{V4L2_CID_BLUE_BALANCE, "whiteBalanceBlue"},
    StandardName{V4L2_CID_RED_BALANCE, "whiteBalanceRed"},
    StandardName{V4L2_CID_EXPOSURE_AUTO_PRIORITY, "exposurePriority"},
    StandardName{V4L2_CID_IRIS_ABSOLUTE, "irisAbsolute"},
    StandardName{V4L2_CID_IRIS_RELATIVE, "irisRelative"},
    StandardName{V4L2_CID_FOCUS_RELATIVE, "focusRelative"},
    StandardName{V4L2_CID_ZOOM_CONTINUOUS, "zoomRelative"},
    StandardName{V4L2_CID_PAN_SPEED, "panRelative"},
    StandardName{V4L2_CID_TILT_SPEED, "tiltRelative"},
    StandardName{V4L2_CID_PRIVACY, "privacy"},
};

// The V4L2 ids of the fifteen settings (pan and tilt are one setting, two ids): the Basic and
// Advanced tabs carry them through the UVC requests V4l2Interface turns into these ids.
constexpr std::array<uint32_t, 16> kShownElsewhere{
    V4L2_CID_BRIGHTNESS,        V4L2_CID_CONTRAST,
    V4L2_CID_SATURATION,        V4L2_CID_SHARPNESS,
    V4L2_CID_GAIN,              V4L2_CID_AUTO_WHITE_BALANCE,
    V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CID_POWER_LINE_FREQUENCY,
    V4L2_CID_BACKLIGHT_COMPENSATION, V4L2_CID_EXPOSURE_AUTO,
    V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CID_ZOOM_ABSOLUTE,
    V4L2_CID_PAN_ABSOLUTE,      V4L2_CID_TILT_ABSOLUTE,
    V4L2_CID_FOCUS_AUTO,        V4L2_CID_FOCUS_ABSOLUTE,
};

// The driver's continuous-motion controls: the sign is the direction, the size the speed, and 0
// stops, which is what a relative control is.
constexpr std::array<uint32_t, 3> kMotionControls{V4L2_CID_ZOOM_CONTINUOUS, V4L2_CID_PAN_SPEED, V4L2_CID_TILT_SPEED};

// What holds a control while it is on, where the driver has both.
struct Lock {
    uint32_t id;
    uint32_t lockedBy;
};
constexpr std::array kLocks{Lock{V4L2_CID_HUE, V4L2_CID_HUE_AUTO}};

// A menu wider than this is a driver's fault, not a list to walk entry by entry.
constexpr int64_t kMostMenuIndices = 1024;

QString textOf(const char* text, std::size_t size)
{
    return QString::fromUtf8(text, static_cast<qsizetype>(strnlen(text, size)));
}

// The group of a class without a class entry; every driver on the kernel's control framework,
// and the UVC driver, lists one for each class, so this is seldom used.
QString fallbackGroup(uint32_t controlClass)
{
    switch (controlClass) {
    case V4L2_CTRL_CLASS_USER:
        return QStringLiteral("User Controls");
    case V4L2_CTRL_CLASS_CAMERA:
        return QStringLiteral("Camera Controls");
    default:
        return QStringLiteral("Other Controls");
    }
}

} // namespace

V4l2ControlEnumerator::V4l2ControlEnumerator(std::shared_ptr<V4l2Ioctl> ioctl) : m_ioctl(std::move(ioctl)) {}

QString V4l2ControlEnumerator::stableName(uint32_t id, const QString& driverName)
{
    for (const auto& standard : kStandardNames) {
        if (standard.id == id)
            return QString::fromLatin1(standard.name);
    }
    // Each run of other characters becomes one '-', none at either end: "Gain, Automatic" is
    // "gain-automatic", "Test Pattern (2)" "test-pattern-2".
    QString words;
    bool gap = false;
    for (const QChar c : driverName.toLower()) {
        if (c.isLetterOrNumber() && c.unicode() < 0x80) {
            if (gap && !words.isEmpty())
                words += QLatin1Char('-');
            words += c;
            gap = false;
        } else {
            gap = true;
        }
    }
    if (words.isEmpty())
        words = QStringLiteral("0x%1").arg(id, 8, 16, QLatin1Char('0'));
    return QStringLiteral("v4l2/") + words;
}

bool V4l2ControlEnumerator::isShownElsewhere(uint32_t id)
{
    return std::find(kShownElsewhere.begin(), kShownElsewhere.end(), id) != kShownElsewhere.end();
}

bool V4l2ControlEnumerator::readMenu(const v4l2_query_ext_ctrl& query, ControlInfo& info)
{
    const int64_t first = std::max<int64_t>(query.minimum, 0);
    const int64_t last = std::min<int64_t>(query.maximum, first + kMostMenuIndices - 1);
    for (int64_t index = first; index <= last; ++index) {
        v4l2_querymenu item{};
        item.id = query.id;
        item.index = static_cast<uint32_t>(index);
        const int error = m_ioctl->queryMenu(item);
        // A driver leaves out the entries a device lacks (the UVC driver those the camera does
        // not offer): a hole, not the end of the menu.
        if (error == EINVAL)
            continue;
        if (error != 0) {
            m_stoppedBy = error;
            return false;
        }
        // An integer menu is set by index like any menu; its entries show their numbers.
        if (query.type == V4L2_CTRL_TYPE_INTEGER_MENU)
            info.menu.push_back({index, QString::number(item.value)});
        else
            info.menu.push_back({index, textOf(reinterpret_cast<const char*>(item.name), sizeof item.name)});
    }
    return true;
}

bool V4l2ControlEnumerator::describe(const v4l2_query_ext_ctrl& query, ControlInfo& info)
{
    if (query.flags & V4L2_CTRL_FLAG_DISABLED)
        return false;
    if (isShownElsewhere(query.id))
        return false;
    // Arrays (of any element type, strings too) hold more than one value.
    if (query.nr_of_dims > 0 || query.elems > 1)
        return false;

    info.label = textOf(query.name, sizeof query.name);
    info.name = stableName(query.id, info.label);
    info.minimum = query.minimum;
    info.maximum = query.maximum;
    info.step = static_cast<int64_t>(query.step);
    info.defaultValue = query.default_value;
    info.hasDefault = true;
    info.flags = V4l2DriverControl::flagsFromV4l2(query.flags);

    switch (query.type) {
    case V4L2_CTRL_TYPE_INTEGER:
        info.type = ControlType::integer;
        if (std::find(kMotionControls.begin(), kMotionControls.end(), query.id) != kMotionControls.end()) {
            info.type = ControlType::relative;
            info.maximum = std::max(std::abs(query.minimum), std::abs(query.maximum));
            info.minimum = std::max<int64_t>(info.step, 1);
            info.hasDefault = false;
        }
        break;
    case V4L2_CTRL_TYPE_BOOLEAN:
        info.type = ControlType::boolean;
        break;
    case V4L2_CTRL_TYPE_MENU:
    case V4L2_CTRL_TYPE_INTEGER_MENU:
        info.type = query.type == V4L2_CTRL_TYPE_MENU ? ControlType::menu : ControlType::integerMenu;
        if (!readMenu(query, info))
            return false;
        // A menu the driver answers no entry of offers nothing to choose.
        if (info.menu.empty())
            return false;
        break;
    case V4L2_CTRL_TYPE_BUTTON:
        info.type = ControlType::button;
        info.hasDefault = false;
        break;
    case V4L2_CTRL_TYPE_BITMASK:
        info.type = ControlType::bitmask;
        break;
    case V4L2_CTRL_TYPE_INTEGER64:
        info.type = ControlType::integer64;
        break;
    case V4L2_CTRL_TYPE_STRING:
        // Minimum and maximum are the text's length in bytes; a string has no default to show.
        info.type = ControlType::string;
        info.hasDefault = false;
        info.defaultValue = 0;
        break;
    default:
        // The compound types (areas, codec parameters, plain byte arrays) and any type newer
        // than this code.
        return false;
    }
    return true;
}

std::vector<std::shared_ptr<V4l2DriverControl>> V4l2ControlEnumerator::enumerate()
{
    m_stoppedBy = 0;
    struct Found {
        uint32_t id;
        ControlInfo info;
    };
    std::vector<Found> found;
    std::map<uint32_t, QString> classNames;

    uint32_t id = 0;
    for (;;) {
        v4l2_query_ext_ctrl query{};
        query.id = id | V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND;
        const int error = m_ioctl->queryControl(query);
        if (error == EINVAL)
            break; // past the last control
        if (error != 0) {
            m_stoppedBy = error;
            break;
        }
        // Each answer must lie beyond the one before, or the walk would never end.
        if (query.id <= id) {
            m_stoppedBy = EIO;
            break;
        }
        id = query.id;
        if (query.type == V4L2_CTRL_TYPE_CTRL_CLASS) {
            classNames[V4L2_CTRL_ID2WHICH(query.id)] = textOf(query.name, sizeof query.name);
            continue;
        }
        ControlInfo info;
        const bool listed = describe(query, info);
        if (m_stoppedBy != 0)
            break; // its menu could not be read: the control is left out with the rest
        if (listed)
            found.push_back({query.id, std::move(info)});
    }

    if (m_stoppedBy != 0)
        qCWarning(lcDriverControls).noquote() << "the driver's list of controls ended early (errno" << m_stoppedBy
                                              << "); the" << found.size() << "read before are kept";

    std::vector<std::shared_ptr<V4l2DriverControl>> controls;
    QSet<QString> names;
    for (auto& [controlId, info] : found) {
        const uint32_t controlClass = V4L2_CTRL_ID2WHICH(controlId);
        const auto className = classNames.find(controlClass);
        info.group = className != classNames.end() ? className->second : fallbackGroup(controlClass);
        // Two controls a driver names alike (in two classes, say) keep names of their own; the
        // later one, by id, takes its id as well.
        if (names.contains(info.name))
            info.name += QStringLiteral("-%1").arg(controlId, 8, 16, QLatin1Char('0'));
        names.insert(info.name);
        for (const auto& lock : kLocks) {
            const bool hasLocker = std::any_of(found.begin(), found.end(), [&](const Found& f) { return f.id == lock.lockedBy; });
            if (lock.id == controlId && hasLocker)
                info.lockedBy = stableName(lock.lockedBy, QString());
        }
        controls.push_back(std::make_shared<V4l2DriverControl>(std::move(info), controlId, m_ioctl));
    }
    return controls;
}
