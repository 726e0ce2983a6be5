#include "UVC/UVCMultipleIntControl.h"

#include <limits>
#include <span>
#include <tuple>
#include <utility>

namespace {

// Pan and tilt travel in arc seconds (UVC 1.5, 4.2.2.1.14); the control keeps whole degrees.
constexpr int64_t kArcSecondsPerDegree = 3600;

// The degrees whose arc seconds fit the payload's signed 32-bit field.
bool fitsPayloadField(int64_t degrees)
{
    return degrees >= std::numeric_limits<int32_t>::min() / kArcSecondsPerDegree
        && degrees <= std::numeric_limits<int32_t>::max() / kArcSecondsPerDegree;
}

// The payload as the integer whose little-endian bytes it is: pan in bytes 0-3, tilt in 4-7.
// Each field is masked to its own 32 bits, so a negative pan cannot spill into the tilt bytes.
int64_t panTiltPayload(int64_t panDegrees, int64_t tiltDegrees)
{
    const auto pan = static_cast<uint32_t>(static_cast<int32_t>(panDegrees * kArcSecondsPerDegree));
    const auto tilt = static_cast<uint32_t>(static_cast<int32_t>(tiltDegrees * kArcSecondsPerDegree));
    return static_cast<int64_t>((static_cast<uint64_t>(tilt) << 32) | pan);
}

} // namespace

UVCMultipleIntControl::UVCMultipleIntControl(std::shared_ptr<UsbInterface> interface, int64_t size,
                                             Selector selector, int64_t unit, int64_t interfaceNumber)
    : UVCControl(std::move(interface), size, selector, unit, interfaceNumber)
{
    update();
}

void UVCMultipleIntControl::setCurrent1(int64_t degrees)
{
    if (holdOtherHalf() && writeCurrent1(degrees)) {
        _current1 = degrees;
        hasKnownValue = true;
    }
}

void UVCMultipleIntControl::setCurrent2(int64_t degrees)
{
    if (holdOtherHalf() && writeCurrent2(degrees)) {
        _current2 = degrees;
        hasKnownValue = true;
    }
}

// Both halves travel in one request, so the half the user did not touch goes out as cached. A
// camera whose value was never read is asked once more; failing that, its default stands in for
// the cache: sending the cache's 0 would swing that axis to the middle of its range, or to its
// end, which the user never asked for, while the default is a place the camera itself names. A
// camera that gave neither leaves nothing to hold the other axis at: nothing is sent.
bool UVCMultipleIntControl::holdOtherHalf()
{
    if (hasKnownValue)
        return true;
    readCurrent();
    if (hasKnownValue)
        return true;
    if (!hasKnownDefault)
        return false;
    _current1 = defaultValue1;
    _current2 = defaultValue2;
    return true;
}

// A value beyond about +-596523 degrees has no 32-bit arc-second form; truncating it would move
// the camera somewhere nobody asked for, so nothing is sent.
bool UVCMultipleIntControl::writeCurrent1(int64_t degrees)
{
    if (!fitsPayloadField(degrees) || !fitsPayloadField(_current2))
        return false;
    return setValue(panTiltPayload(_current2, degrees), uvcSize);
}

bool UVCMultipleIntControl::writeCurrent2(int64_t degrees)
{
    if (!fitsPayloadField(degrees) || !fitsPayloadField(_current1))
        return false;
    return setValue(panTiltPayload(degrees, _current1), uvcSize);
}

// No range correction and no second capability decision: the fields are signed on the wire and
// come out right, and a camera that answers GET_INFO keeps the control even with an empty range.
void UVCMultipleIntControl::update()
{
    checkCapability();
    if (!isCapable)
        return;
    readMinimum();
    readDefault();
    readMaximum();
    readCurrent();
    readResolution();
}

// The most significant half of the read integer is payload bytes 4-7, the tilt field: the first
// value. Division truncates toward zero, so a step below one degree becomes 0.
std::pair<int64_t, int64_t> UVCMultipleIntControl::split(int64_t value) const
{
    const std::array<uint8_t, 8> big = bytes(value);
    const std::span<const uint8_t, 8> all(big);
    const int64_t tilt = integerFromBigEndian<int32_t>(all.first<4>());
    const int64_t pan = integerFromBigEndian<int32_t>(all.last<4>());
    return {tilt / kArcSecondsPerDegree, pan / kArcSecondsPerDegree};
}

std::array<uint8_t, 8> UVCMultipleIntControl::bytes(int64_t value) const
{
    const auto bits = static_cast<uint64_t>(value);
    std::array<uint8_t, 8> result{};
    for (size_t i = 0; i < result.size(); ++i)
        result[i] = static_cast<uint8_t>(bits >> (8 * (result.size() - 1 - i)));
    return result;
}

void UVCMultipleIntControl::readCurrent()
{
    int64_t value = 0;
    if (readRequest(UVCRequestCodes::getCurrent, uvcSize, value) != UsbError::Ok)
        return;
    const auto [first, second] = split(value);
    _current1 = first;
    _current2 = second;
    hasKnownValue = true;
}

void UVCMultipleIntControl::readMinimum()
{
    std::tie(minimum1, minimum2) = split(getValue(UVCRequestCodes::getMinimum, uvcSize));
}

void UVCMultipleIntControl::readMaximum()
{
    std::tie(maximum1, maximum2) = split(getValue(UVCRequestCodes::getMaximum, uvcSize));
}

void UVCMultipleIntControl::readDefault()
{
    int64_t value = 0;
    hasKnownDefault = readRequest(UVCRequestCodes::getDefault, uvcSize, value) == UsbError::Ok;
    std::tie(defaultValue1, defaultValue2) = split(value);
}

void UVCMultipleIntControl::readResolution()
{
    std::tie(resolution1, resolution2) = split(getValue(UVCRequestCodes::getRessolution, uvcSize));
}
