// The load-or-create step at program start, in each of its branches, and its result on a dump
// as the dump reader shows it.
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "NandTableFixture.h"

namespace {

using nand_test::Pattern;
using nand_test::RawMain;
using nand_test::RawSpare;

// The factory leaves this block good, so its mark tells where a table came from: present after a
// power cycle means the bad block table was read from flash, absent means a new one was built from
// the factory marks alone.
constexpr UINT32 kMarkedBlk = 500;  // carries a runtime-bad mark that only a stored table knows

// Helpers for one pattern: put known tables on the chip, damage them, restart the driver with
// PowerCycle() or Reconfigure(), run VantaRTSL_NandInitPtbBbt() and compare DRAM and raw flash
// pages with what was stored. Loops that need a blank chip call use_memory() before PowerCycle(),
// since the power cycle alone keeps the NAND contents.
class LoadOrCreate : public NandTableTest {
protected:
    // Power goes off and on: DRAM forgets, the NAND keeps its contents and the driver starts over.
    void PowerCycle()
    {
        // The reset comes first, because Reconfigure() initialises the driver again on top of it.
        sim::reset();
        Reconfigure();
    }
    // The next program starts on the same powered chip: DRAM keeps the tables.
    void Reconfigure()
    {
        // Zeroing the control block puts BbtVersion back to 0, so a later version of 3 can only
        // have been read from flash. The ASSERTs below end just this helper when they fail: the
        // calling test runs on with the failure recorded.
        _VantaRTSL_NandCtrl = VANTA_RTSL_NAND_CTRL_s{};
        ASSERT_EQ(VantaRTSL_NandInit(), 0);
        ASSERT_EQ(Configure(), 0);
    }
    // Tables on flash, with a bad block table of version 3 that marks kMarkedBlk.
    void StoreTablesWithAMark()
    {
        // The order matters: the partition tables are laid out while kMarkedBlk still counts as
        // good, and the mark comes afterwards. So the stored user table has the fresh layout, and
        // a layout made again later over the stored bad block table comes out different. The
        // update also needs the two copy addresses that the table creation fills in.
        CreateAndWriteTables();
        VantaRTSL_NandSetBlkMark(kMarkedBlk, VANTA_NAND_BLK_RUNTIME_BAD);
        ASSERT_EQ(VantaRTSL_NandUpdateBBT(3, UserTable()->NAND_BlkAddrPrimaryBBT, UserTable()->NAND_BlkAddrMirrorBBT),
                  0);
    }
    // The bad block table's copies as a device without the table copy has them: only the table
    // and vendor pages, the slots behind them erased.
    static void DropTableCopies()
    {
        // 4095 holds the primary copy and 4094 the mirror.
        for (uint32_t Blk : {4095u, 4094u}) {
            std::vector<std::vector<uint8_t>> Main;
            std::vector<std::vector<uint8_t>> Spare;
            // Page 0 is the bad block table, pages 1 and 2 are the vendor pages and page 3 is
            // their check page. They are read out before the erase, which takes the whole block.
            for (uint32_t Page = 0; Page < 4; Page++) {
                Main.push_back(RawMain(FirstPage(Blk) + Page));
                Spare.push_back(RawSpare(FirstPage(Blk) + Page));
            }
            sim::nand::erase_raw(Blk);
            for (uint32_t Page = 0; Page < 4; Page++) {
                // The spare bytes go back too: they carry the signature and version by which a
                // copy is recognised.
                sim::nand::program_raw(FirstPage(Blk) + Page, Main[Page].data(), Spare[Page].data());
            }
        }
    }
    // Expects each partition exactly where kFreshLayout puts it, which is the result both of a
    // layout on a chip without bad blocks and of loading the tables that StoreTablesWithAMark()
    // stored.
    static void ExpectFreshLayoutInDram()
    {
        for (const Place& p : kFreshLayout) {
            const VANTA_PARTITION_ENTRY_s* e = VantaRTSL_NandGetPartEntry(p.PartFlag, p.Id);
            EXPECT_EQ(e->StartBlkAddr, p.Start) << p.Name;
            EXPECT_EQ(e->BlkCount, p.Blocks) << p.Name;
        }
        EXPECT_EQ(UserTable()->PtbMagic, VANTA_NAND_USER_PTB_MAGIC);
    }
    // The board's layout over the stored bad block table: kMarkedBlk lies inside LINUX_RFS,
    // which grows by that block and pushes the later partitions up.
    static void ExpectLayoutOverTheMarkInDram()
    {
        for (const Place& p : kFreshLayout) {
            const VANTA_PARTITION_ENTRY_s* e = VantaRTSL_NandGetPartEntry(p.PartFlag, p.Id);
            // Partitions with no blocks neither hold the mark nor move. For others the end is
            // exclusive: 10 blocks from 495 hold block 500 and are expected as 11 blocks from 495,
            // 10 blocks from 490 end at 499 and stay as they are, and 10 blocks from 505 are
            // expected from 506.
            bool Holds = p.Blocks != 0 && p.Start <= kMarkedBlk && kMarkedBlk < p.Start + p.Blocks;
            bool After = p.Blocks != 0 && p.Start > kMarkedBlk;
            EXPECT_EQ(e->StartBlkAddr, p.Start + (After ? 1 : 0)) << p.Name;
            EXPECT_EQ(e->BlkCount, p.Blocks + (Holds ? 1 : 0)) << p.Name;
        }
        EXPECT_EQ(UserTable()->PtbMagic, VANTA_NAND_USER_PTB_MAGIC);
    }
    // Checks the raw page 2 of block 0, not the table in DRAM, so it tells whether the system
    // table was really written. The CRC is computed over the first 592 bytes of the table.
    static bool SysTableOnFlashIsValid()
    {
        VANTA_SYS_PARTITION_TABLE_s t;
        memcpy(&t, RawMain(2).data(), sizeof(t));
        return t.CRC32 == VantaUtility_Crc32(&t, 592);
    }
    static void ExpectCopy(uint32_t Blk, uint8_t Signature, uint8_t Version)
    {
        // Spare byte 1 of a copy's first page holds its signature, 0x42 for the primary and 0x33
        // for the mirror, and byte 18 holds the version.
        std::vector<uint8_t> Spare = RawSpare(FirstPage(Blk));
        EXPECT_EQ(Spare[1], Signature) << Blk;
        EXPECT_EQ(Spare[18], Version) << Blk;
    }
};

TEST_F(LoadOrCreate, IntactTablesInDramAreTakenWithTheStoredVersion)
{
    StoreTablesWithAMark();
    // A reload from flash would wipe this mark, so finding it after the init proves that the
    // tables in DRAM were kept.
    VantaRTSL_NandSetBlkMark(kMarkedBlk + 1, VANTA_NAND_BLK_RESERVED);  // in DRAM only
    Reconfigure();
    // Reset after Reconfigure(), so that reads made while the driver starts do not count.
    sim::nand::reset_counters();

    EXPECT_EQ(VantaRTSL_NandInitPtbBbt(), 0);

    // The system table page, read twice, and the primary copy's page for its version.
    EXPECT_EQ(sim::nand::counters().page_reads, 3u);
    EXPECT_EQ(VantaRTSL_NandGetBlkMark(kMarkedBlk + 1), VANTA_NAND_BLK_RESERVED);
    // Reconfigure() had zeroed the version, so the 3 was read from the primary copy although the
    // table itself stayed in DRAM.
    EXPECT_EQ(_VantaRTSL_NandCtrl.BbtVersion, 3);
    ExpectFreshLayoutInDram();
}

TEST_F(LoadOrCreate, TheVersionGoesOnCountingAcrossProgramsThatReuseTheDramTables)
{
    StoreTablesWithAMark();
    // The first pass finds version 3 on flash and writes 4, the second finds 4 and writes 5. If
    // the init left the version at 0, the first pass would already write the wrong number.
    for (UINT8 Want : {4, 5}) {
        Reconfigure();  // the program's own state starts at 0, DRAM keeps the tables
        ASSERT_EQ(VantaRTSL_NandInitPtbBbt(), 0);
        // Index 6 is the position in the kFreshLayout list, while the table entry below is chosen
        // by partition id. The new bad mark gives the erase a changed bad block table to store.
        VantaRTSL_NandSetBlkMark(kFreshLayout[6].Start + 1, VANTA_NAND_BLK_RUNTIME_BAD);  // inside SYS_SW
        // The attribute sits in the DRAM table, which outlasts Reconfigure(), so each pass clears
        // it for itself before it erases.
        UserTable()->Entry[VANTA_USER_PARTITION_SYS_SOFTWARE].Attribute.Bits.Erased = 0;
        ASSERT_EQ(VantaRTSL_NandErasePartition(1, VANTA_USER_PARTITION_SYS_SOFTWARE), 0);
        ExpectCopy(4095, 0x42, Want);
        ExpectCopy(4094, 0x33, Want);
    }
    // The primary cannot be read: the mirror's version is taken.
    Reconfigure();
    // Only the primary fails; the mirror was written with version 5 in the last pass as well.
    sim::nand::inject_ecc_error(FirstPage(4095));
    ASSERT_EQ(VantaRTSL_NandInitPtbBbt(), 0);
    EXPECT_EQ(_VantaRTSL_NandCtrl.BbtVersion, 5);
}

TEST_F(LoadOrCreate, AfterAPowerCycleTheTablesComeFromFlash)
{
    StoreTablesWithAMark();
    // Taken from the chip before the power cycle, as the reference for what must be loaded.
    std::vector<uint8_t> UserPage = RawMain(FirstPage(1));
    PowerCycle();

    EXPECT_EQ(VantaRTSL_NandInitPtbBbt(), 0);

    // Compares the full 2048-byte page, not just the fields that the CRC covers.
    EXPECT_EQ(memcmp(UserTable(), UserPage.data(), 2048), 0);
    // A table created anew would have no mark here and version 0, so mark and version together
    // show that the stored copy was loaded.
    EXPECT_EQ(VantaRTSL_NandGetBlkMark(kMarkedBlk), VANTA_NAND_BLK_RUNTIME_BAD);
    EXPECT_EQ(_VantaRTSL_NandCtrl.BbtVersion, 3);
    ExpectFreshLayoutInDram();
}

TEST_F(LoadOrCreate, ABadSystemTableCreatesEverythingAndTheFlagDecidesWhatIsWritten)
{
    for (UINT32 Flag : {0U, 1U}) {
        // Each flag value gets its own blank chip; otherwise the second pass would find the bad
        // block table written by the first.
        sim::nand::use_memory();
        PowerCycle();
        VantaRTSL_NandSetWritePtbFlag(Flag);

        EXPECT_EQ(VantaRTSL_NandInitPtbBbt(), 0) << Flag;

        ExpectFreshLayoutInDram();
        EXPECT_EQ(VantaRTSL_NandPtbWasRecreated(), 0u) << "a device without tables loses nothing";
        // The bad block table copies are written with either flag value. The flag decides only
        // about the partition tables, which the last two checks look for on flash.
        ExpectCopy(4095, 0x42, 0);
        ExpectCopy(4094, 0x33, 0);
        EXPECT_EQ(SysTableOnFlashIsValid(), Flag != 0) << Flag;
        EXPECT_EQ(sim::nand::page_blank(FirstPage(1)), Flag == 0) << Flag;
    }
}

TEST_F(LoadOrCreate, AUserTableThatIsNotIntactIsNotAdopted)
{
    struct Case {
        const char* What;
        void (*Spoil)(VANTA_USER_PARTITION_TABLE_s*);
    };
    const Case Cases[] = {
        {"wrong CRC",
         [](VANTA_USER_PARTITION_TABLE_s* t) {
             // The field changes but the stored CRC does not, so the CRC no longer matches.
             t->Entry[1].StartBlkAddr = 61;
         }},
        {"wrong magic",
         [](VANTA_USER_PARTITION_TABLE_s* t) {
             t->PtbMagic = 0x12345678u;
             // The CRC is renewed after the magic is changed, so the magic alone can make the
             // driver refuse this table.
             t->CRC32 = VantaUtility_Crc32(t, 1228);
         }},
    };
    for (const Case& c : Cases) {
        for (UINT32 Flag : {0U, 1U}) {
            sim::nand::use_memory();
            PowerCycle();
            StoreTablesWithAMark();
            VANTA_USER_PARTITION_TABLE_s Spoilt;
            memcpy(&Spoilt, RawMain(FirstPage(1)).data(), sizeof(Spoilt));
            c.Spoil(&Spoilt);
            // Programming NAND can only turn 1 bits into 0, so the block is erased before the
            // changed table goes in.
            sim::nand::erase_raw(1);
            sim::nand::program_raw(FirstPage(1), reinterpret_cast<uint8_t*>(&Spoilt), nullptr);
            // With the table copies in place and the flag at 1, the user table would be restored
            // from them. Without them it has to be laid out again, which is the branch under test.
            DropTableCopies();
            PowerCycle();
            VantaRTSL_NandSetWritePtbFlag(Flag);

            EXPECT_EQ(VantaRTSL_NandInitPtbBbt(), 0) << c.What << " " << Flag;

            // The new layout sees the stored mark at block 500, so LINUX_RFS gains a block, unlike
            // in the table that was stored.
            ExpectLayoutOverTheMarkInDram();
            EXPECT_EQ(VantaRTSL_NandPtbWasRecreated(), 1u) << c.What;
            // Laid out again over the stored bad block table: the stored mark and version stay.
            EXPECT_EQ(VantaRTSL_NandGetBlkMark(kMarkedBlk), VANTA_NAND_BLK_RUNTIME_BAD) << c.What;
            EXPECT_EQ(_VantaRTSL_NandCtrl.BbtVersion, 3) << c.What;
            EXPECT_EQ(UserTable()->NAND_BlkAddrPrimaryBBT, 4095) << c.What;
            EXPECT_EQ(UserTable()->NAND_BlkAddrMirrorBBT, 4094) << c.What;
            // Page 0 of block 1 still equals the spoilt table when the flag is 0: the new layout
            // then exists in DRAM only.
            bool Rewritten = memcmp(RawMain(FirstPage(1)).data(), &Spoilt, 2048) != 0;
            EXPECT_EQ(Rewritten, Flag != 0) << c.What << " " << Flag;
        }
    }
}

TEST_F(LoadOrCreate, AUserTableLaidOutByTheShellIsAdopted)
{
    // The shell's layout leaves the magic erased; its tables must survive the next boot.
    sim::nand::use_memory();
    PowerCycle();
    StoreTablesWithAMark();
    VANTA_USER_PARTITION_TABLE_s Table;
    memcpy(&Table, RawMain(FirstPage(1)).data(), sizeof(Table));
    Table.PtbMagic = VANTA_NAND_USER_PTB_MAGIC_UNSET;
    // The CRC must match the new magic, or the table would be refused for its CRC and the test
    // would say nothing about the magic.
    Table.CRC32 = VantaUtility_Crc32(&Table, 1228);
    sim::nand::erase_raw(1);
    sim::nand::program_raw(FirstPage(1), reinterpret_cast<uint8_t*>(&Table), nullptr);
    PowerCycle();

    EXPECT_EQ(VantaRTSL_NandInitPtbBbt(), 0);

    // A table laid out again, or restored from the copy beside the bad block table, would carry
    // VANTA_NAND_USER_PTB_MAGIC. The unset magic shows that the table on flash was taken as it is.
    EXPECT_EQ(UserTable()->PtbMagic, VANTA_NAND_USER_PTB_MAGIC_UNSET);
    EXPECT_NE(VantaRTSL_NandGetBlkMark(kMarkedBlk), VANTA_NAND_BLK_GOOD) << "the stored bad block table was loaded";
}

TEST_F(LoadOrCreate, TheMirrorServesWhenThePrimaryCannotBeUsed)
{
    struct Case {
        const char* What;
        void (*Spoil)();
    };
    const Case Cases[] = {
        {"uncorrectable primary",
         [] {
             sim::nand::inject_ecc_error(FirstPage(4095));
         }},
        {"erased primary",
         [] {
             // The block reads without an error but has no signature, so a successful read alone
             // must not make it the table.
             sim::nand::erase_raw(4095);
         }},
    };
    for (const Case& c : Cases) {
        sim::nand::use_memory();
        PowerCycle();
        StoreTablesWithAMark();
        PowerCycle();
        // Damaged after the power cycle and before the init, so this init is the first to meet the
        // bad primary.
        c.Spoil();

        EXPECT_EQ(VantaRTSL_NandInitPtbBbt(), 0) << c.What;

        EXPECT_EQ(VantaRTSL_NandGetBlkMark(kMarkedBlk), VANTA_NAND_BLK_RUNTIME_BAD) << c.What;
        // The mirror was written with the same version as the primary, so 3 is expected from it
        // too.
        EXPECT_EQ(_VantaRTSL_NandCtrl.BbtVersion, 3) << c.What;
    }
}

TEST_F(LoadOrCreate, WithoutAUsableCopyTheTableIsCreatedAndWritten)
{
    // Creation first looks for a copy where copies live; only unreadable ones leave the factory
    // marks alone.
    struct Case {
        const char* What;
        // Signed, because -1 stands for a copy that the table does not name.
        INT32 Primary;
        INT32 Mirror;
        bool Unreadable;
    };
    const Case Cases[] = {
        {"both copies unreadable", 4095, 4094, true},
        {"copy addresses outside the device or at block 0", 0, 5000, false},
        {"no copies named", -1, -1, false},
        {"the copies named are elsewhere", 3000, 3001, false},
    };
    // Stands for other data in block 0. It goes into page 0 before the tables are written, and the
    // last check makes sure that writing the system table into the same block has not lost it.
    std::vector<uint8_t> Bst = Pattern(2048, 1);
    for (const Case& c : Cases) {
        sim::nand::use_memory();
        PowerCycle();
        sim::nand::program_raw(0, Bst.data(), nullptr);
        StoreTablesWithAMark();
        // The copies themselves stay at 4095 and 4094; just the addresses in the user table are
        // changed. So the driver cannot reach them by name and has to search the top of the
        // device.
        UserTable()->NAND_BlkAddrPrimaryBBT = c.Primary;
        UserTable()->NAND_BlkAddrMirrorBBT = c.Mirror;
        ASSERT_EQ(VantaRTSL_NandWriteUserPartitionTable(NULL), 0);
        PowerCycle();
        if (c.Unreadable) {
            sim::nand::inject_ecc_error(FirstPage(4095));
            sim::nand::inject_ecc_error(FirstPage(4094));
        }

        EXPECT_EQ(VantaRTSL_NandInitPtbBbt(), 0) << c.What;

        // If the search finds the stored copies, version 3 and the mark at block 500 survive. If
        // both are unreadable, the table starts from the factory marks with version 0 and block
        // 500 is good again.
        UINT8 Version = c.Unreadable ? 0 : 3;
        EXPECT_EQ(VantaRTSL_NandGetBlkMark(kMarkedBlk), c.Unreadable ? VANTA_NAND_BLK_GOOD : VANTA_NAND_BLK_RUNTIME_BAD)
            << c.What;
        // A copy that does not read back is not written there: unreadable blocks are worn.
        INT32 Primary = c.Unreadable ? 4093 : 4095;
        // With 4095 and 4094 unreadable the copies move down to 4093 and 4092. In the other cases
        // they stay at 4095 and 4094, whatever addresses the user table named.
        EXPECT_EQ(UserTable()->NAND_BlkAddrPrimaryBBT, Primary) << c.What;
        EXPECT_EQ(UserTable()->NAND_BlkAddrMirrorBBT, Primary - 1) << c.What;
        ExpectCopy(static_cast<UINT32>(Primary), 0x42, Version);
        ExpectCopy(static_cast<UINT32>(Primary - 1), 0x33, Version);
        if (c.Unreadable) {
            // The blocks given up are marked in the new table, so later writes keep away from them
            // too.
            EXPECT_EQ(VantaRTSL_NandGetBlkMark(4095), VANTA_NAND_BLK_RUNTIME_BAD);
            EXPECT_EQ(VantaRTSL_NandGetBlkMark(4094), VANTA_NAND_BLK_RUNTIME_BAD);
        }
        EXPECT_EQ(RawMain(0), Bst) << c.What;
    }
}

TEST_F(LoadOrCreate, AnUnreadableUserTableIsLaidOutAgainOverTheStoredBadBlockTable)
{
    for (UINT32 Flag : {0U, 1U}) {
        sim::nand::use_memory();
        PowerCycle();
        StoreTablesWithAMark();
        // Leaves no copy to restore the user table from, so it has to be laid out again.
        DropTableCopies();
        PowerCycle();
        sim::nand::inject_ecc_error(FirstPage(1));
        // If the layout were made before the bad block table is loaded, it would work on these
        // fill bytes instead of the stored marks.
        memset(Bbt(), 0x55, VANTA_NAND_BBT_BYTE_SIZE);  // DRAM as it comes up: no block looks good
        // Storing the tables erases blocks too; the count must cover the init alone.
        sim::nand::reset_counters();
        VantaRTSL_NandSetWritePtbFlag(Flag);

        EXPECT_EQ(VantaRTSL_NandInitPtbBbt(), 0) << Flag;

        ExpectLayoutOverTheMarkInDram();
        EXPECT_EQ(VantaRTSL_NandPtbWasRecreated(), 1u);
        EXPECT_EQ(VantaRTSL_NandGetBlkMark(kMarkedBlk), VANTA_NAND_BLK_RUNTIME_BAD) << Flag;
        EXPECT_EQ(UserTable()->NAND_BlkAddrPrimaryBBT, 4095);
        EXPECT_EQ(UserTable()->NAND_BlkAddrMirrorBBT, 4094);
        // With flag 0 the new layout stays in DRAM, so there is no stored table to compare and the
        // pass ends here.
        if (Flag == 0) {
            EXPECT_EQ(sim::nand::counters().block_erases, 0u) << "the bootloader writes nothing";
            continue;
        }
        // The table on flash is the new layout, never the fill bytes.
        VANTA_USER_PARTITION_TABLE_s Stored;
        memcpy(&Stored, RawMain(FirstPage(1)).data(), sizeof(Stored));
        EXPECT_EQ(memcmp(&Stored, UserTable(), sizeof(Stored)), 0);
        EXPECT_EQ(Stored.CRC32, VantaUtility_Crc32(&Stored, 1228));
        // A valid CRC could also lie over fill bytes, so a partition name is checked as well.
        EXPECT_STREQ(reinterpret_cast<const char*>(Stored.Entry[4].PartitionName), "LINUX_Kernel");
    }
}

TEST_F(LoadOrCreate, TablesWhoseSpansDoNotFitTheDeviceAreLaidOutAgain)
{
    // Each table keeps a good CRC: only its spans tell that it cannot be used.
    struct Case {
        // Exactly one of the two spoil functions is set in each case, and it decides which table
        // the loop changes and writes.
        const char* What;
        void (*SpoilSys)(VANTA_SYS_PARTITION_TABLE_s*);
        void (*SpoilUser)(VANTA_USER_PARTITION_TABLE_s*);
        bool UserKept = false;  // the user table is intact beside a new system table
    };
    const Case Cases[] = {
        {"ARM_TRUST_FW starts on the primary copy's block",
         [](VANTA_SYS_PARTITION_TABLE_s* t) {
             // Block 4095 is inside the device, so the span fails only because the user table
             // names that block for the primary copy. UserKept stays false here.
             t->Entry[3].StartBlkAddr = 4095, t->Entry[3].BlkCount = 1;
         },
         nullptr},
        {"FW_UPDATER runs past the device",
         [](VANTA_SYS_PARTITION_TABLE_s* t) {
             // The device ends at block 4095, so a count of 5000 runs past it from any start.
             t->Entry[2].BlkCount = 5000;
         },
         nullptr, true},
        {"BOOTLOADER overlaps FW_UPDATER",
         [](VANTA_SYS_PARTITION_TABLE_s* t) {
             // BOOTLOADER starts on block 2, so 3 blocks reach block 4, where FW_UPDATER begins.
             t->Entry[1].BlkCount = 3;
         },
         nullptr, true},
        {"BOOTLOADER starts on block 0",
         [](VANTA_SYS_PARTITION_TABLE_s* t) {
             t->Entry[1].StartBlkAddr = 0;
         },
         nullptr, true},
        {"the user table's block beyond the device",
         [](VANTA_SYS_PARTITION_TABLE_s* t) {
             t->BlkAddrUserPTB = 5000;
         },
         nullptr, true},
        {"SYS_SW overlaps ARM_TRUST_FW", nullptr,
         [](VANTA_USER_PARTITION_TABLE_s* t) {
             // One block before its place at 60, which is the last block of ARM_TRUST_FW.
             t->Entry[1].StartBlkAddr = 59;
         }},
        {"LINUX_RFS grows over VIDEO_REC_IDX", nullptr,
         [](VANTA_USER_PARTITION_TABLE_s* t) {
             t->Entry[5].BlkCount = 113;
         }},
        {"DRIVE_A over the mirror copy", nullptr,
         [](VANTA_USER_PARTITION_TABLE_s* t) {
             // Blocks 4090 to 4094: the last one is the mirror copy's.
             t->Entry[10].StartBlkAddr = 4090, t->Entry[10].BlkCount = 5;
         }},
        {"DRIVE_A runs past the device", nullptr,
         [](VANTA_USER_PARTITION_TABLE_s* t) {
             // The start is valid, but 4095 + 52 = 4147 lies beyond the 4096 blocks. A check of
             // the start alone would miss it.
             t->Entry[10].StartBlkAddr = 4095, t->Entry[10].BlkCount = 52;
         }},
        {"a copy in the user table's block", nullptr,
         [](VANTA_USER_PARTITION_TABLE_s* t) {
             // Block 1 holds the user table and the vendor pages, so a copy written there would
             // destroy both.
             t->NAND_BlkAddrMirrorBBT = 1;
         }},
        {"VENDOR_DATA elsewhere", nullptr,
         [](VANTA_USER_PARTITION_TABLE_s* t) {
             t->Entry[0].StartBlkAddr = 3000;
         }},
    };
    for (const Case& c : Cases) {
        sim::nand::use_memory();
        PowerCycle();
        StoreTablesWithAMark();
        if (c.SpoilSys != nullptr) {
            // The spoilt table goes out through the driver's own write, which renews the CRC and
            // brings the copy beside the bad block table up to date. So the copy is no better than
            // the table and cannot help.
            c.SpoilSys(SysTable());
            ASSERT_EQ(VantaRTSL_NandWriteSysPartitionTable(NULL), 0);
        } else {
            c.SpoilUser(UserTable());
            ASSERT_EQ(VantaRTSL_NandWriteUserPartitionTable(NULL), 0);
        }
        PowerCycle();
        VantaRTSL_NandSetWritePtbFlag(1);

        EXPECT_EQ(VantaRTSL_NandInitPtbBbt(), 0) << c.What;

        EXPECT_EQ(VantaRTSL_NandPtbWasRecreated(), 1u) << c.What;
        // Only the table that cannot be used is laid out again: an intact user table stays. A
        // system partition over a copy could be either table's fault: both are laid out.
        SCOPED_TRACE(c.What);
        if (c.UserKept) {
            // The kept user table was laid out before block 500 was marked, and the system
            // partitions end below block 60, so the mark moves nothing in either table.
            ExpectFreshLayoutInDram();
        } else {
            ExpectLayoutOverTheMarkInDram();
        }
        EXPECT_EQ(VantaRTSL_NandGetBlkMark(kMarkedBlk), VANTA_NAND_BLK_RUNTIME_BAD) << c.What;
        EXPECT_EQ(UserTable()->NAND_BlkAddrPrimaryBBT, 4095) << c.What;
        EXPECT_EQ(UserTable()->NAND_BlkAddrMirrorBBT, 4094) << c.What;
        EXPECT_TRUE(SysTableOnFlashIsValid()) << c.What;
        // The next run takes what this one wrote.
        PowerCycle();
        // Proves that the tables written by the repair pass the same span checks; otherwise they
        // would be laid out again at every start.
        EXPECT_EQ(VantaRTSL_NandInitPtbBbt(), 0) << c.What;
        EXPECT_EQ(VantaRTSL_NandPtbWasRecreated(), 0u) << c.What;
    }
}

TEST_F(LoadOrCreate, WithoutASystemTableTheBootloaderKeepsTheStoredMarks)
{
    StoreTablesWithAMark();
    // Without this the system table could still be found in its copy, and the test would not reach
    // the new layout.
    DropTableCopies();
    PowerCycle();
    sim::nand::inject_ecc_error(2);  // the system table's page

    EXPECT_EQ(VantaRTSL_NandInitPtbBbt(), 0);

    EXPECT_EQ(VantaRTSL_NandPtbWasRecreated(), 1u);
    EXPECT_EQ(VantaRTSL_NandGetBlkMark(kMarkedBlk), VANTA_NAND_BLK_RUNTIME_BAD);
    // Version 3 on both copies shows that the bad block table was not replaced by a new one, which
    // would start at 0.
    ExpectCopy(4095, 0x42, 3);
    ExpectCopy(4094, 0x33, 3);
    // The system table is laid out anew; the intact user table on flash is kept.
    ExpectFreshLayoutInDram();
}

// ---- Vendor data beside the bad block table's copies ----------------------------------------

class VendorData : public LoadOrCreate {
protected:
    static constexpr uint32_t kVendorPage = sim::nand::kPagesPerBlock + 1;  // block 1, pages 1 and 2

