/*
 * Runs the UART driver on a modelled UART with three channels and checks its register set-up,
 * blocking output, polled input and interrupt handlers. Console tests first go through init,
 * channel configuration and binding of a print buffer, in that order; printf then formats into
 * that buffer and feeds the bytes to the transmit FIFO. Interrupt tests fill the driver's control
 * structure or the model's input and call the handler themselves. The driver's control data, the
 * callbacks and the two buffers are globals shared by the tests.
 */
#include <cstring>
#include <string>
#include <vector>

#include "SimFixture.h"
#include "UartModel.h"
#include "VantaCSL_UART.h"
#include "VantaRTSL_GIC.h"
#include "VantaRTSL_PLL.h"
#include "VantaRTSL_UART.h"

namespace {

constexpr uint32_t kUart0 = 0xe8005000, kUart1 = 0xe0032000;
// While bit 7 of the line control register is set, offsets 0x00 and 0x04 reach the divisor latch
// in place of the data and interrupt enable registers.
constexpr uint32_t kDataBuf = 0x00, kIrqEnable = 0x04, kFifoCtrl = 0x08, kLineCtrl = 0x0c, kModemCtrl = 0x10,
                   kLineStatus = 0x14, kDmaCtrl = 0x28, kResetCtrl = 0x88;

UINT8 g_rx_ring[1024];
// The size matters to the printf test, which expects 511 characters and the terminating zero to
// fill it.
char g_print_buf[512];

// The console set-up both programs make.
const VANTA_UART_CONFIG_s kConsoleConfig = {115200,
                                            VANTA_UART_DATA_8_BIT,
                                            VANTA_UART_PARITY_NONE,
                                            VANTA_UART_STOP_1_BIT,
                                            VANTA_UART_FLOW_CTRL_NONE,
                                            0,
                                            sizeof(g_rx_ring),
                                            g_rx_ring,
                                            NULL};

class UartTest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // Emptied so that a handler found in the table later was installed by the test itself.
        memset(_VantaGIC_IsrTable, 0, sizeof(_VantaGIC_IsrTable));
        // Unbinds the print buffer an earlier test may have left, which the "early" printf check
        // depends on.
        VantaRTSL_UartPrintfCtrl = {VANTA_UART_CHANNEL0, 0, NULL};
        // With an empty sink the model still collects the output for console_output(). TearDown
        // puts the stdout sink back for whatever runs next.
        sim::uart::set_console_sink({});
    }
    void TearDown() override { sim::uart::set_console_sink(sim::uart::stdout_sink); }

    static void StartConsole()
    {
        // An ASSERT failure leaves only this helper, not the calling test, and the macros require
        // it to return void.
        ASSERT_EQ(VantaRTSL_UartInit(), 0);
        ASSERT_EQ(VantaRTSL_UartConfig(VANTA_UART_CHANNEL0, &kConsoleConfig), 0);
        ASSERT_EQ(VantaRTSL_UartPrintfInit(VANTA_UART_CHANNEL0, sizeof(g_print_buf), g_print_buf), 0);
    }
};

