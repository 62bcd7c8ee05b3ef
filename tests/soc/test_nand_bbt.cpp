// The bad block table: mark packing, good-block searches, creation from the factory marks and
// the two stored copies.
#include <functional>

#include "NandTableFixture.h"

namespace {

using nand_test::Pattern;
using nand_test::RawMain;
using nand_test::RawSpare;

// Low bytes of the two signatures that creation puts in the system table, 0x32746242 and
// 0x42627433. Just this byte goes into the spare area, at byte 1; the version takes byte 18, and
// the other spare bytes are expected to stay 0xff.
constexpr uint8_t kPrimarySig = 0x42;
constexpr uint8_t kMirrorSig = 0x33;
constexpr uint32_t kSigOffset = 1;
constexpr uint32_t kVersionOffset = 18;

// Works on the DRAM copy of the table. Two one bits mean good, so filling it with 0xff gives a
// test a device with no known bad block, to which it adds the marks it needs.
class NandBbt : public NandTableTest {
protected:
    void SetUp() override
    {
        NandTableTest::SetUp();
        memset(Bbt(), 0xff, VANTA_NAND_BBT_BYTE_SIZE);
    }
};

// Mark values are 0 factory bad, 1 runtime bad, 2 reserved and 3 good, and the lowest block of a
// byte takes its lowest bits. Block 3 gives 3 + 20 = 23, so byte 5, position 3, and the value 1 in
// bits 6 and 7 turns 0xff into 0x7f. Block 4095 gives 4115, byte 1028, again position 3.
TEST_F(NandBbt, MarksArePackedTwoBitsPerBlockAfterTwentyUnusedMarks)
{
    for (UINT32 Blk = 0; Blk < _VantaRTSL_NandCtrl.TotalNumBlk; Blk++) {
        ASSERT_EQ(VantaRTSL_NandGetBlkMark(Blk), VANTA_NAND_BLK_GOOD) << Blk;
    }
    struct Case {
        UINT32 Blk;
        int Mark;
        UINT32 Byte;  // (Blk + 20) / 4
        uint8_t Value;
    };
    const Case Cases[] = {
        {0, VANTA_NAND_BLK_FACTORY_BAD, 5, 0xfc},
        {3, VANTA_NAND_BLK_RUNTIME_BAD, 5, 0x7f},
        {12, VANTA_NAND_BLK_RESERVED, 8, 0xfe},
        {4095, 4 + VANTA_NAND_BLK_RUNTIME_BAD, 1028, 0x7f},  // only the low two bits are kept
    };
    for (const Case& c : Cases) {
        memset(Bbt(), 0xff, VANTA_NAND_BBT_BYTE_SIZE);
        EXPECT_EQ(VantaRTSL_NandSetBlkMark(c.Blk, c.Mark), 0);
        EXPECT_EQ(VantaRTSL_NandGetBlkMark(c.Blk), c.Mark & 3) << c.Blk;
        EXPECT_EQ(Bbt()[c.Byte], c.Value) << c.Blk;
        for (UINT32 i = 0; i < VANTA_NAND_BBT_BYTE_SIZE; i++) {
            if (i != c.Byte) {
                ASSERT_EQ(Bbt()[i], 0xff) << "block " << c.Blk << " touched byte " << i;
            }
        }
    }
}

// A block past the end reads as factory bad, so code that asks for the mark before using a block
// turns it down, while an attempt to mark it is refused with -1.
TEST_F(NandBbt, BlocksBeyondTheDeviceAreNeverGoodAndCannotBeMarked)
{
    for (UINT32 Blk : {4096U, 8191U, 8192U, 0xffffffffU}) {
        EXPECT_EQ(VantaRTSL_NandGetBlkMark(Blk), VANTA_NAND_BLK_FACTORY_BAD) << Blk;
        EXPECT_EQ(VantaRTSL_NandSetBlkMark(Blk, VANTA_NAND_BLK_RUNTIME_BAD), -1) << Blk;
    }
    uint8_t After[8];
    memcpy(After, Bbt() + VANTA_NAND_BBT_BYTE_SIZE, sizeof(After));
    EXPECT_EQ(VantaRTSL_NandSetBlkMark(8192 + 40, 0), -1);
    EXPECT_EQ(memcmp(After, Bbt() + VANTA_NAND_BBT_BYTE_SIZE, sizeof(After)), 0);
}

TEST_F(NandBbt, SearchesSkipEveryMarkButGood)
{
    VantaRTSL_NandSetBlkMark(10, VANTA_NAND_BLK_FACTORY_BAD);
    VantaRTSL_NandSetBlkMark(11, VANTA_NAND_BLK_RUNTIME_BAD);
    VantaRTSL_NandSetBlkMark(12, VANTA_NAND_BLK_RESERVED);
    VantaRTSL_NandSetBlkMark(4095, VANTA_NAND_BLK_FACTORY_BAD);
    struct Case {
        const char* What;
        int Result;
        int Expected;
    };
    // The calls run while this array is filled, so the marks above have to be in place before it,
    // and the change to block 0 has to come after it. Going back from 12 passes reserved 12,
    // runtime bad 11 and factory bad 10 and stops at 9.
    const Case Cases[] = {
        {"forward over bad and reserved", VantaRTSL_NandFindGoodBlkForward(10), 13},
        {"forward from a good block", VantaRTSL_NandFindGoodBlkForward(4094), 4094},
        {"forward past the last good block", VantaRTSL_NandFindGoodBlkForward(4095), -1},
        {"forward from the device end", VantaRTSL_NandFindGoodBlkForward(4096), -1},
        {"backward over bad and reserved", VantaRTSL_NandFindGoodBlkBackward(12), 9},
        {"backward from the top", VantaRTSL_NandFindGoodBlkBackward(4095), 4094},
        {"backward from beyond the device", VantaRTSL_NandFindGoodBlkBackward(0xffffffffU), 4094},
        {"backward from a good block 0", VantaRTSL_NandFindGoodBlkBackward(0), 0},
        {"mark search for reserved", VantaRTSL_NandFindMarkBlkForward(0, VANTA_NAND_BLK_RESERVED), 12},
        {"mark search for runtime bad", VantaRTSL_NandFindMarkBlkForward(0, VANTA_NAND_BLK_RUNTIME_BAD), 11},
        {"mark search for factory bad after 10", VantaRTSL_NandFindMarkBlkForward(11, VANTA_NAND_BLK_FACTORY_BAD),
         4095},
        {"mark search beyond the device", VantaRTSL_NandFindMarkBlkForward(4096, VANTA_NAND_BLK_FACTORY_BAD), -1},
    };
    for (const Case& c : Cases) {
        EXPECT_EQ(c.Result, c.Expected) << c.What;
    }
    // With block 0 bad as well, the backward search has to end with -1 instead of wrapping to a
    // high block number.
    VantaRTSL_NandSetBlkMark(0, VANTA_NAND_BLK_RUNTIME_BAD);
    EXPECT_EQ(VantaRTSL_NandFindGoodBlkBackward(0), -1);
}

// Creation takes a factory mark from either of a block's first two pages, builds the DRAM table
// and stores it from the top of the device downwards. Block 4095 is bad here, so the primary copy
// takes 4094 and the mirror 4093.
TEST_F(NandBbt, CreationTakesTheFactoryMarksOfBothFirstPagesAndWritesBothCopies)
{
    sim::nand::mark_factory_bad(7);
    sim::nand::mark_factory_bad(9, true);  // page 1 alone carries the mark
    sim::nand::mark_factory_bad(4095);
    // A leftover version, so that the 0 expected below shows creation reset it.
    _VantaRTSL_NandCtrl.BbtVersion = 5;

    ASSERT_EQ(VantaRTSL_NandCreateBBT(), 0);

    for (UINT32 Blk = 0; Blk < 4096; Blk++) {
        bool Bad = Blk == 7 || Blk == 9 || Blk == 4095;
        ASSERT_EQ(VantaRTSL_NandGetBlkMark(Blk), Bad ? VANTA_NAND_BLK_FACTORY_BAD : VANTA_NAND_BLK_GOOD) << Blk;
    }
    EXPECT_EQ(Bbt()[0], 0xff);  // the 40 bits before block 0 are ones
    EXPECT_EQ(UserTable()->NAND_BlkAddrPrimaryBBT, 4094);
    EXPECT_EQ(UserTable()->NAND_BlkAddrMirrorBBT, 4093);
    EXPECT_EQ(SysTable()->NAND_SignaturePrimaryBBT, 0x32746242u);
    EXPECT_EQ(SysTable()->NAND_SignatureMirrorBBT, 0x42627433u);
    EXPECT_EQ(_VantaRTSL_NandCtrl.BbtVersion, 0);

    struct Copy {
        uint32_t Blk;
        uint8_t Sig;
    };
    for (const Copy& c : {Copy{4094, kPrimarySig}, Copy{4093, kMirrorSig}}) {
        std::vector<uint8_t> Main = RawMain(FirstPage(c.Blk));
        std::vector<uint8_t> Spare = RawSpare(FirstPage(c.Blk));
        EXPECT_EQ(memcmp(Main.data(), Bbt(), Main.size()), 0) << c.Blk;
        for (uint32_t i = 0; i < Spare.size(); i++) {
            uint8_t Want = (i == kSigOffset) ? c.Sig : (i == kVersionOffset) ? 0 : 0xff;
            EXPECT_EQ(Spare[i], Want) << "block " << c.Blk << " spare byte " << i;
        }
        EXPECT_TRUE(sim::nand::page_blank(FirstPage(c.Blk) + 1)) << c.Blk;
    }
}

// Finding no place for either copy is not reported as an error: the result is 0, and the two
// addresses of -1 are what tells a caller.
TEST_F(NandBbt, CreationOnADeviceWithoutGoodBlocksWritesNothing)
{
    for (uint32_t Blk = 0; Blk < 4096; Blk++) {
        sim::nand::mark_factory_bad(Blk);
    }
    sim::nand::reset_counters();
    EXPECT_EQ(VantaRTSL_NandCreateBBT(), 0);
    EXPECT_EQ(UserTable()->NAND_BlkAddrPrimaryBBT, -1);
    EXPECT_EQ(UserTable()->NAND_BlkAddrMirrorBBT, -1);
    EXPECT_EQ(sim::nand::counters().block_erases, 0u);
    EXPECT_EQ(sim::nand::counters().page_programs, 0u);
}

// The primary starts in 4095, whose erase fails. The next block down, 4094, belongs to the mirror,
// so the primary goes to 4093 and ends up below its mirror. The worn block is marked runtime bad.
TEST_F(NandBbt, CreationMovesACopyOffAWornBlock)
{
    sim::nand::inject_erase_failure(4095);
    EXPECT_EQ(VantaRTSL_NandCreateBBT(), 0);
    EXPECT_EQ(UserTable()->NAND_BlkAddrPrimaryBBT, 4093);
    EXPECT_EQ(UserTable()->NAND_BlkAddrMirrorBBT, 4094);
    EXPECT_EQ(VantaRTSL_NandGetBlkMark(4095), VANTA_NAND_BLK_RUNTIME_BAD);
    EXPECT_EQ(RawSpare(FirstPage(4093))[kSigOffset], kPrimarySig);
    EXPECT_EQ(RawSpare(FirstPage(4094))[kSigOffset], kMirrorSig);
}

TEST_F(NandBbt, CreationKeepsTheRuntimeMarksAndVersionOfAStoredCopy)
{
    // Copies of version 7 that know two marks; the primary moved below its worn block 4095.
    auto StoreCopies = [] {
        sim::nand::use_memory();
        sim::nand::clear_faults();
        memset(Bbt(), 0xff, VANTA_NAND_BBT_BYTE_SIZE);
        SysTable()->NAND_SignaturePrimaryBBT = VANTA_NAND_BBT_SIGNATURE_PRIMARY;
        SysTable()->NAND_SignatureMirrorBBT = VANTA_NAND_BBT_SIGNATURE_MIRROR;
        VantaRTSL_NandSetBlkMark(600, VANTA_NAND_BLK_RUNTIME_BAD);
        VantaRTSL_NandSetBlkMark(601, VANTA_NAND_BLK_RESERVED);
        VantaRTSL_NandSetBlkMark(4095, VANTA_NAND_BLK_RUNTIME_BAD);
        ASSERT_EQ(VantaRTSL_NandUpdateBBT(7, 4093, 4094), 0);
        sim::nand::mark_factory_bad(700);  // a factory mark the stored copies do not know
    };

    struct Case {
        const char* What;
        std::function<void()> Spoil;
        bool Kept;
        UINT32 UnreadableBlk;
    };
    const Case Cases[] = {
        {"both copies", [] {}, true, 0},
        {"the primary unreadable",
         [] {
             sim::nand::inject_ecc_error(FirstPage(4093));
         },
         true, 4093},
        {"both unreadable",
         [] {
             sim::nand::inject_ecc_error(FirstPage(4093));
             sim::nand::inject_ecc_error(FirstPage(4094));
         },
         false, 0},
        {"a stale primary left in the worn block",
         [] {
             // What the primary held before its block wore out: 600 and 601 still good.
             std::vector<uint8_t> Old(2048, 0xff);
             std::vector<uint8_t> Spare(64, 0xff);
             Spare[kSigOffset] = kPrimarySig;
             Spare[kVersionOffset] = 7;
             sim::nand::erase_raw(4095);
             sim::nand::program_raw(FirstPage(4095), Old.data(), Spare.data());
         },
         true, 0},
    };
    for (const Case& c : Cases) {
        StoreCopies();
        c.Spoil();
        memset(Bbt(), 0x55, VANTA_NAND_BBT_BYTE_SIZE);

        ASSERT_EQ(VantaRTSL_NandCreateBBT(), 0) << c.What;

        EXPECT_EQ(VantaRTSL_NandGetBlkMark(600), c.Kept ? VANTA_NAND_BLK_RUNTIME_BAD : VANTA_NAND_BLK_GOOD) << c.What;
        EXPECT_EQ(VantaRTSL_NandGetBlkMark(601), c.Kept ? VANTA_NAND_BLK_RESERVED : VANTA_NAND_BLK_GOOD) << c.What;
        EXPECT_EQ(VantaRTSL_NandGetBlkMark(700), VANTA_NAND_BLK_FACTORY_BAD) << c.What;
        EXPECT_EQ(_VantaRTSL_NandCtrl.BbtVersion, c.Kept ? 7 : 0) << c.What;
        if (c.Kept) {
            // An unreadable block does not keep its copy: the copy moves below it.
            EXPECT_EQ(UserTable()->NAND_BlkAddrPrimaryBBT, 4094) << c.What;
            EXPECT_EQ(UserTable()->NAND_BlkAddrMirrorBBT, c.UnreadableBlk == 4093 ? 4092 : 4093) << c.What;
        }
    }
}

// An address outside 1 to 4095 means there is no copy to write and counts as success. Block 0 is
// left out too: the bootstrap pattern programmed there has to survive.
TEST_F(NandBbt, UpdateRewritesOnlyCopiesInsideTheDevice)
{
    SysTable()->NAND_SignaturePrimaryBBT = VANTA_NAND_BBT_SIGNATURE_PRIMARY;
    SysTable()->NAND_SignatureMirrorBBT = VANTA_NAND_BBT_SIGNATURE_MIRROR;
    std::vector<uint8_t> Bootstrap = Pattern(2048, 3);
    sim::nand::program_raw(0, Bootstrap.data(), nullptr);
    sim::nand::reset_counters();

    struct Case {
        int Primary;
        int Mirror;
    };
    for (const Case& c : {Case{-1, -1}, Case{0, 0}, Case{4096, -7}}) {
        EXPECT_EQ(VantaRTSL_NandUpdateBBT(1, c.Primary, c.Mirror), 0) << c.Primary << "/" << c.Mirror;
    }
    EXPECT_EQ(sim::nand::counters().block_erases, 0u);
    EXPECT_EQ(RawMain(0), Bootstrap);

    VantaRTSL_NandSetBlkMark(33, VANTA_NAND_BLK_RUNTIME_BAD);
    EXPECT_EQ(VantaRTSL_NandUpdateBBT(0x1a7, 100, 101), 0);
    EXPECT_EQ(RawSpare(FirstPage(100))[kVersionOffset], 0xa7);  // the low byte of the version
    EXPECT_EQ(RawSpare(FirstPage(101))[kSigOffset], kMirrorSig);
    EXPECT_EQ(memcmp(RawMain(FirstPage(101)).data(), Bbt(), 2048), 0);
}

TEST_F(NandBbt, ACopyWhoseBlockFailsMovesToTheNextFreeGoodBlockBelow)
{
    struct Case {
        const char* What;
        bool EraseFails;
        std::vector<uint32_t> Worn;
        int Primary, Mirror;
        int Rval, NewPrimary, NewMirror;
    };
    const Case Cases[] = {
        {"primary erase fails", true, {200}, 200, 199, 0, 198, 199},
        {"mirror program fails", false, {201}, 202, 201, 0, 202, 200},
        {"two worn blocks in a row", false, {200, 199}, 200, 201, 0, 198, 201},
        {"a partition's block is passed over", false, {300}, 300, 301, 0, 298, 301},
        {"nothing below block 1", true, {1}, 1, 2, -1, 1, 2},
    };
    for (const Case& c : Cases) {
        sim::nand::use_memory();
        sim::nand::clear_faults();
        memset(Bbt(), 0xff, VANTA_NAND_BBT_BYTE_SIZE);
        memset(UserTable(), 0xff, sizeof(VANTA_USER_PARTITION_TABLE_s));
        memset(SysTable(), 0xff, sizeof(VANTA_SYS_PARTITION_TABLE_s));
        SysTable()->NAND_SignaturePrimaryBBT = VANTA_NAND_BBT_SIGNATURE_PRIMARY;
        SysTable()->NAND_SignatureMirrorBBT = VANTA_NAND_BBT_SIGNATURE_MIRROR;
        VANTA_PARTITION_ENTRY_s* pCalib = &UserTable()->Entry[VANTA_USER_PARTITION_CALIBRATION_DATA];
        pCalib->StartBlkAddr = 299;
        pCalib->BlkCount = 1;
        for (uint32_t Blk : c.Worn) {
            c.EraseFails ? sim::nand::inject_erase_failure(Blk) : sim::nand::inject_program_failure(Blk);
        }
        int Primary = c.Primary;
        int Mirror = c.Mirror;

        EXPECT_EQ(VantaRTSL_NandUpdateBBT(0, Primary, Mirror), c.Rval) << c.What;

        for (uint32_t Blk : c.Worn) {
            EXPECT_EQ(VantaRTSL_NandGetBlkMark(Blk), VANTA_NAND_BLK_RUNTIME_BAD) << c.What;
        }
        if (c.Rval != 0) {
            EXPECT_TRUE(sim::nand::page_blank(FirstPage(c.Mirror))) << c.What << ": the mirror is left alone";
            continue;
        }
        for (uint32_t Blk : {c.NewPrimary, c.NewMirror}) {
            std::vector<uint8_t> Main = RawMain(FirstPage(Blk));
            EXPECT_EQ(memcmp(Main.data(), Bbt(), Main.size()), 0)
                << c.What << ": every worn block is marked in " << Blk;
        }
        EXPECT_EQ(RawSpare(FirstPage(c.NewPrimary))[kSigOffset], kPrimarySig) << c.What;
        EXPECT_EQ(RawSpare(FirstPage(c.NewMirror))[kSigOffset], kMirrorSig) << c.What;
    }
}

TEST_F(NandBbt, LoadTakesOnlyACopyThatReadsCleanlyAndCarriesItsSignature)
{
    SysTable()->NAND_SignaturePrimaryBBT = VANTA_NAND_BBT_SIGNATURE_PRIMARY;
    SysTable()->NAND_SignatureMirrorBBT = VANTA_NAND_BBT_SIGNATURE_MIRROR;
    UserTable()->NAND_BlkAddrPrimaryBBT = 300;
    UserTable()->NAND_BlkAddrMirrorBBT = 301;
    VantaRTSL_NandSetBlkMark(44, VANTA_NAND_BLK_RUNTIME_BAD);
    ASSERT_EQ(VantaRTSL_NandUpdateBBT(9, 300, 301), 0);
    std::vector<uint8_t> Stored(Bbt(), Bbt() + VANTA_NAND_BBT_BYTE_SIZE);

    // A DRAM table that differs everywhere shows whether a load replaced it.
    auto Scramble = [&] {
        memset(Bbt(), 0x55, VANTA_NAND_BBT_BYTE_SIZE);
        _VantaRTSL_NandCtrl.BbtVersion = 0;
    };
    Scramble();
    EXPECT_EQ(VantaRTSL_NandLoadBBT(301), 0);
    EXPECT_EQ(VantaRTSL_NandGetBlkMark(44), VANTA_NAND_BLK_RUNTIME_BAD);
    EXPECT_EQ(VantaRTSL_NandGetBlkMark(45), VANTA_NAND_BLK_GOOD);
    EXPECT_EQ(_VantaRTSL_NandCtrl.BbtVersion, 9);
    EXPECT_EQ(std::vector<uint8_t>(Bbt(), Bbt() + VANTA_NAND_BBT_BYTE_SIZE), Stored);

    struct Refused {
        const char* What;
        std::function<void()> Arrange;
        UINT32 Blk;
    };
    const Refused Cases[] = {
        {"an erased block", [] {}, 302},
        {"the mirror's signature in the primary's block",
         [] {
             UserTable()->NAND_BlkAddrPrimaryBBT = 301;
             UserTable()->NAND_BlkAddrMirrorBBT = 300;
         },
         301},
        {"an uncorrectable page",
         [] {
             UserTable()->NAND_BlkAddrPrimaryBBT = 300;
             UserTable()->NAND_BlkAddrMirrorBBT = 301;
             sim::nand::inject_ecc_error(FirstPage(300));
         },
         300},
        {"block 0", [] {}, 0},
        {"a block beyond the device", [] {}, 4096},
    };
    for (const Refused& c : Cases) {
        c.Arrange();
        Scramble();
        EXPECT_NE(VantaRTSL_NandLoadBBT(c.Blk), 0) << c.What;
        EXPECT_EQ(Bbt()[100], 0x55) << c.What;
        EXPECT_EQ(_VantaRTSL_NandCtrl.BbtVersion, 0) << c.What;
    }
}

// The erases of one rewrite, in order, as the model's operation trace logs them.
std::vector<uint32_t> ErasedBlocks(const std::function<void()>& Rewrite)
{
    FILE* Trace = tmpfile();
    sim::nand::set_op_trace(Trace);
    Rewrite();
    sim::nand::set_op_trace(nullptr);
    rewind(Trace);
    std::vector<uint32_t> Blocks;
    char Kind;
    unsigned Where;
    while (fscanf(Trace, " %c %u", &Kind, &Where) == 2) {
        if (Kind == 'E') {
            Blocks.push_back(Where);
        }
    }
    fclose(Trace);
    return Blocks;
}

TEST_F(NandBbt, ARewriteOpensTheCopyThatDidNotLoadFirstAndTheOtherOnlyOnceTheFirstReadsBack)
{
    // Copies in 300 (primary) and 301 (mirror); versions as stored before the rewrite.
    struct Case {
        const char* What;
        int PrimaryVersion;  // -1: the copy is lost (erased)
        int MirrorVersion;
        uint32_t First;
    };
    const Case Cases[] = {
        {"two equal copies: the primary is the one a load takes", 4, 4, 301},
        {"the primary lost", -1, 4, 300},
        {"the mirror lost", 4, -1, 301},
        {"the primary older", 4, 5, 300},
        {"the mirror older", 5, 4, 301},
        {"the mirror older across the wrap of the version byte", 0, 255, 301},
    };
    for (const Case& c : Cases) {
        sim::nand::use_memory();
        sim::nand::clear_faults();
        SysTable()->NAND_SignaturePrimaryBBT = VANTA_NAND_BBT_SIGNATURE_PRIMARY;
        SysTable()->NAND_SignatureMirrorBBT = VANTA_NAND_BBT_SIGNATURE_MIRROR;
        UserTable()->NAND_BlkAddrPrimaryBBT = 300;
        UserTable()->NAND_BlkAddrMirrorBBT = 301;
        if (c.PrimaryVersion >= 0) {
            ASSERT_EQ(VantaRTSL_NandUpdateBBT(static_cast<UINT32>(c.PrimaryVersion), 300, -1), 0);
        }
        if (c.MirrorVersion >= 0) {
            ASSERT_EQ(VantaRTSL_NandUpdateBBT(static_cast<UINT32>(c.MirrorVersion), -1, 301), 0);
        }

        std::vector<uint32_t> Erased = ErasedBlocks([] {
            ASSERT_EQ(VantaRTSL_NandUpdateBBT(6, 300, 301), 0);
        });

        uint32_t Second = (c.First == 300) ? 301 : 300;
        EXPECT_EQ(Erased, (std::vector<uint32_t>{c.First, Second})) << c.What;
    }

    // A first copy that does not read back as written moves on before the second is opened,
    // and the second is never opened while no whole first copy exists.
    sim::nand::use_memory();
    sim::nand::clear_faults();
    memset(Bbt(), 0xff, VANTA_NAND_BBT_BYTE_SIZE);
    ASSERT_EQ(VantaRTSL_NandUpdateBBT(4, 300, 301), 0);
    sim::nand::inject_silent_corruption(FirstPage(301), 100);
    std::vector<uint32_t> Erased = ErasedBlocks([] {
        ASSERT_EQ(VantaRTSL_NandWriteBBTCopies(5), 0);
    });
    EXPECT_EQ(Erased, (std::vector<uint32_t>{301, 299, 300}));
    EXPECT_EQ(UserTable()->NAND_BlkAddrMirrorBBT, 299);
    EXPECT_EQ(VantaRTSL_NandGetBlkMark(301), VANTA_NAND_BLK_RUNTIME_BAD);
}

TEST_F(NandBbt, TheNewerCopyIsLoadedByItsVersion)
{
    struct Case {
        const char* What;
        int PrimaryVersion;  // -1: lost
        int MirrorVersion;
        int Loaded;  // the version taken; -1: none
    };
    const Case Cases[] = {
        {"equal", 7, 7, 7},
        {"the mirror newer", 7, 8, 8},
        {"the primary newer", 8, 7, 8},
        {"across the wrap", 255, 0, 0},
        {"the primary lost", -1, 3, 3},
        {"the mirror lost", 3, -1, 3},
        {"both lost", -1, -1, -1},
    };
    for (const Case& c : Cases) {
        sim::nand::use_memory();
        SysTable()->NAND_SignaturePrimaryBBT = VANTA_NAND_BBT_SIGNATURE_PRIMARY;
        SysTable()->NAND_SignatureMirrorBBT = VANTA_NAND_BBT_SIGNATURE_MIRROR;
        UserTable()->NAND_BlkAddrPrimaryBBT = 300;
        UserTable()->NAND_BlkAddrMirrorBBT = 301;
        // Each copy marks a block of its own, so the table taken tells which copy it came from.
        for (int i = 0; i < 2; i++) {
            int Version = (i == 0) ? c.PrimaryVersion : c.MirrorVersion;
            if (Version < 0) {
                continue;
            }
            memset(Bbt(), 0xff, VANTA_NAND_BBT_BYTE_SIZE);
            VantaRTSL_NandSetBlkMark(static_cast<UINT32>(Version) + 1000U, VANTA_NAND_BLK_RUNTIME_BAD);
            ASSERT_EQ(VantaRTSL_NandUpdateBBT(static_cast<UINT32>(Version), (i == 0) ? 300 : -1, (i == 1) ? 301 : -1),
                      0);
        }
        memset(Bbt(), 0x55, VANTA_NAND_BBT_BYTE_SIZE);

        int Rval = VantaRTSL_NandLoadNewestBBT();

        if (c.Loaded < 0) {
            EXPECT_NE(Rval, 0) << c.What;
            EXPECT_EQ(Bbt()[100], 0x55) << c.What;
            continue;
        }
        EXPECT_EQ(Rval, 0) << c.What;
        EXPECT_EQ(_VantaRTSL_NandCtrl.BbtVersion, c.Loaded) << c.What;
        EXPECT_EQ(VantaRTSL_NandGetBlkMark(static_cast<UINT32>(c.Loaded) + 1000U), VANTA_NAND_BLK_RUNTIME_BAD)
            << c.What;
    }
}

// Without a device record the three calls have to give up with -1 before they read a page, erase a
// block or change the table. Byte 6, which holds the marks of blocks 4 to 7, stands for the table
// here.
TEST_F(NandBbt, WithoutADeviceRecordNothingIsTouched)
{
    _VantaRTSL_NandCtrl.pNandDevInfo = NULL;
    sim::nand::reset_counters();
    EXPECT_EQ(VantaRTSL_NandCreateBBT(), -1);
    EXPECT_EQ(VantaRTSL_NandLoadBBT(300), -1);
    EXPECT_EQ(VantaRTSL_NandUpdateBBT(0, 300, 301), -1);
    EXPECT_EQ(Bbt()[6], 0xff);
    EXPECT_EQ(sim::nand::counters().block_erases + sim::nand::counters().page_reads, 0u);
}

}  // namespace
