#include "controls/UvcRequestControl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// A value field read out of a control's bytes and written back into them, at the edges the
// catalogue's and the data files' layouts reach: a field across three bytes, a full 64-bit field
// that does not start on a byte, a single bit, and a field that runs past the bytes a camera gave.

namespace {

struct FieldCase {
    const char* what;
    std::vector<uint8_t> bytes;
    int bitOffset;
    int bitWidth;
    bool isSigned;
    int64_t value;
};

const FieldCase kFields[] = {
    {"64 bits from bit 4 of nine bytes", {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x0F}, 4, 64, false,
     static_cast<int64_t>(0xFF0DEBC9A7856341ull)},
    {"64 signed bits, all set", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0, 64, true, -1},
    {"10 signed bits across three bytes", {0x80, 0xFF, 0x01}, 7, 10, true, -1},
    {"the same bits unsigned", {0x80, 0xFF, 0x01}, 7, 10, false, 0x3FF},
    {"one bit inside a byte", {0x00, 0x20}, 13, 1, false, 1},
    {"a field past the bytes given reads its missing bits as zero", {0xAB, 0xCD}, 12, 16, false, 0xC},
};

bool bitAt(const std::vector<uint8_t>& bytes, int bit)
{
    return (bytes[static_cast<std::size_t>(bit / 8)] >> (bit % 8)) & 1;
}

TEST(UvcWireField, ReadsAndWritesFieldsAcrossBytesKeepingTheOtherBits)
{
    for (const FieldCase& c : kFields) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(UvcRequestControl::fieldValue(c.bytes, c.bitOffset, c.bitWidth, c.isSigned), c.value);

        // Written into bytes whose every other bit is set or clear, the field reads back and no
        // bit outside it moves; bits past the end are not written.
        for (const uint8_t fill : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0xA5)}) {
            SCOPED_TRACE(int(fill));
            std::vector<uint8_t> bytes(c.bytes.size(), fill);
            const std::vector<uint8_t> before = bytes;
            UvcRequestControl::putField(bytes, c.bitOffset, c.bitWidth, c.value);
            const int total = static_cast<int>(bytes.size()) * 8;
            for (int bit = 0; bit < total; ++bit) {
                if (bit < c.bitOffset || bit >= c.bitOffset + c.bitWidth)
                    EXPECT_EQ(bitAt(bytes, bit), bitAt(before, bit)) << "bit " << bit;
            }
            // (The field past the end holds a value whose missing bits are zero: it reads back too.)
            EXPECT_EQ(UvcRequestControl::fieldValue(bytes, c.bitOffset, c.bitWidth, c.isSigned), c.value);
        }
    }
}

} // namespace
