// The load guard against the bootloader's own memory and the low window.
#include <gtest/gtest.h>

#include "BldRamLayout.h"

namespace {

struct RangeCase {
    UINT64 addr;
    UINT64 size;
    int safe;
};

TEST(BldLoadRange, RefusesTheLowWindowTheBootloaderAndRangesPastDram)
{
    const RangeCase cases[] = {
        {0x20000, 0x60a734, 1},             // the RTOS image
        {0x3400, 0x100, 1},                 // just above the window
        {0x33ff, 2, 0},                     // last byte of the window
        {0, 0x10000, 0},                    // over the tables and boot-mode areas
        {0x0fff0000, 0x10000, 1},           // ends right below the image
        {0x0fff0000, 0x10001, 0},           // first byte of the image
        {0x10878000, 0x400, 0},             // the shell's line buffer
        {BLD_RESERVED_END - 1, 1, 0},
        {BLD_RESERVED_END, 0x1000, 1},
        {BLD_DRAM_SIZE - 0x1000, 0x1000, 1},
        {BLD_DRAM_SIZE - 0x1000, 0x1001, 0},
        {0xfffff000, 0x2000, 0},            // wraps the 32-bit space
        {0, 0, 1},                          // nothing written
    };
    for (const RangeCase& c : cases) {
        EXPECT_EQ(BldIsLoadRangeSafe(c.addr, c.size), c.safe) << std::hex << c.addr << " + " << c.size;
    }
}

}  // namespace
