#pragma once

#include "controls/CameraControl.h"
#include "platform/usb/UsbInterface.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

// Where a control's value sits in the control's bytes on the wire (little-endian, UVC 1.5,
// 2.4.4): the whole control may be wider than the value, as in most extension-unit controls,
// which pack several fields into one request.
struct UvcWireLayout {
    int size = 1;       // the control's length in bytes (GET_LEN for an extension-unit control)
    int bitOffset = 0;  // the value's first bit, counted from bit 0 of byte 0
    int bitWidth = 8;   // the value's width in bits, 1..64
    bool isSigned = false;
    // A relative control's speed field (its direction is the value field); -1 when it has none.
    int speedBitOffset = -1;
    int speedBitWidth = 0;

    // Whether the value field covers the whole control: otherwise a write is read-modify-write,
    // so that the other fields keep their values.
    bool coversControl() const { return bitOffset == 0 && bitWidth == size * 8; }
    // Whether the layout fits its size and the value fits 64 bits.
    bool isValid() const;
};

// A control reached by UVC class requests to a unit of the video-control interface: every
// standard camera-terminal and processing-unit control, and every extension-unit control a data
// file describes. Works over any transport (libusb, the V4L2 node's raw extension-unit query, the
// simulated camera).
class UvcRequestControl : public CameraControl {
public:
    UvcRequestControl(ControlInfo info, std::shared_ptr<UsbInterface> interface, uint8_t unit, uint8_t selector,
                      uint8_t interfaceNumber, UvcWireLayout layout);

    // Asks the camera about a control before it is used: GET_INFO first (a control the camera
    // does not answer, or that supports neither GET nor SET as `info`'s type needs, is absent:
    // null); GET_LEN when `askLength` (an extension-unit control, whose length must equal the
    // layout's); then GET_MIN/MAX/RES/DEF of the value field where the camera answers them (a
    // range or default the camera does not give keeps `info`'s). The flags follow GET_INFO: no
    // SET is read-only, no GET write-only, "disabled by automatic mode" inactive, auto-update
    // volatile. `why` (if given) gets a one-line reason when the control is absent.
    static std::shared_ptr<UvcRequestControl> probe(ControlInfo info, std::shared_ptr<UsbInterface> interface,
                                                    uint8_t unit, uint8_t selector, uint8_t interfaceNumber,
                                                    UvcWireLayout layout, bool askLength, QString* why = nullptr);

    // The probe in its two steps, for a caller whose description costs more than the requests (a
    // catalogue that would build the texts of every control a camera lacks): ask() sends the
    // probe's requests up to the default, knowing only the control's type; describe() then makes
    // the control from the description and the answers and reads its value (GET_CUR), as probe()
    // does. `why` is written only when the control is absent.
    struct Answers {
        uint32_t infoFlags = 0;
        bool hasRange = false;
        int64_t minimum = 0;
        int64_t maximum = 0;
        int64_t step = 0; // 0: the camera gave none
        bool hasDefault = false;
        int64_t defaultValue = 0;
    };
    static std::optional<Answers> ask(UsbInterface& interface, uint8_t unit, uint8_t selector, uint8_t interfaceNumber,
                                      const UvcWireLayout& layout, ControlType type, bool askLength,
                                      QString* why = nullptr);
    static std::shared_ptr<UvcRequestControl> describe(ControlInfo info, const Answers& answers,
                                                       std::shared_ptr<UsbInterface> interface, uint8_t unit,
                                                       uint8_t selector, uint8_t interfaceNumber,
                                                       const UvcWireLayout& layout);

    const uint8_t unit;
    const uint8_t selector;
    const uint8_t interfaceNumber;
    const UvcWireLayout layout;

    // The value field of `bytes` (sign-extended for a signed layout) and the bytes with `value`
    // put into the field, the other bits kept.
    // Bits beyond the end of `bytes` read as zero and are not written.
    static int64_t fieldValue(std::span<const uint8_t> bytes, int bitOffset, int bitWidth, bool isSigned);
    static void putField(std::span<uint8_t> bytes, int bitOffset, int bitWidth, int64_t value);
    // The ControlFlag bits a GET_INFO answer means (UVC 1.5, 4.1.2): no SET is read-only, no GET
    // write-only, "disabled by automatic mode" inactive, auto-update volatile.
    static uint32_t flagsFromInfo(uint8_t info);

    UsbError refreshFlags() override;

protected:
    UsbError readValue(int64_t& value) override;
    UsbError writeValue(int64_t& value) override;

private:
    UsbError get(uint8_t bRequest, std::span<uint8_t> bytes);
    UsbError set(std::span<uint8_t> bytes);

    std::shared_ptr<UsbInterface> m_interface;
};
