// UART model: the divisor latch shares offsets 0x00 and 0x04 with the data and interrupt
// enable registers; LineStatus.DataReady, Status and IrqID follow the receive queue and the
// transmit FIFO room; a UartReset returns the line settings to their reset values.
#include "UartModel.h"

#include <cstdio>
#include <deque>

#include "Sim.h"

namespace sim {
namespace uart {

namespace {

// Simulates three UART channels as register devices whose reads and writes act on a receive queue
// and an output string. Input is queued with the model time from which it is readable; register
// reads compare that time with the clock and pop bytes. A data write appends to the output and, on
// channel 0, also goes to the console sink. Status and interrupt values are worked out at each
// read from the queue, the transmit room and the enable bits, so they can't go stale. A reset hook
// rebuilds the devices, while the sink lives outside them.
constexpr uint32_t kDataBuf = 0x00, kIrqEnable = 0x04, kIrqIdFifoCtrl = 0x08, kLineCtrl = 0x0c, kModemCtrl = 0x10,
                   kLineStatus = 0x14, kStatus = 0x7c, kTxFifoDataSize = 0x80, kRxFifoDataSize = 0x84,
                   kResetCtrl = 0x88;
constexpr uint32_t kDlab = 0x80;
constexpr uint32_t kIrqEnableRxData = 0x1, kIrqEnableTxEmpty = 0x2;
constexpr uint32_t kIrqIdNone = 1, kIrqIdTxThreshold = 2, kIrqIdRxData = 4;
constexpr uint32_t kStatusTxNotFull = 0x2, kStatusTxEmpty = 0x4, kStatusRxNotEmpty = 0x8;
constexpr uint32_t kFifoSizeMask = 0x1fff;

struct RxByte {
    char byte;
    uint64_t available_ns;
};

class UartDevice : public RegisterFile {
public:
    explicit UartDevice(bool console) : RegisterFile(0x1000), console_(console) {}

    uint32_t read32(uint32_t offset) override
    {
        switch (offset) {
        case kDataBuf:
            if (dlab()) {
                return divisor_low_;
            }
            // An empty or not yet readable queue gives 0 and pops nothing, so firmware has to
            // check the status first to tell this from a received zero byte.
            return rx_available() ? take_rx() : 0u;
        case kIrqEnable: return dlab() ? divisor_high_ : irq_enable_;
        case kIrqIdFifoCtrl: return irq_id();
        case kLineStatus: return rx_available() ? 1u : 0u;
        case kStatus: return status();
        case kTxFifoDataSize: return 0;  // bytes leave at once
        case kRxFifoDataSize: return static_cast<uint32_t>(rx_count()) & kFifoSizeMask;
        default: return RegisterFile::read32(offset);
        }
    }

    // Looks at the next received byte without popping it. The other offsets can share read32
    // because only the data register read changes state.
    uint32_t peek32(uint32_t offset) override
    {
        if (offset == kDataBuf && !dlab()) {
            return rx_available() ? static_cast<uint8_t>(rx_.front().byte) : 0u;
        }
        return read32(offset);
    }

    void write32(uint32_t offset, uint32_t value) override
    {
        switch (offset) {
        case kDataBuf:
            if (dlab()) {
                divisor_low_ = value;
            } else {
                transmit(static_cast<char>(value & 0xff));
            }
            break;
        case kIrqEnable: (dlab() ? divisor_high_ : irq_enable_) = value; break;
        // Offset 0x08 is two registers: this value is not read back there, only its bit 0 shows up
        // in irq_id().
        case kIrqIdFifoCtrl: fifo_ctrl_ = value; break;
        case kResetCtrl:
            RegisterFile::write32(offset, value);
            if (value & 1) {
                reset_line();
            }
            break;
        default: RegisterFile::write32(offset, value); break;
        }
    }

