/*
 * Runs the NAND driver against a simulated controller and flash, and checks the outcome in
 * registers, in the global control record and in raw pages. The first tests start with an empty
 * control record and call Configure or the function under test themselves. The I/O tests share a
 * fixture that configures the driver first, since read, program and erase refuse to run without
 * it. Register logging and device counters show that a refused call never reached the device.
 * Cases in a loop share the simulator and the control record, so what one leaves behind is there
 * for the next unless the loop resets it.
 */
#include "test_nand_ctrl_fixture.h"

#include "VantaNAND.h"

using namespace nand_test;

namespace {

// The copy leaves the shared board record alone. Configure stores the address of the record it is
// given, not a copy, so the result must stay in scope for as long as the driver uses it.
VANTA_NAND_DEV_INFO_s DeviceWith(UINT16 MainBytes, UINT8 SpareBytes, UINT8 ChipSize = VANTA_NAND_SIZE_1G_BITS)
{
    VANTA_NAND_DEV_INFO_s Dev = VantaNAND_DevInfo;
    Dev.MainByteSize = MainBytes;
    Dev.SpareByteSize = SpareBytes;
    Dev.ChipSize = ChipSize;
    return Dev;
}

// ---- Configuration ---------------------------------------------------------------------------

TEST_F(NandCtrlTest, BoardRecordConfiguresItsGeometryOffsetsAndControlWord)
{
    ASSERT_EQ(Configure(), 0);

    const VANTA_RTSL_NAND_CTRL_s& Ctrl = _VantaRTSL_NandCtrl;
    EXPECT_EQ(Ctrl.pNandDevInfo, &VantaNAND_DevInfo);
    EXPECT_EQ(Ctrl.pSysPartConfig, VantaNAND_SysPartConfig);
    EXPECT_EQ(Ctrl.pUserPartConfig, VantaNAND_UserPartConfig);
    EXPECT_EQ(Ctrl.NumEccBit, 6u);
    EXPECT_EQ(Ctrl.BadBlkMarkOffset, 0);
    EXPECT_EQ(Ctrl.BbtSignatureOffset, 1);
    EXPECT_EQ(Ctrl.BbtVersionOffset, 18);
    EXPECT_EQ(Ctrl.NandCtrlRegVal, 0x07600740u);
    EXPECT_EQ(Ctrl.BlkByteSize, 131072u);
    EXPECT_EQ(Ctrl.TotalNumBlk, 4096u);
    EXPECT_EQ(Ctrl.BstPageCount, 2);
    EXPECT_EQ(Ctrl.SysPtblPageCount, 1);
    EXPECT_EQ(Ctrl.UserPtblPageCount, 1);
    EXPECT_EQ(Ctrl.BbtPageCount, 1);
    EXPECT_EQ(Ctrl.VendorDataPageCount, 2);
    EXPECT_EQ(Ctrl.BbtVersion, 0);

    EXPECT_EQ(sim::peek32(kNandCtrl), 0x07600740u);
    EXPECT_EQ(sim::peek32(kNandExtCtrl) & 1u, 0u) << "Spare2xEnable untouched";
    EXPECT_EQ(sim::peek32(kFioDsmCtrl), 0x80000094u);
    EXPECT_EQ(sim::peek32(kFdmaDsmCtrl), 0x80000094u);
    EXPECT_EQ(sim::peek32(kFioCtrl) & 0xfcu, 0xd4u) << "ECC, spare read, BCH, blank skip; 6-bit";
}

TEST_F(NandCtrlTest, SpareAreaSizeDecidesEccStrengthAndOffsets)
{
    struct Case {
        UINT8 Spare;
        int Result;
        UINT32 EccBits;
        UINT8 Mark, Signature, Version;
        UINT32 Spare2x;
        UINT32 Dsm;
    };
    // A spare area of 128 bytes raises ECC from 6 to 8 bits, and also sets Spare2x and the lowest
    // bit of the DSM word (0x94 becomes 0x95). With 32 bytes the call fails, yet the three offsets
    // are already set, here to 5, 0 and 12; only what follows the spare check stays zero.
    const Case Cases[] = {
        {64, 0, 6, 0, 1, 18, 0, 0x80000094u},
        {128, 0, 8, 0, 2, 8, 1, 0x80000095u},
        {32, -1, 0, 5, 0, 12, 0, 0u},
    };
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.Spare);
        // The refused case expects zeros, which the registers and the record filled by the cases
        // before it would spoil.
        sim::reset();
        _VantaRTSL_NandCtrl = VANTA_RTSL_NAND_CTRL_s{};
        VANTA_NAND_DEV_INFO_s Dev = DeviceWith(2048, c.Spare);

