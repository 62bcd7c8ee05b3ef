#include "test_nand_ctrl_fixture.h"

#include "VantaCSL_DMA.h"
#include "VantaCSL_FIO.h"
#include "VantaCSL_NAND.h"
#include "VantaRTSL_GIC.h"
#include "VantaRTSL_I2S.h"

using namespace nand_test;

namespace {

class FioTest : public NandCtrlTest {
protected:
    void SetUp() override
    {
        NandCtrlTest::SetUp();
        // The page layout comes from Configure, and transfers are refused without one. ASSERT
        // stops the set-up here if it fails.
        ASSERT_EQ(Configure(), 0);
    }
    static uint32_t LastWrite(uint32_t Addr)
    {
        std::vector<uint32_t> Writes = sim::writes_to(Addr);
        // The marker stands for no write at all and matches no value expected in these tests.
        // Logging must be on for the helper to find anything.
        return Writes.empty() ? 0xdeadbeefu : Writes.back();
    }
};

TEST_F(FioTest, OnePageTransfersProgramBothEngines)
{
    struct Case {
        const char* What;
        bool Write;
        UINT32 FdmaCtrl;
        UINT32 FioDmaCtrl;
    };
    // The low bits are byte counts: 0x800 is the 2048-byte main area for FDMA, and 0x840 adds the
    // 64 spare bytes for the FIO engine, which moves both.
    const Case Cases[] = {
        {"read", false, 0xaec00800u, 0x86800840u},
        {"write", true, 0x9ec00800u, 0xc6c00840u},
    };
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.What);
        sim::set_logging(true);
        sim::clear_log();
        uint8_t* Main = Dram(0);
        uint8_t* Spare = Dram(0x1000);
        int Rval = c.Write ? VantaRTSL_NandProgram(70, 1, Main, Spare) : VantaRTSL_NandRead(70, 1, Main, Spare);
        ASSERT_EQ(Rval, 0);
        EXPECT_EQ(LastWrite(kFdmaMainCtrl), c.FdmaCtrl);
        EXPECT_EQ(LastWrite(kFioDmaCtrl), c.FioDmaCtrl);
        EXPECT_EQ(LastWrite(kFioDmaAddr), 70u * kMain);
        EXPECT_EQ(LastWrite(c.Write ? kFdmaMainSrc : kFdmaMainDest), 0x00200000u) << "the buffer's bus address";
        // Direction swaps the ends: a read goes from the FIFO to memory, a program from memory to
        // the FIFO.
        EXPECT_EQ(LastWrite(c.Write ? kFdmaMainDest : kFdmaMainSrc), 0xe0030000u) << "the flash FIFO";
        if (c.Write) {
            EXPECT_EQ(sim::access_log().back().addr, kNandCtrl) << "write protection restored last";
        }
    }
}

TEST_F(FioTest, TransfersOfSixteenBytesOrLessUseSixteenByteBursts)
{
    sim::set_logging(true);
    VantaCSL_FdmaReadSetup(16, Dram(0), 8, Dram(0x100));
    // Sixteen bytes is the last size with the short-burst control bits. At 17 bytes the upper bits
    // match those of a full-page program, 0x9ec.
    EXPECT_EQ(LastWrite(kFdmaMainCtrl), 0xa9c00010u);
    // The model serves whole pages only; the word is on the bus before it refuses.
    EXPECT_RUN_END("model-error", VantaCSL_FioDmaReadStart(16, 0));
    EXPECT_EQ(LastWrite(kFioDmaCtrl), 0x81800010u);
    VantaCSL_FdmaWriteSetup(17, Dram(0), 8, Dram(0x100));
    EXPECT_EQ(LastWrite(kFdmaMainCtrl), 0x9ec00011u);
}

TEST_F(FioTest, OnlyAlignedCallerBuffersAreUsedInPlace)
{
    // This is a reference to live driver state, so it shows whichever transfer was started last.
    const VANTA_RTSL_FDMA_CTRL_s& Xfer = _VantaRTSL_FioCtrl.FdmaCtrl;
    // The spare address is odd, so spare data goes through the work buffer while the aligned main
    // buffer is used directly.
    ASSERT_EQ(VantaRTSL_NandReadStart(0, 2, Dram(0), Dram(0x8001)), 0);
    VantaRTSL_FdmaWaitCompletion();
    EXPECT_EQ(Xfer.pMainBuf, Dram(0));
    EXPECT_EQ(Xfer.pSpareBuf, _VantaRTSL_FioCtrl.pWorkBufSpare);
    EXPECT_EQ(Xfer.MainByteCount, 2 * kMain);
    EXPECT_EQ(Xfer.SpareByteCount, 2 * kSpare);

    ASSERT_EQ(VantaRTSL_NandReadStart(0, 1, NULL, _VantaRTSL_FioCtrl.pWorkBufSpare), 0);
    VantaRTSL_FdmaWaitCompletion();
    EXPECT_EQ(Xfer.pMainBuf, _VantaRTSL_FioCtrl.pWorkBufMain) << "main data still moves";
    EXPECT_EQ(Xfer.MainByteCount, kMain);
    EXPECT_EQ(Xfer.pSpareBuf, _VantaRTSL_FioCtrl.pWorkBufSpare);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(FdmaWorkBufMain) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(FdmaWorkBufSpare) % 64, 0u);
}

