// Programming one partition (retire, place, write, name, write the table) and the helpers it
// shares with the readers and the erase: the predecessor's end, the data block of a span,
// erase-and-mark, the block count and the stored block size.
#include <string>

#include "NandTableFixture.h"
#include "VantaRTSL_NAND_Write.h"

namespace {

using nand_test::Pattern;
using nand_test::RawMain;

constexpr UINT32 kBlockBytes = 131072;

// Starts with both partition tables laid out and stored on flash, and gives the tests a writer
// whose page buffers lie in model DRAM. Images, page buffers and data read back occupy separate
// areas of that memory: the buffers at offset 0, the image at 0x10000 and the result at 0x400000.
class PartitionProgram : public NandTableTest {
protected:
    void SetUp() override
    {
        NandTableTest::SetUp();
        CreateAndWriteTables();
        memset(Dram(0), 0, 2 * nand_test::kMain);
        // The two buffers are one main page each and adjoin, which is why two pages are cleared
        // above.
        Writer = {Dram(0), Dram(nand_test::kMain), NULL, 0U};
    }

    // An image of Len pattern bytes in DMA-capable memory.
    VANTA_NAND_IMAGE_s Image(UINT32 Len, uint8_t Seed)
    {
        // Body keeps the expected contents for later comparison. Both it and the DRAM area are
        // overwritten by the next call, so an earlier descriptor must have been used before
        // another image is made.
        Body = Pattern(Len, Seed);
        memcpy(Dram(0x10000), Body.data(), Len);
        return VANTA_NAND_IMAGE_s{Dram(0x10000), Len, 0x20000u, VantaUtility_Crc32(Body.data(), Len), 0x6020400u};
    }

    // The returned options point at this fixture's Writer and have no hook; a test that wants one
    // fills in pBeforeNaming and pArg afterwards.
    VANTA_NAND_PROGRAM_s Options(UINT32 AttributeFromFlag, UINT32 DeferSysTable)
    {
        return VANTA_NAND_PROGRAM_s{&Writer, AttributeFromFlag, DeferSysTable, NULL, NULL};
    }

    // Reads the table from page 2 of block 0 on flash, not from the driver's copy in memory. The
    // tests compare the two to tell what was stored from what was merely changed in DRAM.
    static VANTA_SYS_PARTITION_TABLE_s StoredSys()
    {
        VANTA_SYS_PARTITION_TABLE_s t;
        memcpy(&t, RawMain(2).data(), sizeof(t));
        return t;
    }
    static VANTA_USER_PARTITION_TABLE_s StoredUser()
    {
        VANTA_USER_PARTITION_TABLE_s t;
        memcpy(&t, RawMain(FirstPage(1)).data(), sizeof(t));
        return t;
    }

    // The length comes from the entry, so a partition that names no image yields an empty vector.
    // The destination is far from the source image, so a match cannot come from the bytes left
    // there.
    std::vector<uint8_t> ReadBack(int PartFlag, UINT32 Id)
    {
        UINT32 Len = VantaRTSL_NandGetPartEntry(PartFlag, Id)->ActualByteSize;
        EXPECT_EQ(VantaRTSL_NandReadPartition(PartFlag, Id, Dram(0x400000)), 0);
        return std::vector<uint8_t>(Dram(0x400000), Dram(0x400000) + Len);
    }

