/*
 * Drives the SD host code against a simulated controller and checks what reaches the hardware. A
 * test fills the channel's command configuration, sends the command, then looks at the command
 * record, the descriptor chain in memory, the cache operations or the register log. The
 * configuration and the callbacks are globals of the code under test, so the fixture clears them
 * before each test. Register log checks need logging switched on first, and loops over several
 * cases mostly reset the simulator for each one so that counts start from zero.
 */
#include <cstring>
#include <vector>

#include "SdModel.h"
#include "SimFixture.h"
#include "VantaCSL_SD.h"
#include "VantaRTSL_SD.h"

namespace {

constexpr uint32_t kRct = 0xec170000u;
constexpr uint32_t kDataBufAddr = 0x01000000u;  // a DRAM buffer, flat-mapped

class SdTest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // These globals belong to the code under test and not to the simulator, so they are
        // cleared by hand. A BusWidth or callback left by an earlier test would otherwise change
        // the registers or calls seen by the next one.
        memset(_VantaRTSL_SdCtrl, 0, sizeof(_VantaRTSL_SdCtrl));
        _VantaRTSL_SdIsrCallBack = NULL;
        _VantaSD_CardIrqCallBack[0] = _VantaSD_CardIrqCallBack[1] = NULL;
    }

    static VANTA_SD_CMD_CONFIG_s& Cmd(unsigned ch = 0) { return _VantaRTSL_SdCtrl[ch].CmdConfig; }

    // Replaces the whole command configuration of channel 0, so anything a test wants to differ,
    // such as Argument or ResponseType, must be set after this call. BusWidth lies outside
    // CmdConfig and survives it. A num_blk of 0 makes a command without data.
    static void SetDataCmd(UINT8 idx, UINT16 blk_size, int num_blk, VANTA_SD_DATA_DIRECTION_e dir)
    {
        Cmd() = VANTA_SD_CMD_CONFIG_s{};
        Cmd().CmdIdx = idx;
        Cmd().ResponseType = VANTA_SD_RESPONSE_48BIT;
        Cmd().BlkSize = blk_size;
        Cmd().NumBlk = num_blk;
        Cmd().pDataBuf = VantaAddr<void>(kDataBufAddr);
        Cmd().DataDirection = dir;
    }

    // The descriptor chain the host was pointed at by the last command.
    static std::vector<VANTA_SD_ADMA_DESCRIPTOR_u> Chain(unsigned ch = 0)
    {
        // Needs at least one issued command on the channel, because back() on an empty vector is
        // undefined. The walk ends at the entry with the end attribute, or at the table limit if
        // no entry has it, so a missing end mark shows up as a wrong chain size.
        const sim::sd::Command& c = sim::sd::commands(ch).back();
        auto* p = static_cast<const VANTA_SD_ADMA_DESCRIPTOR_u*>(sim::host_ptr(c.adma_addr, 8));
        std::vector<VANTA_SD_ADMA_DESCRIPTOR_u> chain;
        for (unsigned k = 0; k < VANTA_SD_ADMA_MAX_DESCRIPTORS; k++) {
            chain.push_back(p[k]);
            if (p[k].Bits.AttributeEnd) {
                break;
            }
        }
        return chain;
    }

    static unsigned Reads(uint32_t addr)
    {
        unsigned n = 0;
        for (const sim::RegAccess& a : sim::access_log()) {
            n += (!a.write && a.addr == addr) ? 1 : 0;
        }
        return n;
    }
};

