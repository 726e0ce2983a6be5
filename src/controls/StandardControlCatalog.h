#pragma once

#include "controls/ControlInfo.h"
#include "controls/UvcRequestControl.h"

#include <QString>

#include <cstdint>
#include <span>

// Every control UVC 1.1 and 1.5 define on the camera terminal and the processing unit, as data:
// where it sits (unit, selector), its bytes on the wire, how it is shown and what automatic mode
// holds it. One row per value: a control whose bytes carry two values (white-balance component,
// pan/tilt) has one row per field, sharing the selector.
//
// Not here: the digital window and the region of interest (UVC 1.5 camera terminal), which are
// rectangles with their own semantics rather than values a slider or switch sets.
namespace StandardControlCatalog {

enum class Unit : uint8_t { cameraTerminal, processingUnit };

// What the probe does with a row.
enum class Source : uint8_t {
    // One of the fifteen settings the Basic and Advanced tabs show: never in the further set.
    setting,
    // Also a control of the fixed 23-control set (same stable name as its row there): the further
    // set wraps what that probe found instead of asking the camera again.
    fixedSet,
    // Probed by class requests only for the further set.
    probed,
};

struct MenuEntry {
    int64_t value;
    const char* name;
};

struct Row {
    const char* name;  // the stable name
    const char* label; // English; translated through the "StandardControlCatalog" context
    Unit unit;
    uint8_t selector; // UVC 1.5, A.9.4 and A.9.5
    UvcWireLayout layout;
    ControlType type;
    Source source;
    // The range a control keeps when the camera gives none (booleans, menus, the speeds of a
    // relative control without a speed field).
    int64_t minimum = 0;
    int64_t maximum = 0;
    std::span<const MenuEntry> menu = {};
    uint32_t flags = 0;        // flags that hold whatever the camera's GET_INFO says
    const char* lockedBy = ""; // stable name of the automatic mode that holds it
};

// Every row, camera terminal first, each unit in selector order.
std::span<const Row> rows();
// The row with this stable name, or null.
const Row* find(const QString& name);
// "camera" for the camera terminal, "image" for the processing unit.
QString group(Unit unit);
// The description a probe starts from: name, label, group, type, the row's range, menu and
// flags, lockedBy.
ControlInfo info(const Row& row);

} // namespace StandardControlCatalog