    VANTA_NAND_WRITER_s Writer{};
    std::vector<uint8_t> Body;
};

// What the hook saw: the entry on flash and in DRAM still names no image while it runs.
struct HookSeen {
    int Calls = 0;
    // The 99s are values the tests never expect, so a hook that did not run cannot pass for one
    // that saw a success.
    int ImageRc = 99;
    UINT32 DramSize = 99;
    UINT32 NamedSize = 0;
    int Return = 0;
};

// Compares two views of the same entry: pNamed is the version about to be stored, while the lookup
// gives the one still in the table. The lookup is fixed to SYS_SOFTWARE, so the hook suits tests
// that program that partition.
int RecordHook(VANTA_PARTITION_ENTRY_s* pNamed, int ImageRc, void* pArg)
{
    HookSeen* pSeen = static_cast<HookSeen*>(pArg);
    pSeen->Calls++;
    pSeen->ImageRc = ImageRc;
    pSeen->DramSize = VantaRTSL_NandGetPartEntry(1, VANTA_USER_PARTITION_SYS_SOFTWARE)->ActualByteSize;
    pSeen->NamedSize = pNamed->ActualByteSize;
    pNamed->ProgramStatus = 0x1234u;  // what the caller adds is stored with the entry
    return pSeen->Return;
}

TEST_F(PartitionProgram, AUserImageIsPlacedWrittenAroundBadBlocksNamedAndItsTableWritten)
{
    struct Case {
        UINT32 AttributeFromFlag;
        UINT32 Attribute;  // as stored
    };
    // With the flag at 0 the entry keeps the attribute from the board layout, 0x9; with 1 it takes
    // the one in the image descriptor, 0x6020400.
    const Case Cases[] = {{0U, 0x9u}, {1U, 0x6020400u}};
    for (const Case& c : Cases) {
        VantaRTSL_NandSetBlkMark(61, VANTA_NAND_BLK_FACTORY_BAD);
        UINT32 Cursor = 0;
        ASSERT_EQ(VantaRTSL_NandUserPartitionCursor(VANTA_USER_PARTITION_SYS_SOFTWARE, &Cursor), 0);
        // The image is 263144 bytes and needs three blocks. With 61 bad and the partition starting
        // at 60, they are 60, 62 and 63.
        VANTA_NAND_IMAGE_s Img = Image(2 * kBlockBytes + 1000, static_cast<uint8_t>(c.AttributeFromFlag + 1));
        HookSeen Seen;
        VANTA_NAND_PROGRAM_s Program = Options(c.AttributeFromFlag, 0U);
        Program.pBeforeNaming = RecordHook;
        Program.pArg = &Seen;

        VANTA_NAND_PROGRAM_RESULT_s r =
            VantaRTSL_NandProgramPartition(1, VANTA_USER_PARTITION_SYS_SOFTWARE, Cursor, &Img, &Program);

        EXPECT_EQ(r.ImageRc, 0);
        EXPECT_EQ(r.TableRc, 0);
        EXPECT_EQ(r.Placed, 1u);
        EXPECT_EQ(Seen.Calls, 1);
        EXPECT_EQ(Seen.ImageRc, 0);
        // In the second pass the entry named the first pass's image until this call, so a size of
        // 0 here shows that the old image was retired before the new one was named.
        EXPECT_EQ(Seen.DramSize, 0u) << "the entry was named before the hook ran";
        EXPECT_EQ(Seen.NamedSize, Img.Len);
        const VANTA_PARTITION_ENTRY_s* e = VantaRTSL_NandGetPartEntry(1, VANTA_USER_PARTITION_SYS_SOFTWARE);
        EXPECT_EQ(e->StartBlkAddr, 60u);
        EXPECT_EQ(e->ActualByteSize, Img.Len);
        EXPECT_EQ(e->Attribute.Data, c.Attribute);
        EXPECT_EQ(e->RamLoadAddr, 0x20000u);
        EXPECT_EQ(e->ImageCRC32, Img.Crc32);
        EXPECT_EQ(e->ProgramStatus, 0x1234u);
        EXPECT_TRUE(sim::nand::page_blank(FirstPage(61)));  // factory bad: skipped
        EXPECT_EQ(ReadBack(1, VANTA_USER_PARTITION_SYS_SOFTWARE), Body);
        VANTA_USER_PARTITION_TABLE_s Stored = StoredUser();
        EXPECT_EQ(memcmp(&Stored.Entry[VANTA_USER_PARTITION_SYS_SOFTWARE], e, sizeof(*e)), 0);
    }
}

TEST_F(PartitionProgram, ASystemImageReachesBlockZeroUnlessTheCallerDefersIt)
{
    // Deferring comes first, while the table on flash still has the size of 0 from set-up. DRAM
    // names the image in both passes; flash does so just in the second. The lengths, 3001 and then
    // 3000, keep the passes apart.
    for (UINT32 Defer : {1U, 0U}) {
        VANTA_NAND_IMAGE_s Img = Image(3000 + Defer, 4);
        VANTA_NAND_PROGRAM_s Program = Options(0U, Defer);
        VANTA_NAND_PROGRAM_RESULT_s r =
            VantaRTSL_NandProgramPartition(0, VANTA_SYS_PARTITION_ARM_TRUST_FW, 0U, &Img, &Program);
        EXPECT_EQ(r.ImageRc, 0);
        EXPECT_EQ(r.TableRc, 0);
        EXPECT_EQ(SysTable()->Entry[VANTA_SYS_PARTITION_ARM_TRUST_FW].ActualByteSize, Img.Len);
        EXPECT_EQ(ReadBack(0, VANTA_SYS_PARTITION_ARM_TRUST_FW), Body);
        UINT32 OnFlash = StoredSys().Entry[VANTA_SYS_PARTITION_ARM_TRUST_FW].ActualByteSize;
        EXPECT_EQ(OnFlash, Defer ? 0u : Img.Len) << "defer " << Defer;
    }
}

TEST_F(PartitionProgram, AFailedWriteLeavesTheOldImageRetiredAndNamesNothing)
{
    // The partition names an older image on flash.
    VANTA_NAND_IMAGE_s Old = Image(500, 5);
    VANTA_NAND_PROGRAM_s Program = Options(0U, 0U);
    UINT32 Cursor = 0;
    ASSERT_EQ(VantaRTSL_NandUserPartitionCursor(VANTA_USER_PARTITION_SYS_SOFTWARE, &Cursor), 0);
    ASSERT_EQ(VantaRTSL_NandProgramPartition(1, VANTA_USER_PARTITION_SYS_SOFTWARE, Cursor, &Old, &Program).ImageRc, 0);
    ASSERT_EQ(StoredUser().Entry[VANTA_USER_PARTITION_SYS_SOFTWARE].ActualByteSize, 500u);

    // Every block of the partition, 60 to 139, refuses programming, so moving on to another block
    // of the span cannot rescue the write.
    for (UINT32 Blk = 60; Blk < 140; Blk++) {
        sim::nand::inject_program_failure(Blk);
    }
    HookSeen Seen;
    Seen.Return = -7;
    Program.pBeforeNaming = RecordHook;
    Program.pArg = &Seen;
    VANTA_NAND_IMAGE_s New = Image(1000, 6);
    VANTA_NAND_PROGRAM_RESULT_s r =
        VantaRTSL_NandProgramPartition(1, VANTA_USER_PARTITION_SYS_SOFTWARE, Cursor, &New, &Program);

    EXPECT_EQ(r.ImageRc, -6);
    EXPECT_EQ(r.TableRc, 0);
    // The hook runs even after a failed write and is told the error. Its own result of -7 is
    // reported separately and leaves ImageRc at -6.
    EXPECT_EQ(r.HookRc, -7);
    EXPECT_EQ(Seen.ImageRc, -6);
    EXPECT_EQ(VantaRTSL_NandGetPartEntry(1, VANTA_USER_PARTITION_SYS_SOFTWARE)->ActualByteSize, 0u);
    // The size of 500 seen on flash earlier is gone: the old image was retired before its blocks
    // were reused, so a failed write cannot leave an entry naming overwritten data.
    EXPECT_EQ(StoredUser().Entry[VANTA_USER_PARTITION_SYS_SOFTWARE].ActualByteSize, 0u);
    EXPECT_EQ(VantaRTSL_NandAfterTableWrite(r.ImageRc, r.TableRc), -6);
}

TEST_F(PartitionProgram, APlacementThatFailsWritesNothing)
{
    VANTA_NAND_IMAGE_s Img = Image(1000, 7);
    VANTA_NAND_PROGRAM_s Program = Options(0U, 0U);
    // A copy is taken because the lookup returns a pointer into the live table. The cursor passed
    // below is one past the last block, so no placement exists, and neither the entry nor the
    // flash may change.
    const VANTA_PARTITION_ENTRY_s Before = *VantaRTSL_NandGetPartEntry(1, VANTA_USER_PARTITION_SYS_DATA);
    sim::nand::reset_counters();
    VANTA_NAND_PROGRAM_RESULT_s r = VantaRTSL_NandProgramPartition(1, VANTA_USER_PARTITION_SYS_DATA,
                                                                   _VantaRTSL_NandCtrl.TotalNumBlk, &Img, &Program);
    EXPECT_NE(r.ImageRc, 0);
    EXPECT_EQ(r.Placed, 0u);
    EXPECT_EQ(sim::nand::counters().block_erases, 0u);
    EXPECT_EQ(memcmp(VantaRTSL_NandGetPartEntry(1, VANTA_USER_PARTITION_SYS_DATA), &Before, sizeof(Before)), 0);
}

TEST_F(PartitionProgram, TheBootstrapIsNamedInTheSameEraseOfBlockZero)
{
    VANTA_NAND_PROGRAM_s Program = Options(0U, 1U);
    // The bootstrap has the two pages in front of the system table, 4096 bytes. An image one byte
    // longer is turned down with -2 before block 0 is erased.
    VANTA_NAND_IMAGE_s TooLong = Image(4097, 8);
    sim::nand::reset_counters();
    EXPECT_EQ(VantaRTSL_NandProgramPartition(0, VANTA_SYS_PARTITION_BOOTSTRAP, 0U, &TooLong, &Program).ImageRc, -2);
    EXPECT_EQ(sim::nand::counters().block_erases, 0u);

    VANTA_NAND_IMAGE_s Img = Image(3000, 9);
    EXPECT_EQ(VantaRTSL_NandProgramPartition(0, VANTA_SYS_PARTITION_BOOTSTRAP, 0U, &Img, &Program).ImageRc, 0);
    // One erase serves both the image and the table that names it. This holds although the options
    // ask for the system table to be deferred.
    EXPECT_EQ(sim::nand::counters().block_erases, 1u);
    EXPECT_EQ(memcmp(RawMain(0).data(), Body.data(), nand_test::kMain), 0);
    EXPECT_EQ(StoredSys().Entry[VANTA_SYS_PARTITION_BOOTSTRAP].ActualByteSize, 3000u);
    EXPECT_EQ(StoredSys().Entry[VANTA_SYS_PARTITION_BOOTSTRAP].ImageCRC32, Img.Crc32);
}

TEST_F(PartitionProgram, AFailedTableWriteFailsTheResult)
{
    sim::nand::inject_erase_failure(1);  // the user table's block
    VANTA_NAND_IMAGE_s Img = Image(1000, 10);
    VANTA_NAND_PROGRAM_s Program = Options(0U, 0U);
    UINT32 Cursor = 0;
    ASSERT_EQ(VantaRTSL_NandUserPartitionCursor(VANTA_USER_PARTITION_DSP_uCODE, &Cursor), 0);
    VANTA_NAND_PROGRAM_RESULT_s r =
        VantaRTSL_NandProgramPartition(1, VANTA_USER_PARTITION_DSP_uCODE, Cursor, &Img, &Program);
    // The image itself was written, so ImageRc alone would look like success.
    // VantaRTSL_NandAfterTableWrite combines the two results, and a failed table makes the outcome
    // negative.
    EXPECT_EQ(r.ImageRc, 0);
    EXPECT_NE(r.TableRc, 0);
    EXPECT_LT(VantaRTSL_NandAfterTableWrite(r.ImageRc, r.TableRc), 0);
}

// ---- The shared helpers ---------------------------------------------------------------------

TEST_F(PartitionProgram, TheCursorFollowsThePredecessorInSixtyFourBits)
{
    struct Case {
        const char* What;
        UINT32 PartID;
        UINT32 PrevStart;  // 0: as laid out
        UINT32 PrevBlocks;
        int Rc;
        UINT32 Cursor;
    };
    // The first user partition placed this way, SYS_SW, follows the last system partition and not
    // user entry 0: 60 + 0 = 60. DSP follows SYS_SW at 60 + 80 = 140. An end of 4000 + 96 = 4096
    // leaves no block. 0xfffffff0 + 0x20 would wrap to 0x10 in 32 bits and look valid; in 64 bits
    // it is 0x100000010, beyond the device.
    const Case Cases[] = {
        {"SYS_SW follows the hypervisor", VANTA_USER_PARTITION_SYS_SOFTWARE, 0, 0, 0, 60},
        {"DSP follows SYS_SW", VANTA_USER_PARTITION_DSP_uCODE, 0, 0, 0, 140},
        {"a predecessor that ends at the device's end", VANTA_USER_PARTITION_SYS_DATA, 4000, 96, -1, 0},
        {"an end that wraps in 32 bits is past the device", VANTA_USER_PARTITION_SYS_DATA, 0xfffffff0u, 0x20, -1, 0},
        {"no entry 0", 0, 0, 0, -1, 0},
        {"no entry past the table", VANTA_NUM_USER_PARTITION, 0, 0, -1, 0},
    };
    for (const Case& c : Cases) {
        // The tables are laid out afresh because an earlier case may have overwritten a
        // predecessor's start and count.
        CreateAndWriteTables();
        if (c.PrevStart != 0U) {
            VANTA_PARTITION_ENTRY_s* pPrev = VantaRTSL_NandGetPartEntry(1, c.PartID - 1U);
            pPrev->StartBlkAddr = c.PrevStart;
            pPrev->BlkCount = c.PrevBlocks;
        }
        UINT32 Cursor = 0;
        EXPECT_EQ(VantaRTSL_NandUserPartitionCursor(c.PartID, &Cursor), c.Rc) << c.What;
        if (c.Rc == 0) {
            EXPECT_EQ(Cursor, c.Cursor) << c.What;
        }
    }
    // Only bad blocks behind the predecessor: no cursor.
    CreateAndWriteTables();
    for (UINT32 Blk = 4000; Blk < 4096; Blk++) {
        VantaRTSL_NandSetBlkMark(Blk, VANTA_NAND_BLK_FACTORY_BAD);
    }
    VANTA_PARTITION_ENTRY_s* pPrev = VantaRTSL_NandGetPartEntry(1, VANTA_USER_PARTITION_DSP_uCODE);
    // The predecessor ends at 4000, inside the device, but blocks 4000 to 4095 are all bad.
    pPrev->StartBlkAddr = 3990;
    pPrev->BlkCount = 10;
    UINT32 Cursor = 0;
    EXPECT_EQ(VantaRTSL_NandUserPartitionCursor(VANTA_USER_PARTITION_SYS_DATA, &Cursor), -1);
}

TEST_F(PartitionProgram, TheDataBlockOfASpanIsItsKthGoodBlock)
{
    memset(Bbt(), 0xff, VANTA_NAND_BBT_BYTE_SIZE);
    VantaRTSL_NandSetBlkMark(101, VANTA_NAND_BLK_FACTORY_BAD);
    VantaRTSL_NandSetBlkMark(103, VANTA_NAND_BLK_RUNTIME_BAD);
    VantaRTSL_NandSetBlkMark(104, VANTA_NAND_BLK_RESERVED);
    struct Case {
        UINT32 Start;
        UINT32 Blocks;
        UINT32 k;
        int Blk;
    };
    // In the span 100 to 106, runtime-bad and reserved blocks are skipped just like factory-bad
    // ones. That leaves 100, 102, 105 and 106 for k = 0 to 3, and k = 4 gives -1. A span reaching
    // past the device is cut at its end: 4094 and 4095 serve k = 0 and 1, and k = 2 finds nothing.
    const Case Cases[] = {
        {100, 7, 0, 100}, {100, 7, 1, 102}, {100, 7, 2, 105},    {100, 7, 3, 106},  {100, 7, 4, -1},
        {101, 1, 0, -1},  {100, 0, 0, -1},  {4094, 10, 1, 4095}, {4094, 10, 2, -1}, {0xffffffffu, 2, 0, -1},
    };
    for (const Case& c : Cases) {
        EXPECT_EQ(VantaRTSL_NandSpanDataBlock(c.Start, c.Blocks, c.k), c.Blk)
            << c.Start << " +" << c.Blocks << " k " << c.k;
    }
}

TEST_F(PartitionProgram, EraseAndMarkRecordsTheOutcomeInTheMark)
{
    struct Case {
        const char* What;
        int Mark;
        bool Fails;
        int Rc;
        int After;
        bool Changed;
        UINT64 Erases;
    };
    // Changed is true when the mark after the call differs from the one before, which covers a
    // recovered block as well as a newly failed one. A failed erase still counts as an erase; the
    // factory-bad block is turned away before the device is asked.
    const Case Cases[] = {
        {"a good block erases", VANTA_NAND_BLK_GOOD, false, 0, VANTA_NAND_BLK_GOOD, false, 1},
        {"a runtime-bad block that erases is good again", VANTA_NAND_BLK_RUNTIME_BAD, false, 0, VANTA_NAND_BLK_GOOD,
         true, 1},
        {"a good block that fails is runtime bad", VANTA_NAND_BLK_GOOD, true, -1, VANTA_NAND_BLK_RUNTIME_BAD, true, 1},
        {"a runtime-bad block that fails stays so", VANTA_NAND_BLK_RUNTIME_BAD, true, -1, VANTA_NAND_BLK_RUNTIME_BAD,
         false, 1},
        {"a factory-bad block is never erased", VANTA_NAND_BLK_FACTORY_BAD, false, -1, VANTA_NAND_BLK_FACTORY_BAD,
         false, 0},
    };
    UINT32 Blk = 700;
    for (const Case& c : Cases) {
        // Each case gets a block of its own, 701 to 705, so an injected failure or a mark does not
        // carry over into the next.
        Blk++;
        VantaRTSL_NandSetBlkMark(Blk, c.Mark);
        if (c.Fails) {
            sim::nand::inject_erase_failure(Blk);
        }
        sim::nand::reset_counters();
        bool Changed = false;
        EXPECT_EQ(VantaRTSL_NandEraseAndMark(Blk, &Changed), c.Rc) << c.What;
        EXPECT_EQ(VantaRTSL_NandGetBlkMark(Blk), c.After) << c.What;
        EXPECT_EQ(Changed, c.Changed) << c.What;
        EXPECT_EQ(sim::nand::counters().block_erases, c.Erases) << c.What;
    }
}

TEST_F(PartitionProgram, BlockCountsUseTheControllersBlockSizeAndAStoredTableMustMatchIt)
{
    // The count is rounded up: 131073 bytes need two blocks, while 0 bytes need none.
    EXPECT_EQ(VantaRTSL_NandBlkCountOf(0), 0u);
    EXPECT_EQ(VantaRTSL_NandBlkCountOf(kBlockBytes), 1u);
    EXPECT_EQ(VantaRTSL_NandBlkCountOf(kBlockBytes + 1), 2u);

    EXPECT_EQ(VantaRTSL_NandSysPtbIsUsable(SysTable()), 1);
    VANTA_SYS_PARTITION_TABLE_s Other = *SysTable();
    Other.BlkByteSize = kBlockBytes / 2;
    // The CRC is computed again after the change, so the table is intact and the halved block size
    // is what gets it rejected.
    Other.CRC32 = VantaUtility_Crc32(&Other, VANTA_NAND_SYS_PTB_CRC_SIZE);
    EXPECT_EQ(VantaRTSL_NandSysPtbIsUsable(&Other), 0);
}

}  // namespace
