// The SoC model: the host side of the platform seam (ssp/soc/inc/VantaPort.h).
// Tests and host runners use this interface to build the chip the firmware runs on, to look
// at what the firmware did, and to end runs.
#ifndef VANTA_SIM_H
#define VANTA_SIM_H

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "VantaPort.h"

namespace sim {

// ---- Devices on the bus ----------------------------------------------------------------------
// A device model serves one register block; offsets are relative to its base.
class Device {
public:
    virtual ~Device() = default;
    virtual uint32_t read32(uint32_t offset) = 0;
    virtual void write32(uint32_t offset, uint32_t value) = 0;
    // The stored value without side effects, for tests; plain storage by default.
    virtual uint32_t peek32(uint32_t offset) { return read32(offset); }
};

// Plain register storage: reads return what was written (or the reset value).
class RegisterFile : public Device {
public:
    explicit RegisterFile(uint32_t size);
    uint32_t read32(uint32_t offset) override;
    void write32(uint32_t offset, uint32_t value) override;
    uint32_t peek32(uint32_t offset) override { return regs_[offset / 4]; }
    void set(uint32_t offset, uint32_t value) { regs_[offset / 4] = value; }
    uint32_t get(uint32_t offset) const { return regs_[offset / 4]; }

private:
    std::vector<uint32_t> regs_;
};

// Places a device at [base, base + size); base and size are multiples of 4 KiB. The bus does
// not own the device. Addresses without a device read back what was last written there.
void map_device(uint32_t base, uint32_t size, Device* device);
Device* device_at(uint32_t addr);

// Register values seen through the bus without side effects or logging.
uint32_t peek32(uint32_t addr);
void poke32(uint32_t addr, uint32_t value);  // stores through the device's write path

// ---- Register access log -----------------------------------------------------------------------
struct RegAccess {
    uint32_t addr;
    uint32_t value;
    bool write;
};
void set_logging(bool on);
const std::vector<RegAccess>& access_log();
void clear_log();
std::vector<uint32_t> writes_to(uint32_t addr);  // values written to one register, in order

// ---- Model clock -----------------------------------------------------------------------------
// Deterministic: it advances by a fixed step per register access and by the length of busy
// loops, never with the host's time.
uint64_t now_ns();
void advance_ns(uint64_t ns);
constexpr uint64_t kRegAccessNs = 10;

// ---- Memory ------------------------------------------------------------------------------------
constexpr uint32_t kDramSize = 0x40000000u;    // physical 0 .. 1 GiB
constexpr uint32_t kWindowVirt = 0xff700000u;  // virtual window onto physical 0 ..
constexpr uint32_t kWindowSize = 0x3400u;
constexpr uint32_t kOnChipRamBase = 0xffff0000u;
constexpr uint32_t kOnChipRamSize = 0x10000u;
// Host buffers get 32-bit bus addresses from this aperture (like an IOMMU). It lies outside
// DRAM and the device map, so no address the firmware names as memory or as a register reaches
// a host buffer: only the DMA models resolve it.
constexpr uint32_t kApertureBase = 0x80000000u;
constexpr uint32_t kApertureSize = 0x01000000u;

uint8_t* dram();  // host pointer of physical address 0
uint8_t* onchip_ram();
void* host_ptr(uint32_t addr, uint32_t len);  // a DMA or CPU address range as host memory; throws
                                              // ModelError when the range leaves one region
void dram_fill(uint8_t value);                // whole DRAM reads as value (lazily)
bool dram_load(const std::string& path);      // contents saved by dram_save; false when unreadable
bool dram_save(const std::string& path);

// ---- CPU port record ---------------------------------------------------------------------------
struct CpuOp {
    enum Kind { SysRegWrite, Cache, Barrier, SendEvent, WaitForEvent, WaitForInterrupt, MaskIrq, Spin };
    Kind kind;
    uint32_t what;  // register, cache operation or barrier kind
    uint64_t value;
};
struct CpuState {
    uint64_t sysreg[VANTA_NUM_SYSREG] = {};
    std::vector<CpuOp> ops;
    uint64_t spin_total = 0;
    bool record_ops = true;  // cache loops issue many operations; the runners keep them only when asked
};
CpuState& cpu();
unsigned cache_op_count(VANTA_CACHE_OP_e op);
bool cpu_record_save(const std::string& path);  // the record as text, one operation a line

// ---- Ends of a run -----------------------------------------------------------------------------
// Exit statuses of the host runners: how the firmware's run ended.
enum ExitStatus {
    kExitReturned = 0,    // main returned
    kExitHalt = 10,       // spinning for ever
    kExitSoftReset = 11,  // chip soft reset
    kExitJump = 12,       // left for another image, ATF or the boot ROM
    kExitPowerOff = 13,
    kExitSuspend = 14,     // suspend-to-RAM entered
    kExitPowerCut = 15,    // fault injection: power cut
    kExitModelError = 70,  // the firmware did something the model cannot serve, or a wait hung
};

struct RunEnd {
    std::string kind;  // "halt", "soft-reset", "jump-image", "jump-atf", ...
    int exit_status = kExitReturned;
    uint64_t addr = 0;
    std::vector<std::pair<std::string, uint64_t>> words;  // named values involved
    std::string detail;
    uint64_t word(const std::string& name, uint64_t fallback = 0) const;
};

// Thrown through the firmware's frames to end a run; caught by run() or a test.
struct RunEndException {
    RunEnd end;
};

[[noreturn]] void end_run(RunEnd end);
[[noreturn]] void model_error(const std::string& detail);

// Observers called when a run ends (before unwinding): devices add their words to the record.
void on_run_end(std::function<void(RunEnd&)> observer);

// Runs body; returns how it ended (kind "return" when it returned).
RunEnd run(const std::function<void()>& body);
// Writes the record as JSON (one object).
bool write_run_end(const std::string& path, const RunEnd& end);

// ---- Poll guard -------------------------------------------------------------------------------
// A register read that returns the same value from the same address this many times in a row,
// with no write in between, is a wait that can never end: the run ends with a model error.
void set_poll_guard_limit(uint64_t reads);

// ---- Whole model -------------------------------------------------------------------------------
// Back to power-on: devices reset, DRAM erased to 0xFF, clock 0, CPU record cleared, log off.
// Reset hooks let device models rejoin the bus after a reset.
void reset();
void on_reset(std::function<void()> hook);

}  // namespace sim

#endif
