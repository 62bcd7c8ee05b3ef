// SD host controller model.
#include "SdModel.h"

#include "Sim.h"

namespace sim {
namespace sd {

namespace {

// Models two SD host controller channels as register files on the bus, with line, clock and reset
// state behind the registers. A write to the transfer register records a command together with the
// registers that describe it, while the present state and the clock's stable bit are computed at
// each read. The free functions at the end set up or inspect a channel through host(). A model
// reset replaces both hosts, so recorded commands, reset counts and settings start afresh.
constexpr uint32_t kCmdLineInUse = 1u << 0;
constexpr uint32_t kDataLineInUse = 1u << 1;
constexpr uint32_t kInternalClkEnable = 1u << 0;
constexpr uint32_t kInternalClkStable = 1u << 1;
constexpr uint32_t kSoftResetAll = 1u << 24;
constexpr uint32_t kSoftResetCmdLine = 1u << 25;
constexpr uint32_t kSoftResetDataLine = 1u << 26;

class SdHost : public RegisterFile {
public:
    SdHost() : RegisterFile(0x1000) {}

    uint32_t read32(uint32_t offset) override
    {
        if (offset == kPresentState) {
            return present_state();
        }
        if (offset == kMiscCtrl1) {
            uint32_t value = RegisterFile::read32(offset);
            // Counts only reads made while the clock is enabled, and counts before the test below:
            // with a setting of 3 the third read is the first to show the stable bit, with the
            // default of 1 the first read is.
            if ((value & kInternalClkEnable) != 0 && clk_reads_ < stable_after_reads_) {
                clk_reads_++;
            }
            return clock_stable(value) ? (value | kInternalClkStable) : value;
        }
        return RegisterFile::read32(offset);
    }

    // Shows the same computed bits as read32() but does not advance the clock's read count, so
    // peeking cannot change what the next read returns.
    uint32_t peek32(uint32_t offset) override
    {
        if (offset == kPresentState) {
            return present_state();
        }
        uint32_t value = RegisterFile::peek32(offset);
        return (offset == kMiscCtrl1 && clock_stable(value)) ? (value | kInternalClkStable) : value;
    }

    void write32(uint32_t offset, uint32_t value) override
    {
        switch (offset) {
        case kMiscCtrl1: write_misc_ctrl1(value); break;
        // Writing a 1 clears that bit: status 0x6 written with 0x2 becomes 0x4.
        case kIrqStatus: set(offset, get(offset) & ~value); break;
        case kPresentState: break;  // read only
        case kTransferCtrl:
            if ((present_state() & kCmdLineInUse) != 0) {
                model_error("SD command issued while the command line is busy");
            }
            RegisterFile::write32(offset, value);
            // The other registers are captured as they stand now, so the argument, block and ADMA
            // settings have to be written before this one; later writes do not alter the record.
            commands_.push_back(
                Command{get(kCmdArgument), value, get(kBlkCtrl), get(kAdmaAddr), get(kMiscCtrl0), get(kMiscCtrl1)});
            break;
        default: RegisterFile::write32(offset, value); break;
        }
    }

    const std::vector<Command>& commands() const { return commands_; }
    unsigned resets(Line line) const { return resets_[static_cast<int>(line)]; }
    void raise_irq(uint32_t bits) { set(kIrqStatus, get(kIrqStatus) | bits); }
    // Forgets an earlier line reset, so a line that a reset had freed becomes busy again.
    void set_busy(Line line, Busy busy)
    {
        busy_[static_cast<int>(line)] = busy;
        reset_done_[static_cast<int>(line)] = false;
    }
    void set_stable_after_reads(uint32_t reads) { stable_after_reads_ = reads; }

private:
    uint32_t present_state() const
    {
        uint32_t state = 0;
        if (busy_[0] != Busy::Idle && !reset_done_[0]) {
            state |= kCmdLineInUse;
        }
        if (busy_[1] != Busy::Idle && !reset_done_[1]) {
            state |= kDataLineInUse;
        }
        return state;
    }

    bool clock_stable(uint32_t misc_ctrl1) const
    {
        return (misc_ctrl1 & kInternalClkEnable) != 0 && clk_reads_ >= stable_after_reads_;
    }

    // Index 0 is the command line, 1 the data line. Each reset is counted, but it frees only a
    // line set to UntilLineReset; one with another busy setting stays busy.
    void reset_line(int line)
    {
        resets_[line]++;
        reset_done_[line] = busy_[line] == Busy::UntilLineReset;
    }

    // The stable bit is the controller's; the reset bits clear themselves at once.
    void write_misc_ctrl1(uint32_t value)
    {
        // Turning the clock off restarts the count, so the stable bit has to be waited for again
        // after the next enable.
        if ((value & kInternalClkEnable) == 0) {
            clk_reads_ = 0;
        }
        if ((value & (kSoftResetAll | kSoftResetCmdLine)) != 0) {
            reset_line(0);
        }
        if ((value & (kSoftResetAll | kSoftResetDataLine)) != 0) {
            reset_line(1);
        }
        // A full soft reset acts on the two lines only: other registers and the recorded commands
        // are kept.
        RegisterFile::write32(kMiscCtrl1,
                              value & ~(kInternalClkStable | kSoftResetAll | kSoftResetCmdLine | kSoftResetDataLine));
    }

    Busy busy_[2] = {Busy::Idle, Busy::Idle};
    uint32_t stable_after_reads_ = 1;
    uint32_t clk_reads_ = 0;
    bool reset_done_[2] = {false, false};
    unsigned resets_[2] = {0, 0};
    std::vector<Command> commands_;
};

// Null until the first model reset runs the hook below.
SdHost* g_hosts[2] = {nullptr, nullptr};

const bool g_registered = (on_reset([] {
                               for (int ch = 0; ch < 2; ch++) {
                                   delete g_hosts[ch];
                                   g_hosts[ch] = new SdHost();
                                   map_device(kBase[ch], 0x1000, g_hosts[ch]);
                               }
                           }),
                           true);

SdHost& host(unsigned channel)
{
    // Has to stay ahead of the indexing below, because the host pointers are null before the first
    // reset.
    device_at(kBase[0]);  // powers the model on when no test has yet
    if (channel > 1) {
        model_error("no SD channel " + std::to_string(channel));
    }
    return *g_hosts[channel];
}

}  // namespace

void set_line_busy(unsigned channel, Line line, Busy busy)
{
    host(channel).set_busy(line, busy);
}

void set_clock_stable_after_reads(unsigned channel, uint32_t reads)
{
    host(channel).set_stable_after_reads(reads);
}

void raise_irq(unsigned channel, uint32_t bits)
{
    host(channel).raise_irq(bits);
}

// The reference points into the host object, so it ends with the next model reset.
const std::vector<Command>& commands(unsigned channel)
{
    return host(channel).commands();
}

unsigned line_resets(unsigned channel, Line line)
{
    return host(channel).resets(line);
}

}  // namespace sd
}  // namespace sim