        EXPECT_EQ(Configure(&Dev), c.Result);
        EXPECT_EQ(_VantaRTSL_NandCtrl.pNandDevInfo, &Dev) << "stored before the spare check";
        EXPECT_EQ(_VantaRTSL_NandCtrl.NumEccBit, c.EccBits);
        EXPECT_EQ(_VantaRTSL_NandCtrl.BadBlkMarkOffset, c.Mark);
        EXPECT_EQ(_VantaRTSL_NandCtrl.BbtSignatureOffset, c.Signature);
        EXPECT_EQ(_VantaRTSL_NandCtrl.BbtVersionOffset, c.Version);
        EXPECT_EQ(sim::peek32(kNandExtCtrl) & 1u, c.Spare2x);
        EXPECT_EQ(sim::peek32(kFioDsmCtrl), c.Dsm);
        if (c.Result != 0) {
            EXPECT_EQ(_VantaRTSL_NandCtrl.NandCtrlRegVal, 0u) << "nothing further configured";
            EXPECT_EQ(_VantaRTSL_NandCtrl.TotalNumBlk, 0u);
        }
    }
}

TEST_F(NandCtrlTest, PageSizeAndChipSizeShapeTheControlWord)
{
    struct Case {
        UINT16 Main;
        UINT8 Spare;
        UINT8 ChipSize;
        UINT32 CtrlRegVal;
    };
    // The chip size shows in the second lowest hex digit: 4 gives 0x40, 6 gives 0x60 and 7 gives
    // 0x70, and 7 sets bit 28 as well. The 4096-byte page clears bit 25, so 0x07 at the top
    // becomes 0x05.
    const Case Cases[] = {
        {2048, 64, 4, 0x07600740u},
        {4096, 128, 4, 0x05600740u},  // no ColumnAddr2Cycle
        {2048, 64, 7, 0x17600770u},   // Addr33_32 := 1
        {2048, 64, 6, 0x07600760u},
    };
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.CtrlRegVal);
        VANTA_NAND_DEV_INFO_s Dev = DeviceWith(c.Main, c.Spare, c.ChipSize);
        ASSERT_EQ(Configure(&Dev), 0);
        EXPECT_EQ(_VantaRTSL_NandCtrl.NandCtrlRegVal, c.CtrlRegVal);
        EXPECT_EQ(sim::peek32(kNandCtrl), c.CtrlRegVal);
    }
}

TEST_F(NandCtrlTest, BadConfigurationsAreRefusedAndStoreNothing)
{
    VANTA_NAND_CONFIG_s NoDevice = {NULL, VantaNAND_SysPartConfig, VantaNAND_UserPartConfig};
    VANTA_NAND_CONFIG_s NoUserTable = {&VantaNAND_DevInfo, VantaNAND_SysPartConfig, NULL};
    VANTA_NAND_CONFIG_s NoSysTable = {&VantaNAND_DevInfo, NULL, VantaNAND_UserPartConfig};

    EXPECT_EQ(VantaRTSL_NandConfig(NULL), -1);
    EXPECT_EQ(VantaRTSL_NandConfig(&NoDevice), -1);
    EXPECT_EQ(VantaRTSL_NandConfig(&NoUserTable), -1);
    // The pointers are checked before anything is stored, unlike the spare size, which is refused
    // only after the device pointer is in the record.
    EXPECT_EQ(_VantaRTSL_NandCtrl.pNandDevInfo, nullptr);

    // Has to come last, because it succeeds and fills the record that the check above expects to
    // be empty.
    EXPECT_EQ(VantaRTSL_NandConfig(&NoSysTable), 0) << "the system table is not checked";
    EXPECT_EQ(_VantaRTSL_NandCtrl.pSysPartConfig, nullptr);
}

// ---- Timing ----------------------------------------------------------------------------------