TEST_F(SdTest, Cmd0IssuesItsArgumentWithAnAllZeroTransferWordAndForgetsTheLastCommand)
{
    // An eight-block read goes first so that the later checks for zero blocks and a null buffer
    // prove that CMD0 cleared the configuration, and do not just see the state left by SetUp.
    SetDataCmd(18, 512, 8, VANTA_SD_READ_DATA);
    ASSERT_EQ(VantaRTSL_SdSendCmd(VANTA_SD_CHANNEL0), 0);

    ASSERT_EQ(VantaRTSL_SdSendCMD0(VANTA_SD_CHANNEL0, 0xf0f0f0f0u), 0);

    ASSERT_EQ(sim::sd::commands(0).size(), 2u);
    EXPECT_EQ(sim::sd::commands(0).back().argument, 0xf0f0f0f0u);
    EXPECT_EQ(sim::sd::commands(0).back().transfer_ctrl, 0u);
    EXPECT_EQ(Cmd().NumBlk, 0);
    EXPECT_EQ(Cmd().pDataBuf, nullptr);

    EXPECT_EQ(VantaRTSL_SdSendCMD0(VANTA_SD_CHANNEL1, 0), 0);
    EXPECT_EQ(sim::sd::commands(1).size(), 1u);
    // Channels 0 and 1 exist; a channel number of 2 is refused with -1 by both send functions.
    EXPECT_EQ(VantaRTSL_SdSendCMD0(2, 0), -1);
    EXPECT_EQ(VantaRTSL_SdSendCmd(2), -1);
}

TEST_F(SdTest, TransferWordFollowsTheCommandItsResponseAndItsData)
{
    // Flags in the low half describe the transfer, those in the high half the command. CMD17
    // reading one block gives 0x11000000 for the index, 0x00020000 for the response, 0x00380000
    // for CRC check, index check and data present, and 0x11 for DMA and read: 0x113a0011 in all.
    constexpr uint32_t kDma = 1u << 0, kBlkCnt = 1u << 1, kAcmd12 = 1u << 2, kRead = 1u << 4, kMulti = 1u << 5;
    constexpr uint32_t kCrc = 1u << 19, kIdx = 1u << 20, kData = 1u << 21;
    auto resp = [](uint32_t t) {
        return t << 16;
    };
    auto index = [](uint32_t i) {
        return i << 24;
    };
    // The rows cover the exceptions. A 136-bit response has its CRC checked but not its index, and
    // commands 1, 5 and 41 have neither checked, because their OCR responses carry no valid CRC or
    // command index. Both four-block rows set the multi-block and block count bits, but CMD18 also
    // asks for the automatic CMD12 while CMD53 does not.
    struct Case {
        UINT8 idx;
        UINT8 response;
        int num_blk;  // 0: no data
        VANTA_SD_DATA_DIRECTION_e dir;
        uint32_t word;
    } cases[] = {
        {2, VANTA_SD_RESPONSE_136BIT, 0, VANTA_SD_READ_DATA, index(2) | resp(1) | kCrc},
        {7, VANTA_SD_RESPONSE_48BIT_BUSY, 0, VANTA_SD_READ_DATA, index(7) | resp(3) | kCrc | kIdx},
        {1, VANTA_SD_RESPONSE_48BIT, 0, VANTA_SD_READ_DATA, index(1) | resp(2)},
        {5, VANTA_SD_RESPONSE_48BIT, 0, VANTA_SD_READ_DATA, index(5) | resp(2)},
        {41, VANTA_SD_RESPONSE_48BIT, 0, VANTA_SD_READ_DATA, index(41) | resp(2)},
        {17, VANTA_SD_RESPONSE_48BIT, 1, VANTA_SD_READ_DATA, index(17) | resp(2) | kCrc | kIdx | kData | kDma | kRead},
        {24, VANTA_SD_RESPONSE_48BIT, 1, VANTA_SD_WRITE_DATA, index(24) | resp(2) | kCrc | kIdx | kData | kDma},
        {18, VANTA_SD_RESPONSE_48BIT, 4, VANTA_SD_READ_DATA,
         index(18) | resp(2) | kCrc | kIdx | kData | kDma | kRead | kMulti | kBlkCnt | kAcmd12},
        {53, VANTA_SD_RESPONSE_48BIT, 4, VANTA_SD_WRITE_DATA,
         index(53) | resp(2) | kCrc | kIdx | kData | kDma | kMulti | kBlkCnt},
    };
    for (const Case& c : cases) {
        SetDataCmd(c.idx, 512, c.num_blk, c.dir);
        // Set after SetDataCmd, which would otherwise put the 48-bit response type back and clear
        // the argument.
        Cmd().ResponseType = c.response;
        Cmd().Argument = 0x1234u + c.idx;
        ASSERT_EQ(VantaRTSL_SdSendCmd(VANTA_SD_CHANNEL0), 0) << "CMD" << int(c.idx);
        EXPECT_EQ(sim::sd::commands(0).back().transfer_ctrl, c.word) << "CMD" << int(c.idx);
        EXPECT_EQ(sim::sd::commands(0).back().argument, 0x1234u + c.idx);
    }
}

