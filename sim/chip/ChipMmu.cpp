// Stage-1 table walk, VMSAv8-64 with the 4 KiB granule, for the regimes of EL3 and EL2 and the
// EL1&0 regime (the low VA range through TTBR0 in each): table, block and page descriptors, the
// access flag, AttrIndx through MAIR, AP[2], and execute-never as the core at that level sees
// it (XN of EL3 and EL2, PXN at EL1; UXN governs EL0 only).
#include "ChipMmu.h"

#include <cstdio>

namespace chip {

namespace {

// Walks translation tables in software and judges whether a page suits its use. translate()
// follows descriptors from TTBR0 through the caller's read callback until it reaches a leaf or a
// reason to stop, which fault() wraps in an unmapped Translation. check_page() translates one page
// and reports the first mismatch as text. Nothing is kept between calls, so changed registers or
// tables take effect on the next one.
constexpr uint64_t kOutputMask = 0x0000fffffffff000ull;  // bits 47:12

std::string hex(uint64_t v)
{
    char text[24];
    snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(v));
    return text;
}

Translation fault(const std::string& why)
{
    Translation t;
    t.fault = why;
    return t;
}

}  // namespace

Translation translate(uint64_t va, const TranslationRegs& regs, const ReadPhys64& read)
{
    unsigned t0sz = regs.tcr & 0x3f;
    unsigned tg0 = (regs.tcr >> 14) & 3;
    if (tg0 != 0) {
        return fault("TCR selects a granule other than 4 KiB");
    }
    if (t0sz < 16 || t0sz > 39) {
        return fault("TCR.T0SZ " + std::to_string(t0sz) + " is out of range");
    }
    unsigned va_bits = 64 - t0sz;
    if (va_bits < 64 && (va >> va_bits) != 0) {
        return fault("the address is above the translated range");
    }
    // Each level resolves 9 bits above the 12-bit page offset; the first level takes the rest.
    int level = 4 - static_cast<int>((va_bits - 12 + 8) / 9);
    uint64_t table = regs.ttbr0 & kOutputMask;
    for (;; level++) {
        unsigned shift = 12 + 9 * (3 - level);
        unsigned index_bits = (level == 4 - static_cast<int>((va_bits - 12 + 8) / 9)) ? va_bits - shift : 9;
        uint64_t index = (va >> shift) & ((1ull << index_bits) - 1);
        uint64_t desc = 0;
        if (!read(table + index * 8, &desc)) {
            return fault("level " + std::to_string(level) + " table at " + hex(table) + " is outside memory");
        }
        unsigned type = desc & 3;
        bool leaf;
        if (level == 3) {
            if (type != 3) {
                return fault("level 3 descriptor is invalid");
            }
            leaf = true;
        } else if (type == 3) {
            leaf = false;
        } else if (type == 1 && level >= 1) {
            leaf = true;
        } else {
            return fault("level " + std::to_string(level) + " descriptor is invalid");
        }
        if (!leaf) {
            table = desc & kOutputMask;
            continue;
        }
        if ((desc & (1ull << 10)) == 0) {
            return fault("the access flag is clear (level " + std::to_string(level) + ")");
        }
        uint64_t block_mask = (1ull << shift) - 1;
        Translation t;
        t.mapped = true;
        t.phys = ((desc & kOutputMask & ~block_mask) | (va & block_mask)) & ~0xfffull;
        t.mem_attr = static_cast<uint8_t>(regs.mair >> (8 * ((desc >> 2) & 7)));
        t.writable = (desc & (1ull << 7)) == 0;
        constexpr uint64_t kXn = 1ull << 54;   // XN of EL3 and EL2, UXN of EL1&0
        constexpr uint64_t kPxn = 1ull << 53;  // PXN of EL1&0
        t.executable = (desc & (regs.el == 1 ? kPxn : kXn)) == 0;
        return t;
    }
}

std::string check_page(uint64_t va, uint64_t expect_phys, PageUse use, const TranslationRegs& regs,
                       const ReadPhys64& read)
{
    uint64_t page = va & ~0xfffull;
    Translation t = translate(page, regs, read);
    std::string where = "page " + hex(page) + ": ";
    if (!t.mapped) {
        return where + "not mapped: " + t.fault;
    }
    // Both sides are compared as page addresses, so va and expect_phys may point anywhere inside
    // their pages.
    if (t.phys != (expect_phys & ~0xfffull)) {
        return where + "maps to " + hex(t.phys) + ", not " + hex(expect_phys & ~0xfffull);
    }
    // A MAIR byte with a zero high nibble denotes device memory: 0x04 is device, 0xff is normal.
    bool device = (t.mem_attr & 0xf0) == 0;
    if (use == PageUse::Registers && !device) {
        return where + "registers mapped as normal memory (attribute " + hex(t.mem_attr) + ")";
    }
    if (use != PageUse::Registers && device) {
        return where + "memory mapped as device memory (attribute " + hex(t.mem_attr) + ")";
    }
    if (use == PageUse::Code && !t.executable) {
        return where + "code mapped execute-never";
    }
    // Code pages are exempt from the write test, so they pass whether read-only or writable.
    if (use != PageUse::Code && !t.writable) {
        return where + "mapped read-only";
    }
    return "";
}

}  // namespace chip
