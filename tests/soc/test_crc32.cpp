/*
 * Pins the CRC-32 routine to published check values, then compares its incremental form with a
 * plain byte-by-byte table loop over many lengths and start alignments.
 */
#include <gtest/gtest.h>

#include <string>

#include "VantaUtility.h"

TEST(Crc32, MatchesTheStandardCheckValues)
{
    struct Case {
        std::string data;
        UINT32 crc;
    };
    const Case cases[] = {
        {"123456789", 0xcbf43926u},
        {"a", 0xe8b7be43u},
        {"abc", 0x352441c2u},
        {"The quick brown fox jumps over the lazy dog", 0x414fa339u},
        {std::string(1, '\0'), 0xd202ef8du},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VantaUtility_Crc32(c.data.data(), static_cast<UINT32>(c.data.size())), c.crc) << c.data;
    }
}

TEST(Crc32, EmptyInputGivesZero)
{
    // With no bytes the initial 0xffffffff meets the final inversion unchanged, which gives zero.
    EXPECT_EQ(VantaUtility_Crc32("x", 0), 0u);
}

TEST(Crc32, TableAndIncrementalUpdateAgree)
{
    EXPECT_EQ(VantaCrc32Table[1], 0x77073096u);
    const char text[] = "123456789";
    // The incremental call neither sets the start value nor inverts the result, so the caller does
    // both and passes the raw value from piece to piece.
    UINT32 crc = VantaUtility_Crc32Add(text, 4, 0xffffffffu);
    crc = VantaUtility_Crc32Add(text + 4, 5, crc);
    EXPECT_EQ(crc ^ 0xffffffffu, 0xcbf43926u);
}

// Every length and start alignment around the eight-byte steps gives what the byte-by-byte
// rule gives, so the fast path never changes a stored or compared CRC.
TEST(Crc32, AnyLengthAndAlignmentMatchesTheByteRule)
{
    // Aligning the array to eight makes Offset equal to the address modulo eight.
    alignas(8) UINT8 Data[96];
    UINT32 Seed = 0x12345678u;
    for (UINT8& b : Data) {
        Seed = Seed * 1103515245u + 12345u;
        // The byte comes from bits 16 to 23, since the low bits of such a generator repeat
        // quickly.
        b = static_cast<UINT8>(Seed >> 16);
    }
    for (unsigned Offset = 0; Offset < 8; Offset++) {
        for (unsigned Len = 0; Offset + Len <= sizeof(Data); Len++) {
            UINT32 Want = 0xffffffffu;
            for (unsigned i = 0; i < Len; i++) {
                Want = VantaCrc32Table[(Want ^ Data[Offset + i]) & 0xffu] ^ (Want >> 8);
            }
            EXPECT_EQ(VantaUtility_Crc32Add(Data + Offset, Len, 0xffffffffu), Want)
                << "offset " << Offset << " length " << Len;
        }
    }
}