TEST_F(SdTest, DataCommandBuildsA64KiBDescriptorChainAndSetsUpTheHost)
{
    _VantaRTSL_SdCtrl[0].BusWidth = 4;
    sim::poke32(sim::sd::kBase[0] + sim::sd::kBlkCtrl, 0x00007000u);  // bits 12-14 are kept
    SetDataCmd(18, 512, 130, VANTA_SD_READ_DATA);                     // 66560 bytes
    // Drops the cache operations recorded so far, so the counts below belong to this one command.
    sim::cpu().ops.clear();

    ASSERT_EQ(VantaRTSL_SdSendCmd(VANTA_SD_CHANNEL0), 0);

    std::vector<VANTA_SD_ADMA_DESCRIPTOR_u> chain = Chain();
    ASSERT_EQ(chain.size(), 2u);
    // The length field is the upper 16 bits, and 65536 does not fit in it, so a full piece is
    // encoded as 0. The 66560 bytes split into 65536 + 1024, and 1024 = 0x0400 gives the upper
    // half of the second descriptor.
    EXPECT_EQ(chain[0].Data[0], 0x00000021u);  // valid, transfer, length 0 = 65536
    EXPECT_EQ(chain[0].Data[1], kDataBufAddr);
    EXPECT_EQ(chain[1].Data[0], 0x04000023u);  // 1024 bytes, valid, end, transfer
    EXPECT_EQ(chain[1].Data[1], kDataBufAddr + 65536u);

    const sim::sd::Command& c = sim::sd::commands(0).back();
    // The block count goes to the upper half and the size to the low 12 bits, next to the
    // preserved bits 12-14: 0x00820000 | 0x7000 | 0x200 = 0x00827200.
    EXPECT_EQ(c.blk_ctrl, (130u << 16) | 0x7000u | 512u);
    // The mask picks bits 1, 3 and 4. The expected 0x12 means bit 4 for ADMA2 and bit 1 for the
    // 4-bit bus, with the 8-bit mode in bit 3 off.
    EXPECT_EQ(c.misc_ctrl0 & 0x1au, 0x12u) << "ADMA2 selected, 4-bit bus";
    EXPECT_EQ(c.misc_ctrl1 >> 16 & 0xfu, 14u) << "data timeout";

    // The descriptors are cleaned out to memory, the read buffer cleaned and invalidated.
    bool desc_cleaned = false;
    uint64_t buf_flushed = 0;
    for (const sim::CpuOp& op : sim::cpu().ops) {
        // Cache maintenance works on 64-byte lines, so the descriptor address is rounded down to
        // its line before comparing.
        if (op.kind == sim::CpuOp::Cache && op.what == VANTA_CACHE_DC_CVAC && op.value == (c.adma_addr & ~63u)) {
            desc_cleaned = true;
        }
        if (op.kind == sim::CpuOp::Cache && op.what == VANTA_CACHE_DC_CIVAC && op.value >= kDataBufAddr &&
            op.value < kDataBufAddr + 66560u) {
            buf_flushed++;
        }
    }
    EXPECT_TRUE(desc_cleaned);
    // One operation for each 64-byte line of the buffer: 66560 / 64 = 1040. A missed line could
    // give the CPU stale data after the device has written memory.
    EXPECT_EQ(buf_flushed, 66560u / 64u);
}