    // Only the low 8 bits of each latch half count: high 0x01 and low 0x86 give 0x186, or 390.
    uint32_t divisor() const { return ((divisor_high_ & 0xff) << 8) | (divisor_low_ & 0xff); }
    const std::string& output() const { return output_; }
    void clear_output() { output_.clear(); }
    void feed(const std::string& bytes, uint64_t from_ns)
    {
        for (char c : bytes) {
            rx_.push_back(RxByte{c, from_ns});
        }
    }
    size_t pending() const { return rx_.size(); }
    int tx_room = -1;
    uint64_t tx_full_until_ns = 0;

private:
    // Reads the base class storage directly, since line control has no case of its own in write32
    // and lands there.
    bool dlab() { return (RegisterFile::peek32(kLineCtrl) & kDlab) != 0; }
    bool rx_available() const { return !rx_.empty() && rx_.front().available_ns <= now_ns(); }
    // Counts from the front and stops at the first byte whose time has not come, so a later byte
    // with an earlier time waits behind it, as in rx_available().
    size_t rx_count() const
    {
        size_t n = 0;
        while (n < rx_.size() && rx_[n].available_ns <= now_ns()) {
            n++;
        }
        return n;
    }
    uint32_t take_rx()
    {
        // Going through uint8_t stops sign extension where char is signed: byte 0xff reads as
        // 0xff, not 0xffffffff.
        uint8_t byte = static_cast<uint8_t>(rx_.front().byte);
        rx_.pop_front();
        return byte;
    }
    bool tx_full() const { return tx_room == 0 || now_ns() < tx_full_until_ns; }
    uint32_t status() const
    {
        uint32_t s = 0;
        if (!tx_full()) {
            s |= kStatusTxNotFull | kStatusTxEmpty;
        }
        if (rx_available()) {
            s |= kStatusRxNotEmpty;
        }
        return s;
    }
    // Received data wins over transmit room when both are enabled and pending. With FIFO control
    // bit 0 set and a byte waiting, the result is 0xc0 | 4 = 0xc4.
    uint32_t irq_id() const
    {
        uint32_t fifos = (fifo_ctrl_ & 1) ? 0xc0u : 0u;
        if ((irq_enable_ & kIrqEnableRxData) && rx_available()) {
            return fifos | kIrqIdRxData;
        }
        if ((irq_enable_ & kIrqEnableTxEmpty) && !tx_full()) {
            return fifos | kIrqIdTxThreshold;
        }
        return fifos | kIrqIdNone;
    }
    void transmit(char c)
    {
        if (tx_full()) {
            return;  // a write into a full FIFO is lost, as on the chip
        }
        // Nothing here gives room back: after a room of 2, two bytes are sent and later ones
        // dropped until the room is set again. The test for a positive value keeps -1 as
        // unlimited.
        if (tx_room > 0) {
            tx_room--;
        }
        output_.push_back(c);
        if (console_) {
            console_byte(c);
        }
    }
    // Clearing line control also drops the latch bit, so offsets 0x00 and 0x04 mean data and
    // interrupt enable again. The queue, the output and the transmit room stay as they are.
    void reset_line()
    {
        divisor_low_ = divisor_high_ = irq_enable_ = fifo_ctrl_ = 0;
        RegisterFile::set(kLineCtrl, 0);
        RegisterFile::set(kModemCtrl, 0);
    }
    static void console_byte(char c);

    bool console_;
    uint32_t divisor_low_ = 0, divisor_high_ = 0, irq_enable_ = 0, fifo_ctrl_ = 0;
    std::deque<RxByte> rx_;
    std::string output_;
};

// A local static is built on first use, so the sink is ready even if a byte is sent during static
// initialisation.
std::function<void(char)>& console_sink()
{
    static std::function<void(char)> sink = stdout_sink;
    return sink;
}

void UartDevice::console_byte(char c)
{
    // Calling an empty std::function would throw, so an empty sink has to be tested for.
    if (console_sink()) {
        console_sink()(c);
    }
}

UartDevice* g_uart[3] = {};

// The comma expression registers the hook during static initialisation. Each reset deletes the old
// devices, so string references handed out by console_output() or transmitted() do not outlive it.
const bool g_registered = (on_reset([] {
                               for (unsigned ch = 0; ch < 3; ch++) {
                                   delete g_uart[ch];
                                   g_uart[ch] = new UartDevice(ch == 0);
                                   map_device(kBase[ch], 0x1000, g_uart[ch]);
                               }
                           }),
                           true);

// The g_uart entries are null until the reset hook has run, hence the device_at call before the
// lookup. The range check relies on model_error not returning.
UartDevice& uart(unsigned channel)
{
    device_at(kBase[0]);  // the model is powered on
    if (channel >= 3) {
        model_error("no such UART channel");
    }
    return *g_uart[channel];
}

}  // namespace

void stdout_sink(char c)
{
    std::fputc(c, stdout);
}

void set_console_sink(std::function<void(char)> sink)
{
    console_sink() = std::move(sink);
}

const std::string& console_output()
{
    return uart(0).output();
}

const std::string& transmitted(unsigned channel)
{
    return uart(channel).output();
}

void clear_output()
{
    for (unsigned ch = 0; ch < 3; ch++) {
        uart(ch).clear_output();
    }
}

void feed_console_input(const std::string& bytes, uint64_t available_from_ns)
{
    uart(0).feed(bytes, available_from_ns);
}

void feed_input(unsigned channel, const std::string& bytes, uint64_t available_from_ns)
{
    uart(channel).feed(bytes, available_from_ns);
}

size_t pending_input(unsigned channel)
{
    return uart(channel).pending();
}

void set_tx_fifo_room(unsigned channel, int bytes)
{
    uart(channel).tx_room = bytes;
}

void set_tx_fifo_full_until(unsigned channel, uint64_t ns)
{
    uart(channel).tx_full_until_ns = ns;
}

uint32_t divisor(unsigned channel)
{
    return uart(channel).divisor();
}

}  // namespace uart
}  // namespace sim
