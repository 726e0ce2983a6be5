#pragma once

#include "platform/usb/UvcRequestCodes.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// One control of a simulated camera: its address, its GET_INFO capabilities and its values.
//
// Values are signed numbers at the control's width: a camera sends them little-endian in
// `length` bytes, two's complement, so a 2-byte -64 travels as C0 FF. A pan/tilt value is kept as
// its whole 8-byte payload read as one little-endian integer: pan (arc seconds) in bytes 0-3,
// tilt in bytes 4-7.
struct SimulatedControl {
    enum class Kind {
        Integer, // a number with minimum, maximum, resolution
        Boolean, // 0 or 1; a camera answers no range for it
        Bitmap,  // the auto-exposure mode: one bit set; resolution = the supported modes
        PanTilt, // two signed 32-bit fields in one 8-byte payload
        Fields,  // several values in one payload, each checked on its own (see Field)
    };

    // One value of a Fields control, in payload order from byte 0. A relative control's bytes are
    // a direction (-1, 0, +1: 0 stops), a speed (checked against the range only while its
    // direction moves) and, for the zoom, a flag (0 or 1); a control of several plain values
    // (the white-balance component: blue, then red) checks each against its own range.
    struct Field {
        enum class Role { value, direction, speed, flag };
        Role role = Role::value;
        uint8_t offset = 0; // bytes
        uint8_t bytes = 1;
        bool isSigned = false;
    };

    // GET_INFO bits, by their names here.
    static constexpr uint8_t kInfoGet = UvcRequest::infoSupportsGet;
    static constexpr uint8_t kInfoSet = UvcRequest::infoSupportsSet;
    static constexpr uint8_t kInfoDisabledByAuto = UvcRequest::infoDisabledByAutoMode;
    static constexpr uint8_t kInfoAutoUpdate = UvcRequest::infoAutoUpdate;
    static constexpr uint8_t kInfoAsynchronous = UvcRequest::infoAsynchronous;

    Kind kind = Kind::Integer;
    std::vector<Field> fields; // Fields only
    QString name;
    uint8_t unit = 0;
    uint8_t selector = 0;
    uint8_t length = 1;
    uint8_t info = kInfoGet | kInfoSet;
    std::optional<int64_t> minimum;
    std::optional<int64_t> maximum;
    std::optional<int64_t> resolution;
    int64_t defaultValue = 0;
    int64_t current = 0;

    // How a troublesome camera treats this control (model member "trouble"): answer every request
    // only after a delay, time every request out after a wait, refuse GET_CUR while answering
    // the other requests, or answer GETs one byte short.
    int answerDelayMs = 0;
    std::optional<int> timeoutMs;
    bool failsGetCur = false;
    bool shortAnswers = false;

    // Any integer brought to the control's width: its low `length` bytes, sign-extended.
    int64_t normalized(int64_t value) const;
    // The wire form of a value: `length` bytes, little-endian.
    std::vector<uint8_t> encode(int64_t value) const;
    // A wire payload of `length` bytes as the control's value.
    int64_t decode(const uint8_t* bytes) const;
    // Whether SET_CUR may store this (already normalized) value.
    bool accepts(int64_t value) const;

    // One field's value inside a payload (sign-extended for a signed field) and a payload with a
    // field set.
    static int64_t fieldOf(int64_t payload, const Field& field);
    static int64_t withField(int64_t payload, const Field& field, int64_t value);

    static int64_t panTiltPayload(int32_t pan, int32_t tilt);
    static int32_t panOf(int64_t payload);
    static int32_t tiltOf(int64_t payload);
};