TEST_F(SdTest, WriteBufferIsCleanedNotInvalidated)
{
    SetDataCmd(25, 512, 2, VANTA_SD_WRITE_DATA);
    sim::cpu().ops.clear();
    ASSERT_EQ(VantaRTSL_SdSendCmd(VANTA_SD_CHANNEL0), 0);
    EXPECT_EQ(sim::cache_op_count(VANTA_CACHE_DC_CIVAC), 0u);
    // The 1024 data bytes need 16 line cleans. The check is a lower bound because the descriptors
    // are cleaned with the same operation.
    EXPECT_GE(sim::cache_op_count(VANTA_CACHE_DC_CVAC), 1024u / 64u);
}

TEST_F(SdTest, TransfersThatDoNotFitTheHostAreRefusedWithoutIssuingAnything)
{
    struct Case {
        UINT16 blk_size;
        int num_blk;
        int result;
        unsigned descriptors;
    } cases[] = {
        {2048, 4096, 0, 128},  // 128 x 65536 bytes: the whole table
        {2048, 4097, -1, 0},   // 2 KiB more
        {4097, 2048, -1, 0},   // one byte per block more
        {0, 16, -1, 0},        // nothing to describe
        {8192, 1, -1, 0},      // wider than the 13-bit block size field
        {1, 65536, -1, 0},     // more blocks than the 16-bit count field
    };
    for (const Case& c : cases) {
        // Gives each row an empty command list, so a refused transfer can be recognised by the
        // list staying empty.
        sim::reset();
        SetDataCmd(18, c.blk_size, c.num_blk, VANTA_SD_READ_DATA);
        EXPECT_EQ(VantaRTSL_SdSendCmd(VANTA_SD_CHANNEL0), c.result) << c.blk_size << " x " << c.num_blk;
        if (c.result == 0) {
            std::vector<VANTA_SD_ADMA_DESCRIPTOR_u> chain = Chain();
            ASSERT_EQ(chain.size(), c.descriptors);
            EXPECT_EQ(chain.back().Data[0], 0x00000023u) << "the last piece is a full 65536 bytes";
            // Piece 127 is the last of 128 and starts at 0x01000000 + 127 * 0x10000 = 0x017f0000.
            EXPECT_EQ(chain.back().Data[1], kDataBufAddr + 127u * 65536u);
        } else {
            EXPECT_TRUE(sim::sd::commands(0).empty());
        }
    }
}

TEST_F(SdTest, BusyLinesGetOneResetAndTheCommandIsIssuedOnlyWhenTheyFree)
{
    using sim::sd::Busy;
    using sim::sd::Line;
    // UntilLineReset models a line that recovers after the reset, so the command goes out. Always
    // models one that stays stuck: it still gets a single reset, after which the send gives up
    // with -1.
    struct Case {
        Line line;
        Busy busy;
        bool data_cmd;
        int result;
        unsigned resets;
    } cases[] = {
        {Line::Cmd, Busy::UntilLineReset, false, 0, 1}, {Line::Cmd, Busy::Always, false, -1, 1},
        {Line::Data, Busy::UntilLineReset, true, 0, 1}, {Line::Data, Busy::Always, true, -1, 1},
        {Line::Data, Busy::Always, false, 0, 0},  // a command without data ignores the data line
    };
    for (const Case& c : cases) {
        sim::reset();
        sim::sd::set_line_busy(0, c.line, c.busy);
        if (c.data_cmd) {
            SetDataCmd(17, 512, 1, VANTA_SD_READ_DATA);
        } else {
            // A zeroed configuration has no blocks and no buffer, which makes it a command without
            // data.
            Cmd() = VANTA_SD_CMD_CONFIG_s{};
        }
        EXPECT_EQ(VantaRTSL_SdSendCmd(VANTA_SD_CHANNEL0), c.result);
        EXPECT_EQ(sim::sd::line_resets(0, c.line), c.resets);
        EXPECT_EQ(sim::sd::commands(0).size(), c.result == 0 ? 1u : 0u);
    }
}

