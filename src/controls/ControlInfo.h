#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// What a control is, as every source of controls describes it (the standard UVC catalogue, a
// V4L2 driver's own list, an extension-unit data file), so that the window, profiles and the
// command line treat a control the same whoever found it.
enum class ControlType {
    integer,     // a number in [minimum, maximum] by step
    boolean,     // 0 or 1
    menu,        // one of `menu`'s values, shown by name
    integerMenu, // one of `menu`'s values, shown as the number (V4L2 integer menus)
    button,      // no value: writing anything starts an action
    bitmask,     // a set of bits, maximum holds the bits that may be set
    integer64,   // a number wider than 32 bits
    string,      // text, read with CameraControl::readText; never in profiles
    relative,    // a press-and-hold step: writing +n/-n moves at speed n in that direction, 0 stops;
                 // minimum/maximum give the speeds (absolute values) the camera takes
};

// The control's state as its source reports it. Flags other than these are not kept.
enum ControlFlag : uint32_t {
    readOnly = 1u << 0,   // the value can be read, never written (e.g. a lock status)
    writeOnly = 1u << 1,  // the value can be written, never read (relative controls, buttons)
    inactive = 1u << 2,   // currently without effect (an automatic mode holds it); still settable
    grabbed = 1u << 3,    // another program's stream holds it for now; not settable
    disabled = 1u << 4,   // never usable on this camera; not shown
    volatileValue = 1u << 5, // the camera changes it by itself: the read tick re-reads it
};

struct ControlMenuEntry {
    int64_t value = 0;
    QString name;
};

struct ControlInfo {
    // The stable name profiles and the command line key the control by: a fixed name for a
    // standard control ("hue", "zoomRelative", "privacy"), "<data file>/<control>" for an
    // extension-unit control, "v4l2/<driver's name in lowercase, words joined by '-'>" for a
    // driver control no table knows.
    QString name;
    // The English text shown for it (translated for standard controls, as the data file or the
    // driver gives it otherwise).
    QString label;
    // The group the window shows it under: "camera", "image", or the extension-unit data file's
    // name (or the driver's control class name).
    QString group;
    ControlType type = ControlType::integer;
    int64_t minimum = 0;
    int64_t maximum = 0;
    int64_t step = 1;
    int64_t defaultValue = 0;
    bool hasDefault = false;
    std::vector<ControlMenuEntry> menu;
    uint32_t flags = 0;
    // The stable name of the automatic-mode control that holds this one while it is on (empty
    // when none): the window disables the control with a tooltip naming it.
    QString lockedBy;

    bool has(ControlFlag flag) const { return (flags & flag) != 0; }
    // Whether a profile keeps the control's value: a settable, readable value of a number type.
    bool isStorable() const;
};
