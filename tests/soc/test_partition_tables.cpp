// Reading and writing the system and user partition tables: what shares their blocks survives,
// the CRC is fresh, and a page holds the record and nothing read from beyond it.
#include <memory>

#include "NandTableFixture.h"

namespace {

using nand_test::Pattern;
using nand_test::RawMain;
using nand_test::RawSpare;

// Not block 1, where a fresh layout puts the table, so the driver must follow BlkAddrUserPTB.
constexpr uint32_t kUserTableBlk = 5;

class PartitionTables : public NandTableTest {
protected:
    void SetUp() override
    {
        NandTableTest::SetUp();
        memset(SysTable(), 0x11, sizeof(VANTA_SYS_PARTITION_TABLE_s));
        memset(UserTable(), 0x22, sizeof(VANTA_USER_PARTITION_TABLE_s));
        // Set after the fill, which leaves 0x11111111 here, a block outside the device.
        SysTable()->BlkAddrUserPTB = kUserTableBlk;
    }
};

// Bootstrap pages 0 and 1 share block 0 with the table in page 2. Flash is erased by the block, so
// the write has to read both pages first and program them again together with the table.
TEST_F(PartitionTables, SystemTableWriteKeepsTheBootstrapAndFillsThePageAfterTheRecord)
{
    std::vector<uint8_t> Bst0 = Pattern(2048, 1);
    std::vector<uint8_t> Bst1 = Pattern(2048, 2);
    sim::nand::program_raw(0, Bst0.data(), nullptr);
    sim::nand::program_raw(1, Bst1.data(), nullptr);
    std::vector<uint8_t> OldTable = Pattern(2048, 3);
    sim::nand::program_raw(2, OldTable.data(), nullptr);
    // DRAM after the record belongs to something else.
    memset(reinterpret_cast<uint8_t*>(SysTable()) + sizeof(VANTA_SYS_PARTITION_TABLE_s), 0xaa, 64);

    // NULL writes the table held in DRAM.
    ASSERT_EQ(VantaRTSL_NandWriteSysPartitionTable(NULL), 0);

    EXPECT_EQ(RawMain(0), Bst0);
    EXPECT_EQ(RawMain(1), Bst1);
    EXPECT_EQ(SysTable()->CRC32, VantaUtility_Crc32(SysTable(), 592));
    std::vector<uint8_t> Page = RawMain(2);
    EXPECT_EQ(memcmp(Page.data(), SysTable(), sizeof(VANTA_SYS_PARTITION_TABLE_s)), 0);
    // The page is filled up with 0xff; 0xaa here would mean that the write copied DRAM from beyond
    // the record.
    for (size_t i = sizeof(VANTA_SYS_PARTITION_TABLE_s); i < Page.size(); i++) {
        ASSERT_EQ(Page[i], 0xff) << "page byte " << i;
    }
    EXPECT_TRUE(sim::nand::page_blank(3));
}

// Works like the system table write with other places: the table is in page 0 and the vendor data
// in pages 1 and 2 of its block.
TEST_F(PartitionTables, UserTableWriteKeepsTheVendorDataPages)
{
    uint32_t First = FirstPage(kUserTableBlk);
    std::vector<uint8_t> Vendor1 = Pattern(2048, 4);
    std::vector<uint8_t> Vendor2 = Pattern(2048, 5);
    sim::nand::program_raw(First, Pattern(2048, 6).data(), nullptr);
    sim::nand::program_raw(First + 1, Vendor1.data(), nullptr);
    sim::nand::program_raw(First + 2, Vendor2.data(), nullptr);

    ASSERT_EQ(VantaRTSL_NandWriteUserPartitionTable(NULL), 0);

    EXPECT_EQ(RawMain(First + 1), Vendor1);
    EXPECT_EQ(RawMain(First + 2), Vendor2);
    EXPECT_EQ(UserTable()->CRC32, VantaUtility_Crc32(UserTable(), 1228));
    EXPECT_EQ(memcmp(RawMain(First).data(), UserTable(), 2048), 0);
    EXPECT_TRUE(sim::nand::page_blank(First + 3));
}

TEST_F(PartitionTables, WritingACallersTableStoresItsCrcAndCopiesItToDram)
{
    // Exactly the record: a write that read a whole page from it would run past the allocation.
    auto Sys = std::make_unique<VANTA_SYS_PARTITION_TABLE_s>();
    memset(Sys.get(), 0x33, sizeof(*Sys));
    // The write copies this table to DRAM, and the user table write further down takes its block
    // from there. The 0x33 fill would name a block outside the device and make that write fail.
    Sys->BlkAddrUserPTB = kUserTableBlk;
    ASSERT_EQ(VantaRTSL_NandWriteSysPartitionTable(Sys.get()), 0);
    EXPECT_EQ(Sys->CRC32, VantaUtility_Crc32(Sys.get(), 592));
    EXPECT_EQ(memcmp(SysTable(), Sys.get(), sizeof(*Sys)), 0);

    auto User = std::make_unique<VANTA_USER_PARTITION_TABLE_s>();
    memset(User.get(), 0x44, sizeof(*User));
    User->BldMagicCode = 0x1234;
    ASSERT_EQ(VantaRTSL_NandWriteUserPartitionTable(User.get()), 0);
    EXPECT_EQ(User->CRC32, VantaUtility_Crc32(User.get(), 1228));
    EXPECT_EQ(memcmp(UserTable(), User.get(), sizeof(*User)), 0);
    EXPECT_EQ(memcmp(RawMain(FirstPage(kUserTableBlk)).data(), User.get(), 2048), 0);
}

TEST_F(PartitionTables, ReadsFillTheDramCopyAndTheCallersTable)
{
    std::vector<uint8_t> SysPage = Pattern(2048, 7);
    std::vector<uint8_t> UserPage = Pattern(2048, 8);
    sim::nand::program_raw(2, SysPage.data(), nullptr);
    sim::nand::program_raw(FirstPage(kUserTableBlk), UserPage.data(), nullptr);

    // The user table is read first because the system table read replaces BlkAddrUserPTB in DRAM
    // with pattern bytes.
    ASSERT_EQ(VantaRTSL_NandReadUserPartitionTable(NULL), 0);
    EXPECT_EQ(memcmp(UserTable(), UserPage.data(), 2048), 0);
    ASSERT_EQ(VantaRTSL_NandReadSysPartitionTable(NULL), 0);
    EXPECT_EQ(memcmp(SysTable(), SysPage.data(), sizeof(VANTA_SYS_PARTITION_TABLE_s)), 0);

    memset(SysTable(), 0, sizeof(VANTA_SYS_PARTITION_TABLE_s));
    // Restores the block number that the pattern destroyed, for the second user table read.
    SysTable()->BlkAddrUserPTB = kUserTableBlk;
    VANTA_SYS_PARTITION_TABLE_s Sys;
    VANTA_USER_PARTITION_TABLE_s User;
    ASSERT_EQ(VantaRTSL_NandReadUserPartitionTable(&User), 0);
    ASSERT_EQ(VantaRTSL_NandReadSysPartitionTable(&Sys), 0);
    EXPECT_EQ(memcmp(&Sys, SysPage.data(), sizeof(Sys)), 0);
    // A read into a caller's table refreshes the DRAM copy as well.
    EXPECT_EQ(memcmp(SysTable(), SysPage.data(), sizeof(Sys)), 0);
    EXPECT_EQ(memcmp(&User, UserPage.data(), sizeof(User)), 0);
}

TEST_F(PartitionTables, AFailingReadLeavesTheDramCopies)
{
    sim::nand::inject_ecc_error(2);
    sim::nand::inject_ecc_error(FirstPage(kUserTableBlk));
    EXPECT_EQ(VantaRTSL_NandReadSysPartitionTable(NULL), -1);
    EXPECT_EQ(VantaRTSL_NandReadUserPartitionTable(NULL), -1);
    // Byte 100 is a sample of the fill: a read that fails must not have copied its data over the
    // table.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(SysTable())[100], 0x11);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(UserTable())[100], 0x22);
}

TEST_F(PartitionTables, AWriteStopsAtItsFirstFailingStep)
{
    // The bootstrap cannot be read: block 0 is not erased.
    std::vector<uint8_t> Bst = Pattern(2048, 9);
    sim::nand::program_raw(0, Bst.data(), nullptr);
    // Page 1 is the second bootstrap page. Page 0 survives, which shows that the erase waits until
    // both pages have been read.
    sim::nand::inject_ecc_error(1);
    EXPECT_EQ(VantaRTSL_NandWriteSysPartitionTable(NULL), -1);
    EXPECT_EQ(RawMain(0), Bst);

    sim::nand::inject_erase_failure(kUserTableBlk);
    EXPECT_EQ(VantaRTSL_NandWriteUserPartitionTable(NULL), -1);
}

TEST_F(PartitionTables, AUserTableBlockOutsideTheDeviceOrAtBlockZeroIsRefused)
{
    std::vector<uint8_t> Bst = Pattern(2048, 10);
    sim::nand::program_raw(0, Bst.data(), nullptr);
    // Block 0 belongs to the bootstrap and the system table, 4096 is the first block past the
    // device, and all ones is what an erased field reads as.
    for (UINT32 Blk : {0U, 4096U, 0xffffffffU}) {
        SysTable()->BlkAddrUserPTB = Blk;
        EXPECT_EQ(VantaRTSL_NandWriteUserPartitionTable(NULL), -1) << Blk;
        EXPECT_EQ(VantaRTSL_NandReadUserPartitionTable(NULL), -1) << Blk;
    }
    EXPECT_EQ(RawMain(0), Bst);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(UserTable())[100], 0x22);
}

}  // namespace