TEST_F(FioTest, TransfersThatCannotRunStartNothing)
{
    // Adding one to the vector's start guarantees a misaligned pointer and so forces the bounce
    // buffer. The vector holds 196608 bytes, more than the 133120 that 65 pages need.
    std::vector<uint8_t> Odd(0x30000);
    struct Case {
        const char* What;
        UINT32 NumPage;
        UINT8* Main;
        UINT8* Spare;
    };
    // The page counts sit just past each limit: 65 x 2048 = 133120 against 131072, 129 x 64 = 8256
    // against 8192, and 2048 x 2048 = 2^22, one more than 22 bits can hold.
    const Case Cases[] = {
        {"no pages", 0, Dram(0), Dram(0)},
        {"no buffers", 1, NULL, NULL},
        {"main bounce over 128 KiB", 65, Odd.data() + 1, Dram(0)},
        {"spare bounce over 8 KiB", 129, Dram(0), Odd.data() + 1},
        {"over the 22-bit byte count", 2048, Dram(0), Dram(0x01000000)},
    };
    sim::set_logging(true);
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(VantaRTSL_FdmaRead(0, c.NumPage, c.Main, c.Spare), -1);
        EXPECT_EQ(VantaRTSL_FdmaWrite(0, c.NumPage, c.Main, c.Spare), -1);
    }
    VantaRTSL_FdmaSetPageLayout(0, 0);
    EXPECT_EQ(VantaRTSL_FdmaRead(0, 1, Dram(0), NULL), -1) << "no page layout configured";
    // The log holds reads as well as writes, so a refused transfer does not even look at a
    // register.
    EXPECT_TRUE(sim::access_log().empty());
}

TEST_F(FioTest, CompletionCapturesAndClearsTheStatusWords)
{
    ASSERT_EQ(VantaRTSL_NandReadStart(64, 2, Dram(0), Dram(0x8000)), 0);
    VantaRTSL_FdmaWaitCompletion();
    // Two pages make 2 x 2112 = 0x1080 bytes on the flash side, split into 0x1000 main and 0x80
    // spare bytes on the memory side. Bits 24 and 22 are set alongside these counts.
    EXPECT_EQ(_VantaRTSL_FioCtrl.FioDmaStatus, (1u << 24) | 0x1080u);
    EXPECT_EQ(_VantaRTSL_FioCtrl.FdmaMainStatus, (1u << 22) | 0x1000u);
    EXPECT_EQ(_VantaRTSL_FioCtrl.FdmaSpareStatus, (1u << 22) | 0x80u);
    EXPECT_EQ(_VantaRTSL_FioCtrl.EccStatus, 0u);
    for (uint32_t Reg : {kFioDmaStatus, kFioEccStatus, kFdmaMainStatus, kFdma + 0x20cu, kFdma + 0x3f0u}) {
        EXPECT_EQ(sim::peek32(Reg), 0u) << std::hex << Reg;
    }
}

TEST_F(FioTest, UncorrectableVerdictHoldsUntilTheNextCompletion)
{
    // The bad page is the second of the two being read, so the verdict covers the whole transfer.
    sim::nand::inject_ecc_error(5);
    ASSERT_EQ(VantaRTSL_NandReadStart(4, 2, Dram(0), Dram(0x8000)), 0);
    VantaRTSL_FdmaWaitCompletion();
    EXPECT_EQ(VantaRTSL_FioCheckEccStatus(), -1);
    // Asking twice shows that the check does not consume the verdict. The clean read of page 6
    // then replaces it.
    EXPECT_EQ(VantaRTSL_FioCheckEccStatus(), -1);

    ASSERT_EQ(VantaRTSL_NandReadStart(6, 1, Dram(0), Dram(0x8000)), 0);
    VantaRTSL_FdmaWaitCompletion();
    EXPECT_EQ(VantaRTSL_FioCheckEccStatus(), 0);
}

