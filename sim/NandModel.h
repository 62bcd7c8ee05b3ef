// The raw NAND device behind the flash controller model: 4096 blocks x 64 pages x (2048 + 64)
// bytes. Host runners attach it to a dump file, tests use a fresh array in memory; both inject
// faults and read the operation counters and the device time from here.
//
// Dump format: the pages in order, each its 2048 main bytes then its 64 spare bytes (528 MiB).
// Erased bytes read 0xFF and programming only clears bits. The array is non-volatile:
// sim::reset() keeps its contents but clears the faults, the counters and the controller.
#ifndef VANTA_SIM_NAND_MODEL_H
#define VANTA_SIM_NAND_MODEL_H

#include <cstdint>
#include <cstdio>
#include <string>

namespace sim {
namespace nand {

constexpr uint32_t kMainBytes = 2048;
constexpr uint32_t kSpareBytes = 64;
constexpr uint32_t kPageBytes = kMainBytes + kSpareBytes;
constexpr uint32_t kPagesPerBlock = 64;
constexpr uint32_t kBlockBytes = kPagesPerBlock * kPageBytes;
constexpr uint32_t kBlocks = 4096;
constexpr uint32_t kPages = kBlocks * kPagesPerBlock;
constexpr uint64_t kDumpBytes = static_cast<uint64_t>(kPages) * kPageBytes;

// ---- Where the array lives ---------------------------------------------------------------
// Attaches the dump at path (shared mapping: every program and erase is in the file at once).
// A missing or empty file is created erased. False, with the previous array kept, when the
// file cannot be opened or mapped or has another size than kDumpBytes.
bool open_dump(const std::string& path);
// Detaches any dump and starts a fresh, erased array in memory (what a process starts with).
void use_memory();
// Writes the dump's dirty pages out to the file (a no-op in memory).
bool sync_dump();

// ---- Direct access for test set-up and checks (no counting, no faults, no device time) ------
void read_raw(uint32_t page, uint8_t* main, uint8_t* spare);                 // either may be null
void program_raw(uint32_t page, const uint8_t* main, const uint8_t* spare);  // clears bits only
void erase_raw(uint32_t block);
bool page_blank(uint32_t page);  // every main and spare byte 0xFF
// A factory-bad block: a 0x00 byte at spare offset 0 of its first page (second_page: of its
// second page instead), as the chip maker leaves it.
void mark_factory_bad(uint32_t block, bool second_page = false);

// ---- Faults (cleared by sim::reset() and clear_faults()) ------------------------------------
// Every erase of the block fails (LastCmdFailed) and leaves it unchanged.
void inject_erase_failure(uint32_t block);
// Every program of a page of the block fails and leaves the page unchanged; a multi-page
// program stops at that page.
void inject_program_failure(uint32_t block);
// Every read of the page with ECC on reports an uncorrectable error (its data arrives with the
// first main byte inverted).
void inject_ecc_error(uint32_t page);
// Every read of the page returns bit 0 of the main byte at byte (the first by default) inverted
// and reports no error: a weak cell the ECC does not see, which only a read-back comparison
// catches.
void inject_silent_corruption(uint32_t page, uint32_t byte = 0);
// The power goes after n more page programs and block erases: the next one is cut half way
// (an erase erases the first half of the block's pages, a program writes the first half of
// the page's main bytes) and the run ends with kind "power-cut" (kExitPowerCut).
void set_power_cut_after(uint64_t n);
void clear_faults();
// Every page program ("P page") and block erase ("E block") from now on is logged to trace, one
// line each in the order issued, so line n + 1 is the operation a power cut after n hits; null
// stops the log. The caller owns the file.
void set_op_trace(FILE* trace);

// The five bytes READ ID returns: maker, device, then three more.
void set_id(const uint8_t id[5]);

// ---- Counters and device time (cleared by sim::reset() and reset_counters()) -----------------
struct Timing {
    uint64_t read_page_ns = 25000;      // array to page register
    uint64_t program_page_ns = 200000;  // page register to array
    uint64_t erase_block_ns = 2000000;
    uint64_t bus_byte_ns = 25;  // one byte over the 8-bit bus (40 MB/s)
};
struct Counters {
    uint64_t page_reads = 0;
    uint64_t page_programs = 0;
    uint64_t block_erases = 0;
    uint64_t failed_programs = 0;
    uint64_t failed_erases = 0;
    uint64_t ecc_errors = 0;  // pages read with an uncorrectable error reported
    uint64_t bus_bytes = 0;   // main and spare bytes moved over the bus
    uint64_t device_ns = 0;   // busy time of the device and its bus under Timing
};
void set_timing(const Timing& timing);
const Counters& counters();
void reset_counters();

}  // namespace nand
}  // namespace sim

#endif
