// Flash I/O block and NAND controller model (0xe0001000, the controller at +0x100). A command
// starts on the write of Cmd (reset, read ID, read status, block erase) or of FioDmaCtrl with
// DmaEnable (a page read or program through the armed flash DMA channel) and completes at once:
// CmdDoneIrq set, CmdCode back to 0, Status refreshed, the DMA status and ECC words filled in.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "FdmaModel.h"
#include "NandArray.h"
#include "NandModel.h"
#include "Sim.h"

namespace sim {

namespace {

constexpr uint32_t kBase = 0xe0001000u;
// The flash side of a DMA transfer must name this address. read() and program() only compare
// against it; the data goes straight between array and memory.
constexpr uint32_t kFifoAddr = 0xe0030000u;

// Flash I/O registers.
constexpr uint32_t kFioCtrl = 0x00;
constexpr uint32_t kFioStatus = 0x04;
constexpr uint32_t kFioDmaCtrl = 0x80;
constexpr uint32_t kFioDmaAddr = 0x84;
constexpr uint32_t kFioDmaStatus = 0x8c;
constexpr uint32_t kFioEccStatus = 0xa4;
// NAND controller registers.
constexpr uint32_t kNandCtrl = 0x120;
constexpr uint32_t kNandCmd = 0x124;
constexpr uint32_t kNandStatus = 0x140;
constexpr uint32_t kNandId = 0x144;
constexpr uint32_t kNandIrqStatus = 0x150;
constexpr uint32_t kNandReadCmd = 0x154;
constexpr uint32_t kNandProgCmd = 0x158;
constexpr uint32_t kNandExtId = 0x160;

constexpr uint32_t kFioCtrlEccEnable = 1u << 2;
constexpr uint32_t kFioCtrlBchEnable = 1u << 6;
constexpr uint32_t kFioCtrlSkipBlankPageEcc = 1u << 7;
constexpr uint32_t kFioDmaByteCount = 0x3fffffu;
constexpr uint32_t kFioDmaMemTargetShift = 28;
constexpr uint32_t kFioDmaReadMem = 1u << 30;
constexpr uint32_t kFioDmaEnable = 1u << 31;
constexpr uint32_t kFioDmaDone = 1u << 24;
constexpr uint32_t kEccNotCorrectable = 1u << 30;
constexpr uint32_t kEccDetected = 1u << 31;
constexpr uint32_t kNandCtrlWriteProtect = 1u << 9;
constexpr uint32_t kNandCtrlAddr33_32Shift = 28;

constexpr uint32_t kStatusFailed = 0x01;        // LastCmdFailed
constexpr uint32_t kStatusReady = 0x60;         // ArrayOpReady, Ready
constexpr uint32_t kStatusNotProtected = 0x80;  // NotWriteProtect

enum : uint32_t { kCmdReset = 2, kCmdBlockErase = 9, kCmdReadId = 10, kCmdReadStatus = 12 };

// Ends the run of a command that the model does not accept. The checks below rely on its not
// returning; a message over 159 characters is cut.
[[noreturn]] __attribute__((format(printf, 1, 2))) void refuse(const char* format, ...)
{
    char text[160];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    model_error(text);
}

class FioNandBlock : public RegisterFile {
public:
    FioNandBlock() : RegisterFile(0x1000) {}

    void write32(uint32_t offset, uint32_t value) override
    {
        // Stored first, because the command takes its settings from the registers and finish()
        // then clears the code in Cmd. A Cmd of 0x20009 splits into code 9 and address 0x20000.
        RegisterFile::write32(offset, value);
        if (offset == kNandCmd) {
            command(value & 0xfu, value & ~0xfu);
        } else if (offset == kFioDmaCtrl && (value & kFioDmaEnable) != 0) {
            dma(value);
        }
    }

private:
    bool write_protected() { return (get(kNandCtrl) & kNandCtrlWriteProtect) != 0; }

    // Ends a command. Only the code in the low four bits of Cmd is cleared; the address stays.
    // NandStatus becomes 0xe0 after success and 0xe1 after a failure, each without 0x80 under
    // write protection. The interrupt and FioStatus bits are or-ed in, so bits already set there
    // remain.
    void finish(bool failed)
    {
        set(kNandCmd, get(kNandCmd) & ~0xfu);
        set(kNandIrqStatus, get(kNandIrqStatus) | 1u);
        set(kNandStatus, kStatusReady | (write_protected() ? 0u : kStatusNotProtected) | (failed ? kStatusFailed : 0u));
        set(kFioStatus, get(kFioStatus) | 1u);
    }

    void command(uint32_t code, uint32_t addr)
    {
        switch (code) {
        case kCmdReset:
        case kCmdReadStatus: finish(false); return;
        case kCmdReadId: {
            const uint8_t* id = nand::array::id();
            set(kNandId, (uint32_t{id[0]} << 24) | (uint32_t{id[1]} << 16) | (uint32_t{id[2]} << 8) | id[3]);
            set(kNandExtId, id[4]);
            finish(false);
            return;
        }
        case kCmdBlockErase: erase(addr); return;
        case 1:
        case 7:
        case 14:
        case 15: refuse("NAND command %u through Cmd is not modelled", code);
        default: return;  // the no-operation codes
        }
    }

    void erase(uint32_t addr)
    {
        if (write_protected()) {
            refuse("block erase at 0x%x while write protection is on", addr);
        }
        if ((get(kNandCtrl) >> kNandCtrlAddr33_32Shift & 3u) != 0 ||
            addr / nand::kMainBytes / nand::kPagesPerBlock >= nand::kBlocks) {
            refuse("block erase at 0x%x is beyond the device", addr);
        }
        finish(!nand::array::erase(addr / nand::kMainBytes / nand::kPagesPerBlock));
    }

