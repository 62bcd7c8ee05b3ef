// Laying out the board's partitions over the good blocks, and erasing one partition.
#include <string>

#include "NandTableFixture.h"

namespace {

using nand_test::Pattern;
using nand_test::RawMain;
using nand_test::RawSpare;

// Runs the layout on tables filled with 0xff, so a field that creation leaves alone can be told
// from one it sets to zero. With every byte of the bad block table at 0xff, every block counts as
// good, and a test adds the bad ones it needs.
class PartitionLayout : public NandTableTest {
protected:
    void SetUp() override
    {
        NandTableTest::SetUp();
        memset(Bbt(), 0xff, VANTA_NAND_BBT_BYTE_SIZE);
        memset(SysTable(), 0xff, sizeof(VANTA_SYS_PARTITION_TABLE_s));
        memset(UserTable(), 0xff, sizeof(VANTA_USER_PARTITION_TABLE_s));
    }

    // Looks the entry up by table and index, where PartFlag 0 means the system table and 1 the
    // user table. The name is compared too, so an entry laid out under the wrong index is caught
    // even if its span happens to fit.
    static void ExpectPlace(const Place& p, const std::string& Context)
    {
        const VANTA_PARTITION_ENTRY_s* e = VantaRTSL_NandGetPartEntry(p.PartFlag, p.Id);
        EXPECT_STREQ(reinterpret_cast<const char*>(e->PartitionName), p.Name) << Context;
        EXPECT_EQ(e->StartBlkAddr, p.Start) << Context << " " << p.Name;
        EXPECT_EQ(e->BlkCount, p.Blocks) << Context << " " << p.Name;
    }
};

TEST_F(PartitionLayout, AFreshDeviceGetsTheBoardLayout)
{
    ASSERT_EQ(VantaRTSL_NandCreatePTB(), 0);
    for (const Place& p : kFreshLayout) {
        ExpectPlace(p, "fresh");
    }
    EXPECT_EQ(SysTable()->BlkByteSize, 131072u);
    EXPECT_EQ(SysTable()->BlkAddrUserPTB, 1u);
    EXPECT_EQ(UserTable()->PtbMagic, 0x8732dfe6u);
    // What creation does not set keeps the fill bytes.
    EXPECT_EQ(SysTable()->PtbMagic, 0xffffffffu);
    EXPECT_EQ(UserTable()->BldMagicCode, 0xffffffffu);
    const VANTA_PARTITION_ENTRY_s* Sw = VantaRTSL_NandGetPartEntry(1, VANTA_USER_PARTITION_SYS_SOFTWARE);
    EXPECT_EQ(Sw->Attribute.Data, 0x9u);
    // The byte count is the size of the good blocks: 80 * 131072 = 10485760. No image is named
    // yet, so the actual size is 0 while the load address, status and CRC read 0xffffffff.
    EXPECT_EQ(Sw->ByteCount, 10485760u);
    EXPECT_EQ(Sw->ActualByteSize, 0u);
    EXPECT_EQ(Sw->RamLoadAddr, 0xffffffffu);
    EXPECT_EQ(Sw->ProgramStatus, 0xffffffffu);
    EXPECT_EQ(Sw->ImageCRC32, 0xffffffffu);
    const VANTA_PARTITION_ENTRY_s* Empty = VantaRTSL_NandGetPartEntry(1, VANTA_USER_PARTITION_RESERVED4);
    // An unused entry still gets its name cleared to zeros, which differs from the 0xff fill of an
    // entry the layout never reached.
    for (uint8_t c : Empty->PartitionName) {
        ASSERT_EQ(c, 0);
    }
}

// A partition is given a number of good blocks, and its span grows by each bad block found inside
// it. Fresh, BOOTLOADER takes blocks 2 and 3. With block 3 bad it takes 2 to 4, a count of 3, and
// FW_UPDATER moves from 4 to 5. With block 4 bad instead, BOOTLOADER is unchanged and FW_UPDATER
// starts at 5 with its usual 48 blocks, because a bad block before the first good one is not part
// of the span.
TEST_F(PartitionLayout, BadBlocksMovePartitions)
{
    struct Case {
        const char* What;
        std::vector<UINT32> Bad;
        std::vector<Place> Expected;  // Start and Blocks as laid out with the bad blocks
    };
    const Case Cases[] = {
        {"bad block 1 moves the user table", {1}, {{1, 0, "VENDOR_DATA", 2, 1}, {0, 1, "BOOTLOADER", 3, 2}}},
        {"a bad block inside a span grows it and moves the rest up",
         {3},
         {{0, 1, "BOOTLOADER", 2, 3}, {0, 2, "FW_UPDATER", 5, 48}, {1, 10, "DRIVE_A", 683, 52}}},
        {"a bad block at a partition's start moves only its start",
         {4},
         {{0, 1, "BOOTLOADER", 2, 2}, {0, 2, "FW_UPDATER", 5, 48}, {0, 3, "ARM_TRUST_FW", 53, 8}}},
        {"an empty system partition starts at the next good block",
         {60, 61},
         {{0, 4, "HYPERVISOR", 62, 0}, {1, 1, "SYS_SW", 62, 80}}},
        {"two bad blocks in one span", {150, 160}, {{1, 2, "DSP_uCode", 140, 50}, {1, 3, "SYS_DATA", 190, 160}}},
    };
    for (const Case& c : Cases) {
        // Marks from the previous case would shift this layout too, so the table is emptied first.
        // The partition tables are not refilled; each case checks just the entries it lists.
        memset(Bbt(), 0xff, VANTA_NAND_BBT_BYTE_SIZE);
        for (UINT32 Blk : c.Bad) {
            VantaRTSL_NandSetBlkMark(Blk, VANTA_NAND_BLK_FACTORY_BAD);
        }
        ASSERT_EQ(VantaRTSL_NandCreatePTB(), 0) << c.What;
        for (const Place& p : c.Expected) {
            ExpectPlace(p, c.What);
        }
    }
}

TEST_F(PartitionLayout, TheDeviceEndStopsTheLayout)
{
    // The device ends right after LINUX_RFS: the later entries keep their fill bytes.
    _VantaRTSL_NandCtrl.TotalNumBlk = 540;
    ASSERT_EQ(VantaRTSL_NandCreatePTB(), 0);
    EXPECT_EQ(VantaRTSL_NandGetPartEntry(1, VANTA_USER_PARTITION_LINUX_ROOT_FS)->BlkCount, 112u);
    EXPECT_EQ(VantaRTSL_NandGetPartEntry(1, VANTA_USER_PARTITION_LINUX_HIBERNATION_IMG)->StartBlkAddr, 0xffffffffu);
    EXPECT_EQ(VantaRTSL_NandGetPartEntry(1, VANTA_USER_PARTITION_VIDEO_REC_INDEX)->ByteCount, 0xffffffffu);

    // The device ends inside VIDEO_REC_IDX (540 + 108 blocks): the placed entries stay.
    memset(UserTable(), 0xff, sizeof(VANTA_USER_PARTITION_TABLE_s));
    // Now VIDEO_REC_IDX starts at 540 and needs 108 good blocks. Block 550 is bad, which makes the
    // span 109 blocks, up to 648, beyond the 600 there are. This time the result is -1, yet the
    // magic and the entries are filled in, so a caller has to go by the return value and not by
    // the table's contents.
    _VantaRTSL_NandCtrl.TotalNumBlk = 600;
    VantaRTSL_NandSetBlkMark(550, VANTA_NAND_BLK_RUNTIME_BAD);
    EXPECT_EQ(VantaRTSL_NandCreatePTB(), -1);
    EXPECT_EQ(UserTable()->PtbMagic, 0x8732dfe6u);
    EXPECT_EQ(VantaRTSL_NandGetPartEntry(1, VANTA_USER_PARTITION_LINUX_ROOT_FS)->StartBlkAddr, 428u);
    EXPECT_EQ(VantaRTSL_NandGetPartEntry(1, VANTA_USER_PARTITION_VIDEO_REC_INDEX)->BlkCount, 109u);
}

TEST_F(PartitionLayout, WithoutAUserTableBlockOrAConfigurationNothingIsLaidOut)
{
    // Block 0 is left unmarked because it cannot hold the user table; with every later block bad
    // there is no place for it, and the user table is not touched.
    for (UINT32 Blk = 1; Blk < 4096; Blk++) {
        VantaRTSL_NandSetBlkMark(Blk, VANTA_NAND_BLK_FACTORY_BAD);
    }
    EXPECT_EQ(VantaRTSL_NandCreatePTB(), -1);
    EXPECT_EQ(UserTable()->PtbMagic, 0xffffffffu);

    // The marks and the system table are put back to their fill, so that the missing configuration
    // is the sole reason for the second failure and an untouched BlkByteSize can be seen.
    memset(Bbt(), 0xff, VANTA_NAND_BBT_BYTE_SIZE);
    memset(SysTable(), 0xff, sizeof(VANTA_SYS_PARTITION_TABLE_s));
    _VantaRTSL_NandCtrl.pSysPartConfig = NULL;
    EXPECT_EQ(VantaRTSL_NandCreatePTB(), -1);
    EXPECT_EQ(SysTable()->BlkByteSize, 0xffffffffu);
}

// The reserve is 24 blocks per 1000, rounded up, with a floor of 12. 500 blocks give exactly 12,
// 501 give 12.024 and so 13, and 1001 give 24.024 and so 25. Zero and negative counts fall back to
// the floor.
TEST(FtlReservedBlocks, AreTwentyFourPerThousandAndAtLeastTwelve)
{
    struct Case {
        int NumBlk;
        UINT32 Reserved;
    };
    const Case Cases[] = {{-3, 12}, {0, 12}, {96, 12}, {500, 12}, {501, 13}, {1000, 24}, {1001, 25}};
    for (const Case& c : Cases) {
        EXPECT_EQ(VantaRTSL_NandFtlGetNumReservedBlk(c.NumBlk), c.Reserved) << c.NumBlk;
    }
}

// ---- Erase --------------------------------------------------------------------------------

class PartitionErase : public NandTableTest {
protected:
    void SetUp() override
    {
        NandTableTest::SetUp();
        CreateAndWriteTables();
    }
    static VANTA_PARTITION_ENTRY_s* Calib()
    {
        return VantaRTSL_NandGetPartEntry(1, VANTA_USER_PARTITION_CALIBRATION_DATA);
    }
    // Makes the entry look as if it named an image. The attribute 0x10 has the Erased bit clear,
    // without which the erase would return early and do nothing.
    static void StoreImage(VANTA_PARTITION_ENTRY_s* e)
    {
        e->ActualByteSize = 5000;
        e->ImageCRC32 = 0x12345678;
        e->ProgramStatus = 0;
        e->Attribute.Data = 0x10;
    }
};

TEST_F(PartitionErase, ErasesTheSpanFixesMarksAndStoresTheErasedEntry)
{
    VANTA_PARTITION_ENTRY_s* e = Calib();  // 648, 20 blocks
    StoreImage(e);
    VantaRTSL_NandSetBlkMark(650, VANTA_NAND_BLK_FACTORY_BAD);
    VantaRTSL_NandSetBlkMark(651, VANTA_NAND_BLK_RUNTIME_BAD);  // erases cleanly now
    sim::nand::inject_erase_failure(652);
    std::vector<uint8_t> Data = Pattern(2048, 1);
    // The data goes in raw, past the driver's bad block handling: the first and last blocks of the
    // span, the factory-bad one inside it, and the first block after it.
    for (uint32_t Blk : {648u, 650u, 667u, 668u}) {
        sim::nand::program_raw(FirstPage(Blk), Data.data(), nullptr);
    }
    _VantaRTSL_NandCtrl.BbtVersion = 6;

    ASSERT_EQ(VantaRTSL_NandErasePartition(1, VANTA_USER_PARTITION_CALIBRATION_DATA), 0);

    EXPECT_TRUE(sim::nand::page_blank(FirstPage(648)));
    EXPECT_TRUE(sim::nand::page_blank(FirstPage(667)));
    EXPECT_EQ(RawMain(FirstPage(650)), Data);  // factory bad: never erased
    EXPECT_EQ(RawMain(FirstPage(668)), Data);  // the next partition
    EXPECT_EQ(VantaRTSL_NandGetBlkMark(651), VANTA_NAND_BLK_GOOD);
    EXPECT_EQ(VantaRTSL_NandGetBlkMark(652), VANTA_NAND_BLK_RUNTIME_BAD);
    // Blocks 651 and 652 changed their marks, so the bad block table is stored again under the
    // next version. The spare bytes of block 4095 carry that version at offset 18, and block 4094
    // holds the table's contents as well.
    EXPECT_EQ(_VantaRTSL_NandCtrl.BbtVersion, 7);
    EXPECT_EQ(RawSpare(FirstPage(4095))[18], 7);
    EXPECT_EQ(memcmp(RawMain(FirstPage(4094)).data(), Bbt(), 2048), 0);

    EXPECT_EQ(e->ActualByteSize, 0u);
    EXPECT_EQ(e->ImageCRC32, 0xffffffffu);
    EXPECT_EQ(e->ProgramStatus, 0xffffffffu);
    // The erase adds the Erased bit, 0x40000000, to the 0x10 already there and keeps the other
    // attribute bits.
    EXPECT_EQ(e->Attribute.Data, 0x40000010u);
    EXPECT_EQ(memcmp(RawMain(FirstPage(1)).data(), UserTable(), 2048), 0);
    EXPECT_EQ(UserTable()->CRC32, VantaUtility_Crc32(UserTable(), 1228));
}

TEST_F(PartitionErase, AnErasedPartitionIsLeftAlone)
{
    ASSERT_EQ(VantaRTSL_NandErasePartition(1, VANTA_USER_PARTITION_CALIBRATION_DATA), 0);
    sim::nand::reset_counters();
    StoreImage(Calib());
    // StoreImage overwrites the whole attribute word, so the bit has to be set after it. The entry
    // now claims both an image and an erased state; the size of 5000 surviving shows that the bit
    // alone decides.
    Calib()->Attribute.Bits.Erased = 1;
    EXPECT_EQ(VantaRTSL_NandErasePartition(1, VANTA_USER_PARTITION_CALIBRATION_DATA), 0);
    EXPECT_EQ(sim::nand::counters().block_erases, 0u);
    EXPECT_EQ(Calib()->ActualByteSize, 5000u);
}

TEST_F(PartitionErase, AnEmptyPartitionOnlyHasItsTableRewritten)
{
    VANTA_PARTITION_ENTRY_s* Hyper = VantaRTSL_NandGetPartEntry(0, VANTA_SYS_PARTITION_HYPERVISOR);
    std::vector<uint8_t> Bst = Pattern(2048, 2);
    // Block 0 is shared: the bootstrap sits at its start and the system table in page 2. Rewriting
    // the table means erasing the block, so the driver has to carry the bootstrap over, which the
    // comparison of page 0 checks.
    sim::nand::erase_raw(0);
    sim::nand::program_raw(0, Bst.data(), nullptr);
    sim::nand::reset_counters();

    ASSERT_EQ(VantaRTSL_NandErasePartition(0, VANTA_SYS_PARTITION_HYPERVISOR), 0);

    EXPECT_EQ(sim::nand::counters().block_erases, 1u);  // block 0, for the table write
    EXPECT_EQ(Hyper->Attribute.Bits.Erased, 1u);
    EXPECT_EQ(RawMain(0), Bst);
    VANTA_SYS_PARTITION_TABLE_s Stored;
    memcpy(&Stored, RawMain(2).data(), sizeof(Stored));
    EXPECT_EQ(Stored.Entry[VANTA_SYS_PARTITION_HYPERVISOR].Attribute.Bits.Erased, 1u);
    EXPECT_EQ(Stored.CRC32, VantaUtility_Crc32(&Stored, 592));
}

TEST_F(PartitionErase, EntriesOutsideTheTablesOrTheDeviceAreSafe)
{
    EXPECT_EQ(VantaRTSL_NandErasePartition(0, 5), -1);
    EXPECT_EQ(VantaRTSL_NandErasePartition(1, 17), -1);
    // An entry never laid out (fill bytes) spans nothing on the device.
    VANTA_PARTITION_ENTRY_s* e = VantaRTSL_NandGetPartEntry(1, VANTA_USER_PARTITION_RESERVED2);
    memset(e, 0xff, sizeof(*e));
    // The fill bytes would leave the Erased bit set and the call would return before looking at
    // the span. Clearing the attribute lets the start and count of 0xffffffff be tested.
    e->Attribute.Data = 0;
    sim::nand::reset_counters();
    EXPECT_EQ(VantaRTSL_NandErasePartition(1, VANTA_USER_PARTITION_RESERVED2), 0);
    EXPECT_EQ(sim::nand::counters().block_erases, 1u);  // the user table's block only
}

}  // namespace
