#include "UVC/UVCDeviceProperties.h"

#include <type_traits>

UVCDeviceProperties::UVCDeviceProperties(std::shared_ptr<UsbInterface> interface, int64_t processingUnitID,
                                         int64_t cameraTerminalID, int64_t interfaceID)
{
    // One after the other in table order; each constructor probes its control at once. An ID of
    // -1 (no such unit in the descriptors) reaches the controls unchanged and makes every request
    // of theirs fail without being sent.
    for (const Row& row : uvcControlTable) {
        const int64_t unit = row.unit == Unit::cameraTerminal ? cameraTerminalID : processingUnitID;
        std::visit(
            [&](auto field) {
                using Control = typename std::remove_reference_t<decltype(this->*field)>::element_type;
                if constexpr (std::is_same_v<Control, UVCIntControl>)
                    this->*field =
                        std::make_shared<Control>(interface, row.length, row.selector, unit, interfaceID, row.isSigned);
                else
                    this->*field = std::make_shared<Control>(interface, row.length, row.selector, unit, interfaceID);
            },
            row.field);
    }
}

std::shared_ptr<UVCControl> UVCDeviceProperties::control(const Row& row) const
{
    return std::visit([this](auto field) -> std::shared_ptr<UVCControl> { return this->*field; }, row.field);
}

void UVCDeviceProperties::forEachControl(
    const std::function<void(const Row&, const std::shared_ptr<UVCControl>&)>& visit) const
{
    for (const Row& row : uvcControlTable)
        visit(row, control(row));
}