TEST_F(NandCtrlTest, TimingsBecomeCyclesOfTheNandClock)
{
    struct Case {
        const char* What;
        float CorePllHz;
        bool CoreClkMode;  // SysConfig bit 20: the NAND runs on the core clock, else AHB
        UINT32 Timing[6];
    };
    // Rounding shows in the last word. At 100 MHz both of its 0x0a fields are exactly 10 cycles.
    // At 123 MHz, 100 ns is 12.3 cycles, so the truncated field holds 0x0c and the rounded one
    // 0x0d.
    const Case Cases[] = {
        // 100 MHz AHB (core PLL / 4): 12 ns -> 2 cycles, tRHZ 100 ns -> 10, tIR 0 -> 0,
        // tRDELAY = tRP 2 + tREH 1.
        {"ahb 100 MHz", 400e6f, false, {0x02020201u, 0x01090101u, 0x02010a02u, 0x02010a07u, 0x03010600u, 0x000a0a01u}},
        // 123 MHz core clock (core PLL / 2): tRHZ truncates 12.3 -> 12 while the others round up.
        {"core 123 MHz", 246e6f, true, {0x02020302u, 0x010b0101u, 0x02020d03u, 0x02020d09u, 0x04020800u, 0x000d0c02u}},
    };
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.What);
        _VantaClkDomainCtrl.PllOutClkFreq[VANTA_PLL_CORE] = c.CorePllHz;
        sim::poke32(0xec170034u, c.CoreClkMode ? (1u << 20) : 0u);

        ASSERT_EQ(VantaRTSL_NandSetTiming(&VantaNAND_DevInfo), 0);
        for (uint32_t i = 0; i < 6; i++) {
            EXPECT_EQ(sim::peek32(kNandTiming0 + 4 * i), c.Timing[i]) << "Timing" << i;
        }
    }
    EXPECT_EQ(VantaRTSL_NandSetTiming(NULL), -1);
}

TEST_F(NandCtrlTest, CoreClockChangeReprogramsTimingsOnlyWhenConfigured)
{
    _VantaClkDomainCtrl.PllOutClkFreq[VANTA_PLL_CORE] = 400e6f;
    sim::poke32(0xec170034u, 0);
    sim::set_logging(true);
    // Before configuration there is no device record to take timings from, so the handler must
    // return without writing.
    VantaNAND_HandleCoreFreqChange();
    EXPECT_TRUE(sim::writes_to(kNandTiming0).empty());

    ASSERT_EQ(Configure(), 0);
    _VantaClkDomainCtrl.PllOutClkFreq[VANTA_PLL_CORE] = 800e6f;  // AHB 200 MHz
    VantaNAND_HandleCoreFreqChange();
    // The 4 is the second lowest byte. The same field is 2 at 100 MHz and 3 at 123 MHz, where 2.46
    // cycles round up.
    EXPECT_EQ(sim::peek32(kNandTiming0), 0x03030402u);  // tCS 20 ns -> 4 cycles at 200 MHz
}

// ---- Read ID ---------------------------------------------------------------------------------

TEST_F(NandCtrlTest, ReadIdGivesAtMostTheBytesAskedFor)
{
    const uint8_t Id[5] = {0x11, 0x22, 0x33, 0x44, 0x55};
    sim::nand::set_id(Id);
    struct Case {
        int Cycles;
        int Result;
        uint32_t Written;
    };
    // Three cycles give only two bytes, the same as two cycles. Counts outside 1 to 5 are refused
    // and leave the whole buffer at 0xee.
    const Case Cases[] = {{1, 0, 1}, {2, 0, 2}, {3, 0, 2}, {4, 0, 4}, {5, 0, 5}, {0, -1, 0}, {6, -1, 0}};
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.Cycles);
        // One byte longer than the longest ID, so that a write past the fifth byte shows.
        uint8_t Buf[6];
        memset(Buf, 0xee, sizeof(Buf));
        EXPECT_EQ(VantaRTSL_NandReadID(c.Cycles, Buf), c.Result);
        for (uint32_t i = 0; i < sizeof(Buf); i++) {
            EXPECT_EQ(Buf[i], i < c.Written ? Id[i] : 0xee) << "byte " << i;
        }
    }
    EXPECT_EQ(VantaRTSL_NandReadID(5, NULL), -1);
}

// ---- Erase, program, read --------------------------------------------------------------------

