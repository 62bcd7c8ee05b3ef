// Power controller and real-time clock model, and power-off through PowerCtrl.
#include "PwcModel.h"

#include <utility>

#include "RctModel.h"
#include "Sim.h"

namespace sim {
namespace pwc {

namespace {

// Models a register block whose written status, time and alarm show up in the read registers only
// on a commit, and turns a power-down write to another device into the end of the run. A rising
// reset bit in write32 triggers the commit, and a run-end callback adds the committed and pending
// status to the record. Each reset builds a fresh PwcBlock, so its state does not outlast a reset.
constexpr uint32_t kRtcResetBit = 1u << 0;

class PwcBlock : public RegisterFile {
public:
    PwcBlock() : RegisterFile(0x1000) {}

    uint32_t read32(uint32_t offset) override
    {
        return (offset == kStatusRead) ? status_ : RegisterFile::read32(offset);
    }

    uint32_t peek32(uint32_t offset) override { return read32(offset); }

    void write32(uint32_t offset, uint32_t value) override
    {
        if (offset == kStatusRead) {
            return;  // read only
        }
        // Read before the store so that only a 0 to 1 change commits: writing 0, 1, 1 commits
        // once, and the bit must return to 0 before the next.
        uint32_t old_value = RegisterFile::read32(offset);
        RegisterFile::write32(offset, value);
        if (offset == kRtcReset && (old_value & kRtcResetBit) == 0 && (value & kRtcResetBit) != 0) {
            commit();
        }
    }

    uint32_t status_ = 0;
    unsigned commits_ = 0;

private:
    void commit()
    {
        status_ = get(kStatusWrite);
        set(kCurTimeRead, get(kCurTimeWrite));
        set(kAlarmRead, get(kAlarmWrite));
        commits_++;
    }
};

PwcBlock* g_block = nullptr;

PwcBlock& block()
{
    sim::device_at(kBase);  // powers the model on when nothing did yet
    return *g_block;
}

void add_pwc_words(RunEnd& end)
{
    if (end.kind != "power-off" && end.kind != "suspend") {
        return;
    }
    PwcBlock& b = block();
    end.words.emplace_back("PwcStatusRead", b.status_);
    end.words.emplace_back("PwcStatusWrite", b.get(kStatusWrite));
    end.words.emplace_back("PwcPowerDown", (b.status_ & kStatusPowerDown) != 0 ? 1 : 0);
    end.words.emplace_back("PwcCommits", b.commits_);
}

[[noreturn]] void power_off(uint32_t power_ctrl)
{
    RunEnd end;
    end.kind = "power-off";
    end.exit_status = kExitPowerOff;
    end.addr = rct::kBase + kPowerCtrl;
    end.words.emplace_back("PowerCtrl", power_ctrl);
    end_run(std::move(end));
}

const bool g_registered = [] {
    on_reset([] {
        // Deleting null does nothing on the first power-on. Later, pointers to the old block die
        // here, so fetch it through block() at each use.
        delete g_block;
        g_block = new PwcBlock();
        map_device(kBase, 0x1000, g_block);
    });
    // Registered once, outside the reset hook, so repeated resets do not add further copies of
    // this handler.
    rct::on_write(kPowerCtrl, [](uint32_t, uint32_t, uint32_t value) {
        if ((value & kPwcPowerDown) != 0) {
            power_off(value);
        }
    });
    on_run_end(add_pwc_words);
    return true;
}();

}  // namespace

void set_status(uint32_t value)
{
    // Bypasses commit: neither the write register nor the commit count changes, and the next
    // commit overwrites the value.
    block().status_ = value;
}

void set_suspend_request(bool on)
{
    PwcBlock& b = block();
    b.status_ = (b.status_ & ~kSuspendRequest) | (on ? kSuspendRequest : 0u);
}

uint32_t status()
{
    return block().status_;
}

unsigned commits()
{
    return block().commits_;
}

}  // namespace pwc
}  // namespace sim