    // One transfer of whole pages between the array and the buffers of flash DMA channel 0.
    void dma(uint32_t ctrl)
    {
        bool to_flash = (ctrl & kFioDmaReadMem) != 0;
        uint32_t total = ctrl & kFioDmaByteCount;
        uint32_t flash_addr = get(kFioDmaAddr);
        fdma::Channel ch = fdma::channel0();
        if ((ctrl >> kFioDmaMemTargetShift & 3u) != 0) {
            refuse("flash I/O DMA to memory target %u is not modelled", ctrl >> kFioDmaMemTargetShift & 3u);
        }
        if (!ch.armed || (to_flash ? !ch.from_memory : !ch.to_memory)) {
            refuse("flash I/O DMA 0x%x started without a flash DMA channel armed for its direction", ctrl);
        }
        uint32_t pages = ch.main_bytes / nand::kMainBytes;
        if (pages == 0 || ch.main_bytes % nand::kMainBytes != 0 || ch.spare_bytes != pages * nand::kSpareBytes) {
            refuse("flash DMA of 0x%x main and 0x%x spare bytes is not a run of whole pages", ch.main_bytes,
                   ch.spare_bytes);
        }
        if (total != ch.main_bytes + ch.spare_bytes) {
            refuse("flash I/O DMA of 0x%x bytes does not match the flash DMA's 0x%x", total,
                   ch.main_bytes + ch.spare_bytes);
        }
        if (flash_addr % nand::kMainBytes != 0) {
            refuse("flash I/O DMA address 0x%x is not the start of a page", flash_addr);
        }
        uint32_t first = flash_addr / nand::kMainBytes;
        if (first >= nand::kPages || pages > nand::kPages - first) {
            refuse("flash I/O DMA of pages %u.. (%u pages) is beyond the device", first, pages);
        }
        if (to_flash) {
            program(first, pages, ch);
        } else {
            read(first, pages, ch);
        }
        set(kFioDmaStatus, kFioDmaDone | total);
        fdma::complete_channel0();
    }

    void read(uint32_t first, uint32_t pages, const fdma::Channel& ch)
    {
        if (get(kNandReadCmd) != 0x00000030u) {
            refuse("page read started with read command words 0x%x", get(kNandReadCmd));
        }
        if (ch.main_src != kFifoAddr || ch.spare_src != kFifoAddr) {
            refuse("flash DMA read from 0x%x / 0x%x instead of the flash FIFO", ch.main_src, ch.spare_src);
        }
        auto* main = static_cast<uint8_t*>(host_ptr(ch.main_dest, ch.main_bytes));
        auto* spare = static_cast<uint8_t*>(host_ptr(ch.spare_dest, ch.spare_bytes));
        uint32_t fio_ctrl = get(kFioCtrl);
        bool ecc_on = (fio_ctrl & kFioCtrlEccEnable) != 0 && (fio_ctrl & kFioCtrlBchEnable) != 0;
        bool skip_blank = (fio_ctrl & kFioCtrlSkipBlankPageEcc) != 0;
        uint32_t ecc_status = 0;
        for (uint32_t i = 0; i < pages; i++) {
            bool uncorrectable = false;
            bool blank = false;
            nand::array::read(first + i, main + i * nand::kMainBytes, spare + i * nand::kSpareBytes, &uncorrectable,
                              &blank);
            // An erased page has no valid ECC bytes: only the blank-page skip keeps it clean.
            if (ecc_on && (uncorrectable || (blank && !skip_blank))) {
                nand::array::count_ecc_error();
                if (ecc_status == 0) {
                    ecc_status = kEccNotCorrectable | kEccDetected | (i & 0x7fffu);
                }
            }
        }
        set(kFioEccStatus, ecc_status);
        finish(false);
    }

    void program(uint32_t first, uint32_t pages, const fdma::Channel& ch)
    {
        if (get(kNandProgCmd) != 0x00800010u) {
            refuse("page program started with program command words 0x%x", get(kNandProgCmd));
        }
        if (write_protected()) {
            refuse("page program at page %u while write protection is on", first);
        }
        if (ch.main_dest != kFifoAddr || ch.spare_dest != kFifoAddr) {
            refuse("flash DMA write to 0x%x / 0x%x instead of the flash FIFO", ch.main_dest, ch.spare_dest);
        }
        const auto* main = static_cast<const uint8_t*>(host_ptr(ch.main_src, ch.main_bytes));
        const auto* spare = static_cast<const uint8_t*>(host_ptr(ch.spare_src, ch.spare_bytes));
        bool failed = false;
        // Stops at the first page that fails; the pages before it stay programmed, and finish()
        // reports one failure for the whole run.
        for (uint32_t i = 0; i < pages && !failed; i++) {
            failed = !nand::array::program(first + i, main + i * nand::kMainBytes, spare + i * nand::kSpareBytes);
        }
        set(kFioEccStatus, 0);
        finish(failed);
    }
};

FioNandBlock* g_block = nullptr;

// A reset discards the block, so command words, ECC enables and write protection have to be set up
// again.
const bool g_registered = (on_reset([] {
                               delete g_block;
                               g_block = new FioNandBlock();
                               map_device(kBase, 0x1000, g_block);
                           }),
                           true);

}  // namespace

}  // namespace sim