TEST_F(FioTest, FlashResetPulseLastsOneLoopPerKilohertzOfTheCortexClock)
{
    struct Case {
        float CortexHz;
        uint64_t Spin;
    };
    for (const Case c : {Case{1e6f, 1000}, Case{0.0f, 0}}) {
        SCOPED_TRACE(c.Spin);
        sim::reset();
        _VantaClkDomainCtrl.PllOutClkFreq[VANTA_PLL_CORTEX] = c.CortexHz;
        sim::set_logging(true);
        VantaRTSL_FioReset();
        EXPECT_EQ(sim::writes_to(0xec170074u), (std::vector<uint32_t>{13u, 0u}));
        // 1000000 Hz / 1000 gives 1000 loops, and the total is twice that because the reset spins
        // for two such delays. With a zero clock there is no delay, yet both register writes still
        // happen.
        EXPECT_EQ(sim::cpu().spin_total, 2 * c.Spin);
    }
}

int g_Calls = 0;
void Count()
{
    g_Calls++;
}

TEST_F(FioTest, InitHooksTheThreeFlashLinesAsEnabledFiqs)
{
    for (int Line : {102, 104, 105}) {
        // Hooking refuses a line that already has a handler, so entries left by earlier set-up
        // must be emptied first.
        _VantaGIC_IsrTable[Line] = NULL;
    }
    ASSERT_EQ(VantaRTSL_FioInit(), 0);
    struct Case {
        int Line;
        VANTA_INT_ISR_f Isr;
    };
    for (const Case& c : {Case{104, FIO_NandCmdISR}, Case{105, FIO_DmaISR}, Case{102, FDMA_ISR}}) {
        SCOPED_TRACE(c.Line);
        EXPECT_EQ(_VantaGIC_IsrTable[c.Line], c.Isr);
        VANTA_INT_INFO_s Info = {};
        VantaRTSL_GicGetIntInfo(static_cast<VANTA_INT_ID_e>(c.Line), &Info);
        EXPECT_EQ(Info.Config.IntType, VANTA_INT_FIQ);
        EXPECT_EQ(Info.Config.IntSense, VANTA_INT_HIGH_LEVEL_TRIGGER);
        EXPECT_EQ(Info.Config.TargetCore, 1);
        EXPECT_EQ(Info.IntEnable, 1u);
    }
}

TEST_F(FioTest, HandlersCaptureAndClearThenCallTheirCallbacks)
{
    sim::poke32(kNandIrqStatus, 1);
    sim::poke32(kFioDmaStatus, 0x01000840u);
    sim::poke32(kFioEccStatus, 0xc0000000u);
    sim::poke32(kFdmaMainStatus, 0x00400800u);
    _VantaRTSL_FioNandCmdIsrCallBack = Count;
    _VantaRTSL_FioDmaIsrCallBack = Count;
    _VantaRTSL_FdmaIsrCallBack = Count;
    g_Calls = 0;

    FIO_NandCmdISR(104);
    FIO_DmaISR(105);
    FDMA_ISR(102);

    // The callback slots are globals and would outlive the test, so they are emptied before the
    // checks.
    _VantaRTSL_FioNandCmdIsrCallBack = NULL;
    _VantaRTSL_FioDmaIsrCallBack = NULL;
    _VantaRTSL_FdmaIsrCallBack = NULL;
    EXPECT_EQ(g_Calls, 3);
    EXPECT_EQ(sim::peek32(kNandIrqStatus), 0u);
    EXPECT_EQ(_VantaRTSL_FioCtrl.FioDmaStatus, 0x01000840u);
    EXPECT_EQ(_VantaRTSL_FioCtrl.EccStatus, 0xc0000000u);
    EXPECT_EQ(_VantaRTSL_FioCtrl.FdmaMainStatus, 0x00400800u);
    EXPECT_EQ(sim::peek32(kFioDmaStatus), 0u);
    EXPECT_EQ(sim::peek32(kFdmaMainStatus), 0u);
    EXPECT_EQ(VantaRTSL_FioCheckEccStatus(), -1);
}

TEST_F(FioTest, FdmaEnableClearsOnlyTheBurstAndBootSelectBits)
{
    sim::poke32(0xe001a050u, 0xffu);
    VantaRTSL_FdmaEnable();
    // 0xff becomes 0xf5: bits 1 and 3 are cleared and the others stay.
    EXPECT_EQ(sim::peek32(0xe001a050u), 0xf5u);
}

}  // namespace