    // The vendor pages must be on the chip before StoreTablesWithAMark(), because the table writes
    // there pick them up and put them into the copies.
    void SetUp() override
    {
        LoadOrCreate::SetUp();
        Vendor[0] = Pattern(2048, 21);
        Vendor[1] = Pattern(2048, 22);
        // The maker leaves the vendor pages on a device without tables.
        for (uint32_t i = 0; i < 2; i++) {
            sim::nand::program_raw(kVendorPage + i, Vendor[i].data(), nullptr);
        }
        StoreTablesWithAMark();
    }
    // The parameter is the page number of the first vendor page, not a block, and it hides the
    // helper FirstPage() inside this method.
    bool VendorPagesHold(uint32_t FirstPage) const
    {
        return RawMain(FirstPage) == Vendor[0] && RawMain(FirstPage + 1) == Vendor[1];
    }
    std::vector<uint8_t> Vendor[2];
};

TEST_F(VendorData, EachTableCopyCarriesTheVendorPages)
{
    EXPECT_TRUE(VendorPagesHold(kVendorPage));
    for (uint32_t Blk : {4095u, 4094u}) {
        // In a copy's block the vendor pages follow the bad block table, so they start at page 1
        // there as well.
        EXPECT_TRUE(VendorPagesHold(FirstPage(Blk) + 1)) << Blk;
    }
}

TEST_F(VendorData, ACutWhileTheUserTableBlockIsRewrittenLosesNothing)
{
    // The block as a cut leaves it: erased, or the vendor pages programmed (the second one
    // torn) without the table page.
    struct Case {
        const char* What;
        void (*Cut)(const std::vector<uint8_t>* pVendor);
    };
    const Case Cases[] = {
        {"after the erase", [](const std::vector<uint8_t>*) {}},
        {"inside the vendor pages",
         [](const std::vector<uint8_t>* pVendor) {
             std::vector<uint8_t> Torn = pVendor[1];
             // Erased flash reads 0xff, so the second half looks as if the programming had stopped
             // after 1024 bytes.
             memset(Torn.data() + 1024, 0xff, 1024);
             sim::nand::program_raw(kVendorPage, pVendor[0].data(), nullptr);
             sim::nand::program_raw(kVendorPage + 1, Torn.data(), nullptr);
         }},
    };
    // The chip is not renewed between the cases: the second one starts from what the first init
    // restored, so a poor restore shows up there too.
    for (const Case& c : Cases) {
        sim::nand::erase_raw(1);
        c.Cut(Vendor);
        PowerCycle();
        VantaRTSL_NandSetWritePtbFlag(1);

        ASSERT_EQ(VantaRTSL_NandInitPtbBbt(), 0) << c.What;

        // Table and vendor pages share the erased block, so both must return from the copies. A
        // new layout would set this to 1.
        EXPECT_EQ(VantaRTSL_NandPtbWasRecreated(), 0u) << c.What << ": the table comes from its copy";
        EXPECT_TRUE(VendorPagesHold(kVendorPage)) << c.What;
        for (uint32_t Blk : {4095u, 4094u}) {
            EXPECT_TRUE(VendorPagesHold(FirstPage(Blk) + 1)) << c.What << " " << Blk;
        }
    }
}

TEST_F(VendorData, ATableWriteMakesTheCopiesFirstWhenTheyAreMissing)
{
    // Copies as a device without them has: the table pages only.
    for (uint32_t Blk : {4095u, 4094u}) {
        // Page 0 and its spare bytes are put back, so the bad block table stays usable while the
        // vendor pages and their check page are gone.
        std::vector<uint8_t> Main = RawMain(FirstPage(Blk));
        std::vector<uint8_t> Spare = RawSpare(FirstPage(Blk));
        sim::nand::erase_raw(Blk);
        sim::nand::program_raw(FirstPage(Blk), Main.data(), Spare.data());
    }
    // Block 1 now has the sole vendor pages, and this write has to erase block 1. They survive
    // only if they are read first, and the copies must exist afterwards.
    ASSERT_EQ(VantaRTSL_NandWriteUserPartitionTable(NULL), 0);

    EXPECT_TRUE(VendorPagesHold(kVendorPage));
    EXPECT_TRUE(VendorPagesHold(FirstPage(4095) + 1));
    EXPECT_TRUE(VendorPagesHold(FirstPage(4094) + 1));
    EXPECT_EQ(VantaRTSL_NandGetBlkMark(kMarkedBlk), VANTA_NAND_BLK_RUNTIME_BAD);
}

TEST_F(VendorData, ErasingThePartitionErasesTheCopiesToo)
{
    ASSERT_EQ(VantaRTSL_NandErasePartition(1, VANTA_USER_PARTITION_VENDOR_DATA), 0);

    // The first vendor page in each of the three places; the check takes the page after it too.
    for (uint32_t Page : {kVendorPage, FirstPage(4095) + 1, FirstPage(4094) + 1}) {
        EXPECT_TRUE(sim::nand::page_blank(Page) && sim::nand::page_blank(Page + 1)) << Page;
    }
    // Nothing brings the old pages back, not even a cut in the next table write.
    ASSERT_EQ(VantaRTSL_NandWriteUserPartitionTable(NULL), 0);
    // The cut: block 1 is lost after the table write, so the next init turns to the copies. They
    // must hand back erased pages, not the data from before the partition erase.
    sim::nand::erase_raw(1);
    PowerCycle();
    VantaRTSL_NandSetWritePtbFlag(1);
    ASSERT_EQ(VantaRTSL_NandInitPtbBbt(), 0);
    EXPECT_TRUE(sim::nand::page_blank(kVendorPage) && sim::nand::page_blank(kVendorPage + 1));
}

TEST_F(VendorData, ACopyThatItsCheckPageDoesNotVouchForIsNotTaken)
{
    // The primary's vendor pages differ from what its check page says: the mirror's are taken.
    std::vector<uint8_t> Table = RawMain(FirstPage(4095));
    std::vector<uint8_t> Spare = RawSpare(FirstPage(4095));
    // The check page was made for the true vendor pages and goes back unchanged, so it contradicts
    // the first page programmed below.
    std::vector<uint8_t> Check = RawMain(FirstPage(4095) + 3);
    sim::nand::erase_raw(4095);
    sim::nand::program_raw(FirstPage(4095), Table.data(), Spare.data());
    // Reads without an ECC error and sits behind a valid bad block table, so only the comparison
    // with the check page can reveal it.
    sim::nand::program_raw(FirstPage(4095) + 1, Pattern(2048, 99).data(), nullptr);
    sim::nand::program_raw(FirstPage(4095) + 2, Vendor[1].data(), nullptr);
    sim::nand::program_raw(FirstPage(4095) + 3, Check.data(), nullptr);
    // Forces the vendor pages to come from a copy; with block 1 intact the copies would not be
    // needed.
    sim::nand::erase_raw(1);
    PowerCycle();
    VantaRTSL_NandSetWritePtbFlag(1);

    ASSERT_EQ(VantaRTSL_NandInitPtbBbt(), 0);

    EXPECT_TRUE(VendorPagesHold(kVendorPage));
}

TEST_F(VendorData, BlockOnesOwnPagesWinWheneverTheyReadCleanly)
{
    // The vendor pages changed after the copies were taken (the copies are stale); then the user
    // table page is damaged, or a cut left it erased behind a torn vendor page.
    std::vector<uint8_t> Table = RawMain(FirstPage(1));
    // These differ from the pages in the copies, so the result tells which source was read: Fresh
    // from block 1, Vendor from the copies.
    std::vector<uint8_t> Fresh[2] = {Pattern(2048, 61), Pattern(2048, 62)};
    struct Case {
        const char* What;
        std::function<void()> Damage;
        bool OwnKept;
    };
    const Case Cases[] = {
        {"an ECC error on the table page",
         [] {
             sim::nand::inject_ecc_error(FirstPage(1));
         },
         true},
        {"a flipped bit on the table page",
         [] {
             // The page still reads without an error, so only the table's own CRC can notice the
             // change.
             sim::nand::inject_silent_corruption(FirstPage(1), 40);
         },
         true},
        {"the table page erased", [] {}, false},
    };
    for (const Case& c : Cases) {
        // The ECC fault of the first case would otherwise stay on the page and spoil the next
        // ones.
        sim::nand::clear_faults();
        sim::nand::erase_raw(1);
        bool TableProgrammed = c.OwnKept;
        // In the last case page 0 stays erased, as after a cut before the table page is
        // programmed. Vendor pages behind an erased table page may be torn, so the older copies
        // are expected although these two are complete.
        if (TableProgrammed) {
            sim::nand::program_raw(FirstPage(1), Table.data(), nullptr);
        }
        for (uint32_t i = 0; i < 2; i++) {
            sim::nand::program_raw(kVendorPage + i, Fresh[i].data(), nullptr);
        }
        c.Damage();
        std::vector<uint8_t> Read(3 * 2048);

        ASSERT_EQ(VantaRTSL_NandReadVendorData(Read.data()), 0) << c.What;

        // Both are arrays of two vectors, so one pointer serves for either.
        const std::vector<uint8_t>* pWant = c.OwnKept ? Fresh : Vendor;
        EXPECT_EQ(std::vector<uint8_t>(Read.begin(), Read.begin() + 2048), pWant[0]) << c.What;
        EXPECT_EQ(std::vector<uint8_t>(Read.begin() + 2048, Read.begin() + 4096), pWant[1]) << c.What;
    }
}

TEST_F(LoadOrCreate, ALostTableIsRestoredFromItsCopyBesideTheBadBlockTable)
{
    struct Case {
        const char* What;
        std::function<void()> Lose;
        // True when the case damages block 0, where the two pages in front of the system table
        // must come through the restore as well.
        bool BlockZero;
    };
    const Case Cases[] = {
        {"block 0 erased by a cut",
         [] {
             sim::nand::erase_raw(0);
         },
         true},
        {"the system table page unreadable",
         [] {
             sim::nand::inject_ecc_error(2);
         },
         true},
        {"the system table page flipped",
         [] {
             sim::nand::inject_silent_corruption(2, 30);
         },
         true},
        {"the user table's block erased by a cut",
         [] {
             sim::nand::erase_raw(1);
         },
         false},
        {"the user table page unreadable",
         [] {
             sim::nand::inject_ecc_error(FirstPage(1));
         },
         false},
    };
    std::vector<uint8_t> Bst = Pattern(4096, 5);
    for (const Case& c : Cases) {
        for (UINT32 Flag : {0U, 1U}) {
            sim::nand::use_memory();
            PowerCycle();
            sim::nand::program_raw(0, Bst.data(), nullptr);
            sim::nand::program_raw(1, Bst.data() + 2048, nullptr);
            StoreTablesWithAMark();
            // A table write that names an image: the copy follows it.
            UserTable()->Entry[VANTA_USER_PARTITION_SYS_DATA].ActualByteSize = 1234;
            ASSERT_EQ(VantaRTSL_NandWriteUserPartitionTable(NULL), 0);
            SysTable()->Entry[VANTA_SYS_PARTITION_ARM_TRUST_FW].ActualByteSize = 4321;
            ASSERT_EQ(VantaRTSL_NandWriteSysPartitionTable(NULL), 0);
            // Taken after both writes, so they hold the tables exactly as they were last stored.
            VANTA_SYS_PARTITION_TABLE_s Sys = *SysTable();
            VANTA_USER_PARTITION_TABLE_s User = *UserTable();
            // The loss comes before the power cycle, and an injected fault stays in force across
            // it.
            c.Lose();
            PowerCycle();
            VantaRTSL_NandSetWritePtbFlag(Flag);
            auto TableBlocks = [] {
                std::vector<std::vector<uint8_t>> Pages;
                // The two pages before the system table, the system table, the user table and the
                // first vendor page.
                for (uint32_t Page : {0u, 1u, 2u, FirstPage(1), FirstPage(1) + 1}) {
                    Pages.push_back(RawMain(Page));
                }
                return Pages;
            };
            // Read after the damage, so with flag 0 the comparison asks that the damaged state is
            // left alone, not that it is repaired.
            auto Before = TableBlocks();

            // The result is checked only with flag 1; with flag 0 the pages on flash are what
            // counts.
            int Rval = VantaRTSL_NandInitPtbBbt();

            if (Flag == 0) {
                // The bootloader does not restore: the tables' blocks stay as they are.
                EXPECT_EQ(TableBlocks(), Before) << c.What;
                continue;
            }
            EXPECT_EQ(Rval, 0) << c.What;
            EXPECT_EQ(VantaRTSL_NandPtbWasRecreated(), 0u) << c.What;
            EXPECT_EQ(memcmp(SysTable(), &Sys, sizeof(Sys)), 0) << c.What;
            EXPECT_EQ(memcmp(UserTable(), &User, sizeof(User)), 0) << c.What;
            EXPECT_EQ(VantaRTSL_NandGetBlkMark(kMarkedBlk), VANTA_NAND_BLK_RUNTIME_BAD) << c.What;
            if (c.BlockZero) {
                // A restore has to erase block 0 to write page 2, so pages 0 and 1 must be written
                // again with it.
                EXPECT_EQ(RawMain(0), std::vector<uint8_t>(Bst.begin(), Bst.begin() + 2048)) << c.What;
                EXPECT_EQ(RawMain(1), std::vector<uint8_t>(Bst.begin() + 2048, Bst.end())) << c.What;
            }
            // The next run finds the restored table on flash without the copy.
            sim::nand::clear_faults();
            PowerCycle();
            // Calls the two table reads directly instead of the whole init, so nothing can fall
            // back on a copy here.
            EXPECT_EQ(VantaRTSL_NandReadSysPartitionTable(NULL), 0) << c.What;
            EXPECT_EQ(memcmp(SysTable(), &Sys, sizeof(Sys)), 0) << c.What;
            EXPECT_EQ(VantaRTSL_NandReadUserPartitionTable(NULL), 0) << c.What;
            EXPECT_EQ(memcmp(UserTable(), &User, sizeof(User)), 0) << c.What;
        }
    }
}

TEST_F(LoadOrCreate, APartitionLayoutThatDoesNotFitIsNeverWritten)
{
    // Leaves blocks 0 to 599 and 4091 to 4095 good. DRIVE_A alone would need blocks up to 733, so
    // the layout cannot fit, while the top blocks can still take the bad block table copies.
    for (uint32_t Blk = 600; Blk <= 4090; Blk++) {
        sim::nand::mark_factory_bad(Blk);
    }
    VantaRTSL_NandSetWritePtbFlag(1);

    // Even with the flag at 1 the failed layout must stop the write: both table pages are still
    // blank below, and only the bad block table has been stored.
    EXPECT_EQ(VantaRTSL_NandInitPtbBbt(), -1);

    EXPECT_TRUE(sim::nand::page_blank(2));
    EXPECT_TRUE(sim::nand::page_blank(FirstPage(1)));
    ExpectCopy(4095, 0x42, 0);
    ExpectCopy(4094, 0x33, 0);
}

// ---- On a dump, through the dump reader -----------------------------------------------------

class LoadOrCreateOnDump : public LoadOrCreate {
protected:
    void SetUp() override
    {
        LoadOrCreate::SetUp();
        // mkdtemp() writes the final name over the X characters, so this has to be a writable
        // array.
        char Dir[] = "/tmp/vanta_dump_XXXXXX";
        ASSERT_NE(mkdtemp(Dir), nullptr);
        dir_ = Dir;
        path_ = dir_ + "/nand.bin";
        ASSERT_TRUE(sim::nand::open_dump(path_));
        // The base SetUp() started the driver on the memory chip; it has to start again on the
        // dump.
        PowerCycle();
    }
    void TearDown() override
    {
        // The simulator leaves the file before it is deleted, and the file goes before its
        // directory, since rmdir() removes only empty ones.
        sim::nand::use_memory();
        unlink(path_.c_str());
        rmdir(dir_.c_str());
    }

