// Hand-off words for the run-end record. The regions are those of the DRAM tables: ATF, the
// firmware updater and the four RTOS regions the boot flow loads, so a test can compare the
// CRC-32 of each with the image the programmer wrote. A region the boot did not load and accept
// has "_loaded" 0 and no CRC: what DRAM holds there was never the image.
#include "vantboot_record.h"

#include <string>

#include "BldBoot.h"
#include "Sim.h"
#include "VantaRTSL_NAND_Partition.h"
#include "VantaUtility.h"

namespace vantboot {

namespace {

// Adds the boot's outcome to the run-end record. record_hand_off stores two pointers and registers
// add_hand_off, which reads registers, the pointed-to words and both partition tables in model
// DRAM when the run ends. The values are therefore those the firmware left behind, not those at
// registration.
constexpr uint32_t kScratchpad0 = 0xe001b018u;
constexpr uint32_t kScratchpad1 = 0xe001b01cu;
constexpr uint32_t kRctPowerCtrl = 0xec170050u;
constexpr uint32_t kPwcStatusRead = 0xe80150b4u;

const VANTA_SYS_PARTITION_TABLE_s* sys_table()
{
    return reinterpret_cast<const VANTA_SYS_PARTITION_TABLE_s*>(sim::dram() + 0x1400);
}

const VANTA_USER_PARTITION_TABLE_s* user_table()
{
    return reinterpret_cast<const VANTA_USER_PARTITION_TABLE_s*>(sim::dram() + 0x1c00);
}

const volatile uint64_t* g_kernel_entry = nullptr;
const volatile uint32_t* g_core_release = nullptr;
const volatile uint32_t* g_loaded = nullptr;

void add_region(sim::RunEnd& end, const std::string& name, uint32_t addr, uint32_t size, uint32_t loaded_bit)
{
    end.words.emplace_back(name + "_addr", addr);
    end.words.emplace_back(name + "_size", size);
    bool loaded = (*g_loaded & loaded_bit) != 0 && static_cast<uint64_t>(addr) + size <= sim::kDramSize;
    end.words.emplace_back(name + "_loaded", loaded ? 1 : 0);
    if (loaded) {
        end.words.emplace_back(name + "_crc", VantaUtility_Crc32(sim::dram() + addr, size));
    }
}

void add_hand_off(sim::RunEnd& end)
{
    end.words.emplace_back("scratchpad0", sim::peek32(kScratchpad0));
    end.words.emplace_back("scratchpad1", sim::peek32(kScratchpad1));
    end.words.emplace_back("kernel_entry", *g_kernel_entry);
    end.words.emplace_back("core_release", *g_core_release);
    end.words.emplace_back("power_ctrl", sim::peek32(kRctPowerCtrl));
    end.words.emplace_back("pwc_status", sim::peek32(kPwcStatusRead));

    const VANTA_PARTITION_ENTRY_s& atf = sys_table()->Entry[VANTA_SYS_PARTITION_ARM_TRUST_FW];
    const VANTA_PARTITION_ENTRY_s& fw = sys_table()->Entry[VANTA_SYS_PARTITION_FW_UPDATER];
    add_region(end, "atf", atf.RamLoadAddr, atf.ActualByteSize, BLD_LOADED_ATF);
    add_region(end, "fw", fw.RamLoadAddr, fw.ActualByteSize, BLD_LOADED_FW_UPDATER);
    const VANTA_PLOAD_PARTITION_s& p = user_table()->PloadInfo;
    add_region(end, "ro0", p.RegionRoStart[0], p.RegionRoSize[0], BLD_LOADED_RTOS_RO0);
    add_region(end, "rw0", p.RegionRwStart[0], p.RegionRwSize[0], BLD_LOADED_RTOS_RW0);
    add_region(end, "stub", p.LinkerStubStart, p.LinkerStubSize, BLD_LOADED_RTOS_STUB);
    add_region(end, "dsp", p.DspBufStart, p.DspBufSize, BLD_LOADED_RTOS_DSP);
}

}  // namespace

void record_hand_off(const volatile uint64_t* kernel_entry, const volatile uint32_t* core_release,
                     const volatile uint32_t* loaded)
{
    g_kernel_entry = kernel_entry;
    g_core_release = core_release;
    g_loaded = loaded;
    sim::on_run_end(add_hand_off);
}

}  // namespace vantboot