TEST_F(SdTest, StuckLineIsPolled1000TimesBeforeAndAfterItsReset)
{
    sim::sd::set_line_busy(0, sim::sd::Line::Cmd, sim::sd::Busy::Always);
    sim::set_logging(true);
    // This helper returns 0 when the line is still busy, the opposite sense of
    // VantaRTSL_SdSendCmd, where 0 is success.
    EXPECT_EQ(VantaCSL_SdWaitCmdLineReady(_pVantaSD_Reg[0]), 0);

    const uint32_t present = sim::sd::kBase[0] + sim::sd::kPresentState;
    unsigned polls_before_reset = 0;
    bool reset_seen = false;
    for (const sim::RegAccess& a : sim::access_log()) {
        // Bit 25 of this register is the command line reset. Its first write splits the log into
        // the polls before the reset and those after it.
        if (a.write && a.addr == sim::sd::kBase[0] + sim::sd::kMiscCtrl1 && (a.value & (1u << 25))) {
            reset_seen = true;
        }
        if (!a.write && a.addr == present && !reset_seen) {
            polls_before_reset++;
        }
    }
    EXPECT_TRUE(reset_seen);
    EXPECT_EQ(polls_before_reset, 1000u);
    EXPECT_EQ(Reads(present), 2000u);
}

TEST_F(SdTest, ClockEnableWaitsForTheInternalClockAndDisableStopsOnlyTheCardClock)
{
    const uint32_t misc1 = sim::sd::kBase[1] + sim::sd::kMiscCtrl1;
    sim::sd::set_clock_stable_after_reads(1, 50);
    sim::set_logging(true);

    ASSERT_EQ(VantaRTSL_SdClockEnable(VANTA_SD_CHANNEL1, 1), 0);
    // One write sets bit 0, the internal clock, together with bit 2, the card clock. Bit 1 is the
    // stable flag that the following polls wait for.
    EXPECT_EQ(sim::writes_to(misc1), std::vector<uint32_t>{0x5u});
    EXPECT_EQ(Reads(misc1), 1u + 50u) << "one read to modify, then polls until stable";

    ASSERT_EQ(VantaRTSL_SdClockEnable(VANTA_SD_CHANNEL1, 0), 0);
    EXPECT_EQ(sim::peek32(misc1) & 0x7u, 0x3u) << "internal clock still on and stable";
    EXPECT_EQ(VantaRTSL_SdClockEnable(2, 1), -1);
}

TEST_F(SdTest, PhyDisableBypassesThePhyStepByStepAndClearsTheReadLatency)
{
    struct Case {
        VANTA_SD_CHANNEL_e ch;
        uint32_t ctrl0;
        uint32_t ctrl2;
    } cases[] = {{VANTA_SD_CHANNEL0, 0x4c0, 0x6f0}, {VANTA_SD_CHANNEL1, 0x4c8, 0x6f4}};
    for (const Case& c : cases) {
        sim::reset();
        // All bits start at 1 so that the writes below show the registers being cleared and not
        // just having bits added.
        sim::poke32(kRct + c.ctrl0, 0xffffffffu);
        sim::poke32(kRct + c.ctrl2, 0xffffffffu);
        sim::poke32(sim::sd::kBase[c.ch] + sim::sd::kRdLatencyCtrl, 0xabcd5678u);
        sim::set_logging(true);

        ASSERT_EQ(VantaRTSL_SDPhyDisable(c.ch), 0);

        EXPECT_EQ(sim::writes_to(kRct + c.ctrl2), std::vector<uint32_t>{0u});
        // The exact list fixes the sequence: clear the register, then add bits 26, 18 and 17 with
        // a separate write for each. Merging the steps into one write would fail here.
        EXPECT_EQ(sim::writes_to(kRct + c.ctrl0),
                  (std::vector<uint32_t>{0u, 1u << 26, (1u << 26) | (1u << 18), (1u << 26) | (1u << 18) | (1u << 17)}));
        // The latency fields fill the low half; the upper half, 0xabcd, has to survive.
        EXPECT_EQ(sim::peek32(sim::sd::kBase[c.ch] + sim::sd::kRdLatencyCtrl), 0xabcd0000u);
    }
    EXPECT_EQ(VantaRTSL_SDPhyDisable(2), -1);
}