    // The reader's JSON report and exit status.
    std::string Read(int* Status)
    {
        // The reader is another process and sees only what has reached the file.
        EXPECT_TRUE(sim::nand::sync_dump());
        char Self[4096] = {};
        // readlink() adds no terminating zero; the zeroed buffer and the one byte held back supply
        // it.
        EXPECT_GT(readlink("/proc/self/exe", Self, sizeof(Self) - 1), 0);
        std::string Exe = std::string(Self);
        // Found from the test program's own location, not the working directory: /build/tests/x
        // leads to /build/tests/../tools/nand_dump_reader.
        std::string Reader = Exe.substr(0, Exe.rfind('/')) + "/../tools/nand_dump_reader";
        EXPECT_EQ(access(Reader.c_str(), X_OK), 0) << "build the nand_dump_reader target: " << Reader;
        FILE* Pipe = popen((Reader + " --json " + path_).c_str(), "r");
        std::string Out;
        char Buf[4096];
        size_t n;
        while (Pipe != nullptr && (n = fread(Buf, 1, sizeof(Buf), Pipe)) > 0) {
            Out.append(Buf, n);
        }
        // pclose() gives a wait status, not the exit code, so it is taken apart below. A reader
        // that did not start or was killed by a signal reports -1, which no test expects.
        int Raw = Pipe != nullptr ? pclose(Pipe) : -1;
        *Status = WIFEXITED(Raw) ? WEXITSTATUS(Raw) : -1;
        return Out;
    }
    // Must match the reader's JSON to the space. The comma at the end closes the number, so a
    // count of 48 does not match 480.
    static std::string PlaceText(const Place& p)
    {
        return "\"name\": \"" + std::string(p.Name) + "\", \"start_block\": " + std::to_string(p.Start) +
               ", \"block_count\": " + std::to_string(p.Blocks) + ",";
    }