class NandIoTest : public NandCtrlTest {
protected:
    void SetUp() override
    {
        NandCtrlTest::SetUp();
        ASSERT_EQ(Configure(), 0);
    }
    // Reads the register itself and not the word kept in the control record, so it shows the state
    // the last operation left behind.
    static bool WriteProtected() { return (sim::peek32(kNandCtrl) & kWriteProtectBit) != 0; }
};

TEST_F(NandIoTest, ProgrammedPagesReadBackThroughEveryKindOfBuffer)
{
    const uint32_t Page = 5 * kPagesPerBlock + 3;
    const uint32_t N = 3;
    std::vector<uint8_t> Main = Pattern(N * kMain, 1);
    std::vector<uint8_t> Spare = Pattern(N * kSpare, 2);
    memcpy(Dram(0), Main.data(), Main.size());
    memcpy(Dram(0x10000), Spare.data(), Spare.size());
    ASSERT_EQ(VantaRTSL_NandProgram(Page, N, Dram(0), Dram(0x10000)), 0);
    EXPECT_TRUE(WriteProtected());
    for (uint32_t i = 0; i < N; i++) {
        EXPECT_EQ(RawMain(Page + i), std::vector<uint8_t>(Main.begin() + i * kMain, Main.begin() + (i + 1) * kMain));
        EXPECT_EQ(RawSpare(Page + i),
                  std::vector<uint8_t>(Spare.begin() + i * kSpare, Spare.begin() + (i + 1) * kSpare));
    }

    struct Case {
        const char* What;
        uint32_t MainOffset;
        uint32_t SpareOffset;
        bool WithMain;
        bool WithSpare;
    };
    // An odd address cannot be used in place, so the data goes through a work buffer and is copied
    // to the caller.
    const Case Cases[] = {
        {"aligned", 0x20000, 0x30000, true, true},
        {"odd addresses", 0x20001, 0x30003, true, true},
        {"spare only", 0, 0x30005, false, true},
        {"main only", 0x20007, 0, true, false},
    };
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.What);
        // Clears both target areas, 0x20000 to 0x3ffff, so data from the case before cannot pass
        // for a fresh read and the byte behind each buffer is known to be 0.
        memset(Dram(0x20000), 0, 0x20000);
        uint8_t* pMain = c.WithMain ? Dram(c.MainOffset) : NULL;
        uint8_t* pSpare = c.WithSpare ? Dram(c.SpareOffset) : NULL;
        ASSERT_EQ(VantaRTSL_NandRead(Page, N, pMain, pSpare), 0);
        if (c.WithMain) {
            EXPECT_EQ(memcmp(pMain, Main.data(), Main.size()), 0);
            EXPECT_EQ(pMain[Main.size()], 0) << "nothing written past the buffer";
        }
        if (c.WithSpare) {
            EXPECT_EQ(memcmp(pSpare, Spare.data(), Spare.size()), 0);
            EXPECT_EQ(pSpare[Spare.size()], 0);
        }
    }
}

TEST_F(NandIoTest, MissingAreaIsProgrammedErased)
{
    std::vector<uint8_t> Data = Pattern(2 * kMain + 3, 9);
    // The area passed as NULL is sent as 0xff. Programming can only clear bits, so those cells
    // stay erased.
    ASSERT_EQ(VantaRTSL_NandProgram(100, 2, Data.data() + 1, NULL), 0);
    ASSERT_EQ(VantaRTSL_NandProgram(200, 2, NULL, Data.data() + 3), 0);
    for (uint32_t i = 0; i < 2; i++) {
        EXPECT_EQ(RawMain(100 + i),
                  std::vector<uint8_t>(Data.begin() + 1 + i * kMain, Data.begin() + 1 + (i + 1) * kMain));
        EXPECT_EQ(RawSpare(100 + i), std::vector<uint8_t>(kSpare, 0xff));
        EXPECT_EQ(RawMain(200 + i), std::vector<uint8_t>(kMain, 0xff));
        EXPECT_EQ(RawSpare(200 + i),
                  std::vector<uint8_t>(Data.begin() + 3 + i * kSpare, Data.begin() + 3 + (i + 1) * kSpare));
    }
}