TEST_F(UartTest, ConsoleStartsAsBothProgramsCallItAndPrintsToTheModelsConsole)
{
    // On before the set-up, since the checks below need the register writes made by init and
    // configuration.
    sim::set_logging(true);
    StartConsole();
    EXPECT_EQ(VantaRTSL_UartPrintf("\033[4l"), 0);
    EXPECT_EQ(VantaRTSL_UartPrintf("\r\n"), 0);
    EXPECT_EQ(VantaRTSL_UartPrintf("# Core   freq: %d\r\n", 24000000), 0);

    EXPECT_EQ(sim::uart::console_output(), "\033[4l\r\n# Core   freq: 24000000\r\n");
    // 115200 8N1 from the 24 MHz reference: divisor 13, LCR 0x03, FIFOs on with TX trigger 3.
    EXPECT_EQ(VantaRTSL_PllGetUart0Clk(), 24000000u);
    EXPECT_EQ(VantaRTSL_PllGetUart1Clk(), 24000000u);
    EXPECT_EQ(VantaRTSL_PllGetUart2Clk(), 24000000u);
    // 24000000 / (16 x 115200) = 13.02, so 13.
    EXPECT_EQ(sim::uart::divisor(0), 13u);
    // Later writes to the same offset are the printed characters, so only the first one is the
    // divisor.
    EXPECT_EQ(sim::writes_to(kUart0 + kDataBuf).front(), 13u) << "DLL written first, under the latch";
    // The enable register sees nothing but zeros until the final 0xbd, so no interrupt source is
    // on during the earlier steps.
    EXPECT_EQ(sim::writes_to(kUart0 + kIrqEnable), (std::vector<uint32_t>{0, 0, 0, 0xbd}));
    EXPECT_EQ(sim::peek32(kUart0 + kLineCtrl), 0x03u);
    EXPECT_EQ(sim::writes_to(kUart0 + kFifoCtrl), std::vector<uint32_t>{0x31});
    // All three reset bits are raised and then released; without the second write they would stay
    // asserted.
    EXPECT_EQ(sim::writes_to(kUart0 + kResetCtrl), (std::vector<uint32_t>{7, 0}));
    EXPECT_EQ(sim::peek32(kUart0 + kDmaCtrl), 0u);
    EXPECT_EQ(sim::peek32(kUart0 + kModemCtrl), 0u);
    EXPECT_EQ(sim::cpu().spin_total, 4095u);

    // Only channel 0 was configured and printed to, yet the lines and handlers of all three
    // channels must be in place.
    const VANTA_INT_ID_e kLines[3] = {93, 112, 125};
    const VANTA_INT_ISR_f kIsr[3] = {UART_Chan0ISR, UART_Chan1ISR, UART_Chan2ISR};
    for (int ch = 0; ch < 3; ch++) {
        VANTA_INT_INFO_s info = {};
        VantaRTSL_GicGetIntInfo(kLines[ch], &info);
        EXPECT_EQ(info.Config.IntType, VANTA_INT_FIQ) << "line " << int(kLines[ch]);
        EXPECT_EQ(info.Config.IntSense, VANTA_INT_HIGH_LEVEL_TRIGGER);
        EXPECT_EQ(info.Config.TargetCore, 1);
        EXPECT_EQ(info.IntEnable, 1u);
        EXPECT_EQ(_VantaGIC_IsrTable[kLines[ch]], kIsr[ch]);
    }
}

TEST_F(UartTest, DivisorIsTheNearestIntegerAndZeroForZeroBaud)
{
    VantaRTSL_UartInit();
    // The divisor is 24 MHz / (16 x baud): 9600 gives 156.25 and so 156, 300 gives exactly 5000,
    // and 1500000 gives 1. A baud rate of 0 must yield 0 without a division.
    const struct {
        UINT32 baud;
        uint32_t divisor;
    } kCases[] = {{115200, 13}, {9600, 156}, {300, 5000}, {1500000, 1}, {0, 0}};
    for (const auto& c : kCases) {
        VANTA_UART_CONFIG_s config = kConsoleConfig;
        config.BaudRate = c.baud;
        ASSERT_EQ(VantaRTSL_UartConfig(VANTA_UART_CHANNEL1, &config), 0);
        EXPECT_EQ(sim::uart::divisor(1), c.divisor) << c.baud << " baud";
        // If the latch stayed open, later data writes would change the divisor and not send
        // anything.
        EXPECT_EQ(sim::peek32(kUart1 + kLineCtrl) & 0x80, 0u) << "divisor latch closed again";
    }
}