    std::string dir_;
    std::string path_;
};

TEST_F(LoadOrCreateOnDump, AFreshDumpGetsTheBoardLayoutAndFactoryBadBlocksMoveIt)
{
    VantaRTSL_NandSetWritePtbFlag(1);
    ASSERT_EQ(VantaRTSL_NandInitPtbBbt(), 0);
    int Status = -1;
    std::string Report = Read(&Status);
    EXPECT_EQ(Status, 0) << Report;
    EXPECT_NE(Report.find("\"checks_passed\": true"), std::string::npos) << Report;
    EXPECT_NE(Report.find("\"bbt_in_use\": \"primary\""), std::string::npos) << Report;
    EXPECT_NE(Report.find("\"bad_blocks\": []"), std::string::npos) << Report;
    EXPECT_NE(Report.find("\"bbt_primary_block\": 4095, \"bbt_mirror_block\": 4094"), std::string::npos) << Report;
    for (const Place& p : kFreshLayout) {
        EXPECT_NE(Report.find(PlaceText(p)), std::string::npos) << PlaceText(p) << "\n" << Report;
    }

    // The same device with factory-bad blocks inside spans, and the top block bad, from scratch.
    for (uint32_t Blk = 0; Blk < sim::nand::kBlocks; Blk++) {
        // Clears the tables of the first part, so the second layout cannot start from a stored
        // one.
        sim::nand::erase_raw(Blk);
    }
    for (uint32_t Blk : {3u, 100u, 4095u}) {
        sim::nand::mark_factory_bad(Blk, Blk == 100);
    }
    PowerCycle();
    VantaRTSL_NandSetWritePtbFlag(1);
    ASSERT_EQ(VantaRTSL_NandInitPtbBbt(), 0);
    Report = Read(&Status);
    EXPECT_EQ(Status, 0) << Report;
    EXPECT_NE(Report.find("\"bad_blocks\": [{\"block\": 3, \"mark\": \"factory-bad\"}, {\"block\": 100, \"mark\": "
                          "\"factory-bad\"}, {\"block\": 4095, \"mark\": \"factory-bad\"}]"),
              std::string::npos)
        << Report;
    EXPECT_NE(Report.find("\"factory_marked_blocks\": [3, 100, 4095]"), std::string::npos) << Report;
    // The top block is bad, so both copies move down by one.
    EXPECT_NE(Report.find("\"bbt_primary_block\": 4094, \"bbt_mirror_block\": 4093"), std::string::npos) << Report;
    // Bad block 3 lies in BOOTLOADER, which grows from 2 to 3 blocks and pushes the rest up by
    // one: FW_UPDATER from 4 to 5, SYS_SW from 60 to 61. Block 100 lies in SYS_SW, which grows to
    // 81 blocks, so DSP_uCode starts at 61 + 81 = 142, two later than without bad blocks. DRIVE_A
    // moves by the same two.
    const Place Moved[] = {
        {0, 1, "BOOTLOADER", 2, 3},   {0, 2, "FW_UPDATER", 5, 48}, {1, 1, "SYS_SW", 61, 81},
        {1, 2, "DSP_uCode", 142, 48}, {1, 10, "DRIVE_A", 684, 52},
    };
    for (const Place& p : Moved) {
        EXPECT_NE(Report.find(PlaceText(p)), std::string::npos) << PlaceText(p) << "\n" << Report;
    }
}

TEST_F(LoadOrCreateOnDump, TheReaderFlagsADamagedTable)
{
    VantaRTSL_NandSetWritePtbFlag(1);
    ASSERT_EQ(VantaRTSL_NandInitPtbBbt(), 0);
    uint8_t Zero[2048] = {};
    // Programmed without an erase: every bit left at 1 turns to 0, so the page reads as zeros and
    // the reader reports magic 0.
    sim::nand::program_raw(FirstPage(1), Zero, nullptr);  // clears the user table's bits
    int Status = -1;
    std::string Report = Read(&Status);
    // Damage is reported through the exit status as well as in the JSON, and the report is still
    // printed in full.
    EXPECT_EQ(Status, 1) << Report;
    EXPECT_NE(Report.find("\"crc_ok\": false, \"magic\": 0, \"magic_ok\": false"), std::string::npos) << Report;
    // The other table still passes its CRC check, so the damage is reported for the user table
    // alone.
    EXPECT_NE(Report.find("\"crc_ok\": true, \"blk_byte_size\": 131072"), std::string::npos) << Report;
}

}  // namespace
