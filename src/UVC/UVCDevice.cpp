#include "UVC/UVCDevice.h"

#include "UVC/Extensions/USBDevice.h"
#include "controls/ExtensionUnitCatalogue.h"
#include "controls/StandardControlCatalog.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

Expected<std::unique_ptr<UVCDevice>, UVCError> UVCDevice::create(const PlatformCaptureDevice& device)
{
    auto found = usbDevice(device);
    if (!found)
        return Expected<std::unique_ptr<UVCDevice>, UVCError>::failure(found.error());
    USBDevice usb = std::move(found).value();
    auto uvc = std::make_unique<UVCDevice>(usb.interface, usb.descriptor.processingUnitID,
                                           usb.descriptor.cameraTerminalID, usb.descriptor.interfaceID);
    // The extension-unit step of the probe, after the standard controls.
    uvc->appendExtensionUnitControls(usb);
    return uvc;
}

void UVCDevice::appendExtensionUnitControls(const USBDevice& usb)
{
    if (!interface || usb.descriptor.interfaceID < 0 || usb.descriptor.interfaceID > 0xFF)
        return;
    moreControls->append(ExtensionUnitCatalogue::installed().probe(
        interface, usb.vendorId, usb.productId, usb.configuration, static_cast<uint8_t>(usb.descriptor.interfaceID)));
}

// The interface number is handed to the controls only; the device keeps the interface object,
// which every control shares, so it is released once the device and its controls are all gone.
UVCDevice::UVCDevice(std::shared_ptr<UsbInterface> interface, int64_t processingUnitID, int64_t cameraTerminalID,
                     int64_t interfaceID)
    : interface(interface)
    , processingUnitID(processingUnitID)
    , cameraTerminalID(cameraTerminalID)
    , interfaceID(interfaceID)
    , properties(std::move(interface), processingUnitID, cameraTerminalID, interfaceID)
{
}

namespace {

// A control of the fixed set, offered in the further set as what its probe found: the GET_INFO
// answer, range, default and value it read. Null when that probe found nothing to offer.
std::shared_ptr<CameraControl> fromFixedSet(const StandardControlCatalog::Row& row, const UVCControl& probed,
                                            const std::shared_ptr<UsbInterface>& interface)
{
    // The fixed set offers a number only with a range of more than one value; a switch or a menu
    // (the exposure priority, which cameras answer without a range) needs only GET_INFO.
    const bool capable = row.type == ControlType::integer ? probed.isCapable : probed.infoBits != 0;
    if (!capable || probed.uvcUnit < 0 || probed.uvcUnit > 0xFF || probed.uvcInterface < 0
        || probed.uvcInterface > 0xFF)
        return nullptr;
    const uint32_t infoFlags = UvcRequestControl::flagsFromInfo(probed.infoBits);
    // As for every further control: one the camera does not let us read stays hidden.
    if (infoFlags & writeOnly)
        return nullptr;
    // Described only now that the camera has it.
    ControlInfo info = StandardControlCatalog::info(row);
    info.flags |= infoFlags;
    bool known = probed.hasKnownValue;
    int64_t value = 0;
    if (const auto* integer = dynamic_cast<const UVCIntControl*>(&probed)) {
        if (info.type == ControlType::integer) {
            info.minimum = integer->minimum;
            info.maximum = integer->maximum;
            info.step = integer->resolution > 0 ? integer->resolution : 1;
        }
        info.defaultValue = integer->defaultValue;
        value = integer->current();
    } else if (const auto* boolean = dynamic_cast<const UVCBoolControl*>(&probed)) {
        info.defaultValue = boolean->defaultValue ? 1 : 0;
        value = boolean->isEnabled() ? 1 : 0;
    } else {
        return nullptr;
    }
    info.hasDefault = probed.hasKnownDefault;
    auto control = std::make_shared<UvcRequestControl>(std::move(info), interface, static_cast<uint8_t>(probed.uvcUnit),
                                                       row.selector, static_cast<uint8_t>(probed.uvcInterface),
                                                       row.layout);
    if (known) {
        control->value = value;
        control->hasKnownValue = true;
    }
    return control;
}

// The fixed set's entry for each catalogue row the further set takes from it (null for the
// others), by index into the catalogue: both are constant tables, matched by name once.
const std::vector<const UVCDeviceProperties::Row*>& fixedSetEntries()
{
    static const std::vector<const UVCDeviceProperties::Row*> entries = [] {
        std::vector<const UVCDeviceProperties::Row*> matched;
        for (const auto& row : StandardControlCatalog::rows()) {
            const auto fixed = std::find_if(uvcControlTable.begin(), uvcControlTable.end(),
                                            [&](const auto& entry) { return std::strcmp(entry.name, row.name) == 0; });
            const bool wrapped = row.source == StandardControlCatalog::Source::fixedSet;
            matched.push_back(wrapped && fixed != uvcControlTable.end() ? &*fixed : nullptr);
        }
        return matched;
    }();
    return entries;
}

} // namespace

void UVCDevice::probeMoreControls()
{
    if (!interface)
        return;
    // The kernel driver already maps the standard controls to its own; asking the camera again
    // by class requests would go around it.
    if (auto driver = interface->driverControls(); !driver.empty()) {
        ControlSet ordered(std::move(driver));
        ordered.append(moreControls->controls());
        *moreControls = std::move(ordered);
        return;
    }
    std::vector<std::shared_ptr<CameraControl>> found;
    found.reserve(StandardControlCatalog::rows().size());
    // Two fields of one control (pan and tilt, blue and red) follow each other in the catalogue:
    // when the camera has not got the first, it has not got the second, and is not asked again.
    const StandardControlCatalog::Row* absent = nullptr;
    const auto rows = StandardControlCatalog::rows();
    const auto& fixedEntries = fixedSetEntries();
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const auto& row = rows[index];
        using Source = StandardControlCatalog::Source;
        if (row.source == Source::setting)
            continue;
        if (row.source == Source::fixedSet) {
            if (const auto* fixed = fixedEntries[index])
                found.push_back(fromFixedSet(row, *properties.control(*fixed), interface));
            continue;
        }
        const int64_t unit =
            row.unit == StandardControlCatalog::Unit::cameraTerminal ? cameraTerminalID : processingUnitID;
        // A camera without this unit has none of its controls: nothing is sent.
        if (unit < 0 || unit > 0xFF || interfaceID < 0 || interfaceID > 0xFF)
            continue;
        if (absent && absent->unit == row.unit && absent->selector == row.selector && absent->type == row.type)
            continue;
        // The texts of a control are built only once the camera has answered for it.
        const auto answers = UvcRequestControl::ask(*interface, static_cast<uint8_t>(unit), row.selector,
                                                    static_cast<uint8_t>(interfaceID), row.layout, row.type, false);
        absent = answers ? nullptr : &row;
        if (answers) {
            found.push_back(UvcRequestControl::describe(StandardControlCatalog::info(row), *answers, interface,
                                                        static_cast<uint8_t>(unit), row.selector,
                                                        static_cast<uint8_t>(interfaceID), row.layout));
        }
    }
    // The standard controls come first in the window, whichever step ran first.
    ControlSet ordered(std::move(found));
    ordered.append(moreControls->controls());
    *moreControls = std::move(ordered);
}
