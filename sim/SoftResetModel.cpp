// Chip soft reset: ends the run and records how the firmware got there.
#include "SoftResetModel.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "RctModel.h"
#include "Sim.h"

namespace sim {
namespace soft_reset {

namespace {

// Write hooks on a table of register offsets keep a list of step names, ordered by each step's
// last write. A write of SoftReset0 with bit 0 set turns that list and a few register values into
// a run record and ends the run. The hooks are registered during static initialisation, and a
// model reset empties the list.
struct Step {
    uint32_t offset;
    const char* name;
};

constexpr Step kSteps[] = {
    {0x000u, "OpMode"},  // CorePllCtrl
    {0x0e4u, "OpMode"},  // IdspPllCtrl
    {rct::kSysConfig, "SysConfig"},
    {0x6f0u, "EmmcBootDevice"},    // Sd0PhyCtrl2
    {0x51cu, "SpiNorBootDevice"},  // Spi2RefClkSelect
    {0x078u, "WdtClear"},          // WdtReset
    {0x2ccu, "UsbReset"},
    {kSoftReset0, "ChipResetPrepare"},
};

// The steps in the order of their last writes since power-on.
std::vector<std::string> g_order;

void note_step(const char* name)
{
    // Removing the name first keeps it unique, so a repeated step moves to the end: OpMode,
    // SysConfig, OpMode leaves SysConfig at 1 and OpMode at 2.
    g_order.erase(std::remove(g_order.begin(), g_order.end(), name), g_order.end());
    g_order.push_back(name);
}

[[noreturn]] void chip_reset(uint32_t value)
{
    RunEnd end;
    end.kind = "soft-reset";
    end.exit_status = kExitSoftReset;
    end.addr = rct::kBase + kSoftReset0;
    end.words.emplace_back("SoftReset0", value);
    end.words.emplace_back("SysConfig", rct::get(rct::kSysConfig));
    end.words.emplace_back("RawSysConfig", rct::get(rct::kRawSysConfig));
    end.words.emplace_back("UsbReset", rct::get(0x2ccu));
    for (size_t i = 0; i < g_order.size(); i++) {
        end.words.emplace_back("order." + g_order[i], i + 1);
    }
    end_run(std::move(end));
}

const bool g_registered = [] {
    on_reset([] {
        g_order.clear();
    });
    for (const Step& step : kSteps) {
        const char* name = step.name;
        rct::on_write(step.offset, [name](uint32_t offset, uint32_t, uint32_t value) {
            // Tested before note_step, so the write that fires the reset is not recorded as
            // ChipResetPrepare; chip_reset does not return.
            if (offset == kSoftReset0 && (value & kChipSoftReset) != 0) {
                chip_reset(value);
            }
            note_step(name);
        });
    }
    return true;
}();

}  // namespace

}  // namespace soft_reset
}  // namespace sim
