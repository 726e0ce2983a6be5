#pragma once

#include "../model/FakeCameraControl.h"

// One further control of every type, as sources describe them, with a camera value each (read
// into the caches): hue is held by hueAuto, which is on; one control is grabbed by another
// program; one text is read-only, another may be changed. Labels are as long as real ones get, so layouts are tried on them.
inline FakeControlSet everyTypeSample()
{
    FakeControlSet fakes;
    const auto info = [](const char* name, const char* label, ControlType type, const char* group) {
        ControlInfo made;
        made.name = QString::fromLatin1(name);
        made.label = QString::fromLatin1(label);
        made.group = QString::fromLatin1(group);
        made.type = type;
        made.minimum = 0;
        made.maximum = 100;
        return made;
    };
    fakes.add(info("hueAuto", "Hue, Auto", ControlType::boolean, "image"), 1);
    ControlInfo hue = info("hue", "Hue", ControlType::integer, "image");
    hue.lockedBy = QStringLiteral("hueAuto");
    fakes.add(hue, 40);
    ControlInfo menu = info("logitech/led-mode", "LED Mode", ControlType::menu, "Logitech");
    menu.menu = {{0, QStringLiteral("Off")}, {1, QStringLiteral("On")}, {2, QStringLiteral("Blink")},
                 {3, QStringLiteral("Auto")}};
    fakes.add(menu, 2);
    ControlInfo integerMenu = info("v4l2/bitrate", "Video Bitrate", ControlType::integerMenu, "Codec Controls");
    integerMenu.menu = {{1000, {}}, {2000, {}}};
    fakes.add(integerMenu, 2000);
    fakes.add(info("v4l2/reset", "Restore Factory Settings", ControlType::button, "Codec Controls"), 0);
    ControlInfo relative = info("zoomRelative", "Zoom, Relative", ControlType::relative, "camera");
    relative.minimum = 1;
    relative.maximum = 5;
    fakes.add(relative, 0);
    ControlInfo bits = info("v4l2/flags", "Stream Flags", ControlType::bitmask, "Codec Controls");
    bits.maximum = 0b101;
    fakes.add(bits, 0b100);
    ControlInfo wide = info("v4l2/wide", "Sixty-Four Bit Counter", ControlType::integer64, "Codec Controls");
    wide.maximum = int64_t{1} << 40;
    fakes.add(wide, int64_t{1} << 33);
    ControlInfo status = info("analogLockStatus", "Analog Video Lock Status", ControlType::integer, "camera");
    status.flags = readOnly;
    fakes.add(status, 1);
    ControlInfo serialInfo = info("v4l2/serial", "Serial Number", ControlType::string, "Codec Controls");
    serialInfo.flags = readOnly;
    const auto serial = fakes.add(serialInfo, 0);
    serial->textHeld = QStringLiteral("SN-0042");
    // A text the driver lets change, 2 to 8 bytes long.
    ControlInfo stationInfo = info("v4l2/station", "Station Name", ControlType::string, "Codec Controls");
    stationInfo.minimum = 2;
    stationInfo.maximum = 8;
    const auto station = fakes.add(stationInfo, 0);
    station->textHeld = QStringLiteral("Home");
    ControlInfo grabbedInfo = info("v4l2/grabbed", "White Balance Component, Blue", ControlType::integer,
                                   "Codec Controls");
    grabbedInfo.flags = grabbed;
    fakes.add(grabbedInfo, 3);
    fakes.readAll();
    return fakes;
}
