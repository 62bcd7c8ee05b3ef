/*
 * Checks the behaviour of the simulated NAND device itself, mostly by sending it work through the
 * driver and then looking past the driver at the raw array, the counters or the spare bytes. The
 * fixtures build on each other: the shared one initialises the driver over an erased array in
 * memory, the next adds the device configuration, and the last supplies an empty temporary file
 * for an array kept on disk. Requests that must stop the simulation run inside EXPECT_RUN_END,
 * which hands back how the run ended for the test to examine.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "test_nand_ctrl_fixture.h"

#include "VantaCSL_NAND.h"
#include "VantaRTSL_FIO.h"

using namespace nand_test;

namespace {

class NandModelTest : public NandCtrlTest {
protected:
    void SetUp() override
    {
        NandCtrlTest::SetUp();
        ASSERT_EQ(Configure(), 0);
    }
};

TEST_F(NandModelTest, ProgrammingOnlyClearsBits)
{
    std::vector<uint8_t> First(kMain, 0xf0);
    std::vector<uint8_t> Second(kMain, 0x3c);
    ASSERT_EQ(VantaRTSL_NandProgram(12, 1, First.data(), NULL), 0);
    ASSERT_EQ(VantaRTSL_NandProgram(12, 1, Second.data(), NULL), 0);
    // Programming ANDs new data into the old: 0xf0 & 0x3c is 0x30, so bits 2 and 3, cleared by the
    // first program, stay cleared until the block is erased.
    EXPECT_EQ(RawMain(12), std::vector<uint8_t>(kMain, 0x30));

    ASSERT_EQ(VantaRTSL_NandEraseBlock(0), 0);
    EXPECT_TRUE(sim::nand::page_blank(12));
}

TEST_F(NandModelTest, ResetKeepsTheArrayButClearsFaultsAndCounters)
{
    std::vector<uint8_t> Data = Pattern(kMain, 3);
    ASSERT_EQ(VantaRTSL_NandProgram(2000, 1, Data.data(), NULL), 0);
    sim::nand::inject_ecc_error(2000);
    // Page 2000 is page 16 of block 31 (31 * 64 = 1984), so both faults concern the same block.
    // That is why the read below has to come before the erase, which wipes the data.
    sim::nand::inject_erase_failure(31);

    sim::reset();
    _VantaRTSL_NandCtrl = VANTA_RTSL_NAND_CTRL_s{};
    ASSERT_EQ(VantaRTSL_NandInit(), 0);
    ASSERT_EQ(Configure(), 0);
    EXPECT_EQ(sim::peek32(kNandIrqStatus), 0u);
    EXPECT_EQ(sim::nand::counters().page_programs, 0u);

    std::vector<uint8_t> Out(kMain);
    ASSERT_EQ(VantaRTSL_NandRead(2000, 1, Out.data(), NULL), 0);
    EXPECT_EQ(Out, Data);
    EXPECT_EQ(VantaRTSL_NandEraseBlock(31), 0);
}

TEST_F(NandModelTest, FactoryBadBlocksCarryAMarkInTheFirstOrSecondPage)
{
    sim::nand::mark_factory_bad(40);
    sim::nand::mark_factory_bad(41, true);
    uint8_t Spare[2 * kSpare];
    // One read covers the first two pages of the block, so Spare[0] is the first spare byte of
    // page 0 and Spare[kSpare] that of page 1. Block 40 carries its 0x00 mark in the former, block
    // 41 in the latter.
    ASSERT_EQ(VantaRTSL_NandRead(40 * kPagesPerBlock, 2, NULL, Spare), 0);
    EXPECT_EQ(Spare[0], 0x00);
    EXPECT_EQ(Spare[kSpare], 0xff);
    ASSERT_EQ(VantaRTSL_NandRead(41 * kPagesPerBlock, 2, NULL, Spare), 0);
    EXPECT_EQ(Spare[0], 0xff);
    EXPECT_EQ(Spare[kSpare], 0x00);
    EXPECT_EQ(RawMain(40 * kPagesPerBlock), std::vector<uint8_t>(kMain, 0xff));
}

TEST_F(NandModelTest, ErasedPagesFailEccWithoutTheBlankPageSkip)
{
    // The transfer is started below the level of VantaRTSL_NandRead, so the read command words
    // have to be set by hand first. The ECC status is meaningful once the wait has returned;
    // starting the transfer still reports 0.
    VantaCSL_NandSetReadCmdWords(0x00, 0x30);
    sim::poke32(kFioCtrl, sim::peek32(kFioCtrl) & ~(1u << 7));
    ASSERT_EQ(VantaRTSL_FdmaRead(0, 1, Dram(0), Dram(0x1000)), 0);
    VantaRTSL_FdmaWaitCompletion();
    EXPECT_EQ(VantaRTSL_FioCheckEccStatus(), -1);
    EXPECT_EQ(sim::nand::counters().ecc_errors, 1u);
}

TEST_F(NandModelTest, PowerCutDuringAnEraseLeavesHalfTheBlockErased)
{
    std::vector<uint8_t> Data = Pattern(kPagesPerBlock * kMain, 5);
    memcpy(Dram(0), Data.data(), Data.size());
    ASSERT_EQ(VantaRTSL_NandProgram(3 * kPagesPerBlock, kPagesPerBlock, Dram(0), NULL), 0);
    // One more erase is allowed to complete, which block 50 uses up. The erase of block 3 is then
    // cut halfway: pages 0 to 31 are blank and pages 32 to 63 keep their data.
    sim::nand::set_power_cut_after(1);
    ASSERT_EQ(VantaRTSL_NandEraseBlock(50), 0);

    sim::RunEnd End = EXPECT_RUN_END("power-cut", VantaRTSL_NandEraseBlock(3));
    EXPECT_EQ(End.exit_status, sim::kExitPowerCut);
    EXPECT_EQ(End.word("block", 0), 3u);
    EXPECT_TRUE(sim::nand::page_blank(3 * kPagesPerBlock + 31));
    EXPECT_FALSE(sim::nand::page_blank(3 * kPagesPerBlock + 32));
}

TEST_F(NandModelTest, CountersAndDeviceTimeFollowTheOperations)
{
    sim::nand::Timing T;
    T.read_page_ns = 10;
    T.program_page_ns = 100;
    T.erase_block_ns = 1000;
    T.bus_byte_ns = 1;
    sim::nand::set_timing(T);
    sim::nand::reset_counters();

    std::vector<uint8_t> Buf(3 * kMain);
    ASSERT_EQ(VantaRTSL_NandProgram(0, 2, Buf.data(), NULL), 0);
    ASSERT_EQ(VantaRTSL_NandRead(0, 3, Buf.data(), NULL), 0);
    ASSERT_EQ(VantaRTSL_NandEraseBlock(0), 0);

    const sim::nand::Counters& C = sim::nand::counters();
    EXPECT_EQ(C.page_programs, 2u);
    EXPECT_EQ(C.page_reads, 3u);
    EXPECT_EQ(C.block_erases, 1u);
    // Five pages cross the bus, each with its 64 spare bytes although the calls pass NULL for the
    // spare: 5 * 2112 = 10560. The time is 2 * 2212 + 3 * 2122 + 1000 = 11790 ns.
    EXPECT_EQ(C.bus_bytes, 5u * (kMain + kSpare));
    EXPECT_EQ(C.device_ns, 2 * (100 + 2112) + 3 * (10 + 2112) + 1000u);
}

// Firmware mistakes the model refuses to serve.
TEST_F(NandModelTest, ImpossibleRequestsAreModelErrors)
{
    struct Case {
        const char* What;
        std::function<void()> Body;
    };
    const Case Cases[] = {
        {"flash DMA not armed",
         [] {
             sim::poke32(kFioDmaCtrl, 0x86800840u);
         }},
        {"erase while write protected",
         [] {
             VantaCSL_NandSendBlockEraseCmd(0);
         }},
        {"erase beyond the device",
         [] {
             VantaCSL_NandSetWriteProtect(0);
             // 4096 blocks of 131072 bytes end just before this address. Write protection is
             // lifted first so that the range is the one thing wrong with the request.
             VantaCSL_NandSendBlockEraseCmd(4096u * 131072u);
         }},
        {"program while write protected",
         [] {
             VantaCSL_NandSetProgCmdWords(0x80, 0x10);
             (void)VantaRTSL_FdmaWrite(0, 1, Dram(0), Dram(0x1000));
         }},
        {"read beyond the device",
         [] {
             // The last page is 262143, so a read of two pages starting there runs one page past
             // the end.
             VantaCSL_NandSetReadCmdWords(0x00, 0x30);
             (void)VantaRTSL_FdmaRead(4096u * 64u - 1u, 2, Dram(0), Dram(0x2000));
         }},
        {"wrong read command words",
         [] {
             VantaCSL_NandSetReadCmdWords(0x00, 0x35);
             (void)VantaRTSL_FdmaRead(0, 1, Dram(0), Dram(0x1000));
         }},
    };
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.What);
        sim::RunEnd End = EXPECT_RUN_END("model-error", c.Body());
        EXPECT_FALSE(End.detail.empty());
        // The case that erases beyond the device lifts write protection, and the program case
        // after it needs protection on.
        VantaCSL_NandSetWriteProtect(1);
    }
}

// ---- The dump file ---------------------------------------------------------------------------

class NandDumpTest : public NandModelTest {
protected:
    void SetUp() override
    {
        NandModelTest::SetUp();
        // mkstemp writes the chosen name into this array, so it must be writable and not a string
        // literal.
        char Template[] = "/tmp/nand_dump_XXXXXX";
        int Fd = mkstemp(Template);
        ASSERT_GE(Fd, 0);
        close(Fd);  // an empty file: created erased when opened
        Path = Template;
    }
    void TearDown() override
    {
        // The model is switched back to memory before the file it may have open is removed.
        sim::nand::use_memory();
        unlink(Path.c_str());
        NandModelTest::TearDown();
    }
    std::string Path;
};

TEST_F(NandDumpTest, DumpHoldsPagesInOrderAndReadsBackAfterReopening)
{
    ASSERT_TRUE(sim::nand::open_dump(Path));
    EXPECT_TRUE(sim::nand::page_blank(kPagesPerBlock * 4096 - 1));
    const uint32_t Page = 777 * kPagesPerBlock + 9;
    std::vector<uint8_t> Main = Pattern(kMain, 7);
    std::vector<uint8_t> Spare = Pattern(kSpare, 8);
    ASSERT_EQ(VantaRTSL_NandProgram(Page, 1, Main.data(), Spare.data()), 0);
    sim::nand::use_memory();
    EXPECT_TRUE(sim::nand::page_blank(Page)) << "memory is a fresh device";

    struct stat St {};
    ASSERT_EQ(stat(Path.c_str(), &St), 0);
    EXPECT_EQ(static_cast<uint64_t>(St.st_size), sim::nand::kDumpBytes);
    // The extra byte reaches into the next page, to show that the write stopped at the page's end.
    std::vector<uint8_t> Raw(kMain + kSpare + 1);
    int Fd = open(Path.c_str(), O_RDONLY);
    ASSERT_GE(Fd, 0);
    // Each page takes 2112 bytes in the file, main bytes first and spare after, so page 49737
    // starts at byte 105044544.
    ASSERT_EQ(pread(Fd, Raw.data(), Raw.size(), static_cast<off_t>(Page) * (kMain + kSpare)),
              static_cast<ssize_t>(Raw.size()));
    close(Fd);
    EXPECT_EQ(memcmp(Raw.data(), Main.data(), kMain), 0);
    EXPECT_EQ(memcmp(Raw.data() + kMain, Spare.data(), kSpare), 0);
    EXPECT_EQ(Raw[kMain + kSpare], 0xff) << "the next page is erased";

    ASSERT_TRUE(sim::nand::open_dump(Path));
    std::vector<uint8_t> Out(kMain);
    uint8_t OutSpare[kSpare];
    ASSERT_EQ(VantaRTSL_NandRead(Page, 1, Out.data(), OutSpare), 0);
    EXPECT_EQ(Out, Main);
    EXPECT_EQ(memcmp(OutSpare, Spare.data(), kSpare), 0);
}

TEST_F(NandDumpTest, FileOfAnotherSizeIsRefusedAndTheArrayKept)
{
    // 4096 bytes is neither an empty file, which would be created erased, nor a full dump. Both
    // refusals must leave the array in memory as the current one, shown by page 5.
    ASSERT_EQ(truncate(Path.c_str(), 4096), 0);
    std::vector<uint8_t> Data = Pattern(kMain, 1);
    sim::nand::program_raw(5, Data.data(), NULL);

    EXPECT_FALSE(sim::nand::open_dump(Path));
    EXPECT_FALSE(sim::nand::open_dump("/nonexistent-dir/nand.bin"));
    EXPECT_EQ(RawMain(5), Data);
}

}  // namespace