TEST_F(UartTest, LineAndFlowControlFollowTheConfiguration)
{
    // The line control values are sums of fields. 7 data bits (0x02), two stop bits (0x04), parity
    // on (0x08) and even (0x10) give 0x1e; 8 data bits (0x03) with odd parity (0x08) give 0x0b.
    // The flow control value 7 in the last row is outside the known modes and must leave modem
    // control at 0.
    const struct {
        VANTA_UART_DATA_BIT_e data;
        VANTA_UART_PARITY_e parity;
        VANTA_UART_STOP_e stop;
        VANTA_UART_FLOW_CTRL_e flow;
        uint32_t line_ctrl;
        uint32_t modem_ctrl;
    } kCases[] = {
        {VANTA_UART_DATA_8_BIT, VANTA_UART_PARITY_NONE, VANTA_UART_STOP_1_BIT, VANTA_UART_FLOW_CTRL_NONE, 0x03, 0x00},
        {VANTA_UART_DATA_7_BIT, VANTA_UART_PARITY_EVEN, VANTA_UART_STOP_2_BIT, VANTA_UART_FLOW_CTRL_HARDWARE, 0x1e,
         0x22},
        {VANTA_UART_DATA_8_BIT, VANTA_UART_PARITY_ODD, VANTA_UART_STOP_1_BIT, VANTA_UART_FLOW_CTRL_SOFTWARE, 0x0b,
         0x02},
        {VANTA_UART_DATA_5_BIT, VANTA_UART_PARITY_NONE, VANTA_UART_STOP_1D5_BIT, 7, 0x04, 0x00},
    };
    for (const auto& c : kCases) {
        VANTA_UART_CONFIG_s config = kConsoleConfig;
        config.DataBit = c.data;
        config.Parity = c.parity;
        config.StopBit = c.stop;
        config.FlowCtrl = c.flow;
        ASSERT_EQ(VantaRTSL_UartConfig(VANTA_UART_CHANNEL0, &config), 0);
        EXPECT_EQ(sim::peek32(kUart0 + kLineCtrl), c.line_ctrl) << std::hex << c.line_ctrl;
        EXPECT_EQ(sim::peek32(kUart0 + kModemCtrl), c.modem_ctrl) << std::hex << c.line_ctrl;
        // The value is stored as given, even the unknown 7.
        EXPECT_EQ(_VantaRTSL_UartCtrl[0].FlowCtrl, c.flow);
    }
}

TEST_F(UartTest, OtherChannelsRunTheirFifosInDmaModeWithReceiveDmaOff)
{
    // Both low bits are set beforehand, so the expected 0x2 shows that configuration clears bit 0
    // and keeps bit 1.
    sim::poke32(kUart1 + kDmaCtrl, 0x3);
    sim::set_logging(true);
    ASSERT_EQ(VantaRTSL_UartConfig(VANTA_UART_CHANNEL1, &kConsoleConfig), 0);
    // Differs from the 0x31 of channel 0: the FIFO enable bit is shared, but bit 3 selects DMA
    // mode and no transmit trigger is set.
    EXPECT_EQ(sim::writes_to(kUart1 + kFifoCtrl), std::vector<uint32_t>{0x09});
    EXPECT_EQ(sim::peek32(kUart1 + kIrqEnable), 0xbdu);
    EXPECT_EQ(sim::peek32(kUart1 + kDmaCtrl), 0x2u) << "only RxEnable cleared";
}

TEST_F(UartTest, BadArgumentsAreRefusedWithoutTouchingAnything)
{
    // A working console is set up first so that there is state a refused call could damage.
    StartConsole();
    sim::set_logging(true);
    UINT8 bytes[4] = {'a', 'b', 'c', 'd'};
    // Each call has exactly one bad argument, so each check in the driver is reached on its own.
    EXPECT_EQ(VantaRTSL_UartConfig(3, &kConsoleConfig), -1);
    EXPECT_EQ(VantaRTSL_UartConfig(VANTA_UART_CHANNEL0, NULL), -1);
    EXPECT_EQ(VantaRTSL_UartWrite(VANTA_UART_CHANNEL0, 0, bytes), -1);
    EXPECT_EQ(VantaRTSL_UartWrite(VANTA_UART_CHANNEL0, -1, bytes), -1);
    EXPECT_EQ(VantaRTSL_UartWrite(VANTA_UART_CHANNEL0, 4, NULL), -1);
    EXPECT_EQ(VantaRTSL_UartWrite(3, 4, bytes), -1);
    // Not even a register read is allowed before the arguments have been checked.
    EXPECT_TRUE(sim::access_log().empty());

    char other[16];
    // These name channel 1 or 3 while channel 0 is bound, so a partly stored request would show in
    // the three fields checked below.
    EXPECT_EQ(VantaRTSL_UartPrintfInit(VANTA_UART_CHANNEL1, 0, other), -1);
    EXPECT_EQ(VantaRTSL_UartPrintfInit(VANTA_UART_CHANNEL1, 16, NULL), -1);
    EXPECT_EQ(VantaRTSL_UartPrintfInit(3, 16, other), -1);
    EXPECT_EQ(VantaRTSL_UartPrintfCtrl.pDataBuf, g_print_buf) << "nothing stored";
    EXPECT_EQ(VantaRTSL_UartPrintfCtrl.DataBufSize, 512);
    EXPECT_EQ(VantaRTSL_UartPrintfCtrl.UartChanNo, VANTA_UART_CHANNEL0);
}

