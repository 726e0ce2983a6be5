#include "simulator/SimulatedControl.h"

#include <bit>

int64_t SimulatedControl::normalized(int64_t value) const
{
    if (length >= 8)
        return value;
    const unsigned bits = 8u * length;
    const uint64_t mask = (uint64_t{1} << bits) - 1;
    uint64_t v = static_cast<uint64_t>(value) & mask;
    if (v & (uint64_t{1} << (bits - 1)))
        v |= ~mask;
    return static_cast<int64_t>(v);
}

std::vector<uint8_t> SimulatedControl::encode(int64_t value) const
{
    std::vector<uint8_t> bytes(length);
    const auto v = static_cast<uint64_t>(value);
    for (unsigned i = 0; i < length; ++i)
        bytes[i] = i < 8 ? static_cast<uint8_t>(v >> (8 * i)) : 0;
    return bytes;
}

int64_t SimulatedControl::decode(const uint8_t* bytes) const
{
    uint64_t v = 0;
    for (unsigned i = 0; i < length && i < 8; ++i)
        v |= uint64_t{bytes[i]} << (8 * i);
    return normalized(static_cast<int64_t>(v));
}

bool SimulatedControl::accepts(int64_t value) const
{
    switch (kind) {
    case Kind::Integer:
        return minimum && maximum && value >= *minimum && value <= *maximum;
    case Kind::Boolean:
        if (minimum && maximum)
            return value >= *minimum && value <= *maximum;
        return value == 0 || value == 1;
    case Kind::Bitmap: {
        // UVC: exactly one mode bit, and one the camera offers (GET_RES lists them).
        const auto bits = static_cast<uint64_t>(value);
        const uint64_t supported = resolution ? static_cast<uint64_t>(*resolution) : 0;
        return std::popcount(bits) == 1 && (bits & supported) != 0;
    }
    case Kind::Fields: {
        bool moving = true;
        for (const Field& field : fields) {
            const int64_t v = fieldOf(value, field);
            switch (field.role) {
            case Field::Role::direction:
                if (v < -1 || v > 1)
                    return false;
                moving = v != 0;
                break;
            case Field::Role::flag:
                if (v != 0 && v != 1)
                    return false;
                break;
            case Field::Role::speed:
                // A stop carries no speed worth checking: hosts send it as zero.
                if (!moving)
                    break;
                [[fallthrough]];
            case Field::Role::value:
                if (!minimum || !maximum || v < fieldOf(*minimum, field) || v > fieldOf(*maximum, field))
                    return false;
                break;
            }
        }
        return true;
    }
    case Kind::PanTilt:
        if (!minimum || !maximum)
            return false;
        return panOf(value) >= panOf(*minimum) && panOf(value) <= panOf(*maximum)
            && tiltOf(value) >= tiltOf(*minimum) && tiltOf(value) <= tiltOf(*maximum);
    }
    return false;
}

int64_t SimulatedControl::fieldOf(int64_t payload, const Field& field)
{
    const unsigned bits = 8u * field.bytes;
    uint64_t v = static_cast<uint64_t>(payload) >> (8u * field.offset);
    if (bits >= 64)
        return static_cast<int64_t>(v);
    const uint64_t mask = (uint64_t{1} << bits) - 1;
    v &= mask;
    if (field.isSigned && (v & (uint64_t{1} << (bits - 1))))
        v |= ~mask;
    return static_cast<int64_t>(v);
}

int64_t SimulatedControl::withField(int64_t payload, const Field& field, int64_t value)
{
    const unsigned bits = 8u * field.bytes;
    const unsigned shift = 8u * field.offset;
    const uint64_t mask = bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
    const uint64_t cleared = static_cast<uint64_t>(payload) & ~(mask << shift);
    return static_cast<int64_t>(cleared | ((static_cast<uint64_t>(value) & mask) << shift));
}

int64_t SimulatedControl::panTiltPayload(int32_t pan, int32_t tilt)
{
    const uint64_t low = static_cast<uint32_t>(pan);
    const uint64_t high = static_cast<uint32_t>(tilt);
    return static_cast<int64_t>(low | (high << 32));
}

int32_t SimulatedControl::panOf(int64_t payload)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(payload)));
}

int32_t SimulatedControl::tiltOf(int64_t payload)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(payload) >> 32));
}
