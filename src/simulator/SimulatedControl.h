#pragma once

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
    };

    // GET_INFO bits (UVC 1.5, 4.1.2).
    static constexpr uint8_t kInfoGet = 0x01;
    static constexpr uint8_t kInfoSet = 0x02;
    static constexpr uint8_t kInfoDisabledByAuto = 0x04;
    static constexpr uint8_t kInfoAutoUpdate = 0x08;
    static constexpr uint8_t kInfoAsynchronous = 0x10;

    Kind kind = Kind::Integer;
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

    static int64_t panTiltPayload(int32_t pan, int32_t tilt);
    static int32_t panOf(int64_t payload);
    static int32_t tiltOf(int64_t payload);
};