TEST_F(UartTest, WriteStopsAtTheFirstByteTheFifoHasNoRoomFor)
{
    StartConsole();
    sim::set_logging(true);
    // The model takes four more bytes and then reports a full FIFO.
    sim::uart::set_tx_fifo_room(0, 4);
    const UINT8 bytes[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // The result is the number of bytes accepted, so a caller can go on from bytes + 4.
    EXPECT_EQ(VantaRTSL_UartWrite(VANTA_UART_CHANNEL0, 10, bytes), 4);
    EXPECT_EQ(sim::uart::console_output(), "0123");
    EXPECT_EQ(sim::writes_to(kUart0 + kDataBuf).size(), 4u) << "no byte written into a full FIFO";
    // There is still no room. That gives 0, bytes accepted, and not the -1 reserved for bad
    // arguments.
    EXPECT_EQ(VantaRTSL_UartWrite(VANTA_UART_CHANNEL0, 6, bytes + 4), 0);
}

TEST_F(UartTest, PrintfSendsWhatFitsItsBufferAndRefusesEmptyOutput)
{
    // Must come before StartConsole, which binds the buffer.
    EXPECT_EQ(VantaRTSL_UartPrintf("early %d\r\n", 1), -1) << "no buffer bound yet";
    StartConsole();
    // Output of zero length is reported like an error, although the format itself is valid.
    EXPECT_EQ(VantaRTSL_UartPrintf("%s", ""), -1);
    EXPECT_TRUE(sim::uart::console_output().empty());

    std::string long_text(600, 'x');
    // A repeating alphabet instead of a single letter makes dropped or reordered characters
    // visible.
    for (int i = 0; i < 600; i++) {
        long_text[i] = static_cast<char>('a' + i % 26);
    }
    EXPECT_EQ(VantaRTSL_UartPrintf("%s", long_text.c_str()), 0);
    // The 512-byte buffer holds 511 characters and the terminating zero. The rest is cut off, and
    // the call still returns 0.
    EXPECT_EQ(sim::uart::console_output(), long_text.substr(0, 511));
}

TEST_F(UartTest, PrintfWaitsForAFullFifoToDrain)
{
    StartConsole();
    // 100 us ahead in simulated time; the call has to wait that long before its first byte can go
    // out.
    uint64_t drained_at = sim::now_ns() + 100000;
    sim::uart::set_tx_fifo_full_until(0, drained_at);
    EXPECT_EQ(VantaRTSL_UartPrintf("# Load %s\r\n", "kernel"), 0);
    EXPECT_EQ(sim::uart::console_output(), "# Load kernel\r\n");
    EXPECT_GE(sim::now_ns(), drained_at);

    // A FIFO that never drains keeps the caller in its loop: there is no transmit time-out.
    sim::uart::set_tx_fifo_room(0, 0);
    // A low limit makes the simulator end the endless loop quickly. It is raised again at the end
    // of the test, because the setting would otherwise stay in force for later tests.
    sim::set_poll_guard_limit(10000);
    sim::RunEnd end = EXPECT_RUN_END("model-error", VantaRTSL_UartPrintf("stuck\r\n"));
    EXPECT_NE(end.detail.find("poll guard"), std::string::npos);
    sim::set_poll_guard_limit(20000000);
}

TEST_F(UartTest, ConsoleInputIsPolledThroughDataReady)
{
    StartConsole();
    // The input becomes available only after 50 us, so data ready has to read 0 first and 1 once
    // time has been advanced.
    sim::uart::feed_console_input("ab", 50000);
    EXPECT_EQ(sim::peek32(kUart0 + kLineStatus) & 1, 0u) << "not arrived yet";
    sim::advance_ns(50000);
    std::string received;
    // Data ready must be tested before each read. Reading the data register takes a byte out of
    // the FIFO, so the loop ends once both have been received.
    while (VantaPort_RegRead32(kUart0 + kLineStatus) & 1) {
        received.push_back(static_cast<char>(VantaPort_RegRead32(kUart0 + kDataBuf) & 0xff));
    }
    EXPECT_EQ(received, "ab");
    EXPECT_EQ(sim::uart::pending_input(0), 0u);
}

// Filled by callbacks that are plain function pointers and so cannot capture locals.
std::vector<int> g_rx_sizes;
std::vector<int> g_tx_done;

TEST_F(UartTest, ReceiveInterruptFillsTheRingWithoutCountingPastItsSize)
{
    VantaRTSL_UartInit();
    UINT8 ring[4] = {};
    VANTA_UART_CONFIG_s config = kConsoleConfig;
    // A ring of four bytes against six bytes of input forces the write position to wrap.
    config.MaxRxRingBufSize = sizeof(ring);
    config.pRxRingBuf = ring;
    VantaRTSL_UartConfig(VANTA_UART_CHANNEL1, &config);
    sim::uart::feed_input(1, "abcdef");

    // Each call stores one byte. This one takes 'a' and must cope with the missing callback.
    UART_Chan1ISR(112);  // no receive callback set
    g_rx_sizes.clear();
    _VantaRTSL_UartRxIsrCallBack = [](VANTA_UART_CHANNEL_e ch, int size) {
        // Packs channel and fill level into one number: 102 is channel 1 with two bytes stored.
        g_rx_sizes.push_back(ch * 100 + size);
    };
    for (int i = 0; i < 5; i++) {
        UART_Chan1ISR(112);
    }
    _VantaRTSL_UartRxIsrCallBack = NULL;

    // 'a' to 'd' fill the ring, then 'e' and 'f' replace slots 0 and 1. The write position ends at
    // 2 while DataSize stays at 4, which is why the callback reports 104 three times.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(ring), 4), "efcd") << "a full ring is overwritten";
    EXPECT_EQ(_VantaRTSL_UartCtrl[1].RxBufCtrl.DataSize, 4);
    EXPECT_EQ(_VantaRTSL_UartCtrl[1].RxBufCtrl.WritePtr, 2);
    EXPECT_EQ(g_rx_sizes, (std::vector<int>{102, 103, 104, 104, 104}));
}

TEST_F(UartTest, TransmitInterruptSendsWhileTheFifoHasRoomAndReportsTheEnd)
{
    StartConsole();
    UINT8 text[] = {'h', 'e', 'l', 'l', 'o'};
    // The transfer is planted straight in the control structure, so the handler is tested without
    // a transmit call.
    _VantaRTSL_UartCtrl[0].pTxDataBuf = text;
    _VantaRTSL_UartCtrl[0].TxDataSize = 5;
    sim::poke32(kUart0 + kIrqEnable, 0xbd | 0x2);  // transmit threshold interrupt on
    g_tx_done.clear();
    _VantaRTSL_UartTxIsrCallBack = [](VANTA_UART_CHANNEL_e ch) {
        g_tx_done.push_back(ch);
    };

    // Room for three of the five bytes: the handler must stop with two left, keep the rest for the
    // next interrupt and not report completion.
    sim::uart::set_tx_fifo_room(0, 3);
    UART_Chan0ISR(93);
    EXPECT_EQ(sim::uart::console_output(), "hel");
    EXPECT_EQ(_VantaRTSL_UartCtrl[0].TxDataSize, 2);
    EXPECT_TRUE(g_tx_done.empty());

    // -1 lifts the limit, so this interrupt sends "lo", switches the transmit interrupt off and
    // calls the callback once.
    sim::uart::set_tx_fifo_room(0, -1);
    UART_Chan0ISR(93);
    EXPECT_EQ(sim::uart::console_output(), "hello");
    EXPECT_EQ(sim::peek32(kUart0 + kIrqEnable), 0xbdu) << "TxBufEmpty off again";
    EXPECT_EQ(g_tx_done, std::vector<int>{0});
    // The callback is global and would otherwise still run in the part below and in later tests.
    _VantaRTSL_UartTxIsrCallBack = NULL;

    // Without a callback the end of a transfer is only the interrupt switched off.
    _VantaRTSL_UartCtrl[0].pTxDataBuf = text;
    _VantaRTSL_UartCtrl[0].TxDataSize = 1;
    // 0xbf is the normal 0xbd with the transmit interrupt bit 0x2 added; the handler has to take
    // that bit away again.
    sim::poke32(kUart0 + kIrqEnable, 0xbf);
    UART_Chan0ISR(93);
    EXPECT_EQ(sim::uart::console_output(), "helloh");
    EXPECT_EQ(sim::peek32(kUart0 + kIrqEnable), 0xbdu);
}

}  // namespace