TEST_F(NandIoTest, EraseReturnsTheBlockToErasedBytes)
{
    std::vector<uint8_t> Data = Pattern(kMain, 4);
    // Page 511 is the last of block 7 and page 512 the first of block 8, so an erase that is off
    // by one page on that side shows.
    ASSERT_EQ(VantaRTSL_NandProgram(7 * kPagesPerBlock + 63, 1, Data.data(), Data.data()), 0);
    ASSERT_EQ(VantaRTSL_NandProgram(8 * kPagesPerBlock, 1, Data.data(), Data.data()), 0);

    ASSERT_EQ(VantaRTSL_NandEraseBlock(7), 0);
    EXPECT_TRUE(WriteProtected());
    EXPECT_TRUE(sim::nand::page_blank(7 * kPagesPerBlock + 63));
    EXPECT_FALSE(sim::nand::page_blank(8 * kPagesPerBlock)) << "the next block is kept";

    uint8_t Spare[kSpare];
    std::vector<uint8_t> Main(kMain);
    ASSERT_EQ(VantaRTSL_NandRead(7 * kPagesPerBlock + 63, 1, Main.data(), Spare), 0) << "blank pages pass ECC";
    EXPECT_EQ(Main, std::vector<uint8_t>(kMain, 0xff));
}

TEST_F(NandIoTest, BadArgumentsAreRefusedWithoutTouchingTheDevice)
{
    uint8_t* Buf = Dram(0);
    const uint32_t LastPage = 4096 * kPagesPerBlock - 1;
    sim::set_logging(true);
    EXPECT_EQ(VantaRTSL_NandRead(0, 0, Buf, Buf), -1);
    EXPECT_EQ(VantaRTSL_NandProgram(0, 1, NULL, NULL), -1);
    // The first page is valid, so the check has to cover the start plus the count: 262143 + 2 is
    // past the 262144 pages of the device.
    EXPECT_EQ(VantaRTSL_NandRead(LastPage, 2, Buf, NULL), -1) << "runs past the last page";
    EXPECT_EQ(VantaRTSL_NandProgram(LastPage + 1, 1, Buf, NULL), -1);
    EXPECT_EQ(VantaRTSL_NandEraseBlock(4096), -1);
    // The log has run since before the first call, so two empty lists cover all five refusals:
    // neither a DMA transfer nor a command was started.
    EXPECT_TRUE(sim::writes_to(kFioDmaCtrl).empty());
    EXPECT_TRUE(sim::writes_to(kNandCmd).empty());

    // An empty record has no geometry to check page numbers against, so the driver must notice the
    // missing configuration itself.
    _VantaRTSL_NandCtrl = VANTA_RTSL_NAND_CTRL_s{};
    EXPECT_EQ(VantaRTSL_NandRead(0, 1, Buf, NULL), -1) << "not configured";
    EXPECT_EQ(VantaRTSL_NandProgram(0, 1, Buf, NULL), -1);
    EXPECT_EQ(VantaRTSL_NandEraseBlock(0), -1) << "an unconfigured erase would hit block 0";
    EXPECT_TRUE(sim::writes_to(kFioDmaCtrl).empty());
    EXPECT_TRUE(sim::writes_to(kNandCmd).empty());
    EXPECT_EQ(sim::nand::counters().block_erases, 0u);
}

TEST_F(NandIoTest, BouncedTransfersLargerThanTheWorkBuffersAreRefused)
{
    // 65 pages: 130 KiB of main data, more than the 128 KiB main work buffer.
    const uint32_t N = 65;
    std::vector<uint8_t> Data = Pattern(N * kMain + 1, 3);
    sim::set_logging(true);
    EXPECT_EQ(VantaRTSL_NandProgram(0, N, Data.data() + 1, NULL), -1);
    EXPECT_EQ(VantaRTSL_NandRead(0, N, NULL, Dram(0)), -1) << "a NULL main area bounces too";
    EXPECT_TRUE(sim::writes_to(kFioDmaCtrl).empty());
    EXPECT_TRUE(WriteProtected());
    EXPECT_EQ(sim::nand::counters().page_programs, 0u);

    // 129 pages of spare data (8256 bytes) overrun the 8 KiB spare work buffer.
    EXPECT_EQ(VantaRTSL_NandRead(0, 129, Dram(0), Dram(0x400001)), -1);

    // In place, a run of any length moves in one transfer.
    memcpy(Dram(0), Data.data(), N * kMain);
    EXPECT_EQ(VantaRTSL_NandProgram(0, N, Dram(0), NULL), 0);
    // Page 64 is the last of the run and the first page of block 1, so this also shows that a run
    // may cross a block boundary.
    EXPECT_EQ(RawMain(64), std::vector<uint8_t>(Data.begin() + 64 * kMain, Data.begin() + 65 * kMain));
}

