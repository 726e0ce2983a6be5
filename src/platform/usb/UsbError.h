#pragma once

// Why a USB request or lookup failed. Transports report this; the UVC operations fold it
// into their own results (0 from a read, false from a write) at their edge.
enum class UsbError : int {
    Ok = 0,
    Stall,        // the device refused the request (protocol stall)
    NoDevice,     // the device is gone (unplugged)
    Timeout,      // the device did not answer in time
    Access,       // permission denied, or refused while an automatic mode governs the control
    Busy,         // another driver or program holds the interface
    NotOpen,      // the interface must be opened first
    InvalidParam, // the request cannot be encoded or carried
    Overflow,     // the device sent more than was asked for
    Io,           // any other transfer failure
    NotSupported, // the transport cannot carry this request
};

const char* toString(UsbError error);
