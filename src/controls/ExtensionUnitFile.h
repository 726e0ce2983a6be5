#pragma once

#include "controls/ControlInfo.h"
#include "controls/UvcRequestControl.h"
#include "foundation/Expected.h"
#include "platform/usb/DescriptorReader.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// One control of an extension unit as a data file describes it: where its value sits in the
// unit's control (selector, byte size, bit field), what kind of value it is, and the range and
// default to use where the camera does not answer them.
struct ExtensionControlDescription {
    QString name;  // the second half of the stable name ("led-mode")
    QString label; // shown in the window
    uint8_t selector = 0;
    UvcWireLayout layout;
    ControlType type = ControlType::integer;
    std::optional<int64_t> minimum;
    std::optional<int64_t> maximum;
    std::optional<int64_t> step;
    std::optional<int64_t> defaultValue;
    std::vector<ControlMenuEntry> menu;

    // The description as a control's starting description, before the camera is asked:
    // stable name "<file>/<control>", the file's display name as group.
    ControlInfo info(const QString& fileBaseName, const QString& group) const;
};

// The USB IDs a data file applies to; no product ID = every product of the vendor.
struct ExtensionDeviceMatch {
    uint16_t vendorId = 0;
    std::optional<uint16_t> productId;
};

// One extension-unit data file (format: src/controls/extensions/README.md): a unit, known by the
// GUID of its descriptor, and the controls it holds.
struct ExtensionUnitFile {
    QString baseName;    // the file's name without ".json": the first half of every stable name
    QString displayName; // the group the window shows the controls under
    ExtensionGuid guid{};
    std::vector<ExtensionDeviceMatch> devices; // empty: any camera that has the unit
    std::vector<ExtensionControlDescription> controls;

    bool appliesTo(uint16_t vendorId, uint16_t productId) const;

    // The file's contents, checked; on failure a one-line reason naming the file and the member
    // ("logitech.json: controls[1].bitWidth: must be 1..64").
    static Expected<ExtensionUnitFile, QString> parse(const QByteArray& json, const QString& fileName);
    static Expected<ExtensionUnitFile, QString> load(const QString& path);
};