// ---- Device failures -------------------------------------------------------------------------

TEST_F(NandIoTest, DeviceFailuresAreReportedAndLeaveWriteProtectionOn)
{
    std::vector<uint8_t> Data = Pattern(kMain, 6);
    ASSERT_EQ(VantaRTSL_NandProgram(9 * kPagesPerBlock, 1, Data.data(), NULL), 0);

    sim::nand::inject_erase_failure(9);
    EXPECT_EQ(VantaRTSL_NandEraseBlock(9), -1);
    EXPECT_TRUE(WriteProtected());
    EXPECT_EQ(_VantaRTSL_NandCtrl.Status[0].Bits[0].LastCmdFailed, 1);
    EXPECT_EQ(RawMain(9 * kPagesPerBlock), Data) << "a failed erase leaves the block";

    sim::nand::inject_program_failure(10);
    EXPECT_EQ(VantaRTSL_NandProgram(10 * kPagesPerBlock, 1, Data.data(), NULL), -1);
    EXPECT_TRUE(WriteProtected());
    EXPECT_TRUE(sim::nand::page_blank(10 * kPagesPerBlock));

    // A later success must clear the failure flag, so that the status describes the last command
    // only.
    ASSERT_EQ(VantaRTSL_NandEraseBlock(11), 0);
    EXPECT_EQ(_VantaRTSL_NandCtrl.Status[0].Bits[0].LastCmdFailed, 0);
}

TEST_F(NandIoTest, UncorrectableReadFailsAndLeavesABouncedCallerBufferAlone)
{
    std::vector<uint8_t> Data = Pattern(2 * kMain, 8);
    ASSERT_EQ(VantaRTSL_NandProgram(300, 2, Data.data(), NULL), 0);
    sim::nand::inject_ecc_error(301);

    // The odd target address sends the read through the work buffer, which is copied out only
    // after the whole run has passed. So page 300 is not delivered either, although it reads
    // without error.
    std::vector<uint8_t> Out(2 * kMain + 1, 0x5a);
    EXPECT_EQ(VantaRTSL_NandRead(300, 2, Out.data() + 1, NULL), -1);
    EXPECT_EQ(Out, std::vector<uint8_t>(2 * kMain + 1, 0x5a));

    EXPECT_EQ(VantaRTSL_NandRead(300, 1, Out.data() + 1, NULL), 0) << "the other page reads";
    EXPECT_EQ(memcmp(Out.data() + 1, Data.data(), kMain), 0);
}

TEST_F(NandIoTest, PowerCutDuringAProgramEndsTheRunWithTheEarlierPagesWritten)
{
    std::vector<uint8_t> Data = Pattern(4 * kMain, 2);
    memcpy(Dram(0), Data.data(), Data.size());
    // Pages 400 and 401 complete and the cut falls in the third program, page 402, which keeps its
    // first 1024 bytes; page 403 is never reached. The flash contents stay, so they can be
    // inspected after the run has ended.
    sim::nand::set_power_cut_after(2);

    sim::RunEnd End = EXPECT_RUN_END("power-cut", VantaRTSL_NandProgram(400, 4, Dram(0), NULL));
    EXPECT_EQ(End.exit_status, sim::kExitPowerCut);
    EXPECT_EQ(End.word("page", 0), 402u);
    EXPECT_EQ(RawMain(401), std::vector<uint8_t>(Data.begin() + kMain, Data.begin() + 2 * kMain));
    std::vector<uint8_t> Cut = RawMain(402);
    EXPECT_EQ(memcmp(Cut.data(), Data.data() + 2 * kMain, kMain / 2), 0) << "half of the cut page";
    EXPECT_EQ(std::vector<uint8_t>(Cut.begin() + kMain / 2, Cut.end()), std::vector<uint8_t>(kMain / 2, 0xff));
    EXPECT_TRUE(sim::nand::page_blank(403));
}

}  // namespace
