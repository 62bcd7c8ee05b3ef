// The partition readers: whole images and byte ranges, read from page 0 of each good block of
// the span as the programmer stores them; entries and the bootloader magic code.
#include <string>

#include "NandTableFixture.h"

namespace {

using nand_test::Pattern;
using nand_test::RawMain;
using nand_test::RawSpare;

// Equals 64 pages of 2048 bytes, the page count and page size that StoreImage programs; a change
// here must be matched there.
constexpr uint32_t kBlkBytes = 131072;
constexpr uint32_t kDest = 0x01000000;  // DRAM destination of the reads
// Paints the destination before a read, so a byte still holding it was not written. StoreImage
// pads pages with 0 instead, which makes copied padding distinguishable from untouched DRAM.
constexpr uint32_t kGuard = 0x5a;
constexpr UINT32 kSysSw = VANTA_USER_PARTITION_SYS_SOFTWARE;  // blocks 60 .. 139
constexpr uint32_t kBadInSpan = 61;

class PartitionRead : public NandTableTest {
protected:
    // Builds the state that the tests start from. The tables are filled with 0xff before
    // VantaRTSL_NandCreatePTB runs, and block 61 is marked bad only afterwards, so good block
    // number 1 of the span is block 62. The guard fill covers 524288 bytes, more than the longest
    // image stored here, 398216 bytes.
    void SetUp() override
    {
        NandTableTest::SetUp();
        memset(Bbt(), 0xff, VANTA_NAND_BBT_BYTE_SIZE);
        memset(SysTable(), 0xff, sizeof(VANTA_SYS_PARTITION_TABLE_s));
        memset(UserTable(), 0xff, sizeof(VANTA_USER_PARTITION_TABLE_s));
        ASSERT_EQ(VantaRTSL_NandCreatePTB(), 0);
        VantaRTSL_NandSetBlkMark(kBadInSpan, VANTA_NAND_BLK_RUNTIME_BAD);
        memset(sim::dram() + kDest, kGuard, 4 * kBlkBytes);
    }

    // Stores Image the way the programmer does: page by page into the span's good blocks.
    static void StoreImage(UINT32 Id, const std::vector<uint8_t>& Image)
    {
        // The pointer leads into the user table itself, so the size written through it at the end
        // is what the readers see.
        VANTA_PARTITION_ENTRY_s* e = VantaRTSL_NandGetPartEntry(1, Id);
        size_t Done = 0;
        // The image length ends this loop, not the span. With 131073 bytes, block 60 takes 64 full
        // pages, block 61 is skipped and page 0 of block 62 takes the last byte. If the span runs
        // out, ASSERT_LT returns from this helper only and the calling test goes on.
        for (UINT32 Blk = e->StartBlkAddr; Done < Image.size(); Blk++) {
            ASSERT_LT(Blk, e->StartBlkAddr + e->BlkCount);
            if (VantaRTSL_NandGetBlkMark(Blk) != VANTA_NAND_BLK_GOOD) {
                continue;
            }
            for (uint32_t p = 0; p < 64 && Done < Image.size(); p++) {
                // A short last page is padded with zeros, so a reader that copies the whole page
                // overwrites the guard byte just after the image.
                std::vector<uint8_t> Page(2048, 0);
                size_t n = std::min<size_t>(2048, Image.size() - Done);
                memcpy(Page.data(), Image.data() + Done, n);
                sim::nand::program_raw(FirstPage(Blk) + p, Page.data(), nullptr);
                Done += n;
            }
        }
        // Set only after every page is programmed; whole-image reads take their length from the
        // partition entry, as no length is passed to them.
        e->ActualByteSize = static_cast<UINT32>(Image.size());
    }

