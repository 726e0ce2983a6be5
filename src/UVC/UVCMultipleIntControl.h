#pragma once

#include "UVC/UVCControl.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <utility>

// The absolute pan/tilt control: an 8-byte payload of two signed 32-bit little-endian numbers in
// arc seconds, pan in bytes 0-3 and tilt in bytes 4-7. The first value of the pair (suffix 1) is
// the tilt field, the second (suffix 2) the pan field; both are kept in whole degrees.
class UVCMultipleIntControl : public UVCControl {
public:
    UVCMultipleIntControl(std::shared_ptr<UsbInterface> interface, int64_t size, Selector selector, int64_t unit,
                          int64_t interfaceNumber);

    int64_t minimum1 = 0;
    int64_t minimum2 = 0;
    int64_t maximum1 = 0;
    int64_t maximum2 = 0;
    int64_t defaultValue1 = 0;
    int64_t defaultValue2 = 0;
    int64_t resolution1 = 0;
    int64_t resolution2 = 0;
    std::atomic<int64_t> _current1 = 0;
    std::atomic<int64_t> _current2 = 0;

    int64_t current1() const { return _current1; }
    int64_t current2() const { return _current2; }
    void setCurrent1(int64_t degrees);
    void setCurrent2(int64_t degrees);

    // Send the payload for a new first (second) value with the cached other value. False, with
    // nothing sent, when a value in arc seconds does not fit the payload's 32-bit field.
    virtual bool writeCurrent1(int64_t degrees);
    virtual bool writeCurrent2(int64_t degrees);

    virtual void update();
    // The (first, second) values in degrees of an integer read from the camera.
    virtual std::pair<int64_t, int64_t> split(int64_t value) const;
    // The eight bytes of value, most significant first.
    virtual std::array<uint8_t, 8> bytes(int64_t value) const;

    virtual void readCurrent();
    // Before one half is set: the other half's value to send along when the camera's was never
    // read (read once more, else the camera's default); false when the camera gave neither.
    bool holdOtherHalf();
    virtual void readMinimum();
    virtual void readMaximum();
    virtual void readDefault();
    virtual void readResolution();
};

// An integer of type T from bytes given most significant first. More bytes than T holds is a
// programming error and stops the program.
template <typename T, typename Bytes>
T integerFromBigEndian(const Bytes& bytes)
{
    if (std::size(bytes) > sizeof(T))
        std::abort();
    using U = std::make_unsigned_t<T>;
    U result = 0;
    for (auto byte : bytes)
        result = static_cast<U>((result << 8) | static_cast<uint8_t>(byte));
    return static_cast<T>(result);
}
