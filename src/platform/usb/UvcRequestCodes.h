#pragma once

#include <cstdint>

// The numbers of a UVC class-specific control request that every side of the wire shares: the
// host's control code, the transports that carry or translate requests (V4L2, libusb) and the
// simulated camera that answers them. One definition, so that a host and a camera can never
// disagree about a code.
namespace UvcRequest {

// bmRequestType of a class request to an interface, each direction (USB 2.0, 9.3.1).
inline constexpr uint8_t classInterfaceIn = 0xA1;
inline constexpr uint8_t classInterfaceOut = 0x21;

// bRequest codes (UVC 1.5, A.8). The GETs run without a gap from getCurrent to getDefault.
inline constexpr uint8_t setCurrent = 0x01;
inline constexpr uint8_t getCurrent = 0x81;
inline constexpr uint8_t getMinimum = 0x82;
inline constexpr uint8_t getMaximum = 0x83;
inline constexpr uint8_t getResolution = 0x84;
inline constexpr uint8_t getLength = 0x85;
inline constexpr uint8_t getInfo = 0x86;
inline constexpr uint8_t getDefault = 0x87;

// Bits of the one-byte GET_INFO answer (UVC 1.5, 4.1.2).
inline constexpr uint8_t infoSupportsGet = 0x01;
inline constexpr uint8_t infoSupportsSet = 0x02;
inline constexpr uint8_t infoDisabledByAutoMode = 0x04;
inline constexpr uint8_t infoAutoUpdate = 0x08;
inline constexpr uint8_t infoAsynchronous = 0x10;

} // namespace UvcRequest