    static UINT8* Dest() { return VantaAddr<UINT8>(kDest); }
    static std::vector<uint8_t> DestBytes(size_t n)
    {
        return std::vector<uint8_t>(sim::dram() + kDest, sim::dram() + kDest + n);
    }
};

TEST_F(PartitionRead, WholeImagesArriveExactlyAcrossBadBlocks)
{
    // The sizes hit one byte, a full page, a full block and one byte more. The last, 300001, fills
    // two blocks, then 18 pages and 993 bytes of a third, so it spans blocks 60, 62 and 63.
    for (size_t Size : {size_t{1}, size_t{2048}, size_t{kBlkBytes}, size_t{kBlkBytes + 1}, size_t{300001}}) {
        std::vector<uint8_t> Image = Pattern(Size, static_cast<uint8_t>(Size));
        StoreImage(kSysSw, Image);
        // Pattern seeds repeat, since 2048 and 131072 both cast to 0. Repainting keeps bytes left
        // by the previous read from passing as freshly loaded ones.
        memset(sim::dram() + kDest, kGuard, 4 * kBlkBytes);

        ASSERT_EQ(VantaRTSL_NandReadPartition(1, kSysSw, Dest()), 0) << Size;
        EXPECT_EQ(DestBytes(Size), Image) << Size;
        EXPECT_EQ(sim::dram()[kDest + Size], kGuard) << "written past the image of " << Size;
        // Blocks 60 to 63 cover the largest image including the skipped block, so the next size is
        // programmed into erased pages.
        for (UINT32 Blk = 60; Blk < 64; Blk++) {
            sim::nand::erase_raw(Blk);
        }
    }
}

TEST_F(PartitionRead, NothingStoredLoadsNothing)
{
    // Counting starts after SetUp, so the zero below covers the read alone. An entry with no image
    // stored is a success, not an error.
    sim::nand::reset_counters();
    EXPECT_EQ(VantaRTSL_NandReadPartition(1, kSysSw, Dest()), 0);
    EXPECT_EQ(sim::nand::counters().page_reads, 0u);
    EXPECT_EQ(sim::dram()[kDest], kGuard);
}

TEST_F(PartitionRead, ASpanWithTooFewGoodBlocksFails)
{
    // Stored while the span is still long enough, in blocks 60, 62 and 63. Shrinking the entry
    // first would trip the assertion inside StoreImage.
    StoreImage(kSysSw, Pattern(3 * kBlkBytes, 1));
    VANTA_PARTITION_ENTRY_s* e = VantaRTSL_NandGetPartEntry(1, kSysSw);
    e->BlkCount = 3;  // 60, the bad 61, 62: two good blocks for three blocks of image
    EXPECT_EQ(VantaRTSL_NandReadPartition(1, kSysSw, Dest()), -1);
    // Offset 2 * kBlkBytes lies in the third good block, which the shortened span no longer has,
    // so even one byte is refused.
    EXPECT_EQ(VantaRTSL_NandReadPartitionPartial(1, kSysSw, 2 * kBlkBytes, 1, Dest()), -1);
    // A span that runs past the device ends with the device: 4090 .. 4095 hold six blocks.
    e->StartBlkAddr = 4090;
    // Start plus count wraps in 32 bits: 4090 + 0xfffffff0 gives 4074, which is below the start.
    // An end computed that way would make the span look empty.
    e->BlkCount = 0xfffffff0u;
    e->ActualByteSize = 7 * kBlkBytes;
    EXPECT_EQ(VantaRTSL_NandReadPartition(1, kSysSw, Dest()), -1);
    // Start plus size also wraps, here to exactly 0, so a bounds check on the plain sum would let
    // this range through.
    EXPECT_EQ(VantaRTSL_NandReadPartitionPartial(1, kSysSw, 0xfffff000u, 0x1000, Dest()), -1);
}

TEST_F(PartitionRead, ByteRangesMatchTheStoredImage)
{
    // Fills blocks 60, 62 and 63 and runs 5000 bytes into block 64, so ranges can begin in the
    // first, second or fourth good block.
    std::vector<uint8_t> Image = Pattern(3 * kBlkBytes + 5000, 9);
    StoreImage(kSysSw, Image);
    struct Case {
        const char* What;
        UINT32 Start;
        UINT32 Size;
    };
    // Offsets count image bytes and ignore bad blocks. The range at kBlkBytes - 100 takes 100
    // bytes from block 60 and 200 from block 62. The one at 63 * 2048 + 10 takes 2038 bytes from
    // the last page of block 60, then 1962 from block 62.
    const Case Cases[] = {
        {"inside one page", 100, 50},
        {"to the end of a page", 2000, 48},
        {"across a page boundary", 2000, 100},
        {"whole pages", 4096, 3 * 2048},
        {"across the bad block", kBlkBytes - 100, 300},
        {"beyond the bad block", kBlkBytes + 5, 10},
        {"head in the last page of a block", 63 * 2048 + 10, 4000},
        {"whole blocks", 0, 2 * kBlkBytes},
        {"the image's tail", 3 * kBlkBytes, 5000},
    };
    for (const Case& c : Cases) {
        // Needed per case: the first range writes 50 bytes, which would already have overwritten
        // the guard at offset 48 that the second one checks.
        memset(sim::dram() + kDest, kGuard, 4 * kBlkBytes);
        ASSERT_EQ(VantaRTSL_NandReadPartitionPartial(1, kSysSw, c.Start, c.Size, Dest()), 0) << c.What;
        EXPECT_EQ(DestBytes(c.Size), std::vector<uint8_t>(Image.begin() + c.Start, Image.begin() + c.Start + c.Size))
            << c.What;
        EXPECT_EQ(sim::dram()[kDest + c.Size], kGuard) << c.What;
    }
}

TEST_F(PartitionRead, ARangePastTheSpanFailsInsteadOfRunningOn)
{
    // Every block after the first is bad: the range lies beyond the span's good blocks.
    VANTA_PARTITION_ENTRY_s* e = VantaRTSL_NandGetPartEntry(1, kSysSw);
    // Marking continues past the span's last block, 139, up to 4095, so a search for a second good
    // block finds none anywhere on the device.
    for (UINT32 Blk = e->StartBlkAddr + 1; Blk < 4096; Blk++) {
        VantaRTSL_NandSetBlkMark(Blk, VANTA_NAND_BLK_FACTORY_BAD);
    }
    EXPECT_EQ(VantaRTSL_NandReadPartitionPartial(1, kSysSw, kBlkBytes, 16, Dest()), -1);
    // Eight bytes lie in good block 60 and eight in a block that does not exist; a partly readable
    // range still fails as a whole.
    EXPECT_EQ(VantaRTSL_NandReadPartitionPartial(1, kSysSw, kBlkBytes - 8, 16, Dest()), -1);
    // The span has 80 blocks, 60 to 139, so this start is the first byte after it even when bad
    // blocks are not counted.
    EXPECT_EQ(VantaRTSL_NandReadPartitionPartial(1, kSysSw, 80 * kBlkBytes, 16, Dest()), -1);
}

TEST_F(PartitionRead, AReadErrorEndsTheRead)
{
    StoreImage(kSysSw, Pattern(2 * kBlkBytes, 3));
    // The image occupies blocks 60 and 62, so this page is number 3 of the second good block.
    sim::nand::inject_ecc_error(FirstPage(62) + 3);
    EXPECT_EQ(VantaRTSL_NandReadPartition(1, kSysSw, Dest()), -1);
    EXPECT_EQ(VantaRTSL_NandReadPartitionPartial(1, kSysSw, kBlkBytes + 3 * 2048 + 1, 1, Dest()), -1);
    // The range needs only page 0 of block 62. It succeeds because the error sits in a page that
    // it does not touch.
    EXPECT_EQ(VantaRTSL_NandReadPartitionPartial(1, kSysSw, kBlkBytes, 2048, Dest()), 0);
}

TEST_F(PartitionRead, BadArgumentsAreRefused)
{
    StoreImage(kSysSw, Pattern(100, 3));
    struct Case {
        const char* What;
        int Result;
        int Expected;
    };
    // The readers run here, while the array is initialised, and the loop below only compares
    // results. A size of 0 is accepted before the id or the buffer is judged, hence 0 for id 5 and
    // for a NULL buffer.
    const Case Cases[] = {
        {"whole: system id 5", VantaRTSL_NandReadPartition(0, 5, Dest()), -1},
        {"whole: user id 17", VantaRTSL_NandReadPartition(1, 17, Dest()), -1},
        {"whole: no buffer", VantaRTSL_NandReadPartition(1, kSysSw, NULL), -1},
        {"range: bad id", VantaRTSL_NandReadPartitionPartial(0, 5, 0, 1, Dest()), -1},
        {"range: bad id, nothing wanted", VantaRTSL_NandReadPartitionPartial(0, 5, 0, 0, Dest()), 0},
        {"range: nothing wanted", VantaRTSL_NandReadPartitionPartial(1, kSysSw, 0, 0, NULL), 0},
        {"range: no buffer", VantaRTSL_NandReadPartitionPartial(1, kSysSw, 0, 1, NULL), -1},
    };
    for (const Case& c : Cases) {
        EXPECT_EQ(c.Result, c.Expected) << c.What;
    }
    // Done after the other calls, because without device information both readers refuse even
    // valid arguments.
    _VantaRTSL_NandCtrl.pNandDevInfo = NULL;
    EXPECT_EQ(VantaRTSL_NandReadPartition(1, kSysSw, Dest()), -1);
    EXPECT_EQ(VantaRTSL_NandReadPartitionPartial(1, kSysSw, 0, 1, Dest()), -1);
    // Covers the calls in the table as well: none of them has written the first destination byte.
    EXPECT_EQ(sim::dram()[kDest], kGuard);
}

TEST_F(PartitionRead, EntriesAreLookedUpByTableAndId)
{
    struct Case {
        int PartFlag;
        UINT32 Id;
        VANTA_PARTITION_ENTRY_s* Expected;
    };
    // Valid ids end at 4 in the system table and at 16 in the user table. The flag values -1 and 7
    // show that a nonzero flag other than 1 also selects the user table.
    const Case Cases[] = {
        {0, 0, &SysTable()->Entry[0]},     {0, 4, &SysTable()->Entry[4]},    {0, 5, NULL},
        {1, 0, &UserTable()->Entry[0]},    {1, 16, &UserTable()->Entry[16]}, {1, 17, NULL},
        {-1, 16, &UserTable()->Entry[16]}, {7, 3, &UserTable()->Entry[3]},
    };
    for (const Case& c : Cases) {
        EXPECT_EQ(VantaRTSL_NandGetPartEntry(c.PartFlag, c.Id), c.Expected) << c.PartFlag << "/" << c.Id;
    }
}

TEST_F(PartitionRead, TheMagicCodeIsComparedWithTheBootModeArea)
{
    UINT32* Area = VantaAddr<UINT32>(0xff700050);
    struct Case {
        UINT32 Code;
        UINT32 Word;
        int Set;
    };
    // Only equality of the two words counts. All ones gets no special treatment: it matches itself
    // and differs from 0.
    for (const Case& c : {Case{0xffffffffu, 0xffffffffu, 1}, Case{0x12345678u, 0x12345678u, 1},
                          Case{0x12345678u, 0x12345679u, 0}, Case{0xffffffffu, 0u, 0}}) {
        UserTable()->BldMagicCode = c.Code;
        *Area = c.Word;
        EXPECT_EQ(VantaRTSL_NandIsBldMagicCodeSet(), c.Set) << std::hex << c.Code << " " << c.Word;
    }
}

}  // namespace