TEST_F(SdTest, RegisterFieldHelpers)
{
    VANTA_SD_REG_s* sd = _pVantaSD_Reg[0];
    const uint32_t blk = sim::sd::kBase[0] + sim::sd::kBlkCtrl;
    const uint32_t misc0 = sim::sd::kBase[0] + sim::sd::kMiscCtrl0;

    sim::poke32(blk, 0xffff0fffu);
    VantaCSL_SdSetBlkSize(sd, 4096);
    EXPECT_EQ(sim::peek32(blk), 0xffff8000u) << "size bit 12 goes to bit 15";
    // Going back to a small size must also clear bit 15 again, or the host would still see 4096
    // added to the 512.
    VantaCSL_SdSetBlkSize(sd, 512);
    EXPECT_EQ(sim::peek32(blk), 0xffff0200u);

    struct Width {
        // A width of 2 is not supported by the helper and gives the same bits as width 1.
        int width;
        uint32_t bits;  // DataBitMode (3) and DataWidth (1)
    } widths[] = {{1, 0x0}, {4, 0x2}, {8, 0x8}, {2, 0x0}};
    for (const Width& w : widths) {
        // 0xf5 has each bit of the low byte set except 1 and 3, the two width bits, so a change to
        // any neighbour shows up in the comparison.
        sim::poke32(misc0, 0xf5u);
        VantaCSL_SdSetHostBusWidth(sd, w.width);
        EXPECT_EQ(sim::peek32(misc0), 0xf5u | w.bits) << w.width;
    }

    sim::poke32(sim::sd::kBase[0] + sim::sd::kRdLatencyCtrl, 0x12340000u);
    // The value is repeated in the four nibbles of the low half. Bit 4 of 0x13 is dropped, leaving
    // 3 in each, and the upper half is kept.
    VantaCSL_SDSetRdLatencyCtrl(sd, 0x13);
    EXPECT_EQ(sim::peek32(sim::sd::kBase[0] + sim::sd::kRdLatencyCtrl), 0x12343333u);
}

// Receives what the callbacks report. It is a global because the callbacks are plain function
// pointers, and a lambda converts to one only if it captures nothing. The channels start at -1 so
// that a callback that did not run differs from a call for channel 0.
struct IsrSeen {
    int card_channel = -1;
    int channel = -1;
    uint32_t status = 0;
} g_isr;

TEST_F(SdTest, InterruptHandlerClearsTheStatusAndReportsIt)
{
    g_isr = IsrSeen{};
    _VantaSD_CardIrqCallBack[1] = [](VANTA_SD_CHANNEL_e ch) {
        g_isr.card_channel = ch;
    };
    _VantaRTSL_SdIsrCallBack = [](VANTA_SD_CHANNEL_e ch, UINT32 status) {
        g_isr.channel = ch;
        g_isr.status = status;
    };
    const uint32_t sdma = sim::sd::kBase[1] + 0x00;
    sim::poke32(sdma, 0x00400000u);
    // Raises card interrupt (bit 8), DMA boundary (bit 3) and command complete (bit 0) together,
    // 0x109, so one call of the handler has to serve all three.
    sim::sd::raise_irq(1, (1u << 8) | (1u << 3) | 1u);
    sim::set_logging(true);

    SD_Chan1ISR(106);

    EXPECT_EQ(sim::peek32(sim::sd::kBase[1] + sim::sd::kIrqStatus), 0u);
    // In the SD host standard a transfer paused at a DMA boundary resumes when the system address
    // register is written, so writing back the same value is needed although nothing changes.
    EXPECT_EQ(sim::writes_to(sdma), std::vector<uint32_t>{0x00400000u}) << "DMA boundary: address written back";
    EXPECT_EQ(g_isr.card_channel, 1);
    EXPECT_EQ(g_isr.channel, 1);
    // The callback gets the status as it was before the handler cleared the register.
    EXPECT_EQ(g_isr.status, 0x109u);
}

}  // namespace
