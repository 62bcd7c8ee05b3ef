// The bus bridge: the register windows of the image's own device map go to the model bus, with
// the check that every register access is an aligned 32-bit load or store.
#include <cstring>

#include "ChipCpu.h"
#include "VantaRTSL_MMU.h"

namespace chip {

namespace {

struct Access {
    unsigned width = 0;  // 0: not a load or store the check knows
    bool load = false;
    bool pair = false;
};

Access decode_access(uint32_t w)
{
    Access a;
    bool simd = (w >> 26) & 1;
    unsigned size = w >> 30;
    unsigned opc = (w >> 22) & 3;
    if ((w & 0x3b000000u) == 0x39000000u || (w & 0x3b200000u) == 0x38000000u || (w & 0x3b200c00u) == 0x38200800u) {
        a.width = simd && (opc & 2) ? 16 : 1u << size;
        a.load = simd ? (opc & 1) != 0 : opc != 0;
    } else if ((w & 0x3a000000u) == 0x28000000u) {
        a.width = simd ? 4u << size : (size == 0 ? 4 : 8);
        a.load = (w >> 22) & 1;
        a.pair = true;
    } else if ((w & 0x3f000000u) == 0x08000000u) {
        a.width = 1u << size;
        a.load = (w >> 22) & 1;
    }
    return a;
}

// The emulator hands a register window accesses of 1, 2 and 4 bytes as they are and splits
// wider ones into 32-bit halves; the block being executed tells the rest. A narrow access is
// named by the block's first load or store of that width; a 32-bit access is refused when the
// block's loads (or stores) are all wider or paired, so it can only be half of one. Returns ""
// when the access may be right, else the fault with its instruction.

}  // namespace

// The register windows of the firmware's own device map: its long-descriptor records
// (VANTA_MMU_MAP_INFO_s, as many as the symbol holds); the short-descriptor ones describe the
// same windows again.
void Core::map_registers()
{
    uint64_t map = elf_.symbol("_VantaMmuMmioMap");
    uint64_t count = elf_.symbol_size("_VantaMmuMmioMap") / sizeof(VANTA_MMU_MAP_INFO_s);
    if (map == 0 || count == 0) {
        sim::model_error("the image has no device map (_VantaMmuMmioMap)");
    }
    for (uint64_t i = 0; i < count; i++) {
        VANTA_MMU_MAP_INFO_s r;
        memcpy(&r, sim::host_ptr(static_cast<uint32_t>(map + i * sizeof(r)), sizeof(r)), sizeof(r));
        if (r.Attr.Bits.DescType > VANTA_MMU_MAP_ATTR_L3_PAGE || r.Size == 0) {
            continue;
        }
        uint64_t virt = reinterpret_cast<uintptr_t>(r.pVirtAddr);
        void* phys = r.pPhysAddr;  // the window's base, handed to the callbacks
        uc_err err = uc_mmio_map(
            uc_, virt, (r.Size + kPage - 1) & ~(kPage - 1),
            [](uc_engine*, uint64_t offset, unsigned size, void* base) -> uint64_t {
                return g_core->register_access(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(base)), offset, size,
                                               false, 0);
            },
            phys,
            [](uc_engine*, uint64_t offset, unsigned size, uint64_t value, void* base) {
                g_core->register_access(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(base)), offset, size, true,
                                        value);
            },
            phys);
        if (err != UC_ERR_OK) {
            sim::model_error("cannot map the register window at " + hex(virt) + ": " + uc_strerror(err));
        }
    }
}

std::string Core::wrong_width(uint32_t addr, unsigned size, bool write)
{
    // What the block's loads and stores are, decoded once per block.
    enum { kPlainLoad = 1, kWideLoad = 2, kPlainStore = 4, kWideStore = 8 };
    auto known = block_accesses_.find(block_);
    if (known == block_accesses_.end()) {
        unsigned kinds = 0;
        for (uint64_t at = block_; at < block_ + block_size_; at += 4) {
            Access a = decode_access(instruction(at));
            if (a.width != 0) {
                bool plain = a.width == 4 && !a.pair;
                kinds |= a.load ? (plain ? kPlainLoad : kWideLoad) : (plain ? kPlainStore : kWideStore);
            }
        }
        known = block_accesses_.emplace(block_, kinds).first;
    }
    unsigned kinds = known->second;
    bool plain = (kinds & (write ? kPlainStore : kPlainLoad)) != 0;
    bool wide = (kinds & (write ? kWideStore : kWideLoad)) != 0;
    bool narrow = size != 4 || (addr & 3) != 0;
    if (!narrow && (plain || !wide)) {
        return "";
    }
    // Name the instruction: the block's first of that width (narrow) or its wide one.
    uint64_t culprit = block_;
    for (uint64_t at = block_; at < block_ + block_size_; at += 4) {
        Access a = decode_access(instruction(at));
        if (a.width != 0 && a.load == !write && (narrow ? a.width == size && !a.pair : (a.width > 4 || a.pair))) {
            culprit = at;
            break;
        }
    }
    std::string what = write ? "write to " : "read of ";
    if (narrow) {
        return std::to_string(size) + "-byte register " + what + hex(addr) + " " + where(culprit);
    }
    return "wider than 32-bit register " + what + hex(addr) + " " + where(culprit);
}

// The instruction at addr (the runner's hooks leave the image's bytes as they are).
uint32_t Core::instruction(uint64_t addr)
{
    uint32_t w = 0;
    uc_mem_read(uc_, addr, &w, 4);
    return w;
}

uint32_t Core::register_access(uint32_t base, uint64_t offset, unsigned size, bool write, uint64_t value)
{
    if (stopped_) {
        return 0;
    }
    uint32_t addr = base + static_cast<uint32_t>(offset);
    idle_waits_ = 0;
    try {
        std::string width = wrong_width(addr, size, write);
        if (!width.empty()) {
            sim::model_error(width + " (registers take aligned 32-bit accesses)");
        }
        if (register_pages_seen_.insert(addr >> 12).second) {
            check_register_page(addr);
        }
        if (write) {
            VantaPort_RegWrite32(addr, static_cast<UINT32>(value));
            return 0;
        }
        return VantaPort_RegRead32(addr);
    } catch (sim::RunEndException& e) {
        stop(e.end);
        return 0;
    }
}

}  // namespace chip
